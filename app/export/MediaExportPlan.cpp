// Names are compared by their canonical composition in lower case, so a planned name never
// collides with a file in the folder that differs only in case or Unicode form.
#include "export/MediaExportPlan.h"

#include "export/CollectionExportPlan.h"

#include "items/BrowserItem.h"
#include "items/NameCharacters.h"
#include "platform/ContentTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

QString trimmedText(const QString &text)
{
    return text.trimmed();
}

// Drops whole characters from the end until the text fits in maxBytes of UTF-8.
QString cutToUtf8Bytes(QString text, qsizetype maxBytes)
{
    // Cutting at grapheme boundaries keeps a letter with its combining marks. With a limit of 2,
    // "aé" takes 3 bytes, so "é" goes and "a" stays. When no earlier boundary is left the text
    // becomes empty, which ends the loop.
    while (text.toUtf8().size() > maxBytes && !text.isEmpty()) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.toEnd();
        const qsizetype last = finder.toPreviousBoundary();
        text.truncate(last > 0 ? last : 0);
    }
    return text;
}

} // namespace

QString rawValue(MediaExportMode mode)
{
    return mode == MediaExportMode::originals ? QStringLiteral("originals") : QStringLiteral("converted");
}

QString rawValue(MediaExportNamingStyle style)
{
    return style == MediaExportNamingStyle::originalFilename ? QStringLiteral("originalFilename")
                                                             : QStringLiteral("sequenceAndTitle");
}

std::optional<MediaExportNamingStyle> namingStyleFromRawValue(const QString &text)
{
    // Comparing against rawValue() keeps both directions in step. A new style must join this list
    // to be readable; unknown text, or other letter case, gives nullopt.
    for (const auto style : {MediaExportNamingStyle::originalFilename, MediaExportNamingStyle::sequenceAndTitle})
        if (rawValue(style) == text)
            return style;
    return std::nullopt;
}

MediaExportKind mediaExportKindForItem(const BrowserItem &item)
{
    if (item.isVideo())
        return MediaExportKind::movie;
    if (item.isAudio())
        return MediaExportKind::audio;
    if (item.is3DModel())
        return MediaExportKind::model3D;
    QString extension = item.fileURL ? QFileInfo(item.fileURL.toLocalFile()).suffix() : QString();
    // The title supplies the extension when there is no file or its name has no suffix.
    if (extension.isEmpty())
        extension = MediaExportNaming::splitExtension(item.title).second;
    // Tested before isImage(), so a PDF that also counts as an image is still a pdf here, and
    // build() copies it unchanged instead of converting it.
    if (extension.toLower() == u"pdf")
        return MediaExportKind::pdf;
    if (item.isImage())
        return MediaExportKind::image;
    // An item not marked as an image can still be one by its extension; an extension without a
    // known type ends as other.
    const auto type = ContentTypes::forExtension(extension, ContentTypes::Conformance::data);
    return type && ContentTypes::conformsToImage(*type) ? MediaExportKind::image : MediaExportKind::other;
}

QString mediaExportSummaryText(const std::vector<MediaExportKind> &kinds)
{
    struct Words {
        MediaExportKind kind;
        const char *singular;
        const char *plural;
    };
    // The order of these rows is the order in the text, whatever the order of the items: audio,
    // image, audio gives "3 items: 1 image, 2 audio files". A kind without a row would count in
    // the total but not be named.
    static constexpr Words words[] = {
        {MediaExportKind::image, "image", "images"},          {MediaExportKind::movie, "movie", "movies"},
        {MediaExportKind::audio, "audio file", "audio files"}, {MediaExportKind::pdf, "PDF", "PDFs"},
        {MediaExportKind::model3D, "3D model", "3D models"},   {MediaExportKind::other, "other file", "other files"},
    };
    const auto total = qsizetype(kinds.size());
    QString text = QString::number(total) + (total == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
    QStringList parts;
    for (const Words &word : words) {
        const auto count = std::count(kinds.begin(), kinds.end(), word.kind);
        if (count > 0)
            parts.append(QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? word.singular : word.plural));
    }
    if (!parts.isEmpty())
        text += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    return text;
}

MediaExportMetadataFields MediaExportMetadataFields::forItem(const BrowserItem &item)
{
    MediaExportMetadataFields fields;
    // A rating below 1 leaves the field unset, and one above 5 is held to 5. The limit is applied
    // in 64 bits, before the narrowing to int.
    if (item.rating >= 1)
        fields.rating = int(std::min<std::int64_t>(item.rating, 5));
    // Keywords are compared without regard to case and the first spelling wins: " Sea", "sea" and
    // a blank one give just "Sea".
    QSet<QString> seen;
    for (const QString &keyword : item.keywords) {
        const QString cleaned = trimmedText(keyword);
        if (cleaned.isEmpty() || seen.contains(cleaned.toLower()))
            continue;
        seen.insert(cleaned.toLower());
        fields.keywords.append(cleaned);
    }
    const QString title = trimmedText(item.title);
    const QString fileName = item.fileURL ? QFileInfo(item.fileURL.toLocalFile()).fileName() : QString();
    const QString stem = MediaExportNaming::splitExtension(fileName).first;
    // A title that only repeats the file name is left out. For "Beach.jpg", both "beach.jpg" and
    // "beach" leave the field unset, while "Beach at dawn" is kept.
    if (!title.isEmpty() && title.compare(fileName, Qt::CaseInsensitive) != 0
        && title.compare(stem, Qt::CaseInsensitive) != 0)
        fields.title = title;
    if (item.notes && !trimmedText(*item.notes).isEmpty())
        fields.notes = trimmedText(*item.notes);
    return fields;
}

QVariantMap MediaExportMetadataFields::iptcProperties() const
{
    QVariantMap properties;
    // The rating goes under an XMP key, the other fields under IPTC keys. An unset field adds no
    // key at all, rather than an empty value.
    if (rating)
        properties.insert(QStringLiteral("Xmp.xmp.Rating"), *rating);
    if (!keywords.isEmpty())
        properties.insert(QStringLiteral("Iptc.Application2.Keywords"), keywords);
    if (title)
        properties.insert(QStringLiteral("Iptc.Application2.ObjectName"), *title);
    if (notes)
        properties.insert(QStringLiteral("Iptc.Application2.Caption"), *notes);
    return properties;
}

MediaExportEntry MediaExportEntry::forItem(const BrowserItem &item)
{
    MediaExportEntry entry;
    entry.itemID = item.id;
    // A URL that isn't a local file leaves sourcePath unset, which unavailableReason() later
    // reports; the title then serves as the file name.
    if (item.fileURL && item.fileURL->isLocalFile())
        entry.sourcePath = item.fileURL.toLocalFile();
    entry.originalFilename = entry.sourcePath ? QFileInfo(*entry.sourcePath).fileName() : item.title;
    entry.title = item.title;
    entry.kind = mediaExportKindForItem(item);
    // The remainder in C++ keeps the sign, so 360 is added before the second one: -90 gives 270
    // and 450 gives 90. The result is from 0 to 359.
    entry.rotationDegrees = int(((item.rotationDegrees % 360) + 360) % 360);
    entry.flippedHorizontally = item.isFlippedHorizontally;
    entry.flippedVertically = item.isFlippedVertically;
    entry.fields = MediaExportMetadataFields::forItem(item);
    return entry;
}

std::optional<QString> MediaExportPlan::unavailableReason(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return QStringLiteral("No original file location");
    const QByteArray name = QFile::encodeName(*path);
    struct stat status {};
    // stat() follows symbolic links, so a link to a regular file passes. Every failure counts as
    // not found, including a folder on the path that may not be searched.
    if (::stat(name.constData(), &status) != 0)
        return QStringLiteral("Original not found");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("Original is not a regular file");
    // This holds only for the moment of the check; the file can still vanish or change before the
    // run reads it.
    if (::access(name.constData(), R_OK) != 0)
        return QStringLiteral("Original cannot be read");
    return std::nullopt;
}

MediaExportPlan MediaExportPlan::build(const std::vector<MediaExportEntry> &entries, const MediaExportOptions &options,
                                       const QString &destination, std::stop_token stop)
{
    using Case = MediaExportAction::Case;
    MediaExportPlan plan{options, destination, {}};
    plan.files.reserve(entries.size());
    for (const MediaExportEntry &entry : entries) {
        // The entries examined so far still get their names below, so a shortened plan is
        // consistent in itself.
        if (stop.stop_requested())
            break;
        MediaExportAction action;
        // Tested first in both modes, so a missing movie is unavailable rather than copied
        // unchanged. It also guarantees that sourcePath is set where validate() dereferences it.
        if (auto reason = unavailableReason(entry.sourcePath)) {
            action = {Case::unavailable, *reason};
        } else if (options.mode == MediaExportMode::originals) {
            action = {Case::copy, {}};
        } else {
            switch (entry.kind) {
            case MediaExportKind::movie: action = {Case::copyUnchanged, QStringLiteral("Movie")}; break;
            case MediaExportKind::audio: action = {Case::copyUnchanged, QStringLiteral("Audio file")}; break;
            case MediaExportKind::pdf: action = {Case::copyUnchanged, QStringLiteral("PDF")}; break;
            case MediaExportKind::model3D: action = {Case::copyUnchanged, QStringLiteral("3D model")}; break;
            case MediaExportKind::other: action = {Case::copyUnchanged, QStringLiteral("Not an image")}; break;
            case MediaExportKind::image:
                try {
                    options.conversion.validate(*entry.sourcePath);
                    action = {Case::convert, {}};
                } catch (const CollectionExportFailure &failure) {
                    // An image the conversion refuses is still exported, as an unchanged copy with
                    // the refusal as its reason.
                    action = {Case::copyUnchanged, failure.message()};
                }
                break;
            }
        }
        plan.files.push_back({entry, std::move(action), {}});
    }

    // Names already in the folder, hidden ones included, count as taken from the start, so planned
    // names keep clear of them. Files created after this listing are not seen.
    QSet<QString> used;
    const QStringList existing = QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot);
    for (const QString &name : existing)
        used.insert(MediaExportNaming::comparisonKey(name));

    std::vector<MediaExportNaming::Input> inputs;
    // These pointers lead into plan.files and match inputs by index, so plan.files must not grow
    // or shrink until the names are set.
    std::vector<MediaExportPlannedFile *> named;
    for (MediaExportPlannedFile &file : plan.files) {
        // Unavailable files take no sequence number: if the second of three is missing, the other
        // two become 001 and 002.
        if (file.action.kind == Case::unavailable)
            continue;
        // A converted file takes the extension of its new format, while a copied one keeps its
        // own.
        const QString extension = file.action.kind == Case::convert
                                      ? ExportImageConversion::fileExtension(options.conversion.format)
                                      : MediaExportNaming::splitExtension(file.entry.originalFilename).second;
        inputs.push_back({file.entry.originalFilename, file.entry.title, extension});
        named.push_back(&file);
    }
    const QStringList bases = MediaExportNaming::baseNames(inputs, options.naming);
    for (std::size_t index = 0; index < inputs.size(); ++index)
        named[index]->fileName = MediaExportNaming::uniqueName(inputs[index], bases[qsizetype(index)], used);
    return plan;
}

int MediaExportPlan::unavailableCount() const
{
    return int(std::count_if(files.begin(), files.end(), [](const MediaExportPlannedFile &file) {
        return file.action.kind == MediaExportAction::Case::unavailable;
    }));
}

int MediaExportPlan::copiedUnchangedCount() const
{
    return int(std::count_if(files.begin(), files.end(), [](const MediaExportPlannedFile &file) {
        return file.action.kind == MediaExportAction::Case::copyUnchanged;
    }));
}

namespace MediaExportNaming {

std::pair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both a name without a dot (-1) and one whose only dot comes first (0).
    if (dot <= 0)
        return {name, {}};
    const QString extension = name.mid(dot + 1);
    // A space after the last dot marks ordinary text, so "Vol. 2 draft" stays whole. So does a
    // name that ends in a dot.
    if (extension.isEmpty() || extension.contains(u' ') || extension.contains(u'/'))
        return {name, {}};
    return {name.left(dot), extension};
}

QString sanitizedComponent(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    bool pendingSpace = false;
    for (const char32_t scalar : text.toUcs4()) {
        // Separators are dropped without a space in their place: "a/b" becomes "ab".
        if (scalar == U':' || scalar == U'/')
            continue;
        // Must come before the control character test, since tabs and line breaks are both. Here
        // they count as spaces, and a run of them becomes one space, so words stay apart.
        if (QChar::isSpace(scalar)) {
            pendingSpace = true;
            continue;
        }
        if (isControlCharacter(scalar))
            continue;
        if (pendingSpace)
            cleaned.append(u' ');
        pendingSpace = false;
        cleaned.append(QString::fromUcs4(&scalar, 1));
    }
    // A trailing run is trimmed anyway; a leading one is trimmed below.
    cleaned = cleaned.trimmed();
    // Leading dots would make the file hidden. The second trim removes a space that stood behind
    // them, so "... notes" becomes "notes".
    qsizetype dots = 0;
    while (dots < cleaned.size() && cleaned[dots] == u'.')
        ++dots;
    cleaned = cleaned.mid(dots).trimmed();
    // The limit leaves room under NAME_MAX for a number and an extension; numberedName() cuts
    // further where they need more.
    return cutToUtf8Bytes(cleaned, 200);
}

QStringList baseNames(const std::vector<Input> &inputs, MediaExportNamingStyle style)
{
    QStringList names;
    // Wide enough for the largest number but at least 3 digits, so names sort in export order: 12
    // inputs start at 001, 1500 at 0001.
    const int width = std::max<int>(3, int(QString::number(qsizetype(inputs.size())).size()));
    int number = 0;
    for (const Input &input : inputs) {
        ++number;
        const QString originalStem = sanitizedComponent(splitExtension(input.originalFilename).first);
        if (style == MediaExportNamingStyle::originalFilename) {
            names.append(originalStem.isEmpty() ? QStringLiteral("Untitled") : originalStem);
            continue;
        }
        QString titlePart = sanitizedComponent(input.title);
        const auto [titleStem, titleExtension] = splitExtension(titlePart);
        const QString lowered = titleExtension.toLower();
        // Without this, a title that is itself a file name would carry its extension twice.
        // "Beach.png" converted to jpg becomes "001 Beach", but "Version 1.5" keeps its ".5",
        // which matches neither extension.
        if (!lowered.isEmpty()
            && (lowered == splitExtension(input.originalFilename).second.toLower()
                || lowered == input.fileExtension.toLower()))
            titlePart = sanitizedComponent(titleStem);
        // A title with nothing usable falls back to the original's stem, and if that is empty too,
        // the number stands alone.
        if (titlePart.isEmpty())
            titlePart = originalStem;
        const QString sequence = QString::number(number).rightJustified(width, u'0');
        names.append(titlePart.isEmpty() ? sequence : sequence + u' ' + titlePart);
    }
    return names;
}

QString comparisonKey(const QString &name)
{
    // "é" as one code point and as "e" with a combining accent give the same key. The key is only
    // for comparing; the file name keeps its own form and case.
    return name.normalized(QString::NormalizationForm_C).toLower();
}

QString numberedName(const QString &stem, qint64 number, const QString &extension)
{
    const QString tail = (number >= 2 ? u' ' + QString::number(number) : QString())
                         + (extension.isEmpty() ? QString() : u'.' + extension);
    // The limit is in bytes, so the tail is measured in UTF-8 and the stem gets the rest: " 2.jpg"
    // takes 6 bytes, which leaves 249 where NAME_MAX is 255.
    const qsizetype room = std::max<qsizetype>(0, NAME_MAX - tail.toUtf8().size());
    return cutToUtf8Bytes(stem, room) + tail;
}

QString uniqueName(const Input &input, const QString &base, QSet<QString> &usedKeys)
{
    // Cleaning also holds the extension to 200 bytes, so the tail alone can't fill the name.
    const QString extension = sanitizedComponent(input.fileExtension);
    QString name = numberedName(base, 1, extension);
    // Each try builds the name anew from the base, so a long stem is cut again to fit the number.
    // With "Beach.jpg" taken, "Beach 2.jpg" is tried, then "Beach 3.jpg".
    for (qint64 number = 2; usedKeys.contains(comparisonKey(name)); ++number)
        name = numberedName(base, number, extension);
    // Recorded at once, so the next file of the same export can't get this name; callers must pass
    // the same set for a whole export.
    usedKeys.insert(comparisonKey(name));
    return name;
}

} // namespace MediaExportNaming

} // namespace pondlark
