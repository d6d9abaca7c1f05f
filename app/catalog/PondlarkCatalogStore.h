// Loading a catalog package into memory: the package checks, one read of its database, every
// stored item turned into a window item with its original, thumbnail and presentation asset
// resolved inside the package, and counts of what is missing or unreferenced.
#pragma once

#include "database/CatalogFeaturePrintStore.h"
#include "database/CatalogRowDigest.h"
#include "database/CatalogSemanticStore.h"
#include "items/BrowserItem.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "presentations/PresentationAssetRecord.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogItem.h"
#include "records/CatalogSmartSet.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

class CatalogReadHandle;
class SharedTexts;

struct PondlarkCatalogDocument {
    std::vector<BrowserItem> items;
    std::vector<CatalogSmartSet> smartSets;
    QStringList catalogSetPaths;
    QStringList catalogFolderPaths;
    SlideshowSettings slideshowSettings;
    std::vector<SavedSlideshow> savedSlideshows;
    std::vector<OriginalFolderAccessGrant> originalFolderAccessGrants;
    std::int64_t thumbnailCacheCount = 0;
    std::int64_t thumbnailCacheByteCount = 0;
    std::int64_t missingThumbnailReferenceCount = 0;
    std::int64_t orphanThumbnailCount = 0;
    std::int64_t orphanThumbnailByteCount = 0;
    std::int64_t presentationAssetCount = 0;
    std::int64_t presentationAssetByteCount = 0;
    std::int64_t missingPresentationAssetReferenceCount = 0;
    std::int64_t orphanPresentationAssetCount = 0;
    std::int64_t orphanPresentationAssetByteCount = 0;
    // Items whose stored metadata did not decode; they carry it verbatim.
    std::int64_t undecodedMetadataCount = 0;
    // The rows as read, for the next save in place.
    CatalogRowDigest rows;
};

namespace PondlarkCatalogStore {

// Phase text and, when known, an item count; called on the loading thread.
using Progress = std::function<void(const QString &phase, std::optional<std::int64_t> itemCount)>;
using FileSizesByName = std::unordered_map<std::string, std::int64_t>;

struct ItemPreparationContext {
    QUrl packageURL;
    // packageURL as a path, for resolving originals against it.
    std::filesystem::path packagePath;
    // The package's thumbnails folder with links in the package's own path resolved, as one text
    // that every item's thumbnail URL holds.
    OptionalText thumbnailsDirectoryPath;
    FileSizesByName thumbnailByteCountsByFilename;
    std::unordered_map<Uuid, std::vector<PresentationAssetRecord>> presentationAssetsByItemID;
    // The regular files of each role's asset folder.
    std::map<PresentationAssetRole, std::unordered_set<QString>> presentationAssetFilenamesByRole;
    // Equal texts that items repeat (folders, keywords, camera texts, unknown stored fields) are
    // held once per run of items; off, every item holds its own copies.
    bool shareRepeatedTexts = true;
};

struct LoadOptions {
    // As ItemPreparationContext::shareRepeatedTexts.
    bool shareRepeatedTexts = true;
    // Once stop is requested, the load throws CancellationError at the read's next cancellation
    // point or between its own steps.
    std::stop_token stop{};
};

struct ItemPreparationStats {
    std::int64_t thumbnailCacheCount = 0;
    std::int64_t thumbnailCacheByteCount = 0;
    std::int64_t missingThumbnailReferenceCount = 0;
    // The listed thumbnails that items name, as keys of the context's listing, in item order and
    // repeated when items share one: names kept by pointer cost the load no text between the items'
    // own, which would stay behind as holes in the session's memory once freed.
    std::vector<const std::string *> referencedListedThumbnails;
    std::int64_t presentationAssetCount = 0;
    std::int64_t presentationAssetByteCount = 0;
    std::int64_t missingPresentationAssetReferenceCount = 0;
    std::map<PresentationAssetRole, std::unordered_set<QString>> referencedPresentationAssetFilenamesByRole;

    void merge(ItemPreparationStats &&other);
    friend bool operator==(const ItemPreparationStats &, const ItemPreparationStats &) = default;
};

struct PreparedItems {
    std::vector<BrowserItem> items;
    ItemPreparationStats stats;
};

// Items prepared per parallel job.
inline constexpr std::size_t itemPreparationChunkSize = 4096;

// Throws CatalogPackageError for a package that is no readable folder or lacks its database, and
// passes on every error of the database read.
PondlarkCatalogDocument load(const QUrl &packageURL, const Progress &progress = {},
                             const LoadOptions &options = {});

// Frees what a load or save has finished with on the global pool, then hands the freed pages back
// to the system: for a large catalog that takes a time the caller need not wait for.
void releaseInBackground(std::shared_ptr<void> leftovers);

std::vector<PresentationAssetRecord> readPresentationAssetRecords(const CatalogReadHandle &catalog);
std::unordered_map<Uuid, std::vector<PresentationAssetRecord>>
presentationAssetsByItemID(const std::vector<PresentationAssetRecord> &records);

// The regular, visible files of the package's thumbnails folder by name; none when the folder
// cannot be listed (missing, unreadable or a symbolic link).
std::optional<FileSizesByName> bulkRegularFileSizesByName(const std::filesystem::path &package);
// The same by a walk of the folder; empty when it cannot be listed.
FileSizesByName regularFileSizesByName(const std::filesystem::path &folder);

// Each stored item is consumed: its storage is released in small batches once their window items
// exist, so the catalog is never held twice. More than one chunk runs in parallel.
PreparedItems prepareItems(std::vector<CatalogItem> &items, const ItemPreparationContext &context);
PreparedItems prepareItemRun(std::span<CatalogItem> items, const ItemPreparationContext &context);
BrowserItem prepareItem(CatalogItem &item, const ItemPreparationContext &context, ItemPreparationStats &stats,
                        SharedTexts &sharedTexts);
// A video item prefers its video record, any other item its still; else the other role.
const PresentationAssetRecord *
preferredPresentationAsset(const BrowserItem &item, const std::vector<PresentationAssetRecord> &records);

} // namespace PondlarkCatalogStore
} // namespace pondlark
