// The package load: checks, one database read, chunked item preparation and the unreferenced
// file counts. Every file name taken from the database is looked up in a listing of its own
// folder, so no stored name can reach a file outside the package.
#include "catalog/PondlarkCatalogStore.h"

#include "catalog/SharedTexts.h"

#include "database/CatalogConnection.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogPackageLayout.h"
#include "database/CatalogPaths.h"
#include "database/CatalogReading.h"
#include "database/ReleaseFreedMemory.h"
#include "diagnostics/ApplicationLog.h"
#include "items/BrowserText.h"
#include "items/CatalogRecordConversions.h"
#include "platform/CancellationError.h"
#include "platform/ConcurrentChunks.h"
#include "platform/ConcurrentResult.h"
#include "platform/PackageDirectoryListing.h"
#include "platform/UtilityPriority.h"
#include "presentations/PresentationRecordConversions.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace pondlark::PondlarkCatalogStore {

namespace {

const QString readingPresentationAssetsPhase = QStringLiteral("Reading presentation assets");
const QString checkingPreviewsPhase = QStringLiteral("Checking previews");
const QString preparingItemsPhase = QStringLiteral("Preparing items");
const QString checkingUnreferencedAssetsPhase = QStringLiteral("Checking unreferenced assets");

std::filesystem::path localPath(const QUrl &url)
{
    return std::filesystem::path(url.toLocalFile().toStdString());
}

QString resolvedThumbnailsDirectoryPath(const std::filesystem::path &package)
{
    const std::filesystem::path unresolved = CatalogPaths::thumbnailsDirectoryURL(package);
    char resolved[PATH_MAX];
    if (::realpath(package.c_str(), resolved) == nullptr)
        return QString::fromStdString(unresolved.string());
    return QString::fromStdString(
        (std::filesystem::path(resolved) / CatalogPackageLayout::thumbnailsDirectoryName).string());
}

// The visible entries of one role's asset folder; empty when it cannot be listed.
std::vector<PackageDirectoryListing::Entry> presentationAssetEntries(const std::filesystem::path &package,
                                                                     PresentationAssetRole role)
{
    return PackageDirectoryListing::list(package, {CatalogPackageLayout::presentationAssetsDirectoryName,
                                                   presentationAssetFolderName(role)})
        .value_or(std::vector<PackageDirectoryListing::Entry>{});
}

// What the load needs of the package's folders, listed while the database is read: the listing is
// mostly time in the kernel, the read mostly in this process.
struct PackageListings {
    QString thumbnailsDirectoryPath;
    FileSizesByName thumbnailByteCountsByFilename;
    std::map<PresentationAssetRole, std::vector<PackageDirectoryListing::Entry>> assetEntries;
};

PackageListings packageListings(const std::filesystem::path &package)
{
    PackageListings listings;
    listings.thumbnailsDirectoryPath = resolvedThumbnailsDirectoryPath(package);
    if (auto listing = bulkRegularFileSizesByName(package))
        listings.thumbnailByteCountsByFilename = std::move(*listing);
    else
        listings.thumbnailByteCountsByFilename =
            regularFileSizesByName(CatalogPaths::thumbnailsDirectoryURL(package));
    for (const PresentationAssetRole role : {PresentationAssetRole::stillImage, PresentationAssetRole::video})
        listings.assetEntries[role] = presentationAssetEntries(package, role);
    return listings;
}

// What a load has finished with: freeing it, and handing the freed pages back to the system, takes
// a large catalog a noticeable time that the caller need not wait for.
struct LoadLeftovers {
    CatalogReading::ReadResult read;
    ItemPreparationContext context;
    ItemPreparationStats stats;
    std::map<PresentationAssetRole, std::vector<PackageDirectoryListing::Entry>> assetEntries;
};

// A denied database is reported as the package being denied: the user can grant access to the
// package they chose, not to a file inside it.
std::string checkedPackageName(const std::filesystem::path &package)
{
    try {
        return CatalogPaths::checkPackage(package);
    } catch (const CatalogPackageError &error) {
        if (error.errorCase() == CatalogPackageError::Case::accessDenied && error.url() != package)
            throw CatalogPackageError::accessDenied(package);
        throw;
    }
}

} // namespace

void releaseInBackground(std::shared_ptr<void> leftovers)
{
    // Set before the hand-over to the pool, whose own ordering the race checker cannot see.
    auto handedOver = std::make_shared<std::atomic<bool>>(false);
    handedOver->store(true, std::memory_order_release);
    startOnPool(*QThreadPool::globalInstance(), [leftovers = std::move(leftovers), handedOver]() mutable {
        [[maybe_unused]] const bool handed = handedOver->load(std::memory_order_acquire);
        leftovers.reset();
        // Without this the allocator keeps the freed pages, which for a large catalog are more
        // than the session's items themselves.
        releaseFreedMemory();
    });
}

void ItemPreparationStats::merge(ItemPreparationStats &&other)
{
    thumbnailCacheCount += other.thumbnailCacheCount;
    thumbnailCacheByteCount += other.thumbnailCacheByteCount;
    missingThumbnailReferenceCount += other.missingThumbnailReferenceCount;
    referencedListedThumbnails.insert(referencedListedThumbnails.end(), other.referencedListedThumbnails.begin(),
                                      other.referencedListedThumbnails.end());
    presentationAssetCount += other.presentationAssetCount;
    presentationAssetByteCount += other.presentationAssetByteCount;
    missingPresentationAssetReferenceCount += other.missingPresentationAssetReferenceCount;
    for (auto &[role, names] : other.referencedPresentationAssetFilenamesByRole)
        referencedPresentationAssetFilenamesByRole[role].merge(names);
}

std::vector<PresentationAssetRecord> readPresentationAssetRecords(const CatalogReadHandle &catalog)
{
    std::vector<PresentationAssetRecord> records;
    for (const CatalogPresentationAsset &stored : CatalogReading::readPresentationAssets(catalog))
        records.push_back(presentationAssetRecord(stored));
    return records;
}

std::unordered_map<Uuid, std::vector<PresentationAssetRecord>>
presentationAssetsByItemID(const std::vector<PresentationAssetRecord> &records)
{
    std::unordered_map<Uuid, std::vector<PresentationAssetRecord>> grouped;
    for (const PresentationAssetRecord &record : records)
        grouped[record.itemID].push_back(record);
    return grouped;
}

std::optional<FileSizesByName> bulkRegularFileSizesByName(const std::filesystem::path &package)
{
    auto entries = PackageDirectoryListing::list(package, {CatalogPackageLayout::thumbnailsDirectoryName});
    if (!entries)
        return std::nullopt;
    FileSizesByName sizes;
    sizes.reserve(entries->size());
    for (PackageDirectoryListing::Entry &entry : *entries) {
        if (entry.isRegularFile)
            sizes.insert_or_assign(std::move(entry.name), entry.size);
    }
    return sizes;
}

FileSizesByName regularFileSizesByName(const std::filesystem::path &folder)
{
    FileSizesByName sizes;
    std::error_code error;
    // A linked folder counts as absent, as in the listing above.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        return sizes;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return sizes;
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError))
            continue;
        const auto size = entry.file_size(entryError);
        sizes.insert_or_assign(name, entryError ? 0 : static_cast<std::int64_t>(size));
    }
    return sizes;
}

const PresentationAssetRecord *preferredPresentationAsset(const BrowserItem &item,
                                                          const std::vector<PresentationAssetRecord> &records)
{
    const auto first = [&](PresentationAssetRole role) -> const PresentationAssetRecord * {
        for (const PresentationAssetRecord &record : records) {
            if (record.role == role)
                return &record;
        }
        return nullptr;
    };
    const PresentationAssetRole preferred =
        item.isVideo() ? PresentationAssetRole::video : PresentationAssetRole::stillImage;
    const PresentationAssetRole other = preferred == PresentationAssetRole::video
                                            ? PresentationAssetRole::stillImage
                                            : PresentationAssetRole::video;
    if (const PresentationAssetRecord *record = first(preferred))
        return record;
    return first(other);
}

BrowserItem prepareItem(CatalogItem &stored, const ItemPreparationContext &context,
                        ItemPreparationStats &stats, SharedTexts &sharedTexts)
{
    OptionalFileURL fileURL;
    if (const auto path =
            CatalogPaths::originalFileURL(stored.originalRelativePath, stored.filePath, context.packagePath))
        fileURL = OptionalFileURL::fromLocalFile(QString::fromStdString(path->string()));
    // The metadata is converted here rather than by the item conversion, so that its texts are
    // shared before the item holds it unchangeable.
    std::optional<CatalogItemMetadata> storedMetadata =
        std::exchange(stored.metadata, std::nullopt).unpackedCopy();
    BrowserItem item = browserItem(stored, fileURL);
    if (storedMetadata) {
        // Taken out before the conversion, which would copy it: most items repeat a map seen before.
        CatalogJSONObject unknownFields = std::move(storedMetadata->unknownFields);
        storedMetadata->unknownFields.clear();
        BrowserItemMetadata metadata = browserItemMetadata(*storedMetadata);
        storedMetadata.reset();
        if (context.shareRepeatedTexts) {
            sharedTexts.shareTexts(metadata);
            metadata.unknownFields = sharedTexts.shared(std::move(unknownFields));
        } else {
            metadata.unknownFields = std::move(unknownFields);
        }
        item.metadata = std::move(metadata);
        item.undecodedMetadataJSON.reset();
    }
    if (context.shareRepeatedTexts)
        sharedTexts.shareTexts(item);
    item.presentationAssetFileURL.reset();
    item.presentationAssetRole.reset();

    if (stored.thumbnailFilename && !stored.thumbnailFilename->empty()) {
        const std::string &name = *stored.thumbnailFilename;
        const auto listed = PackageDirectoryListing::isPlainFileName(name)
                                ? context.thumbnailByteCountsByFilename.find(name)
                                : context.thumbnailByteCountsByFilename.end();
        item.thumbnailData.reset();
        item.thumbnailByteRange.reset();
        if (listed != context.thumbnailByteCountsByFilename.end()) {
            stats.referencedListedThumbnails.push_back(&listed->first);
            // The folder's text is one for every item.
            item.thumbnailFileURL =
                OptionalFileURL::fromLocalFile(context.thumbnailsDirectoryPath, QString::fromStdString(name));
            ++stats.thumbnailCacheCount;
            stats.thumbnailCacheByteCount += listed->second;
        } else {
            item.thumbnailFileURL.reset();
            ++stats.missingThumbnailReferenceCount;
            item.previewStatus = item.source.isIViewCatalog()
                                     ? BrowserItemPreviewStatus::catalogThumbnailMissing
                                     : BrowserItemPreviewStatus::importedOriginal;
        }
    }

    if (const auto records = context.presentationAssetsByItemID.find(item.id);
        records != context.presentationAssetsByItemID.end()) {
        if (const PresentationAssetRecord *record = preferredPresentationAsset(item, records->second)) {
            stats.referencedPresentationAssetFilenamesByRole[record->role].insert(record->filename);
            const auto folder = context.presentationAssetFilenamesByRole.find(record->role);
            const bool present = PackageDirectoryListing::isPlainFileName(record->filename.toStdString()) &&
                                 folder != context.presentationAssetFilenamesByRole.end() &&
                                 folder->second.contains(record->filename);
            if (present) {
                item.presentationAssetFileURL = record->fileURL(context.packageURL);
                item.presentationAssetRole = record->role;
                ++stats.presentationAssetCount;
                stats.presentationAssetByteCount += record->byteCount;
            } else {
                ++stats.missingPresentationAssetReferenceCount;
            }
        }
    }
    return item;
}

namespace {

// Prepares items into the slots of out, which has one per item.
void prepareItemsInto(std::span<CatalogItem> items, const ItemPreparationContext &context,
                      std::span<BrowserItem> out, ItemPreparationStats &stats)
{
    SharedTexts sharedTexts;
    // Stored items are not needed again and are freed as the run goes, so the catalog is not held
    // twice; but in batches, not one by one. A block freed on this thread is taken up again by the
    // next allocation of its size here: freed one by one, the read's blocks would receive the
    // window's texts, scattered over the read's pages, and keep those pages from going back to the
    // system once the rest of the read is freed. A batch leaves only the few blocks of each size
    // the thread keeps for itself, and returns the rest to the read's own pages.
    constexpr std::size_t releaseBatch = 256;
    std::size_t released = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        out[index] = prepareItem(items[index], context, stats, sharedTexts);
        if (index + 1 - released == releaseBatch || index + 1 == items.size()) {
            for (; released <= index; ++released)
                items[released] = CatalogItem{};
        }
    }
}

} // namespace

PreparedItems prepareItemRun(std::span<CatalogItem> items, const ItemPreparationContext &context)
{
    PreparedItems prepared;
    prepared.items.resize(items.size());
    prepareItemsInto(items, context, prepared.items, prepared.stats);
    return prepared;
}

PreparedItems prepareItems(std::vector<CatalogItem> &items, const ItemPreparationContext &context)
{
    if (items.size() <= itemPreparationChunkSize)
        return prepareItemRun(items, context);
    const std::size_t chunkCount = (items.size() + itemPreparationChunkSize - 1) / itemPreparationChunkSize;
    // Each job writes only its own chunk of the items and its own stats: no lock is needed, and the
    // items need no gathering afterwards.
    PreparedItems merged;
    merged.items.resize(items.size());
    std::vector<ItemPreparationStats> chunkStats(chunkCount);
    forEachChunkOnPool(items.size(), itemPreparationChunkSize, [&](std::size_t begin, std::size_t end) {
        prepareItemsInto(std::span(items).subspan(begin, end - begin), context,
                         std::span(merged.items).subspan(begin, end - begin),
                         chunkStats[begin / itemPreparationChunkSize]);
    });
    std::size_t thumbnailNameCount = 0;
    for (const ItemPreparationStats &stats : chunkStats)
        thumbnailNameCount += stats.referencedListedThumbnails.size();
    merged.stats.referencedListedThumbnails.reserve(thumbnailNameCount);
    for (ItemPreparationStats &stats : chunkStats)
        merged.stats.merge(std::move(stats));
    return merged;
}

PondlarkCatalogDocument load(const QUrl &packageURL, const Progress &progress, const LoadOptions &loadOptions)
{
    const std::filesystem::path package = localPath(packageURL);
    const std::string name = checkedPackageName(package);
    const auto report = [&](const QString &phase, std::optional<std::int64_t> count) {
        if (progress)
            progress(phase, count);
    };
    QFuture<PackageListings> listed = QtConcurrent::run(packageListings, package);
    // Waited for on every way out: a failed load leaves no listing running behind it.
    const auto settled = qScopeGuard([&listed] {
        if (!listed.isValid())
            return;
        try {
            listed.waitForFinished();
        } catch (...) {
            // The load's own failure is the one passed on.
        }
    });
    const auto stopIfRequested = [&] {
        if (loadOptions.stop.stop_requested())
            throw CancellationError();
    };
    auto leftovers = std::make_shared<LoadLeftovers>();
    PondlarkCatalogDocument loaded =
        CatalogConnection::open(CatalogPaths::databaseURL(package), [&](const CatalogReadHandle &catalog) {
            // The read's freed memory goes back to the system with the leftovers, after the load.
            CatalogReading::ReadOptions options;
            options.releaseFreedMemory = false;
            options.stop = loadOptions.stop;
            try {
                leftovers->read = CatalogReading::readDocument(
                    catalog, name,
                    [&](const std::string &phase, std::optional<std::int64_t> count) {
                        report(QString::fromStdString(phase), count);
                    },
                    options);
            } catch (const CatalogReading::ReadStopped &) {
                throw CancellationError();
            }
            CatalogReading::ReadResult &read = leftovers->read;
            CatalogDocument &stored = read.document;
            const auto itemCount = static_cast<std::int64_t>(stored.items.size());

            report(readingPresentationAssetsPhase, itemCount);
            ItemPreparationContext &context = leftovers->context;
            context.packageURL = packageURL;
            context.packagePath = package;
            context.shareRepeatedTexts = loadOptions.shareRepeatedTexts;
            context.presentationAssetsByItemID =
                presentationAssetsByItemID(readPresentationAssetRecords(catalog));

            report(checkingPreviewsPhase, itemCount);
            PackageListings listings = takeConcurrentResult(listed);
            context.thumbnailsDirectoryPath = std::move(listings.thumbnailsDirectoryPath);
            context.thumbnailByteCountsByFilename = std::move(listings.thumbnailByteCountsByFilename);
            auto &assetEntries = leftovers->assetEntries;
            assetEntries = std::move(listings.assetEntries);
            for (const auto &[role, entries] : assetEntries) {
                auto &names = context.presentationAssetFilenamesByRole[role];
                for (const PackageDirectoryListing::Entry &entry : entries) {
                    if (entry.isRegularFile)
                        names.insert(QString::fromStdString(entry.name));
                }
            }

            stopIfRequested();
            report(preparingItemsPhase, itemCount);
            PreparedItems prepared = prepareItems(stored.items, context);
            stored.items = {};
            stopIfRequested();

            PondlarkCatalogDocument document;
            report(checkingUnreferencedAssetsPhase, static_cast<std::int64_t>(prepared.items.size()));
            leftovers->stats = std::move(prepared.stats);
            ItemPreparationStats &stats = leftovers->stats;
            std::vector<const std::string *> &referenced = stats.referencedListedThumbnails;
            std::sort(referenced.begin(), referenced.end(), std::less<>());
            for (const auto &[filename, size] : context.thumbnailByteCountsByFilename) {
                if (!std::binary_search(referenced.begin(), referenced.end(), &filename, std::less<>())) {
                    ++document.orphanThumbnailCount;
                    document.orphanThumbnailByteCount += size;
                }
            }
            for (const auto &[role, entries] : assetEntries) {
                const auto referenced = stats.referencedPresentationAssetFilenamesByRole.find(role);
                for (const PackageDirectoryListing::Entry &entry : entries) {
                    const QString entryName = QString::fromStdString(entry.name);
                    if (referenced == stats.referencedPresentationAssetFilenamesByRole.end() ||
                        !referenced->second.contains(entryName)) {
                        ++document.orphanPresentationAssetCount;
                        document.orphanPresentationAssetByteCount += entry.size;
                    }
                }
            }

            document.items = std::move(prepared.items);
            document.smartSets = std::move(stored.smartSets);
            document.catalogSetPaths = qtTexts(stored.catalogSetPaths);
            document.catalogFolderPaths = qtTexts(stored.catalogFolderPaths);
            document.slideshowSettings = slideshowSettings(stored.slideshowSettings);
            for (const CatalogSlideshow &slideshow : stored.savedSlideshows)
                document.savedSlideshows.push_back(savedSlideshow(slideshow));
            for (const CatalogFolderAccessGrant &grant : stored.folderAccessGrants)
                document.originalFolderAccessGrants.push_back(originalFolderAccessGrant(grant));
            document.thumbnailCacheCount = stats.thumbnailCacheCount;
            document.thumbnailCacheByteCount = stats.thumbnailCacheByteCount;
            document.missingThumbnailReferenceCount = stats.missingThumbnailReferenceCount;
            document.presentationAssetCount = stats.presentationAssetCount;
            document.presentationAssetByteCount = stats.presentationAssetByteCount;
            document.missingPresentationAssetReferenceCount = stats.missingPresentationAssetReferenceCount;
            document.undecodedMetadataCount = read.statistics.undecodedMetadataCount;
            document.rows = std::move(read.rows);
            if (document.undecodedMetadataCount > 0) {
                // Once per load, not per item: a newer writer's catalog may hold thousands of them.
                logIndexingError(
                    QStringLiteral("CATALOG-OPEN"), QString::fromStdString(name),
                    QStringLiteral("item metadata kept as stored because it did not decode count=%1")
                        .arg(document.undecodedMetadataCount));
            }
            return document;
        });
    releaseInBackground(std::move(leftovers));
    return loaded;
}

} // namespace pondlark::PondlarkCatalogStore
