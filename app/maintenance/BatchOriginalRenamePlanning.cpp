// The planner: a request becomes references and moves without touching a file. Names are built by
// literal replacement, clashes are found by folded path key, and every file whose path changes gets
// a move with a temporary name reserved beside it.
#include "maintenance/BatchOriginalRenameService.h"

#include "items/FolderPaths.h"
#include "items/NameCharacters.h"
#include "platform/FileMoves.h"
#include "records/UnicodeDatePattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

// Works out the new name of every file in a rename request and refuses the request as a whole if
// any name or file is unfit. makePlan checks the fields, then walks the items in order and fills
// two tables keyed by source path: one remembers the originals already named, the other holds each
// file to be placed, sidecars included. Clashes are judged only after the walk, against the full
// set of files. Then all paths are reserved and the moves prepared. Refusals are thrown, so a
// caller gets a complete plan or none.
const QString supportedTokensMessage =
    QStringLiteral("Supported tokens are {original}, {title}, {number}, and {date}.");
// Compared whole, with braces and letter case, so "{Number}" is not accepted.
const QStringList supportedTokens = {QStringLiteral("{original}"), QStringLiteral("{title}"),
                                     QStringLiteral("{number}"), QStringLiteral("{date}")};

// A leading dot starts a hidden name, not an extension.
std::pair<QString, QString> splitExtension(const QString &name)
{
    // Only the last dot counts: "trip.tar.gz" gives "trip.tar" and "gz". A name that ends in a dot
    // is returned whole, with no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QUrl withExtension(const QUrl &url, const QString &extension)
{
    // Swaps the last extension, or adds one where there is none: "/a/trip.jpg" with "xmp" gives
    // "/a/trip.xmp". The extension is passed without its dot.
    const QFileInfo info(filePath(url));
    const QString base = splitExtension(info.fileName()).first;
    return QUrl::fromLocalFile(info.path() + u'/' + base + u'.' + extension);
}

// What a later item on the same original needs in order to repeat the first one's outcome.
struct OriginalEntry {
    QUrl destination;
    std::optional<QUrl> sidecarSource;
    std::optional<QUrl> sidecarDestination;
};

struct MoveEntry {
    QUrl source;
    QUrl destination;
    bool isSidecar = false;
};

// The names of each folder by their lower-case form, listed once per plan: the derived sidecar's
// extension is matched whatever its letter case.
class FolderNames {
public:
    // Only the extension ignores letter case: base "IMG" finds "IMG.XMP" but not "img.xmp". The
    // name is returned as it stands on disk, since the move needs the real one.
    std::optional<QString> sidecarName(const QString &folder, const QString &base)
    {
        auto found = folders_.find(folder);
        if (found == folders_.end()) {
            std::unordered_map<QString, QString> names;
            // Hidden and system entries are listed too, so the sidecar of a hidden original is
            // found and a broken link is not overlooked.
            for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot, QDir::Name)) {
                const auto [stem, extension] = splitExtension(name);
                // try_emplace keeps the first in name order when a folder holds both "a.XMP" and
                // "a.xmp".
                if (extension.compare(QStringLiteral("xmp"), Qt::CaseInsensitive) == 0)
                    names.try_emplace(stem + QStringLiteral(".xmp"), name);
            }
            found = folders_.emplace(folder, std::move(names)).first;
        }
        const auto name = found->second.find(base + QStringLiteral(".xmp"));
        if (name == found->second.end())
            return std::nullopt;
        return name->second;
    }

private:
    std::unordered_map<QString, std::unordered_map<QString, QString>> folders_;
};

// The item's sidecar when one is in the original's own folder. A recorded path comes from the
// catalog and may name a file elsewhere, and a link may lead anywhere: neither is carried along.
// Anything else there that is not a readable file (a folder of that name, a file the user may not
// read) is not something a rename may leave behind, so the plan is refused.
std::optional<QUrl> sidecarOf(const BrowserItem &item, const QUrl &source, FolderNames &folderNames)
{
    const QString folder = QFileInfo(filePath(source)).path();
    QString candidate;
    // A recorded path settles the matter: if it turns out missing or elsewhere, the folder is not
    // searched for another sidecar.
    if (item.sidecarPath) {
        candidate = standardizedPath(*item.sidecarPath);
    } else {
        const QString base = splitExtension(QFileInfo(filePath(source)).fileName()).first;
        const std::optional<QString> name = folderNames.sidecarName(folder, base);
        if (!name)
            return std::nullopt;
        candidate = folder + u'/' + *name;
    }
    struct stat status {};
    // lstat looks at the entry itself, where stat would follow a link and hide it. A missing file
    // also means no sidecar, not an error.
    if (::lstat(QFile::encodeName(candidate).constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return std::nullopt;
    const QFileInfo info(candidate);
    // Compares real folders, so a recorded path that reaches the original's folder through a
    // linked directory still counts. This relies on the source's own path being resolved already,
    // as makePlan does.
    if (QFileInfo(info.path()).canonicalFilePath() != folder)
        return std::nullopt;
    // Rebuilt on the original's folder, so one sidecar gets one key in the move table however its
    // path was recorded.
    const QUrl sidecar = QUrl::fromLocalFile(folder + u'/' + info.fileName());
    bool readable = false;
    try {
        readable = BatchOriginalRenameService::isReadableOriginal(sidecar);
    } catch (const FileOperationError &) {
        // An error while looking and a plain "not a regular file" lead to the same refusal below.
        readable = false;
    }
    if (!readable)
        throw BatchRenameError::changed(sidecar);
    return sidecar;
}

QString paddedNumber(std::int64_t number, std::int64_t padding)
{
    // Pads but never cuts: with a padding of 3, 7 becomes "007" and 1234 stays "1234".
    QString text = QString::number(number);
    if (text.size() < padding)
        text.prepend(QString(qsizetype(padding) - text.size(), u'0'));
    return text;
}

} // namespace

void BatchOriginalRenameService::validateRenameTemplateTokens(const QString &nameTemplate)
{
    static const QRegularExpression token(QStringLiteral("\\{[^{}]*\\}"));
    // Two passes are needed. This one refuses closed groups with an unknown name, such as
    // "{size}"; an unclosed "{number" is no match for the pattern and is caught below by the brace
    // left over. "{{number}}" also passes here and fails there.
    for (auto match = token.globalMatch(nameTemplate); match.hasNext();) {
        if (!supportedTokens.contains(match.next().captured()))
            throw BatchRenameError::invalidTemplate(supportedTokensMessage);
    }
    QString rest = nameTemplate;
    for (const QString &supported : supportedTokens)
        rest.remove(supported);
    if (rest.contains(u'{') || rest.contains(u'}'))
        throw BatchRenameError::invalidTemplate(QStringLiteral("Rename tokens have unmatched braces."));
}

void BatchOriginalRenameService::validateGeneratedFilename(const QString &name)
{
    // Applied to the finished name without its extension, after titles and replacement text have
    // gone in. A title such as "A/B" is thus refused and cannot point into a subfolder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u'/') ||
        name.contains(u':') || name.contains(QChar(0)))
        throw BatchRenameError::invalidTemplate(
            QStringLiteral("Generated names cannot be empty or contain /, :, or a null character."));
    // A name must reach the disk as planned and read as what it is: a lone surrogate would be
    // written as U+FFFD, and a line break or a direction override makes one name pass for another.
    if (const QStringList forbidden = forbiddenNameCharacters(name); !forbidden.isEmpty())
        throw BatchRenameError::invalidTemplate(
            QStringLiteral("Generated names cannot contain control or format characters or unpaired surrogates: ") +
            forbidden.join(QStringLiteral(", ")) + u'.');
}

bool BatchOriginalRenameService::isReadableOriginal(const QUrl &url)
{
    const QByteArray path = QFile::encodeName(filePath(url));
    struct stat status {};
    // A path that cannot be examined throws with the system's reason; false is kept for things
    // that exist but are not regular files. stat follows links, so a link to a regular file
    // passes.
    if (::stat(path.constData(), &status) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    if (!S_ISREG(status.st_mode))
        return false;
    // Opening the file tests actual read access, which the mode bits alone do not settle.
    // O_NONBLOCK keeps the call from waiting should the path have become a pipe since the stat.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        throw FileOperationError(errorNumberDescription(errno));
    ::close(descriptor);
    return true;
}

BatchRenamePlan BatchOriginalRenameService::makePlan(const BatchRenameRequest &request) const
{
    if (request.start < 0)
        throw BatchRenameError::invalidTemplate(QStringLiteral("Use a nonnegative starting number."));
    if (request.padding < 1 || request.padding > 18)
        throw BatchRenameError::invalidTemplate(QStringLiteral("Use 1\u201318 digits of padding."));
    if (request.nameTemplate.isEmpty())
        throw BatchRenameError::invalidTemplate(QStringLiteral("Enter a rename template."));
    validateRenameTemplateTokens(request.nameTemplate);
    // Written as a subtraction because start plus count could itself overflow. With start two
    // below the maximum, two items pass and three are refused.
    if (std::numeric_limits<std::int64_t>::max() - request.start < std::int64_t(request.items.size()))
        throw BatchRenameError::invalidTemplate(
            QStringLiteral("The starting number and item count overflow the supported range."));
    const UnicodeDatePattern dates(request.dateFormat.toStdString());
    // Required even when the template has no {date}.
    if (request.dateFormat.isEmpty())
        throw BatchRenameError::invalidTemplate(QStringLiteral("Enter a date format."));

    BatchRenamePlan plan;
    plan.request = request;
    std::unordered_map<QString, OriginalEntry> byOriginal;
    std::map<QString, MoveEntry> moveEntries;
    // Counts distinct originals, not items, so a repeated reference uses up no number.
    std::int64_t counter = 0;
    FolderNames folderNames;

    for (const BrowserItem &item : request.items) {
        if (!item.fileURL)
            throw BatchRenameError::missingOriginal(item.id);
        const QUrl source = resolvedURL(*item.fileURL);
        if (!isReadableOriginal(source))
            throw BatchRenameError::missingOriginal(item.id);
        const QString sourceKey = identityPath(filePath(source));
        // Several items may share one file, which can get only one new name. With start 1 and
        // padding 3, the items A, A and B are numbered 001, 001 and 002.
        if (const auto known = byOriginal.find(sourceKey); known != byOriginal.end()) {
            std::optional<QUrl> sidecar;
            if (request.includeSidecars)
                sidecar = sidecarOf(item, source, folderNames);
            const auto pathOf = [](const std::optional<QUrl> &url) {
                return url ? std::optional<QString>(identityPath(filePath(*url))) : std::nullopt;
            };
            // The items must also agree on the sidecar, or agree that there is none; otherwise one
            // file would have two different companions to take along.
            if (pathOf(sidecar) != pathOf(known->second.sidecarSource))
                throw BatchRenameError::conflictingReferences(source);
            plan.references.push_back({item.id, source, known->second.destination, known->second.sidecarSource,
                                       known->second.sidecarDestination});
            continue;
        }
        const QString number = paddedNumber(request.start + counter, request.padding);
        ++counter;
        const QFileInfo sourceInfo(filePath(source));
        const auto [sourceBase, sourceExtension] = splitExtension(sourceInfo.fileName());
        // With "{number}-{original}", start 1 and padding 3, "beach.jpg" becomes "001-beach" here
        // and gets its ".jpg" back when the destination is built.
        QString name = request.nameTemplate;
        name.replace(QStringLiteral("{original}"), sourceBase);
        name.replace(QStringLiteral("{title}"), item.title);
        name.replace(QStringLiteral("{number}"), number);
        // The capture date is asked for only when the token is used, so items without one can
        // still be renamed by other templates.
        if (name.contains(QStringLiteral("{date}"))) {
            if (!item.metadata || !item.metadata->captureDate)
                throw BatchRenameError::missingCaptureDate(item.id);
            const std::optional<std::string> date = dates.format(*item.metadata->captureDate);
            if (!date)
                throw BatchRenameError::invalidTemplate(QStringLiteral("Enter a date format."));
            name.replace(QStringLiteral("{date}"), QString::fromStdString(*date));
        }
        // Works on the whole generated name, digits and date included, but not on the extension.
        // An empty search is skipped because QString::replace would insert the replacement around
        // every character.
        if (!request.search.isEmpty())
            name.replace(request.search, request.replacement);
        validateGeneratedFilename(name);
        const QUrl destination = QUrl::fromLocalFile(
            sourceInfo.path() + u'/' + name + (sourceExtension.isEmpty() ? QString() : u'.' + sourceExtension));
        // An earlier item has already claimed this file as its sidecar, and one file cannot move
        // in both roles.
        if (const auto met = moveEntries.find(sourceKey); met != moveEntries.end() && met->second.isSidecar)
            throw BatchRenameError::conflictingReferences(source);
        moveEntries.insert_or_assign(sourceKey, MoveEntry{source, destination, false});
        OriginalEntry entry{destination, std::nullopt, std::nullopt};
        if (request.includeSidecars) {
            if (const std::optional<QUrl> sidecar = sidecarOf(item, source, folderNames)) {
                const QUrl sidecarDestination = withExtension(destination, QStringLiteral("xmp"));
                const QString sidecarKey = identityPath(filePath(*sidecar));
                // Two originals can share a sidecar, as "beach.jpg" and "beach.png" share
                // "beach.xmp". That holds while both lead it to the same place: "trip-{original}"
                // gives "trip-beach.xmp" twice, but "{number}-{original}" gives "001-beach.xmp"
                // and "002-beach.xmp" and is refused.
                if (const auto met = moveEntries.find(sidecarKey); met != moveEntries.end()) {
                    if (!met->second.isSidecar ||
                        foldedPathKey(met->second.destination) != foldedPathKey(sidecarDestination))
                        throw BatchRenameError::conflictingReferences(*sidecar);
                }
                moveEntries.insert_or_assign(sidecarKey, MoveEntry{*sidecar, sidecarDestination, true});
                entry.sidecarSource = sidecar;
                entry.sidecarDestination = sidecarDestination;
            }
        }
        byOriginal.emplace(sourceKey, entry);
        plan.references.push_back({item.id, source, destination, entry.sidecarSource, entry.sidecarDestination});
    }

    std::unordered_set<QString> destinations;
    // Files that keep their names are in the table too, so a new name that meets one of them is
    // also found here.
    for (const auto &[key, entry] : moveEntries) {
        if (!destinations.insert(foldedPathKey(entry.destination)).second)
            throw BatchRenameError::duplicateDestination(entry.destination);
    }
    for (const auto &[key, entry] : moveEntries) {
        // The file itself would be found at its own destination, so an unchanged path must skip
        // the check for an occupant.
        if (foldedPathKey(entry.source) == foldedPathKey(entry.destination))
            continue;
        struct stat status {};
        // With lstat, a broken link at the destination counts as an occupant, although it leads to
        // no file.
        if (::lstat(QFile::encodeName(filePath(entry.destination)).constData(), &status) != 0)
            continue;
        if (!moveEntries.contains(foldedPathKey(entry.destination)))
            throw BatchRenameError::destinationExists(entry.destination);
    }

    ReservedKeys reserved;
    // Everything is reserved before the first move is prepared, so a temporary name picked for an
    // early move cannot fall on a path that a later one needs.
    for (const auto &[key, entry] : moveEntries) {
        reserved.insert(foldedPathKey(entry.source));
        reserved.insert(foldedPathKey(entry.destination));
    }
    // The table is ordered by the sources' keys, their paths in NFC.
    for (const auto &[key, entry] : moveEntries) {
        // No move comes back for a file that needs none. The references still list every item, so
        // moves can be empty while references are not, and the dialog then offers nothing to
        // apply.
        if (std::optional<BatchRenameMove> move = prepareMove(entry.source, entry.destination, entry.isSidecar, reserved))
            plan.moves.push_back(std::move(*move));
    }
    return plan;
}

} // namespace pondlark
