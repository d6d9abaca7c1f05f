#include "export/CollectionExportPlan.h"

#include "catalog/CatalogSaveArtifacts.h"
#include "export/ExportDestination.h"
#include "export/MediaExportPlan.h"
#include "items/NameCharacters.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"

#include "database/ParallelFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

const QString nameMessage = QStringLiteral(
    "Enter a non-empty name without /, :, or control characters (maximum 240 bytes).");
constexpr qsizetype maximumNameBytes = 240;

std::optional<QString> resolvedPath(const QByteArray &path)
{
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return std::nullopt;
    QString resolved = QFile::decodeName(real);
    std::free(real);
    return resolved;
}

// The path made absolute and lexically clean; an absolute path (every stored original's) needs
// no working folder, and cleaning it alone gives what cleaning its absolute form would.
QString cleanAbsolutePath(const QString &path)
{
    return QDir::cleanPath(path.startsWith(u'/') ? path : QFileInfo(path).absoluteFilePath());
}

// The key two items share when they name one file: the path with links and ".." resolved (for a
// vanished file, its folder's), in canonical composition, so that two spellings of one accented
// name group as one original while two letter cases stay two. The resolved path itself is kept
// beside it, as the file system spells it.
struct GroupKey {
    QString key;
    QString resolved;
};

GroupKey groupKey(const BrowserItem &item)
{
    if (!item.fileURL)
        return {QString::fromStdString(item.id.uuidString()), {}};
    QString key = cleanAbsolutePath(item.fileURL.toLocalFile());
    QString resolved;
    if (std::optional<QString> found = resolvedPath(QFile::encodeName(key))) {
        resolved = *found;
        key = std::move(*found);
    } else {
        const QFileInfo file(key);
        if (std::optional<QString> folder = resolvedPath(QFile::encodeName(file.path())))
            key = *folder + u'/' + file.fileName();
    }
    return {key.normalized(QString::NormalizationForm_C), std::move(resolved)};
}

struct OriginalCheck {
    std::int64_t bytes = 0;
    std::optional<QString> issue;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

OriginalCheck checkOriginal(const QString &path, const std::optional<ExportImageConversion> &conversion)
{
    // No scoped access is taken for a look at the file: here it withholds nothing, and its check
    // would cost one more lookup per original; the copy takes one.
    const QByteArray name = QFile::encodeName(path);
    // Opened first and examined through the descriptor, which saves a lookup per original; not
    // blocking, so that a pipe among the originals is reported instead of waited on.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0) {
        const int openError = errno;
        if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return {0, QStringLiteral("Original is not a regular file")};
        return {0, errorNumberDescription(openError)};
    }
    const bool examined = ::fstat(descriptor, &status) == 0;
    const int examineError = errno;
    if (::close(descriptor) != 0 && examined)
        return {0, errorNumberDescription(errno)};
    if (!examined)
        return {0, errorNumberDescription(examineError)};
    if (!S_ISREG(status.st_mode))
        return {0, QStringLiteral("Original is not a regular file")};
    const std::int64_t bytes = std::int64_t(status.st_size);
    if (conversion) {
        try {
            conversion->validate(path);
        } catch (const CollectionExportFailure &failure) {
            return {bytes, failure.message()};
        }
    }
    return {bytes, std::nullopt, std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

QString withoutTokens(QString text)
{
    return text.remove(QStringLiteral("{original}")).remove(QStringLiteral("{title}")).remove(QStringLiteral("{number}"));
}

QString candidateName(const QString &stem, const QString &extension, std::int64_t suffix)
{
    const QString numbered = suffix < 2 ? stem : stem + u'-' + QString::number(suffix);
    return extension.isEmpty() ? numbered : numbered + u'.' + extension;
}

} // namespace

void validateCollectionExportName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u':') ||
        holdsForbiddenNameCharacter(name) || name.toUtf8().size() > maximumNameBytes)
        throw CollectionExportFailure(nameMessage);
}

void CollectionExportFile::plan(const BrowserItem &first, std::unordered_set<Uuid> groupItemIDs,
                                const CollectionExportRequest &request, std::int64_t index,
                                std::unordered_set<QString> &usedKeys, std::vector<CollectionExportFile> &files)
{
    const QString path = first.fileURL ? first.fileURL.toLocalFile() : QString();
    const QString originalName = first.fileURL ? path.mid(path.lastIndexOf(u'/') + 1) : first.title;
    const auto [base, ownExtension] = MediaExportNaming::splitExtension(originalName);
    const QString extension =
        request.conversion ? ExportImageConversion::fileExtension(request.conversion->format) : ownExtension;
    QString stem = base;
    if (request.templateText) {
        const QString number = QString::number(request.start + index).rightJustified(request.padding, u'0');
        stem = *request.templateText;
        stem.replace(QStringLiteral("{original}"), base);
        stem.replace(QStringLiteral("{title}"), first.title);
        stem.replace(QStringLiteral("{number}"), number);
    }
    validateCollectionExportName(stem);
    QString candidate = candidateName(stem, extension, 1);
    // Taken as it is tried: a name that then proves invalid fails the whole plan.
    for (std::int64_t suffix = 2; !usedKeys.insert(MediaExportNaming::comparisonKey(candidate)).second; ++suffix)
        candidate = candidateName(stem, extension, suffix);
    validateCollectionExportName(candidate);

    CollectionExportFile file;
    file.id = first.id;
    file.sourceURL = first.fileURL;
    file.originalName = originalName;
    file.exportedName = candidate;
    file.itemIDs = std::move(groupItemIDs);
    if (!first.fileURL)
        file.issue = QStringLiteral("No original file location");
    files.push_back(std::move(file));
}

QString collectionExportFinalPath(const CollectionExportRequest &request)
{
    // The name was checked to be one component, never "." or "..", so it cannot leave the folder.
    return QDir(request.destination).filePath(request.zip ? request.name + QStringLiteral(".zip") : request.name);
}

std::vector<CollectionExportFile> CollectionExportPreflight::readyFiles() const
{
    std::vector<CollectionExportFile> ready;
    for (const CollectionExportFile &file : files) {
        if (!file.issue) {
            ready.push_back(file);
        }
    }
    return ready;
}

std::vector<CollectionExportFile> CollectionExportPreflight::blockedFiles() const
{
    std::vector<CollectionExportFile> blocked;
    for (const CollectionExportFile &file : files) {
        if (file.issue) {
            blocked.push_back(file);
        }
    }
    return blocked;
}

std::int64_t CollectionExportPreflight::readyBytes() const
{
    std::int64_t total = 0;
    for (const CollectionExportFile &file : files) {
        if (!file.issue) {
            total += file.bytes;
        }
    }
    return total;
}

std::int64_t CollectionExportPreflight::omittedPresentationEntryCount() const
{
    std::unordered_set<Uuid> blockedItems;
    for (const CollectionExportFile &file : files) {
        if (file.issue) {
            blockedItems.insert(file.itemIDs.begin(), file.itemIDs.end());
        }
    }
    std::int64_t omitted = request.source.unresolvedEntryCount;
    for (const SavedSlideshow &presentation : request.source.presentations) {
        for (const SavedSlideshowItem &entry : presentation.items) {
            omitted += blockedItems.contains(entry.itemID) ? 1 : 0;
        }
    }
    return omitted;
}

CollectionExportPreflight validateCollectionExport(const CollectionExportRequest &request, std::stop_token stop,
                                                   const CollectionExportMechanisms &mechanisms)
{
    validateCollectionExportName(request.name);
    if (const auto &conversion = request.conversion;
        conversion && (conversion->longestEdge < 1 || conversion->longestEdge > 65535 ||
                       !(conversion->jpegQuality >= 0.0 && conversion->jpegQuality <= 1.0)))
        throw CollectionExportFailure(QStringLiteral("Use a longest edge of 1–65535 pixels and JPEG quality from 0 to 1."));
    const auto itemCount = std::int64_t(request.source.items.size());
    if (request.start < 0 || request.start > std::numeric_limits<std::int64_t>::max() - itemCount ||
        request.padding < 1 || request.padding > 12)
        throw CollectionExportFailure(QStringLiteral("Use a nonnegative starting number and 1–12 digits of padding."));
    if (CatalogSaveArtifacts::entryExists(collectionExportFinalPath(request)))
        throw CollectionExportFailure(
            QStringLiteral("An export already exists at this destination. Choose another name or folder."));
    // Before any original is looked at: a folder that cannot be written is said at once, not
    // after the whole export has been built aside.
    if (const std::optional<QString> problem = destinationWriteProblem(request.destination))
        throw CollectionExportFailure(*problem);
    if (request.templateText) {
        const QString rest = withoutTokens(*request.templateText);
        if (rest.contains(u'{') || rest.contains(u'}'))
            throw CollectionExportFailure(QStringLiteral("Supported tokens are {original}, {title}, and {number}."));
    }

    // The lookups of the originals, the bulk of the work, spread over workers when there are many;
    // the grouping and naming that depend on the order stay in order.
    const std::vector<BrowserItem> &items = request.source.items;
    const std::size_t parallelFrom = mechanisms.parallelLookups ? 4096 : std::numeric_limits<std::size_t>::max();
    const auto isStopped = [&stop] { return stop.stop_requested(); };
    std::vector<GroupKey> keys(items.size());
    if (!parallelForUnlessStopped(
            items.size(), 256, isStopped, [&](std::size_t index) { keys[index] = groupKey(items[index]); },
            parallelFrom))
        throw CancellationError();

    struct Group {
        const BrowserItem *first;
        QString resolvedPath;
        std::unordered_set<Uuid> itemIDs;
    };
    std::vector<Group> groups;
    std::unordered_map<QString, std::size_t> groupByKey;
    groupByKey.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto [found, opened] = groupByKey.try_emplace(std::move(keys[index].key), groups.size());
        if (opened)
            groups.push_back({&items[index], std::move(keys[index].resolved), {}});
        groups[found->second].itemIDs.insert(items[index].id);
    }

    // The checks of the originals need only the groups, so the naming of the copies, which has to
    // go in order, runs beside them rather than before them.
    CollectionExportPreflight preflight;
    std::vector<OriginalCheck> checks(groups.size());
    std::atomic<bool> abandoned = false;
    bool checked = false;
    parallelFor(2, mechanisms.namesBesideChecks ? 2U : 1U, [&](std::size_t job) {
        if (job == 1) {
            checked = parallelForUnlessStopped(
                groups.size(), 256, [&] { return abandoned.load() || stop.stop_requested(); },
                [&](std::size_t index) {
                    if (groups[index].first->fileURL)
                        checks[index] = checkOriginal(groups[index].first->fileURL.toLocalFile(), request.conversion);
                },
                parallelFrom);
            return;
        }
        try {
            preflight.request = request;
            preflight.files.reserve(groups.size());
            std::unordered_set<QString> usedKeys;
            usedKeys.reserve(groups.size());
            for (std::size_t index = 0; index < groups.size(); ++index) {
                if (stop.stop_requested())
                    throw CancellationError();
                CollectionExportFile::plan(*groups[index].first, std::move(groups[index].itemIDs), request,
                                           std::int64_t(index), usedKeys, preflight.files);
            }
        } catch (...) {
            // The plan fails whatever the checks find.
            abandoned = true;
            throw;
        }
    });
    if (!checked)
        throw CancellationError();
    for (std::size_t index = 0; index < groups.size(); ++index) {
        CollectionExportFile &file = preflight.files[index];
        if (file.issue)
            continue;
        OriginalCheck &check = checks[index];
        file.bytes = check.bytes;
        file.issue = std::move(check.issue);
        file.resolvedPath = std::move(groups[index].resolvedPath);
        file.device = check.device;
        file.inode = check.inode;
    }
    return preflight;
}

} // namespace pondlark
