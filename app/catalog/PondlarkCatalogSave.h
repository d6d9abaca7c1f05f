// Saving a window's catalog into its package: the references of the package being replaced, the
// catalog thumbnails and presentation assets prepared into the save's staging folder, the
// database written in place or moved in, superseded files removed, and late problems returned as
// "Catalog saved, but ..." warnings.
#pragma once

#include "catalog/PondlarkCatalogStore.h"
#include "database/CatalogRowDigest.h"
#include "items/BrowserItem.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "presentations/PresentationAssetRecord.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogItem.h"
#include "records/CatalogSmartSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogSaveArtifacts;

// One progress report of a package save.
struct PondlarkCatalogWriteProgress {
    QString phase;
    std::int64_t processedItems = 0;
    std::int64_t totalItems = 0;
    std::int64_t thumbnailCount = 0;
    std::int64_t thumbnailByteCount = 0;
    std::int64_t presentationAssetCount = 0;
    std::int64_t presentationAssetByteCount = 0;
    std::int64_t presentationAssetsGenerated = 0;
    std::int64_t presentationAssetsReused = 0;
    std::int64_t presentationAssetsSkipped = 0;
    friend bool operator==(const PondlarkCatalogWriteProgress &, const PondlarkCatalogWriteProgress &) = default;
};

using PondlarkCatalogWriteProgressHandler = std::function<void(const PondlarkCatalogWriteProgress &)>;

// The points at which a save may stop: each checks the task's cancellation, and tests make one
// throw to show that everything before the commit is undone.
enum class CatalogSaveCheckpoint {
    preparingThumbnails,
    // On the thread of a new package's database written beside its thumbnails, once every row is
    // written and before its commit.
    earlyDatabaseWritten,
    buildingPresentationAssets,
    afterPresentationAssets,
    installingThumbnail,
    installingPresentationAsset,
    beforeDatabaseWrite,
    insideDatabaseWrite,
    installingDatabase,
    // Past the commit: a failure here is a "Catalog saved, but" warning, never a failed save.
    afterDatabaseCommit,
    updatingModificationDate,
};

// Throws CancellationError when the task is cancelled, or whatever a test wants at that point.
using CatalogSaveCheckpointHandler = std::function<void(CatalogSaveCheckpoint)>;

struct PondlarkCatalogWriteSummary {
    std::int64_t itemCount = 0;
    std::int64_t thumbnailCount = 0;
    std::int64_t thumbnailByteCount = 0;
    std::unordered_map<Uuid, QString> thumbnailFilePathByItemID;
    std::int64_t thumbnailsReusedInPlace = 0;
    std::int64_t thumbnailBytesWritten = 0;
    std::int64_t presentationAssetCount = 0;
    std::int64_t presentationAssetByteCount = 0;
    std::int64_t presentationAssetsGenerated = 0;
    std::int64_t presentationAssetsReused = 0;
    std::int64_t presentationAssetsSkipped = 0;
    std::unordered_map<Uuid, QString> presentationAssetFilePathByItemID;
    std::unordered_map<Uuid, PresentationAssetRole> presentationAssetRoleByItemID;
    QStringList warnings;
    // The rows as stored, for the next save in place; empty when the next save must write all.
    CatalogRowDigest rows;
    // Only the rows that differed from the previous ones were written.
    bool databaseChangesOnly = false;
};

namespace PondlarkCatalogStore {

struct PreviousSaveReferences {
    // Where a stored item's original is, as its row says it.
    struct OriginalReference {
        std::optional<std::string> relativePath;
        std::optional<std::string> absolutePath;
    };
    bool databaseExisted = false;
    // Resolved against the package only when a save is about to remove a file (originals()):
    // a save that removes nothing need not resolve a path per item.
    std::vector<OriginalReference> originalReferences;
    std::unordered_map<Uuid, QString> thumbnails;
    // Files in the thumbnails folder that rows name besides the above: those of rows whose id does
    // not read, or of an earlier row of an id. A save never takes them for unnamed files.
    std::vector<QString> otherNamedThumbnails;
    std::vector<PresentationAssetRecord> assets;

    // The original of every stored item that has one, against the package read.
    std::vector<QString> originals(const QUrl &packageURL) const;
};

// Without catalog.sqlite nothing is opened; errors of the read are passed on.
PreviousSaveReferences readPreviousSaveReferences(const QUrl &packageURL);

struct ThumbnailPayload {
    enum class Kind { data, existing, none };
    Kind kind = Kind::none;
    QByteArray bytes;
    // existing: the package file that stays and the item's own path to it.
    QString packagePath;
    QString itemPath;
    std::int64_t byteCount = 0;
};

struct ThumbnailPreparation {
    struct ReusedInPlace {
        QString packagePath;
        QString itemPath;
    };
    std::vector<CatalogItem> catalogItems;
    std::int64_t thumbnailCount = 0;
    std::int64_t thumbnailByteCount = 0;
    std::int64_t thumbnailBytesWritten = 0;
    std::unordered_map<Uuid, QString> thumbnailFilePathByItemID;
    // By item position: the package file an item keeps in place, if it does.
    std::vector<std::optional<ReusedInPlace>> reusedInPlace;
    std::int64_t reusedInPlaceCount = 0;
    // Each staged file was synced as it was written; when many are staged, the save syncs the
    // file system once instead, before its commit.
    bool stagedFilesSynced = true;
};

struct ThumbnailPreparationOptions {
    int workerCount = 1;
    QThread::Priority priority = QThread::LowPriority;
    bool generateMissingThumbnails = true;
    // Put before each staged file's name, so that a staged file already bears the name it is
    // installed under and a folder of them can go into a new package whole.
    QString stagedNamePrefix;
    PondlarkCatalogWriteProgressHandler progress;
    CatalogSaveCheckpointHandler checkpoint;
};

// Writes every new thumbnail into the staging folder, synced; an item whose package file is
// unchanged costs its identity checks and no read.
ThumbnailPreparation prepareThumbnails(const std::vector<BrowserItem> &items, const QString &stagingThumbnailsFolder,
                                       const std::unordered_map<Uuid, QString> &previousThumbnails,
                                       const ThumbnailPreparationOptions &options);
ThumbnailPayload thumbnailPayload(const BrowserItem &item, const std::optional<QString> &existingThumbnailPath,
                                  bool generateMissingThumbnails);
// The first source that has bytes: the item's own, its file or range, the existing package file,
// the loader's caches at 480 pixels or more, (when generating) a decode of a still original at
// 480 pixels, and last a smaller preview from the loader's caches.
std::optional<QByteArray> thumbnailData(const BrowserItem &item, const std::optional<QString> &existingThumbnailPath,
                                        bool generateMissingThumbnails);
std::optional<QByteArray> makeThumbnailJPEG(const BrowserItem &item);

struct PresentationAssetBuild {
    std::vector<PresentationAssetRecord> records;
    std::int64_t byteCount = 0;
    std::int64_t generated = 0;
    std::int64_t reused = 0;
    std::int64_t skipped = 0;
    std::unordered_map<Uuid, QString> filePathByItemID;
    std::unordered_map<Uuid, PresentationAssetRole> roleByItemID;
};

// Each entry's item once, in presentation and entry order.
std::vector<Uuid> presentationItemIDs(const std::vector<SavedSlideshow> &savedSlideshows);
PresentationAssetBuild buildPresentationAssets(const std::vector<BrowserItem> &items,
                                               const std::vector<SavedSlideshow> &savedSlideshows,
                                               const std::vector<PresentationAssetRecord> &previousAssets,
                                               const QString &stagingPath, const QUrl &packageURL,
                                               bool forceRebuildPresentationAssets,
                                               const PondlarkCatalogWriteProgressHandler &progress,
                                               const CatalogSaveCheckpointHandler &checkpoint);

// What a save writes: the items, sets, folders, presentations and grants of a catalog document;
// its load counts are not read.
using SaveContent = PondlarkCatalogDocument;

// The staged database of a new package, written while its thumbnails are staged (see the source).
class EarlyDatabaseWrite;

struct SaveOptions {
    bool forceRebuildPresentationAssets = false;
    bool writeDatabaseInPlace = false;
    // The rows of the package's database as last read or written; with them a save in place
    // writes only what changed.
    CatalogRowDigest previousRows;
    // The database write's switches, as in PackageSaveOptions.
    bool gatherJournalWrites = true;
    bool writeDatabaseChangesOnly = true;
    PondlarkCatalogWriteProgressHandler progress;
    CatalogSaveCheckpointHandler checkpoint;
    // When it was started, it holds the items the preparation converted, and the save stands on it
    // instead of writing its database itself, unless an item changed since.
    EarlyDatabaseWrite *earlyDatabaseWrite = nullptr;
};

PondlarkCatalogWriteSummary save(const SaveContent &content, const QUrl &packageURL, ThumbnailPreparation preparation,
                                 CatalogSaveArtifacts &artifacts, const PreviousSaveReferences &previous,
                                 const SaveOptions &options);

// Throws CatalogFileSystemError when the date cannot be set.
void updateModificationDate(const QUrl &packageURL);

// Speed switch, on by default: a package save converts its items into stored records and lists
// the files under save names on the global pool while it reads the references of the package
// being replaced, instead of after the read. Process-wide; benchmarks turn it off to measure what
// it gains.
void setPreparesBesideReferences(bool on);

struct PackageSaveOptions {
    int workerCount = 1;
    bool generateMissingThumbnails = true;
    bool forceRebuildPresentationAssets = false;
    CatalogRowDigest previousRows;
    // Switches of the database write's speed mechanisms, on by default: the connection's journal
    // layer (CatalogConnectionOptions) and the save in place of only the rows that changed
    // (CatalogBulkWriter::WriteOptions).
    bool gatherJournalWrites = true;
    bool writeDatabaseChangesOnly = true;
    PondlarkCatalogWriteProgressHandler progress;
    CatalogSaveCheckpointHandler checkpoint;
    // Called once the package is locked and staged, just before the thumbnail pass.
    std::function<void()> willPrepareThumbnails;
};

// The whole save of a package on the calling (background) thread: lock and staging, previous
// references, thumbnails, the save, and the clean-up that runs on every path.
PondlarkCatalogWriteSummary savePackage(const SaveContent &content, const QUrl &packageURL,
                                        const PackageSaveOptions &options);

} // namespace PondlarkCatalogStore
} // namespace pondlark
