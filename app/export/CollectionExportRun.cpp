// The run of a collection export: the copies, the catalog package and the archive are built in
// a hidden folder inside the destination, and only the last move gives the export its name. A ZIP
// export copies nothing there: a link stands for each original under its exported name while the
// package is saved, and the archive reads the original itself where it takes the link's place.
#include "export/CollectionExportPlan.h"

#include "catalog/CatalogSaveArtifacts.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "catalog/PondlarkCatalogSave.h"
#include "diagnostics/ApplicationLog.h"
#include "export/CollectionArchiveWriter.h"
#include "import/ImportStageLog.h"
#include "import/IndexingPerformance.h"
#include "legacy/CatalogPathCollections.h"
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/StagingNames.h"
#include "records/CatalogTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <unordered_map>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pondlark {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void throwIfStopped(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

void makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
        throw CollectionExportFailure(QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(path) +
                                      QStringLiteral(". ") + errorNumberDescription(errno));
}

// The staging folder holds the copies, and when zipping copies made aside their archive as well:
// refusing before the first copy spares the user an export that fills the disk and then fails.
void requireFreeSpace(const QString &destination, std::int64_t needed)
{
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(destination).constData(), &volume) != 0)
        return;
    const auto available = std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize);
    if (available < needed)
        throw CollectionExportFailure(QStringLiteral("Not enough free space in the destination folder: the export needs ") +
                                      ByteCountFormatter::fileStyleText(needed) + QStringLiteral(" and ") + ByteCountFormatter::fileStyleText(available) +
                                      QStringLiteral(" is free. Free some space or choose another folder."));
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("The export failed.");
    }
}

// Removes the staging folder with all it holds, then passes the error on; a folder that stays
// turns the error into one that names it.
[[noreturn]] void failRemovingStaging(const QString &staging, const std::exception_ptr &error)
{
    std::error_code removal;
    std::filesystem::remove_all(fsPath(staging), removal);
    if (!removal)
        std::rethrow_exception(error);
    throw CollectionExportFailure(errorText(error) + QStringLiteral(" Temporary export could not be removed: ") + staging +
                                  QStringLiteral(". ") + errorNumberDescription(removal.value()));
}

CollectionExportFailure copyFailure(const CollectionExportFile &file, const QString &description)
{
    return CollectionExportFailure(QStringLiteral("Could not copy ") + file.originalName + QStringLiteral(". ") +
                                   description);
}

void copyOriginal(const CollectionExportFile &file, const QString &target,
                  const std::optional<ExportImageConversion> &conversion, const std::stop_token &stop)
{
    if (!file.sourceURL)
        throw CollectionExportFailure(QStringLiteral("Original disappeared: ") + file.originalName);
    const QString source = file.sourceURL->toLocalFile();
    const SecurityScopedBookmark::ScopedAccess access(source);
    const std::function<bool()> shouldStop = [&stop] { return stop.stop_requested(); };
    if (conversion) {
        conversion->convert(source, target, 0, false, false, {}, shouldStop);
        return;
    }
    if (const std::optional<MoveFailure> failure = copyFileNoReplace(source, target, shouldStop)) {
        if (failure->errorNumber == ECANCELED)
            throw CancellationError();
        throw copyFailure(file, failure->description);
    }
}

CollectionArchiveSource archiveSource(const CollectionExportFile &file)
{
    return {file.resolvedPath, file.device, file.inode, file.bytes};
}

// Puts a link to the original where its copy would be, once the original is seen to be the file
// the plan found; the package save reads the original through it and the archive reads the
// original in its place.
void linkOriginal(const CollectionExportFile &file, const QString &target)
{
    if (!file.sourceURL || file.resolvedPath.isEmpty())
        throw CollectionExportFailure(QStringLiteral("Original disappeared: ") + file.originalName);
    const SecurityScopedBookmark::ScopedAccess access(file.sourceURL->toLocalFile());
    struct stat status {};
    const int descriptor = archiveSource(file).open(status);
    if (descriptor < 0) {
        const int error = errno;
        throw copyFailure(file, error == ESTALE ? QStringLiteral("The original changed after the export was checked.")
                                                : errorNumberDescription(error));
    }
    ::close(descriptor);
    if (::symlink(QFile::encodeName(file.resolvedPath).constData(), QFile::encodeName(target).constData()) != 0)
        throw copyFailure(file, errorNumberDescription(errno));
}

// Whether the folder can hold symbolic links; FAT and exFAT volumes, common on cards and sticks,
// cannot, and there the originals are copied aside before archiving.
bool holdsLinks(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.link"));
    if (::symlink(".", probe.constData()) != 0)
        return false;
    ::unlink(probe.constData());
    return true;
}

BrowserItem exportedItem(const BrowserItem &source, const QString &copyPath, std::int64_t position,
                         const CollectionExportRequest &request)
{
    BrowserItem item = source;
    const QString relativePath = QStringLiteral("../Images/") + QFileInfo(copyPath).fileName();
    if (request.conversion) {
        // The source's previews show the original, not the converted copy: new ones are made.
        item.thumbnailData = std::nullopt;
        item.thumbnailFileURL = std::nullopt;
        item.thumbnailByteRange = std::nullopt;
        item.presentationAssetFileURL = std::nullopt;
        BrowserItemMetadata metadata;
        if (source.metadata) {
            metadata = *source.metadata;
        } else {
            metadata.sourcePath = copyPath;
            metadata.loadedAt = catalogNow();
        }
        const BrowserItemMetadata converted = readBasicMetadata(copyPath);
        metadata.pixelWidth = converted.pixelWidth;
        metadata.pixelHeight = converted.pixelHeight;
        metadata.fileSizeBytes = converted.fileSizeBytes;
        metadata.colorSpace = converted.colorSpace;
        metadata.exportTransformation = request.conversion->summary();
        if (metadata.aiOriginAssessment)
            metadata.aiOriginAssessment = detachedFromSource(*metadata.aiOriginAssessment);
        item.metadata = std::move(metadata);
    }
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.fileURL = QUrl::fromLocalFile(copyPath);
    item.originalRelativePath = relativePath;
    item.volumeName = std::nullopt;
    item.sidecarPath = std::nullopt;
    if (!item.catalogSets.contains(request.name))
        item.catalogSets.append(request.name);
    item.catalogSetSortIndexes[request.name] = position;
    if (item.metadata) {
        BrowserItemMetadata metadata = *item.metadata;
        metadata.sourcePath = relativePath;
        item.metadata = std::move(metadata);
    }
    return item;
}

std::vector<SavedSlideshow> exportedPresentations(const std::vector<SavedSlideshow> &presentations,
                                                  const std::unordered_map<Uuid, QString> &copies)
{
    std::vector<SavedSlideshow> kept = presentations;
    for (SavedSlideshow &presentation : kept)
        std::erase_if(presentation.items,
                      [&copies](const SavedSlideshowItem &entry) { return !copies.contains(entry.itemID); });
    return kept;
}

void writePackage(const PondlarkCatalogDocument &content, const QString &packagePath, const std::stop_token &stop)
{
    const IndexingPerformance performance = IndexingPerformances::current();
    PondlarkCatalogStore::PackageSaveOptions options;
    options.workerCount = IndexingPerformances::workerCount(performance);
    options.generateMissingThumbnails = true;
    options.forceRebuildPresentationAssets = true;
    options.checkpoint = [&stop](CatalogSaveCheckpoint) { throwIfStopped(stop); };
    const QString packageName = QFileInfo(packagePath).fileName();
    const auto itemCount = std::int64_t(content.items.size());
    appendIndexingLog(importStageStartLine(QStringLiteral("save"), packageName, itemCount, options.workerCount,
                                           IndexingPerformances::rawValue(performance)));
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    PondlarkCatalogWriteSummary summary;
    try {
        summary = PondlarkCatalogStore::savePackage(content, QUrl::fromLocalFile(packagePath), options);
    } catch (...) {
        appendIndexingLog(saveEndLogLine(packageName, seconds(), itemCount, options.workerCount, 0, true));
        throw;
    }
    appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=thumbnails reusedInPlace=%1 written=%2 bytesWritten=%3")
                          .arg(summary.thumbnailsReusedInPlace)
                          .arg(summary.thumbnailCount - summary.thumbnailsReusedInPlace)
                          .arg(summary.thumbnailBytesWritten));
    appendIndexingLog(
        saveEndLogLine(packageName, seconds(), itemCount, options.workerCount, summary.thumbnailCount, false));
}

// Everything between the staging folder's creation and the final move; returns what to move.
// streams links the originals instead of copying them, for the archive to read.
QString buildStaged(const CollectionExportPreflight &preflight, const QString &staging, bool streams,
                    const std::function<void(const QString &)> &progress, const std::stop_token &stop)
{
    const CollectionExportRequest &request = preflight.request;
    const QString exportFolder = staging + u'/' + request.name;
    const QString images = exportFolder + QStringLiteral("/Images");
    makeFolder(exportFolder);
    makeFolder(images);

    const std::vector<CollectionExportFile> ready = preflight.readyFiles();
    std::unordered_map<Uuid, QString> copies;
    std::map<QByteArray, CollectionArchiveSource> linked;
    const QByteArray linkedFolder = QFile::encodeName(request.name) + QByteArrayLiteral("/Images/");
    for (std::size_t index = 0; index < ready.size(); ++index) {
        const CollectionExportFile &file = ready[index];
        throwIfStopped(stop);
        if (progress)
            progress(QStringLiteral("Copying %1 of %2: %3").arg(index + 1).arg(ready.size()).arg(file.exportedName));
        const QString target = images + u'/' + file.exportedName;
        if (streams) {
            linkOriginal(file, target);
            linked.emplace(linkedFolder + QFile::encodeName(file.exportedName), archiveSource(file));
        } else {
            copyOriginal(file, target, request.conversion, stop);
        }
        for (const Uuid &id : file.itemIDs)
            copies.emplace(id, target);
    }

    throwIfStopped(stop);
    PondlarkCatalogDocument content;
    for (const BrowserItem &item : request.source.items) {
        if (const auto copy = copies.find(item.id); copy != copies.end())
            content.items.push_back(exportedItem(item, copy->second, std::int64_t(content.items.size()), request));
    }
    content.savedSlideshows = exportedPresentations(request.source.presentations, copies);
    if (!content.savedSlideshows.empty())
        content.slideshowSettings = content.savedSlideshows.front().settings;
    if (progress)
        progress(QStringLiteral("Writing catalog and previews…"));
    content.catalogSetPaths = collectCatalogSetPaths(content.items, {});
    throwIfStopped(stop);
    writePackage(content, exportFolder + u'/' + request.name + QStringLiteral(".plk"), stop);

    throwIfStopped(stop);
    if (!request.zip)
        return exportFolder;
    if (progress)
        progress(QStringLiteral("Creating ZIP…"));
    const QString archive = exportFolder + QStringLiteral(".zip");
    CollectionArchiveWriter::archiveFolder(exportFolder, archive, [&stop] { return stop.stop_requested(); }, linked);
    return archive;
}

} // namespace

QString exportCollection(const CollectionExportPreflight &preflight, bool skipUnavailable,
                         const std::function<void(const QString &)> &progress, std::stop_token stop,
                         const CollectionExportMechanisms &mechanisms)
{
    const CollectionExportRequest &request = preflight.request;
    if (!skipUnavailable && (!preflight.blockedFiles().empty() || request.source.unresolvedEntryCount != 0))
        throw CollectionExportFailure(QStringLiteral("Review unavailable originals and explicitly choose Skip these files."));
    if (preflight.readyFiles().empty())
        throw CollectionExportFailure(QStringLiteral("No available originals to export."));
    // The plan's check of the name is repeated: the run must never join anything but one component.
    validateCollectionExportName(request.name);

    const SecurityScopedBookmark::ScopedAccess access(request.destination);
    const QString finalPath = collectionExportFinalPath(request);
    if (CatalogSaveArtifacts::entryExists(finalPath))
        throw CollectionExportFailure(QStringLiteral("Destination already exists."));

    // A killed export left its copies in a hidden folder here, which no one will ever finish.
    StagingNames::removeAbandoned(request.destination);
    const QString staging = QDir(request.destination).filePath(StagingNames::make(StagingKind::collectionExport));
    makeFolder(staging);
    try {
        // Conversions are made aside, being new files; an original the archive reads in place
        // needs room only in the archive.
        const bool streams = request.zip && !request.conversion && mechanisms.streamsOriginalsIntoArchive &&
                             holdsLinks(staging);
        requireFreeSpace(request.destination, preflight.readyBytes() * (request.zip && !streams ? 2 : 1));
        const QString built = buildStaged(preflight, staging, streams, progress, stop);
        throwIfStopped(stop);
        if (const std::optional<MoveFailure> failure = moveWithoutReplacing(built, finalPath))
            throw CollectionExportFailure(failure->errorNumber == EEXIST ? QStringLiteral("Destination already exists.")
                                                                          : failure->description);
    } catch (...) {
        failRemovingStaging(staging, std::current_exception());
    }
    // The new name reaches the disk; a folder that cannot be synced still holds the export.
    (void)syncToStableStorage(request.destination);
    // The export stands once it has its name: a staging folder that stays is only logged, so that
    // a retry does not meet an export it was told had failed.
    std::error_code removal;
    std::filesystem::remove_all(fsPath(staging), removal);
    if (removal)
        appendIndexingLog(QStringLiteral("Collection export left its temporary folder ") + quotedLogValue(staging) +
                          QStringLiteral(": ") + errorNumberDescription(removal.value()));
    return finalPath;
}

} // namespace pondlark
