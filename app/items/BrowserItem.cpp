// The in-memory item: kind tests by extension, display texts and item equality.
#include "items/BrowserItem.h"

#include "items/BrowserText.h"

#include <array>
#include <string_view>

namespace pondlark {

namespace {

using namespace std::string_view_literals;

// Answers questions about one in-memory item: what kind of file it is, what texts describe it,
// whether two items are equal and which folder holds its original. The kind tests start from
// fileExtension, which takes the first usable extension from the URL, subtitle or title and looks
// it up in short lower-case lists. Status texts come from the stored enums, and the parse
// functions turn those same wordings back into enums, so the two sides must change together.
// Folder tests reduce both paths to folded keys before comparing them.
constexpr std::array stillImageExtensions{
    u"jpg"sv,  u"jpeg"sv, u"png"sv, u"gif"sv, u"tif"sv, u"tiff"sv, u"heic"sv, u"heif"sv, u"bmp"sv, u"webp"sv,
    u"avif"sv, u"cr2"sv,  u"cr3"sv, u"crw"sv, u"dng"sv, u"nef"sv,  u"nrw"sv,  u"arw"sv,  u"srf"sv, u"sr2"sv,
    u"raf"sv,  u"orf"sv,  u"rw2"sv, u"rwl"sv, u"pef"sv, u"ptx"sv,  u"x3f"sv,  u"mos"sv,  u"dcr"sv, u"kdc"sv};
// The sv suffix lets std::array deduce std::u16string_view elements and their count; plain
// literals would deduce pointers, which contains does not accept.
constexpr std::array audioExtensions{u"mp3"sv, u"m4a"sv, u"aif"sv, u"aiff"sv, u"wav"sv, u"flac"sv};
// A subset of browserVideoExtensions: "wmv" still counts as a video, and isUnplayableVideo then
// singles it out.
constexpr std::array unplayableVideoExtensions{u"wmv"sv};

// The comparison is exact, so the caller must pass the extension in lower case and without its
// dot. An empty extension matches nothing, because no list holds an empty entry.
template <std::size_t N> bool contains(const std::array<std::u16string_view, N> &list, QStringView extension)
{
    for (const std::u16string_view entry : list) {
        if (extension == QStringView(entry))
            return true;
    }
    return false;
}

// The text after the last "." of the last path component; empty for none or a leading dot.
QStringView pathExtension(QStringView path)
{
    // Trailing slashes go first, so "/a/clip.mov/" still yields "mov" instead of an empty last
    // component. The result is a view into the caller's text and must not outlive it.
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. Cutting to the last
    // component keeps a dot in a folder name out: "/set.v2/scan" has no extension.
    const QStringView name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The index is -1 for no dot and 0 for a name such as ".mov"; both count as no extension.
    // "a.tar.gz" gives "gz".
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

template <class T> bool sameSignature(const SharedOptional<T> &a, const SharedOptional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Past the first test both are present or both absent, so checking a alone is enough before
    // both are dereferenced. SharedOptional's own == would compare whole records, so a reworded
    // caption would make two items differ.
    return !a || a->uiComparisonSignature() == b->uiComparisonSignature();
}

} // namespace

// The wording is also a stored form that parseBrowserItemOriginalStatus reads, so changing a text
// here without the parser makes older stored values read as unknown.
QString displayText(BrowserItemOriginalStatus status)
{
    switch (status) {
    case BrowserItemOriginalStatus::available:
        return QStringLiteral("Original found");
    case BrowserItemOriginalStatus::offline:
        return QStringLiteral("Original offline");
    case BrowserItemOriginalStatus::unknown:
        break;
    }
    // Outside the switch, so that a value without a case still returns a text, while the missing
    // default label lets compilers warn about a new enumerator.
    return QStringLiteral("Original unknown");
}

QString displayText(BrowserItemPreviewStatus status)
{
    switch (status) {
    case BrowserItemPreviewStatus::importedOriginal:
        return QStringLiteral("Imported original");
    case BrowserItemPreviewStatus::catalogThumbnailPresent:
        return QStringLiteral("Catalog thumbnail present");
    case BrowserItemPreviewStatus::catalogThumbnailMissing:
        break;
    }
    return QStringLiteral("No catalog thumbnail");
}

QString shortText(BrowserItemPreviewStatus status)
{
    switch (status) {
    case BrowserItemPreviewStatus::importedOriginal:
        return QStringLiteral("Imported file");
    case BrowserItemPreviewStatus::catalogThumbnailPresent:
        return QStringLiteral("Catalog thumb");
    case BrowserItemPreviewStatus::catalogThumbnailMissing:
        break;
    }
    return QStringLiteral("No catalog thumb");
}

BrowserItemOriginalStatus parseBrowserItemOriginalStatus(const QString &storedValue)
{
    if (storedValue == u"Original found" || storedValue == u"available")
        return BrowserItemOriginalStatus::available;
    if (storedValue == u"Original offline" || storedValue == u"offline")
        return BrowserItemOriginalStatus::offline;
    // "Original unknown" needs no test of its own, since it ends up here with every unrecognised
    // text. Matching is exact, including case.
    return BrowserItemOriginalStatus::unknown;
}

BrowserItemPreviewStatus parseBrowserItemPreviewStatus(const QString &storedValue,
                                                       const std::optional<QString> &sourceName,
                                                       bool hasCatalogThumbnail)
{
    // A recognised text decides alone, even when it disagrees with hasCatalogThumbnail; the other
    // two arguments matter only for unrecognised texts.
    if (storedValue == u"Imported original" || storedValue == u"importedOriginal" ||
        storedValue == u"Imported file")
        return BrowserItemPreviewStatus::importedOriginal;
    if (storedValue == u"Catalog thumbnail present" || storedValue == u"catalogThumbnailPresent" ||
        storedValue == u"Catalog thumb")
        return BrowserItemPreviewStatus::catalogThumbnailPresent;
    if (storedValue == u"No catalog thumbnail" || storedValue == u"catalogThumbnailMissing" ||
        storedValue == u"No catalog thumb")
        return BrowserItemPreviewStatus::catalogThumbnailMissing;
    // Only absence counts: a source name that is present but empty still goes on to the thumbnail
    // test. An empty stored value with a source name and a thumbnail gives
    // catalogThumbnailPresent.
    if (!sourceName)
        return BrowserItemPreviewStatus::importedOriginal;
    return hasCatalogThumbnail ? BrowserItemPreviewStatus::catalogThumbnailPresent
                               : BrowserItemPreviewStatus::catalogThumbnailMissing;
}

QString BrowserItem::fileExtension() const
{
    // Declared outside the if because the loop holds a view into it; a path local to the if would
    // be gone by then.
    QString urlPath;
    if (fileURL)
        urlPath = fileURL->path();
    for (const QStringView path : {QStringView(urlPath), QStringView(subtitle), QStringView(title)}) {
        // An extension of nothing but spaces becomes empty here, so the search moves on to the
        // next text. With fileURL "/media/0001" and subtitle "clip.MOV" the result is "mov".
        const QStringView extension = pathExtension(path).trimmed();
        if (!extension.isEmpty())
            return extension.toString().toLower();
    }
    return {};
}

// The entries must be lower case, as the name says: the item's extension is lowered but the
// entries are not, so "JPG" would never match.
bool BrowserItem::hasFileExtension(std::initializer_list<std::u16string_view> lowercaseExtensions) const
{
    const QString extension = fileExtension();
    if (extension.isEmpty())
        return false;
    for (const std::u16string_view entry : lowercaseExtensions) {
        if (QStringView(extension) == QStringView(entry))
            return true;
    }
    return false;
}

bool BrowserItem::isImage() const
{
    return contains(stillImageExtensions, fileExtension());
}

bool BrowserItem::isVideo() const
{
    return contains(browserVideoExtensions, fileExtension());
}

bool BrowserItem::isAudio() const
{
    return contains(audioExtensions, fileExtension());
}

bool BrowserItem::is3DModel() const
{
    return contains(browserModelExtensions, fileExtension());
}

bool BrowserItem::isUnplayableVideo() const
{
    // Without a fileURL there is no file to judge, so the answer is false even for a video.
    if (!isVideo() || !fileURL)
        return false;
    const QString path = fileURL->path();
    const QString ownExtension = pathExtension(path).toString().toLower();
    // Reached when the video kind came from the subtitle or title: a file "/media/0001" titled
    // "clip.mov" is a video, but its own path has no video extension, so it counts as unplayable.
    if (!contains(browserVideoExtensions, ownExtension))
        return true;
    return contains(unplayableVideoExtensions, ownExtension);
}

QString BrowserItem::kindDisplayName() const
{
    const QString extension = fileExtension();
    if (extension.isEmpty())
        return QStringLiteral("Unknown");
    const auto is = [&](std::initializer_list<std::u16string_view> list) {
        for (const std::u16string_view entry : list) {
            if (QStringView(extension) == QStringView(entry))
                return true;
        }
        return false;
    };
    // The named formats and the three shared lists do not overlap, so the order of these tests
    // does not affect the result. A format here need not pass isImage: "pdf" has a name but is in
    // no kind list.
    if (is({u"jpg", u"jpeg"}))
        return QStringLiteral("JPEG");
    if (is({u"tif", u"tiff"}))
        return QStringLiteral("TIFF");
    if (is({u"png"}))
        return QStringLiteral("PNG");
    if (is({u"gif"}))
        return QStringLiteral("GIF");
    if (is({u"pdf"}))
        return QStringLiteral("PDF");
    if (is({u"psd", u"psb"}))
        return QStringLiteral("Photoshop");
    if (is({u"ai", u"ait"}))
        return QStringLiteral("Illustrator");
    if (is({u"eps", u"epsf", u"ps"}))
        return QStringLiteral("EPS");
    if (contains(browserVideoExtensions, extension))
        return QStringLiteral("Movie");
    if (contains(audioExtensions, extension))
        return QStringLiteral("Audio");
    if (contains(browserModelExtensions, extension))
        return QStringLiteral("3D Model");
    // Any other extension names itself, so "heic" becomes "HEIC".
    return extension.toUpper();
}

QString BrowserItem::colorLabelDisplayName() const
{
    // The item's own label text wins over the name of its colour; the dash appears only when both
    // are absent.
    if (labelText)
        return *labelText;
    if (colorLabel)
        return displayName(*colorLabel);
    return QStringLiteral("-");
}

QString BrowserItem::rotationText() const
{
    if (rotationDegrees == 0)
        return QStringLiteral("0 degrees");
    // The number is printed as stored, without reduction to one turn: 90 gives "90 degrees
    // clockwise" and 360 gives "360 degrees clockwise".
    return QString::number(rotationDegrees) + QStringLiteral(" degrees clockwise");
}

QString BrowserItem::flipText() const
{
    QString flip;
    if (isFlippedHorizontally && isFlippedVertically)
        flip = QStringLiteral("Horizontal and vertical");
    else if (isFlippedHorizontally)
        flip = QStringLiteral("Horizontal");
    else if (isFlippedVertically)
        flip = QStringLiteral("Vertical");
    else
        flip = QStringLiteral("None");
    // The rotation is part of this text, so a caller need not add rotationText. With 90 degrees
    // and both flips it reads "90 degrees clockwise, flip: horizontal and vertical".
    return rotationText() + QStringLiteral(", flip: ") + flip.toLower();
}

QString BrowserItem::dimensionsText() const
{
    // One missing side is enough for the dash. The stored sides are printed as they are, and
    // rotationDegrees does not swap them.
    if (!metadata || !metadata->pixelWidth || !metadata->pixelHeight)
        return QStringLiteral("-");
    return QString::number(*metadata->pixelWidth) + QStringLiteral(" x ") +
           QString::number(*metadata->pixelHeight);
}

std::optional<QString> BrowserItem::cameraText() const
{
    if (!metadata)
        return std::nullopt;
    QStringList parts;
    // Make comes before model, and an absent one is left out before joining, so a lone model gets
    // no leading space.
    for (const OptionalText *part : {&metadata->cameraMake, &metadata->cameraModel}) {
        if (auto trimmed = trimmedOrAbsent(*part))
            parts.push_back(*trimmed);
    }
    return trimmedOrAbsent(parts.join(u' '));
}

QString BrowserItem::statusSummaryText() const
{
    if (!source.isIViewCatalog())
        return displayText(originalStatus);
    return shortText(previewStatus) + QStringLiteral(" / ") + displayText(originalStatus);
}

QString BrowserItem::statusDetailText(bool originalMissing) const
{
    // The braces fill CardFacts by position: isMissingOriginal, isOriginalChecked, cannotBeShown.
    // Reordering those fields would silently change this call. As the last is false, this text
    // never reports an unreadable picture.
    const QString original = originalStateText({originalMissing, false, false});
    if (!source.isIViewCatalog())
        return original;
    return shortText(previewStatus) + QStringLiteral(" \u00B7 ") + original;
}

std::optional<QString> BrowserItem::cardStatusText(const CardFacts &facts) const
{
    const bool fromIView = source.isIViewCatalog();
    // isOriginalChecked only opens this branch; the words then come from the stored status. A
    // checked iView item with a thumbnail and an available original reads "Catalog thumb ·
    // Original found".
    if (facts.cannotBeShown || facts.isMissingOriginal || facts.isOriginalChecked) {
        const QString original = originalStateText(facts);
        return fromIView ? shortText(previewStatus) + QStringLiteral(" \u00B7 ") + original : original;
    }
    // With no facts set, an iView item still shows its preview state, while a folder import has
    // nothing to say.
    return fromIView ? std::optional<QString>(shortText(previewStatus)) : std::nullopt;
}

QString BrowserItem::originalStateText(const CardFacts &facts) const
{
    // Order is priority: an unreadable picture hides a missing original, and either hides the
    // stored status.
    if (facts.cannotBeShown)
        return QStringLiteral("Cannot be shown: no picture could be read from the file");
    if (facts.isMissingOriginal)
        return QStringLiteral("Original missing");
    return displayText(originalStatus);
}

std::optional<CatalogTime> BrowserItem::sortDate() const
{
    if (metadata && metadata->captureDate)
        return metadata->captureDate;
    if (metadata && metadata->createdAt)
        return metadata->createdAt;
    // The file's creation date ranks between the two metadata dates, which is why metadata is
    // tested again below instead of in one block.
    if (filesystemCreatedAt)
        return filesystemCreatedAt;
    if (metadata && metadata->modifiedAt)
        return metadata->modifiedAt;
    return filesystemModifiedAt;
}

bool BrowserItem::isInFolderTree(const QString &folderPath) const
{
    // Must come first, because the folderPathOfFile overload used below may dereference the URL.
    if (!fileURL)
        return false;
    // Compares the file's folder, not the file, so an original directly in folderPath matches by
    // equality. Both sides go through folderKey, so a trailing "/" on folderPath makes no
    // difference.
    return folderKeyIsWithin(folderKey(folderPathOfFile(fileURL)), folderKey(folderPath));
}

QString BrowserItem::pathText() const
{
    if (fileURL)
        return fileURL->path();
    if (metadata && metadata->sourcePath)
        return *metadata->sourcePath;
    return subtitle;
}

bool operator==(const BrowserItem &a, const BrowserItem &b)
{
    // A new field takes part only when it is added here by hand. Metadata goes through
    // sameSignature, so a changed camera model leaves two items equal, while a caption that was
    // absent and is now present makes them differ.
    return a.id == b.id && a.representedCatalogItemID == b.representedCatalogItemID && a.title == b.title &&
           a.subtitle == b.subtitle && a.volumeName == b.volumeName && a.fileURL == b.fileURL &&
           a.thumbnailData == b.thumbnailData && a.thumbnailFileURL == b.thumbnailFileURL &&
           a.thumbnailByteRange == b.thumbnailByteRange &&
           a.presentationAssetFileURL == b.presentationAssetFileURL &&
           a.presentationAssetRole == b.presentationAssetRole && a.previewStatus == b.previewStatus &&
           a.originalStatus == b.originalStatus && a.source == b.source && a.rating == b.rating &&
           a.colorLabel == b.colorLabel && a.labelText == b.labelText && a.keywords == b.keywords &&
           a.people == b.people && a.categories == b.categories && a.catalogSets == b.catalogSets &&
           a.catalogSetSortIndexes == b.catalogSetSortIndexes &&
           a.hierarchicalKeywords == b.hierarchicalKeywords && a.sidecarPath == b.sidecarPath &&
           a.metadataSyncStatus == b.metadataSyncStatus && a.sidecarLastReadAt == b.sidecarLastReadAt &&
           a.sidecarLastWrittenAt == b.sidecarLastWrittenAt && a.sidecarModifiedAt == b.sidecarModifiedAt &&
           a.metadataModifiedAt == b.metadataModifiedAt && a.filesystemCreatedAt == b.filesystemCreatedAt &&
           a.originalContentSHA256 == b.originalContentSHA256 &&
           a.filesystemModifiedAt == b.filesystemModifiedAt && a.rotationDegrees == b.rotationDegrees &&
           a.isFlippedHorizontally == b.isFlippedHorizontally &&
           a.isFlippedVertically == b.isFlippedVertically && sameSignature(a.metadata, b.metadata) &&
           a.metadataLoadError == b.metadataLoadError && a.undecodedMetadataJSON == b.undecodedMetadataJSON &&
           a.notes == b.notes;
}

QString folderPathOfFile(const QUrl &fileURL)
{
    QString path = fileURL.path();
    // The size test keeps the root "/" from being chopped to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    // Index 0 is a file at the root and -1 a path without a slash; both give "/". "/Photos/a.jpg"
    // has its last slash at 7 and is cut to "/Photos".
    if (slash <= 0)
        return QStringLiteral("/");
    path.truncate(slash);
    return path;
}

QString folderPathOfFile(const OptionalFileURL &fileURL)
{
    // The path is folder + "/" + name, and a name holds no "/": a name that is not empty ends
    // the path, so the folder is what the path's last "/" leaves before it.
    if (const std::optional<LocalPathParts> parts = fileURL.localPathParts(); parts && !parts->name.isEmpty())
        return parts->folder.isEmpty() ? QStringLiteral("/") : parts->folder.toString();
    // Taken when the URL has no stored parts or an empty name. It dereferences the URL, so callers
    // must have checked that one is present.
    return folderPathOfFile(*fileURL);
}

QString folderKey(const QString &folderPath)
{
    QString key = foldedText(folderPath);
    // Stops at one character, so the root keeps the key "/", on which folderKeyIsWithin relies.
    while (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    return key;
}

bool folderKeyIsWithin(const QString &key, const QString &ancestorKey)
{
    if (key == ancestorKey)
        return true;
    // Among keys made by folderKey only the root ends in "/". It needs its own test, since the
    // character after it in "/photos" is "p", not a slash.
    if (ancestorKey.endsWith(u'/'))
        return key.startsWith(ancestorKey);
    // The slash test keeps siblings apart: against "/photos", the key "/photos/2020" has "/" at
    // index 7, but "/photos2" has "2" there. The size test must run first so that the index is in
    // range.
    return key.size() > ancestorKey.size() && key.startsWith(ancestorKey) && key[ancestorKey.size()] == u'/';
}

} // namespace pondlark
