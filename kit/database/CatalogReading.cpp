// The catalog reader: the item rows and side tables are stepped and decoded on several read
// connections that share the reading connection's snapshot; everything else runs on the calling
// thread.
#include "database/CatalogReading.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPaths.h"
#include "database/CatalogRowDigestData.h"
#include "database/CatalogSchema.h"
#include "database/ParallelFor.h"
#include "database/ReleaseFreedMemory.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace pondlark::CatalogReading {

namespace {

void report(const Progress &progress, const std::string &phase,
            std::optional<std::int64_t> count = std::nullopt)
{
    if (progress)
        progress(phase, count);
}

// The read's cancellation points: one between steps, and one per stretch of rows, which is
// read in a few milliseconds.
constexpr std::int64_t rowsBetweenStopChecks = 4096;

void stopIfRequested(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw ReadStopped();
}

// Lenient decoding: a value that does not decode is none, but running out of memory is not
// mistaken for damaged content.
template <class Decode> auto decodeOrNone(Decode &&decode) -> std::optional<decltype(decode())>
{
    try {
        return decode();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

CatalogSlideshowSettings decodeSettings(const std::optional<std::string> &json,
                                        const CatalogJSONDecoder &decoder)
{
    if (!json)
        return {};
    const auto settings = decodeOrNone(
        [&] { return CatalogSlideshowSettings::fromJSON(parseCatalogJSON(*json), {}, decoder); });
    return settings ? settings->normalized() : CatalogSlideshowSettings{};
}

// Rows come ordered by item_id, so one parse serves all rows of an item.
class ItemIDParser {
public:
    const std::optional<Uuid> &parse(std::string_view text)
    {
        if (!hasLast_ || text != lastText_) {
            lastText_.assign(text);
            last_ = Uuid::parse(text);
            hasLast_ = true;
            canonical_.reset();
        }
        return last_;
    }
    // Whether the last text parsed is a UUID in the form a save writes it.
    bool lastIsCanonical()
    {
        if (!canonical_)
            canonical_ = last_ && last_->uuidString() == lastText_;
        return *canonical_;
    }

private:
    bool hasLast_ = false;
    std::string lastText_;
    std::optional<Uuid> last_;
    std::optional<bool> canonical_;
};

std::int64_t reducedRotation(std::int64_t degrees)
{
    const std::int64_t remainder = degrees % 360;
    return remainder < 0 ? remainder + 360 : remainder;
}

// Notes whether the rows came in sort_index order, and puts the items in that order when not;
// rows with equal indexes keep the order in which they came.
class SortIndexOrder {
public:
    void note(std::int64_t sortIndex)
    {
        if (sortIndex < last_)
            ordered_ = false;
        last_ = sortIndex;
    }
    void apply(std::vector<CatalogItem> &items) const
    {
        if (!ordered_) {
            std::stable_sort(items.begin(), items.end(),
                             [](const CatalogItem &left, const CatalogItem &right) {
                                 return left.sortIndex < right.sortIndex;
                             });
        }
    }

private:
    std::int64_t last_ = std::numeric_limits<std::int64_t>::min();
    bool ordered_ = true;
};

ReadStatistics statisticsOf(std::int64_t rowCount, const std::vector<CatalogItem> &items)
{
    return {rowCount, std::count_if(items.begin(), items.end(), [](const CatalogItem &item) {
                return item.undecodedMetadataJSON.has_value();
            })};
}

// One chunk of rows decoded with a decoder of its own, its items given their side-table lists;
// rows whose id is no UUID are left out.
std::vector<CatalogItem> decodeRows(std::vector<RawItemRow> rows, const ItemOverlays &overlays)
{
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    std::vector<CatalogItem> items;
    items.reserve(rows.size());
    for (RawItemRow &raw : rows) {
        if (std::optional<CatalogItem> item = makeItem(std::move(raw), decoder)) {
            overlays.apply(*item);
            items.push_back(std::move(*item));
        }
    }
    return items;
}

// A browser_items table without the flat columns: every row is copied by name, then decoded here.
ItemsRead readItemsByName(SQLiteStatement &rows, const ItemOverlays &overlays, const Progress &progress,
                          const std::stop_token &stop)
{
    const ItemColumnIndexes columns = ItemColumnIndexes::fromNamedRow(rows);
    SortIndexOrder order;
    std::vector<RawItemRow> raws;
    do {
        if (raws.size() % rowsBetweenStopChecks == 0)
            stopIfRequested(stop);
        raws.push_back(RawItemRow::fromRow(rows, columns));
        order.note(raws.back().sortIndex);
    } while (rows.step());
    const auto rowCount = static_cast<std::int64_t>(raws.size());
    report(progress, "Decoding items", rowCount);
    stopIfRequested(stop);

    std::vector<CatalogItem> items = decodeRows(std::move(raws), overlays);
    order.apply(items);
    ReadStatistics statistics = statisticsOf(rowCount, items);
    return {std::move(items), statistics, {}};
}

// The entry of one item in a map being filled; the rows of one item come one after the other,
// so the entry is looked up once per item rather than once per row.
template <class Value> class ByItem {
public:
    explicit ByItem(std::unordered_map<Uuid, Value> &map) : map_(&map) {}
    Value &at(const Uuid &id)
    {
        if (current_ == nullptr || id != currentID_) {
            current_ = &(*map_)[id];
            currentID_ = id;
        }
        return *current_;
    }

private:
    std::unordered_map<Uuid, Value> *map_;
    Value *current_ = nullptr;
    Uuid currentID_;
};

// SQLite's NOCASE order: ASCII letters folded, every other byte compared as it is.
bool lessIgnoringAsciiCase(const std::string &left, const std::string &right)
{
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [&](char a, char b) { return fold(a) < fold(b); });
}

// The lists come in stored order; sorting them here, stably, gives the case-insensitive order
// with ties in stored order, without a sort inside SQLite.
template <class Map> void sortEachList(Map &map)
{
    for (auto &[id, list] : map)
        std::stable_sort(list.begin(), list.end(), lessIgnoringAsciiCase);
}

} // namespace

namespace {
ItemsRead readItemsAndOverlays(SQLiteDatabase &database, const Progress &progress,
                               const ReadOptions &options);
}

// MARK: rows and items

namespace {

// The item of a row; decoded, when given, receives the metadata record as it was decoded, before
// it is packed.
std::optional<CatalogItem> makeItemKeepingMetadata(RawItemRow raw, const CatalogJSONDecoder &decoder,
                                                   std::optional<CatalogItemMetadata> *decoded)
{
    const std::optional<Uuid> id = Uuid::parse(raw.id);
    if (!id)
        return std::nullopt;
    CatalogItem item;
    item.id = *id;
    if (raw.representedCatalogItemID)
        item.representedCatalogItemID = Uuid::parse(*raw.representedCatalogItemID);
    item.sortIndex = raw.sortIndex;
    item.title = std::move(raw.title);
    item.subtitle = std::move(raw.subtitle);
    item.volumeName = std::move(raw.volumeName);
    item.filePath = std::move(raw.filePath);
    item.originalRelativePath = std::move(raw.originalRelativePath);
    if (raw.thumbnailFilename && !raw.thumbnailFilename->empty())
        item.thumbnailFilename = std::move(raw.thumbnailFilename);
    if (raw.presentationAssetRole)
        item.presentationAssetRole = fromStoredText<CatalogPresentationAssetRole>(*raw.presentationAssetRole);
    item.source = CatalogItemSource::fromStoredKind(raw.sourceKind, raw.sourceName);
    item.previewStatus =
        parseCatalogPreviewStatus(raw.previewStatus, item.source, item.thumbnailFilename.has_value());
    item.originalStatus = parseCatalogOriginalStatus(raw.originalStatus);
    item.rating = std::clamp<std::int64_t>(raw.rating, 0, 5);
    if (raw.colorLabel)
        item.colorLabel = fromStoredText<CatalogColorLabel>(*raw.colorLabel);
    item.labelText = std::move(raw.labelText);
    item.sidecarPath = std::move(raw.sidecarPath);
    if (raw.metadataSyncStatus) {
        item.metadataSyncStatus = fromStoredText<CatalogMetadataSyncStatus>(*raw.metadataSyncStatus)
                                      .value_or(CatalogMetadataSyncStatus::inSync);
    }
    item.sidecarLastReadAt = raw.sidecarLastReadAt;
    item.sidecarLastWrittenAt = raw.sidecarLastWrittenAt;
    item.sidecarModifiedAt = raw.sidecarModifiedAt;
    item.metadataModifiedAt = raw.metadataModifiedAt;
    item.filesystemCreatedAt = raw.filesystemCreatedAt;
    item.filesystemModifiedAt = raw.filesystemModifiedAt;
    item.originalContentSHA256 = std::move(raw.originalContentSHA256);
    item.rotationDegrees = reducedRotation(raw.rotationDegrees);
    item.isFlippedHorizontally = raw.isFlippedHorizontally;
    item.isFlippedVertically = raw.isFlippedVertically;
    if (raw.metadataJSON) {
        // Most texts are flat objects of the record's own keys, read without a JSON value.
        std::optional<CatalogItemMetadata> metadata;
        if (decoder.dates == CatalogDateCoding::iso8601)
            metadata = CatalogItemMetadata::fromFlatJSONText(*raw.metadataJSON);
        if (!metadata) {
            metadata = decodeOrNone([&] {
                return CatalogItemMetadata::fromJSON(parseCatalogJSON(*raw.metadataJSON), {}, decoder);
            });
        }
        // A record that would not write back all it read counts as undecoded: the next save
        // would otherwise drop what it cannot read, or cannot write again.
        if (metadata && !metadata->writesEveryNumber())
            metadata.reset();
        item.metadata = metadata;
        // Kept verbatim for the next save.
        if (!item.metadata)
            item.undecodedMetadataJSON = std::move(raw.metadataJSON);
        if (decoded)
            *decoded = std::move(metadata);
    }
    item.notes = nonBlankText(raw.notes);
    return item;
}

} // namespace

std::optional<CatalogItem> makeItem(RawItemRow raw, const CatalogJSONDecoder &decoder)
{
    return makeItemKeepingMetadata(std::move(raw), decoder, nullptr);
}

std::optional<CatalogItem> makeItem(const SQLiteStatement &namedRow, const CatalogJSONDecoder &decoder)
{
    return makeItem(RawItemRow::fromNamedRow(namedRow), decoder);
}

void ItemOverlays::apply(CatalogItem &item) const
{
    const auto take = [&item](const auto &map, auto &field) {
        if (const auto found = map.find(item.id); found != map.end())
            field = found->second;
    };
    take(catalogSetsByItemID, item.catalogSets);
    take(catalogSetSortIndexesByItemID, item.catalogSetSortIndexes);
    take(keywordsByItemID, item.keywords);
    take(peopleByItemID, item.people);
    take(categoriesByItemID, item.categories);
    take(hierarchicalKeywordsByItemID, item.hierarchicalKeywords);
}

// MARK: parallel decoding

ItemsRead readItems(SQLiteDatabase &database, const ItemOverlays &overlays, const Progress &progress,
                    const ReadOptions &options)
{
    // Rows are read in stored order and put in sort_index order here: a full save stores them in
    // that order already, and sorting wide rows inside SQLite costs more than the whole decode.
    SQLiteStatement rows = database.prepare("SELECT * FROM browser_items");
    if (!rows.step()) {
        report(progress, "Decoding items", 0);
        return {};
    }
    const std::optional<ItemColumnIndexes> columns = ItemColumnIndexes::fromRow(rows);
    if (!columns)
        return readItemsByName(rows, overlays, progress, options.stop);

    // The calling thread copies rows out of the statement chunk by chunk; the workers decode the
    // chunks, at most as many at once as there are workers, so few raw rows wait in memory.
    const std::size_t chunkSize = std::max<std::size_t>(options.chunkSize, 1);
    std::int64_t rowCount = 0;
    SortIndexOrder order;
    bool more = true;
    const auto nextChunk = [&]() -> std::optional<std::vector<RawItemRow>> {
        if (!more) {
            // Every row is read; what remains is the decoding of the chunks still out.
            report(progress, "Decoding items", rowCount);
            return std::nullopt;
        }
        stopIfRequested(options.stop);
        std::vector<RawItemRow> chunk;
        chunk.reserve(chunkSize);
        do {
            chunk.push_back(RawItemRow::fromRow(rows, *columns));
            order.note(chunk.back().sortIndex);
            ++rowCount;
        } while (chunk.size() < chunkSize && (more = rows.step()));
        if (chunk.size() == chunkSize)
            more = rows.step();
        return chunk;
    };
    std::vector<std::vector<CatalogItem>> chunks = parallelTransform(
        workerCountOrDefault(options.workerCount), nextChunk,
        [&](std::vector<RawItemRow> chunk) { return decodeRows(std::move(chunk), overlays); });

    stopIfRequested(options.stop);
    std::vector<CatalogItem> items;
    items.reserve(static_cast<std::size_t>(rowCount));
    for (std::vector<CatalogItem> &decoded : chunks)
        std::move(decoded.begin(), decoded.end(), std::back_inserter(items));
    order.apply(items);
    ReadStatistics statistics = statisticsOf(rowCount, items);
    return {std::move(items), statistics, {}};
}

// MARK: the document

ReadResult readDocument(const CatalogReadHandle &catalog, const std::string &defaultName,
                        const Progress &progress, const ReadOptions &options)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogSchema::checkSupportedVersion(database);
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();

    std::vector<std::string> storedSetPaths;
    {
        SQLiteStatement rows = database.prepare("SELECT path FROM catalog_sets ORDER BY path COLLATE NOCASE");
        while (rows.step())
            storedSetPaths.push_back(rows.textAt(0));
    }
    const std::vector<std::string> storedFolderPaths = readCatalogFolderPaths(catalog);

    CatalogDocument document;
    document.slideshowSettings = decodeSettings(
        database.textValue("SELECT slideshow_settings_json FROM catalog_metadata WHERE id = ?", "main"),
        decoder);
    report(progress, "Reading catalog indexes");
    stopIfRequested(options.stop);

    ItemsRead itemsRead = readItemsAndOverlays(database, progress, options);
    stopIfRequested(options.stop);
    // What the row reading freed goes back to the system on a thread of its own while the rest is
    // read; what is freed after it is small.
    std::jthread release;
    if (options.releaseFreedMemory)
        release = std::jthread([] { releaseFreedMemory(); });
    document.items = std::move(itemsRead.items);
    document.savedSlideshows = readSlideshows(decoder, catalog);
    document.folderAccessGrants = readFolderAccessGrants(catalog);
    document.name =
        database.textValue("SELECT name FROM catalog_metadata WHERE id = ?", "main").value_or(defaultName);
    report(progress, "Preparing catalog libraries", static_cast<std::int64_t>(document.items.size()));
    stopIfRequested(options.stop);

    // The two path lists are made side by side.
    parallelFor(2, 2, [&](std::size_t list) {
        if (list == 0)
            document.catalogFolderPaths = CatalogPaths::normalizedCatalogFolderPaths(document.items, storedFolderPaths);
        else
            document.catalogSetPaths = CatalogPaths::normalizedCatalogSetPaths(document.items, storedSetPaths);
    });
    document.smartSets = CatalogSmartSet::readAll(catalog);
    if (release.joinable())
        release.join();
    return {std::move(document), itemsRead.statistics, std::move(itemsRead.rows)};
}

std::vector<CatalogSlideshow> readSlideshows(const CatalogJSONDecoder &decoder,
                                             const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    SQLiteStatement rows = database.prepare(
        "SELECT id, title, group_path, kind, layout, settings_json, created_at, modified_at\n"
        "FROM slideshows\n"
        "ORDER BY COALESCE(group_path, '') COLLATE NOCASE, title COLLATE NOCASE, created_at");
    SQLiteStatement entries =
        database.prepare("SELECT entry_id, item_id, caption, matrix_row, matrix_column\n"
                         "FROM slideshow_items\n"
                         "WHERE slideshow_id = ?\n"
                         "ORDER BY sort_index");
    std::vector<CatalogSlideshow> slideshows;
    while (rows.step()) {
        const std::string storedID = rows.textAt(0);
        const std::optional<Uuid> id = Uuid::parse(storedID);
        if (!id)
            continue;
        CatalogSlideshow slideshow;
        slideshow.id = *id;
        slideshow.title = rows.textAt(1);
        slideshow.groupPath = rows.optionalTextAt(2);
        slideshow.kind =
            rows.textViewAt(3) == "smart" ? CatalogSlideshowKind::smart : CatalogSlideshowKind::manual;
        slideshow.layout = !rows.isNull(4) && rows.textViewAt(4) == "matrix" ? CatalogSlideshowLayout::matrix
                                                                             : CatalogSlideshowLayout::linear;
        slideshow.settings = decodeSettings(rows.optionalTextAt(5), decoder);
        slideshow.createdAt = rows.doubleAt(6);
        slideshow.modifiedAt = rows.doubleAt(7);

        entries.reset();
        entries.bind(1, storedID);
        while (entries.step()) {
            const std::optional<Uuid> itemID = Uuid::parse(entries.textViewAt(1));
            if (!itemID)
                continue;
            CatalogSlideshowItem entry;
            const std::optional<Uuid> entryID =
                entries.isNull(0) ? std::nullopt : Uuid::parse(entries.textViewAt(0));
            entry.id = entryID ? *entryID : Uuid::random();
            entry.itemID = *itemID;
            entry.caption = entries.optionalTextAt(2);
            entry.row = entries.optionalInt64At(3);
            entry.column = entries.optionalInt64At(4);
            slideshow.items.push_back(entry.normalized());
        }
        slideshows.push_back(slideshow.normalized());
    }
    return slideshows;
}

std::vector<CatalogFolderAccessGrant> readFolderAccessGrants(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    SQLiteStatement rows =
        database.prepare("SELECT id, folder_path, bookmark_data_base64, created_at, modified_at\n"
                         "FROM original_folder_access_grants\n"
                         "ORDER BY folder_path COLLATE NOCASE");
    std::vector<CatalogFolderAccessGrant> grants;
    while (rows.step()) {
        const std::optional<Uuid> id = Uuid::parse(rows.textViewAt(0));
        if (!id)
            continue;
        CatalogFolderAccessGrant grant;
        grant.id = *id;
        grant.folderPath = rows.textAt(1);
        grant.bookmarkDataBase64 = rows.textAt(2);
        grant.createdAt = rows.doubleAt(3);
        grant.modifiedAt = rows.doubleAt(4);
        grants.push_back(grant.standardized());
    }
    return grants;
}

std::vector<CatalogPresentationAsset> readPresentationAssets(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    if (!CatalogSchema::tableExists("presentation_assets", database))
        return {};
    SQLiteStatement rows =
        database.prepare("SELECT item_id, asset_role, filename, media_type, pixel_width,\n"
                         "       pixel_height, byte_count, source_fingerprint, generated_at, source_kind\n"
                         "FROM presentation_assets");
    std::vector<CatalogPresentationAsset> assets;
    while (rows.step()) {
        const std::optional<Uuid> itemID = Uuid::parse(rows.textViewAt(0));
        const std::optional<CatalogPresentationAssetRole> role =
            fromStoredText<CatalogPresentationAssetRole>(rows.textViewAt(1));
        if (!itemID || !role)
            continue;
        CatalogPresentationAsset asset;
        asset.itemID = *itemID;
        asset.role = *role;
        asset.filename = rows.textAt(2);
        asset.mediaType = rows.textAt(3);
        asset.pixelWidth = rows.optionalInt64At(4);
        asset.pixelHeight = rows.optionalInt64At(5);
        asset.byteCount = rows.int64At(6);
        asset.sourceFingerprint = rows.textAt(7);
        asset.generatedAt = rows.doubleAt(8);
        asset.sourceKind =
            rows.textViewAt(9) == storedText(CatalogPresentationAssetSourceKind::thumbnailDerived)
                ? CatalogPresentationAssetSourceKind::thumbnailDerived
                : CatalogPresentationAssetSourceKind::original;
        assets.push_back(std::move(asset));
    }
    return assets;
}

std::vector<std::string> readCatalogFolderPaths(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    if (!CatalogSchema::tableExists("catalog_folders", database))
        return {};
    std::vector<std::string> paths;
    SQLiteStatement rows = database.prepare("SELECT path FROM catalog_folders ORDER BY path COLLATE NOCASE");
    while (rows.step())
        paths.push_back(rows.textAt(0));
    return paths;
}

std::unordered_map<Uuid, std::vector<std::string>> readItemCatalogSets(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    std::unordered_map<Uuid, std::vector<std::string>> sets;
    ItemIDParser parser;
    ByItem collect(sets);
    SQLiteStatement rows =
        database.prepare("SELECT item_id, path FROM browser_item_catalog_sets ORDER BY rowid");
    while (rows.step()) {
        if (const std::optional<Uuid> &id = parser.parse(rows.textViewAt(0)))
            collect.at(*id).push_back(rows.textAt(1));
    }
    sortEachList(sets);
    return sets;
}

std::unordered_map<Uuid, std::map<std::string, std::int64_t>>
readItemCatalogSetSortIndexes(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    std::unordered_map<Uuid, std::map<std::string, std::int64_t>> indexes;
    ItemIDParser parser;
    ByItem collect(indexes);
    SQLiteStatement rows = database.prepare(
        "SELECT item_id, path, sort_index FROM browser_item_catalog_sets WHERE sort_index IS NOT NULL");
    while (rows.step()) {
        if (const std::optional<Uuid> &id = parser.parse(rows.textViewAt(0)))
            collect.at(*id)[rows.textAt(1)] = rows.int64At(2);
    }
    return indexes;
}

std::unordered_map<Uuid, std::vector<std::string>> readItemTerms(const CatalogReadHandle &catalog,
                                                                 std::string_view kind)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    std::unordered_map<Uuid, std::vector<std::string>> terms;
    ItemIDParser parser;
    ByItem collect(terms);
    SQLiteStatement rows =
        database.prepare("SELECT item_id, value FROM browser_item_terms WHERE kind = ? ORDER BY rowid");
    rows.bind(1, kind);
    while (rows.step()) {
        if (const std::optional<Uuid> &id = parser.parse(rows.textViewAt(0)))
            collect.at(*id).push_back(rows.textAt(1));
    }
    sortEachList(terms);
    return terms;
}

namespace {

// The sums of the side-row digests per item id, for a row digest; certain turns false at a value
// of a kind the writer never stores or an item id not in the form the writer gives it (such a row
// could belong to no item the digest describes).
struct SideRowDigests {
    detail::SideRowSums sums;
    bool certain = true;
};

// The catalog-set lists and sort indexes of the overlays.
void readMembershipOverlays(SQLiteDatabase &database, ItemOverlays &overlays,
                            SideRowDigests *digests = nullptr)
{
    ItemIDParser parser;
    ByItem sets(overlays.catalogSetsByItemID);
    ByItem sortIndexes(overlays.catalogSetSortIndexesByItemID);
    SQLiteStatement rows =
        database.prepare("SELECT item_id, path, sort_index FROM browser_item_catalog_sets ORDER BY rowid");
    while (rows.step()) {
        // The storage classes are asked before any value is read: reading one as text converts it.
        bool digestible = false;
        if (digests && digests->certain) {
            using Kind = SQLiteStatement::StorageClass;
            const Kind sortIndexKind = rows.storageClassAt(2);
            digestible = rows.storageClassAt(0) == Kind::text && rows.storageClassAt(1) == Kind::text &&
                         (sortIndexKind == Kind::integer || sortIndexKind == Kind::null);
            digests->certain = digestible;
        }
        const std::optional<Uuid> &id = parser.parse(rows.textViewAt(0));
        if (digestible) {
            if (parser.lastIsCanonical()) {
                digests->sums.add(*id, detail::membershipDigest(rows.textViewAt(0), rows.textViewAt(1),
                                                                rows.optionalInt64At(2)));
            } else {
                digests->certain = false;
            }
        }
        if (!id)
            continue;
        std::string path = rows.textAt(1);
        if (!rows.isNull(2))
            sortIndexes.at(*id)[path] = rows.int64At(2);
        sets.at(*id).push_back(std::move(path));
    }
    sortEachList(overlays.catalogSetsByItemID);
}

// The four term lists of the overlays.
// The whole table, or the rows of a rowid range with the lists left unsorted: the lists of several
// ranges are joined in rowid order and sorted once (sortTermLists).
void sortTermLists(ItemOverlays &overlays)
{
    sortEachList(overlays.keywordsByItemID);
    sortEachList(overlays.peopleByItemID);
    sortEachList(overlays.categoriesByItemID);
    sortEachList(overlays.hierarchicalKeywordsByItemID);
}

void readTermOverlays(SQLiteDatabase &database, ItemOverlays &overlays, SideRowDigests *digests = nullptr,
                      std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt)
{
    ItemIDParser parser;
    using Lists = ByItem<std::vector<std::string>>;
    std::array<std::pair<std::string_view, Lists>, 4> kinds{{
        {"keyword", Lists(overlays.keywordsByItemID)},
        {"person", Lists(overlays.peopleByItemID)},
        {"category", Lists(overlays.categoriesByItemID)},
        {"hierarchicalKeyword", Lists(overlays.hierarchicalKeywordsByItemID)},
    }};
    SQLiteStatement rows =
        range ? database.prepare(
                    "SELECT item_id, kind, value FROM browser_item_terms WHERE rowid BETWEEN ? AND ? "
                    "ORDER BY rowid")
              : database.prepare("SELECT item_id, kind, value FROM browser_item_terms ORDER BY rowid");
    if (range)
        rows.bindAll(range->first, range->second);
    while (rows.step()) {
        // The storage classes are asked before any value is read: reading one as text converts it.
        bool digestible = false;
        if (digests && digests->certain) {
            using Kind = SQLiteStatement::StorageClass;
            digestible = rows.storageClassAt(0) == Kind::text && rows.storageClassAt(1) == Kind::text &&
                         rows.storageClassAt(2) == Kind::text;
            digests->certain = digestible;
        }
        const std::string_view kind = rows.textViewAt(1);
        const std::optional<Uuid> &id = parser.parse(rows.textViewAt(0));
        if (digestible) {
            if (parser.lastIsCanonical())
                digests->sums.add(*id, detail::termDigest(rows.textViewAt(0), kind, rows.textViewAt(2)));
            else
                digests->certain = false;
        }
        const auto found =
            std::find_if(kinds.begin(), kinds.end(), [&](const auto &entry) { return entry.first == kind; });
        if (found == kinds.end())
            continue;
        if (id)
            found->second.at(*id).push_back(rows.textAt(2));
    }
    if (!range)
        sortTermLists(overlays);
}

} // namespace

ItemOverlays readItemOverlays(SQLiteDatabase &database)
{
    ItemOverlays overlays;
    readMembershipOverlays(database, overlays);
    readTermOverlays(database, overlays);
    return overlays;
}

// MARK: parallel stepping

namespace {

// A share of a parallel read: one of the two side tables, or a range of item rowids.
struct ReadPiece {
    enum class Kind { memberships, terms, rows };
    Kind kind = Kind::rows;
    std::int64_t firstRowID = 0;
    std::int64_t lastRowID = 0;
};

struct PieceRead {
    // The piece found no connection that could read it at once; the reading thread reads it.
    bool handedBack = false;
    ItemOverlays overlays;
    std::vector<CatalogItem> items;
    std::int64_t rowCount = 0;
    // For the row digest: each row's id with the hashes of its stored values, and the side rows'
    // sums. A row whose id is not stored in the form the writer gives it makes sideDigests
    // uncertain.
    struct RowDigest {
        Uuid id;
        std::uint64_t row = 0;
        std::uint64_t metadata = 0;
        std::optional<std::uint64_t> metadataRecord;
    };
    std::vector<RowDigest> rowDigests;
    SideRowDigests sideDigests;
    bool notesStored = false;
};

// The packed hash of an item's metadata record when the stored metadata_json text is exactly
// what a save would encode from that record, so that a save of the unchanged record can reuse the
// stored text's hash; none otherwise. The record as decoded encodes as its packed form does, since
// a record with a packed hash packs every field it has.
std::optional<std::uint64_t> canonicalMetadataRecord(const CatalogItem &item,
                                                     const std::optional<CatalogItemMetadata> &decoded,
                                                     bool storedAsText, const SQLiteStatement &row,
                                                     int column, const CatalogJSONEncoder &encoder)
{
    if (!storedAsText || !decoded)
        return std::nullopt;
    const std::optional<std::uint64_t> record = item.metadata.packedHash();
    if (!record)
        return std::nullopt;
    // One buffer per worker: the texts are written and compared one after another.
    thread_local std::string encoded;
    encoded.clear();
    if (!decoded->appendFlatJSONText(encoded))
        encoded = encoder.text(decoded->toJSON(encoder));
    const bool canonical = encoded == row.textViewAt(column);
    if (encoded.capacity() > (std::size_t{1} << 20))
        encoded = std::string();
    if (!canonical)
        return std::nullopt;
    return record;
}

void readPiece(SQLiteDatabase &database, const ItemColumnIndexes &columns, const ReadPiece &piece,
               PieceRead &read, const std::stop_token &stop)
{
    stopIfRequested(stop);
    switch (piece.kind) {
    case ReadPiece::Kind::memberships:
        readMembershipOverlays(database, read.overlays, &read.sideDigests);
        return;
    case ReadPiece::Kind::terms:
        readTermOverlays(database, read.overlays, &read.sideDigests,
                         std::pair{piece.firstRowID, piece.lastRowID});
        return;
    case ReadPiece::Kind::rows: {
        const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
        const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
        SQLiteStatement rows = database.prepare("SELECT * FROM browser_items WHERE rowid BETWEEN ? AND ?");
        rows.bindAll(piece.firstRowID, piece.lastRowID);
        // Hashed in the order of the column description, the order in which a save binds them; a
        // table with other columns than those cannot be compared.
        const bool comparable =
            rows.columnCount() == static_cast<int>(columns.positions.size()) &&
            std::find(columns.positions.begin(), columns.positions.end(), -1) == columns.positions.end();
        read.sideDigests.certain = comparable;
        const std::size_t metadataIndex = CatalogItemColumns::metadataColumn();
        const int metadataColumn = columns.positions[metadataIndex];
        const int notesColumn = columns.positions[CatalogItemColumns::notesColumn()];
        while (rows.step()) {
            if (++read.rowCount % rowsBetweenStopChecks == 0)
                stopIfRequested(stop);
            detail::RowHasher hasher;
            for (std::size_t index = 0; index < columns.positions.size(); ++index) {
                if (index != metadataIndex)
                    hasher.column(rows, columns.positions[index]);
            }
            detail::RowHasher metadataHasher;
            if (metadataColumn != -1)
                metadataHasher.column(rows, metadataColumn);
            // Before the row is copied: reading a value as text converts it, and its storage class
            // is not known after that.
            const bool metadataIsText = metadataColumn != -1 && rows.storageClassAt(metadataColumn) ==
                                                                    SQLiteStatement::StorageClass::text;
            const std::string_view storedID = rows.textViewAt(columns.positions.front());
            const std::optional<Uuid> id = Uuid::parse(storedID);
            if (!id || id->uuidString() != storedID)
                read.sideDigests.certain = false;
            PieceRead::RowDigest digest{id.value_or(Uuid()),
                                        detail::rowDigest(hasher.value(), metadataHasher.value()),
                                        metadataHasher.value(),
                                        {}};
            if (notesColumn != -1 && !rows.isNull(notesColumn))
                read.notesStored = true;
            std::optional<CatalogItemMetadata> decoded;
            if (std::optional<CatalogItem> item =
                    makeItemKeepingMetadata(RawItemRow::fromRow(rows, columns), decoder, &decoded)) {
                digest.metadataRecord =
                    canonicalMetadataRecord(*item, decoded, metadataIsText, rows, metadataColumn, encoder);
                read.items.push_back(std::move(*item));
            }
            read.rowDigests.push_back(std::move(digest));
        }
        return;
    }
    }
}

// Read connections beside the reading one. Each begins its read transaction while the reading
// connection holds its shared lock, which keeps any writer from committing, so all of them see
// the reading connection's snapshot. A connection serves one piece at a time.
class SideConnections {
public:
    explicit SideConnections(std::string file) : file_(std::move(file)) {}

    // None when a connection cannot be opened or cannot take its lock at once (a writer waiting
    // to commit refuses new readers).
    std::optional<SQLiteDatabase> take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                SQLiteDatabase database = std::move(idle_.back());
                idle_.pop_back();
                return database;
            }
        }
        try {
            SQLiteDatabase database =
                SQLiteDatabase::open(file_, SQLiteDatabase::OpenMode::readOnly, std::chrono::milliseconds(0));
            database.executeScript("BEGIN");
            database.int64Value("SELECT count(*) FROM sqlite_master");
            return database;
        } catch (const SQLiteError &) {
            return std::nullopt;
        }
    }
    void give(SQLiteDatabase database)
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(database));
    }

private:
    std::string file_;
    std::mutex mutex_;
    std::vector<SQLiteDatabase> idle_;
};

// The file that side connections may open: only inside a read transaction of a file in a
// rollback-journal mode, where that transaction's lock holds the snapshot still. In write-ahead
// logging a new connection could see a later commit.
std::optional<std::string> fileForSideConnections(SQLiteDatabase &database)
{
    if (!database.isInTransaction())
        return std::nullopt;
    const std::optional<std::string> mode = database.textValue("PRAGMA journal_mode");
    if (!mode || text::lowercased(*mode) == "wal")
        return std::nullopt;
    std::string file = database.filename();
    if (file.empty())
        return std::nullopt;
    return file;
}

// About count rowid ranges that cover first to last.
void addRanges(std::vector<ReadPiece> &pieces, ReadPiece::Kind kind, std::int64_t firstRowID,
               std::int64_t lastRowID, std::uint64_t count)
{
    const auto span = static_cast<std::uint64_t>(lastRowID - firstRowID) + 1;
    const std::uint64_t size = std::max<std::uint64_t>(1, (span + count - 1) / count);
    for (std::uint64_t offset = 0; offset < span; offset += size) {
        const auto first = static_cast<std::int64_t>(static_cast<std::uint64_t>(firstRowID) + offset);
        const auto last = static_cast<std::int64_t>(static_cast<std::uint64_t>(firstRowID) +
                                                    std::min(span, offset + size) - 1);
        pieces.push_back({kind, first, last});
    }
}

// The pieces: the memberships, the terms in a few rowid ranges (the largest side table, it would
// otherwise outlast the rows), and the item rows in a few ranges per worker, so that a slow range
// does not hold up the rest. The side tables come first, as they take longest.
std::vector<ReadPiece> readPieces(SQLiteDatabase &database, std::int64_t firstRowID, std::int64_t lastRowID,
                                  unsigned workers)
{
    std::vector<ReadPiece> pieces{{ReadPiece::Kind::memberships}};
    // Two subqueries: SQLite looks up a lone min() or max() of the rowid, but scans the whole table
    // for both in one.
    SQLiteStatement terms = database.prepare(
        "SELECT (SELECT min(rowid) FROM browser_item_terms), (SELECT max(rowid) FROM browser_item_terms)");
    terms.step();
    if (terms.isNull(0))
        pieces.push_back({ReadPiece::Kind::terms, 1, 0});
    else
        addRanges(pieces, ReadPiece::Kind::terms, terms.int64At(0), terms.int64At(1), std::min(workers, 4U));
    addRanges(pieces, ReadPiece::Kind::rows, firstRowID, lastRowID, 4 * workers);
    return pieces;
}

// The term lists of one item from the ranges of the terms table, joined in stored order.
void appendTermLists(CatalogItem &item, const ItemOverlays &range)
{
    const auto append = [&](const std::unordered_map<Uuid, std::vector<std::string>> &map,
                            std::vector<std::string> &list) {
        if (const auto found = map.find(item.id); found != map.end())
            list.insert(list.end(), found->second.begin(), found->second.end());
    };
    append(range.keywordsByItemID, item.keywords);
    append(range.peopleByItemID, item.people);
    append(range.categoriesByItemID, item.categories);
    append(range.hierarchicalKeywordsByItemID, item.hierarchicalKeywords);
}

// What the pieces saw of the rows, put together; empty when anything about it is uncertain: a
// value of a kind the writer never stores, an id not in the form the writer gives it, two rows of
// one item, side rows of no item, or an unreadable file header. Each row's side sums are looked up
// on the workers; every side entry taken by exactly one row means none is left without an item.
CatalogRowDigest rowDigest(SQLiteDatabase &database, const std::vector<ReadPiece> &pieces,
                           const std::vector<PieceRead> &reads,
                           const std::optional<std::uint32_t> &changeCounter, unsigned workers)
{
    if (!changeCounter)
        return {};
    using Sums = std::unordered_map<Uuid, std::uint64_t>;
    const Sums *memberships = nullptr;
    std::vector<const Sums *> termRanges;
    std::size_t sideEntries = 0;
    std::vector<std::size_t> offsets;
    std::size_t rowCount = 0;
    for (std::size_t index = 0; index < reads.size(); ++index) {
        if (!reads[index].sideDigests.certain)
            return {};
        const Sums &sums = reads[index].sideDigests.sums.sums();
        if (pieces[index].kind == ReadPiece::Kind::memberships) {
            memberships = &sums;
            sideEntries += sums.size();
        } else if (pieces[index].kind == ReadPiece::Kind::terms) {
            termRanges.push_back(&sums);
            sideEntries += sums.size();
        }
        offsets.push_back(rowCount);
        rowCount += reads[index].rowDigests.size();
    }
    detail::CatalogRowDigestData data;
    data.changeCounter = *changeCounter;
    data.items.resize(rowCount);
    std::vector<std::size_t> taken(reads.size());
    parallelFor(reads.size(), workers, [&](std::size_t index) {
        const auto sumOf = [&](const Sums &sums, const Uuid &id) {
            const auto found = sums.find(id);
            if (found == sums.end())
                return std::uint64_t{0};
            ++taken[index];
            return found->second;
        };
        std::size_t position = offsets[index];
        for (const PieceRead::RowDigest &row : reads[index].rowDigests) {
            const std::uint64_t membershipSum = memberships ? sumOf(*memberships, row.id) : 0;
            std::uint64_t termSum = 0;
            for (const Sums *range : termRanges)
                termSum += sumOf(*range, row.id);
            data.items[position++] = {row.id, detail::itemDigest(row.row, membershipSum, termSum),
                                      row.metadata, row.metadataRecord};
        }
    });
    for (const PieceRead &read : reads)
        data.notesStored = data.notesStored || read.notesStored;
    std::size_t takenEntries = 0;
    for (const std::size_t count : taken)
        takenEntries += count;
    std::sort(data.items.begin(), data.items.end());
    const auto sameID = [](const detail::StoredItemRows &left, const detail::StoredItemRows &right) {
        return left.id == right.id;
    };
    if (std::adjacent_find(data.items.begin(), data.items.end(), sameID) != data.items.end())
        return {};
    if (takenEntries != sideEntries)
        return {};
    if (!detail::readCatalogTables(database, data))
        return {};
    return detail::CatalogRowDigestAccess::make(std::move(data));
}

// The number of item rows, or 0 when SQLite cannot count them: only a guess at the items to come.
std::size_t rowCountOrZero(SQLiteDatabase &database)
{
    try {
        const std::optional<std::int64_t> count = database.int64Value("SELECT count(*) FROM browser_items");
        return count && *count > 0 ? static_cast<std::size_t>(*count) : 0;
    } catch (const SQLiteError &) {
        return 0;
    }
}

// The side tables and the item rows, read on several connections at once where the catalog
// allows it; otherwise, or for a small catalog, one after the other on the reading connection.
ItemsRead readItemsAndOverlays(SQLiteDatabase &database, const Progress &progress, const ReadOptions &options)
{
    const unsigned workers = workerCountOrDefault(options.workerCount);
    const std::size_t chunkSize = std::max<std::size_t>(options.chunkSize, 1);
    std::optional<std::string> file;
    std::optional<ItemColumnIndexes> columns;
    std::int64_t firstRowID = 0;
    std::int64_t lastRowID = -1;
    if (workers > 1 && (file = fileForSideConnections(database))) {
        SQLiteStatement first = database.prepare("SELECT * FROM browser_items LIMIT 1");
        if (first.step())
            columns = ItemColumnIndexes::fromRow(first);
        if (columns) {
            SQLiteStatement bounds = database.prepare(
                "SELECT (SELECT min(rowid) FROM browser_items), (SELECT max(rowid) FROM browser_items)");
            bounds.step();
            firstRowID = bounds.int64At(0);
            lastRowID = bounds.int64At(1);
        }
    }
    if (!columns || lastRowID - firstRowID < static_cast<std::int64_t>(2 * chunkSize)) {
        const ItemOverlays overlays = readItemOverlays(database);
        report(progress, "Reading item rows");
        return readItems(database, overlays, progress, options);
    }
    report(progress, "Reading item rows");

    // Taken while this connection's lock keeps every writer out, so it belongs to this snapshot.
    const auto changeCounter = detail::fileChangeCounter(*file);
    const std::vector<ReadPiece> pieces = readPieces(database, firstRowID, lastRowID, workers);
    SideConnections connections(*file);
    // The items' places, one for each row, made by this thread once every piece is handed out,
    // while the workers read the last ones (this connection is idle until they are done).
    std::vector<CatalogItem> items;
    bool placesMade = false;
    std::size_t next = 0;
    std::vector<PieceRead> reads = parallelTransform(
        workers,
        [&]() -> std::optional<ReadPiece> {
            // Neither the pieces left nor the places, which take a while for a large catalog.
            stopIfRequested(options.stop);
            if (next == pieces.size()) {
                if (!placesMade) {
                    placesMade = true;
                    items.resize(rowCountOrZero(database));
                }
                return std::nullopt;
            }
            return pieces[next++];
        },
        [&](const ReadPiece &piece) {
            PieceRead read;
            std::optional<SQLiteDatabase> side = connections.take();
            if (!side) {
                read.handedBack = true;
                return read;
            }
            readPiece(*side, *columns, piece, read, options.stop);
            connections.give(std::move(*side));
            return read;
        });
    for (std::size_t index = 0; index < reads.size(); ++index) {
        if (reads[index].handedBack) {
            reads[index] = {};
            readPiece(database, *columns, pieces[index], reads[index], options.stop);
        }
    }

    const ItemOverlays *memberships = nullptr;
    std::vector<const ItemOverlays *> termRanges;
    std::int64_t rowCount = 0;
    std::size_t itemCount = 0;
    for (std::size_t index = 0; index < reads.size(); ++index) {
        if (pieces[index].kind == ReadPiece::Kind::memberships)
            memberships = &reads[index].overlays;
        else if (pieces[index].kind == ReadPiece::Kind::terms)
            termRanges.push_back(&reads[index].overlays);
        rowCount += reads[index].rowCount;
        itemCount += reads[index].items.size();
    }
    report(progress, "Decoding items", rowCount);
    stopIfRequested(options.stop);
    // Each piece's items are moved to their place on the workers, where the term lists, which came
    // in ranges and unsorted, are joined and sorted.
    std::vector<std::size_t> offsets;
    offsets.reserve(reads.size());
    std::size_t offset = 0;
    for (const PieceRead &read : reads) {
        offsets.push_back(offset);
        offset += read.items.size();
    }
    // Rows whose id is no UUID leave places over.
    if (items.size() < itemCount || items.size() - itemCount > itemCount / 16)
        items = std::vector<CatalogItem>(itemCount);
    else
        items.resize(itemCount);
    parallelFor(reads.size(), workers, [&](std::size_t index) {
        std::size_t position = offsets[index];
        for (CatalogItem &read : reads[index].items) {
            CatalogItem &item = items[position++];
            item = std::move(read);
            memberships->apply(item);
            for (const ItemOverlays *range : termRanges)
                appendTermLists(item, *range);
            for (std::vector<std::string> *list :
                 {&item.keywords, &item.people, &item.categories, &item.hierarchicalKeywords})
                std::stable_sort(list->begin(), list->end(), lessIgnoringAsciiCase);
        }
        reads[index].items = {};
    });
    SortIndexOrder order;
    for (const CatalogItem &item : items)
        order.note(item.sortIndex);
    order.apply(items);
    ReadStatistics statistics = statisticsOf(rowCount, items);
    CatalogRowDigest digest = rowDigest(database, pieces, reads, changeCounter, workers);
    // What the pieces leave behind is freed on the workers rather than one map after another here.
    parallelFor(reads.size(), workers, [&](std::size_t index) { reads[index] = {}; });
    return {std::move(items), statistics, std::move(digest)};
}

} // namespace

} // namespace pondlark::CatalogReading
