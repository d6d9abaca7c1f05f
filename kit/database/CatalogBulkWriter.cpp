// The full save: one document becomes every content row of the catalog database.
#include "database/CatalogBulkWriter.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPaths.h"
#include "database/CatalogRowDigestData.h"
#include "database/CatalogSchema.h"
#include "database/CatalogScopedWriter.h"
#include "database/CatalogWriteGuard.h"
#include "database/ParallelFor.h"
#include "database/ReleaseFreedMemory.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace pondlark::CatalogBulkWriter {

namespace {

bool hasNotes(const CatalogItem &item)
{
    return item.notes && !text::isBlank(*item.notes);
}

void insertSlideshows(const std::vector<CatalogSlideshow> &slideshows, const CatalogJSONEncoder &encoder,
                      const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    std::vector<CatalogSlideshow> normalized;
    normalized.reserve(slideshows.size());
    for (const CatalogSlideshow &slideshow : slideshows)
        normalized.push_back(slideshow.normalized());
    SQLiteStatement insert = database.prepare("INSERT INTO slideshows (id, title, group_path, kind, layout, "
                                              "settings_json, created_at, modified_at)\n"
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CatalogSlideshow &slideshow : normalized) {
        const std::string settingsJSON = encoder.text(slideshow.settings.toJSON(encoder));
        insert.reset();
        insert.bindAll(slideshow.id.uuidString(), slideshow.title, slideshow.groupPath,
                       storedText(slideshow.kind), storedText(slideshow.layout), settingsJSON,
                       slideshow.createdAt, slideshow.modifiedAt);
        insert.run();
        CatalogScopedWriter::insertSlideshowItems(slideshow, catalog);
    }
}

void insertPresentationAssets(const std::vector<CatalogPresentationAsset> &assets, SQLiteDatabase &database)
{
    SQLiteStatement insert =
        database.prepare("INSERT INTO presentation_assets (\n"
                         "    item_id, asset_role, filename, media_type, pixel_width,\n"
                         "    pixel_height, byte_count, source_fingerprint, generated_at, source_kind\n"
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CatalogPresentationAsset &asset : assets) {
        insert.reset();
        insert.bindAll(asset.itemID.uuidString(), storedText(asset.role), asset.filename, asset.mediaType,
                       asset.pixelWidth, asset.pixelHeight, asset.byteCount, asset.sourceFingerprint,
                       asset.generatedAt, storedText(asset.sourceKind));
        insert.run();
    }
}

void insertFolderAccessGrants(const std::vector<CatalogFolderAccessGrant> &grants, SQLiteDatabase &database)
{
    std::vector<CatalogFolderAccessGrant> standardized;
    standardized.reserve(grants.size());
    for (const CatalogFolderAccessGrant &grant : grants)
        standardized.push_back(grant.standardized());
    SQLiteStatement insert =
        database.prepare("INSERT INTO original_folder_access_grants (id, folder_path, bookmark_data_base64, "
                         "created_at, modified_at)\n"
                         "VALUES (?, ?, ?, ?, ?)");
    for (const CatalogFolderAccessGrant &grant : standardized) {
        insert.reset();
        insert.bindAll(grant.id.uuidString(), grant.folderPath, grant.bookmarkDataBase64, grant.createdAt,
                       grant.modifiedAt);
        insert.run();
    }
}

void insertPaths(std::string_view sql, const std::vector<std::string> &paths, SQLiteDatabase &database,
                 std::unordered_set<std::string> *written = nullptr)
{
    SQLiteStatement insert = database.prepare(sql);
    for (const std::string &path : paths) {
        insert.reset();
        insert.bind(1, path);
        insert.run();
        if (written)
            written->insert(path);
    }
}

// Turns the connection's triggers off for a save and on again before its commit, when every
// trigger is a guard trigger: the version gate has already made sure that none of them could
// refuse this writer, and each would run once for every row written.
class GuardTriggerPause {
public:
    explicit GuardTriggerPause(SQLiteDatabase &database)
        : database_(database), paused_(CatalogWriteGuard::holdsOnlyGuardTriggers(database))
    {
        if (paused_)
            database_.setTriggersEnabled(false);
    }
    GuardTriggerPause(const GuardTriggerPause &) = delete;
    GuardTriggerPause &operator=(const GuardTriggerPause &) = delete;
    ~GuardTriggerPause()
    {
        try {
            resume();
        } catch (...) {
        }
    }
    void resume()
    {
        if (std::exchange(paused_, false))
            database_.setTriggersEnabled(true);
    }

private:
    SQLiteDatabase &database_;
    bool paused_;
};

// The statements of one item's rows, prepared once per save and reused for every item.
struct ItemStatements {
    explicit ItemStatements(SQLiteDatabase &database)
        : insertItem(database.prepare(CatalogItemColumns::insertSQL())),
          insertVolume(database.prepare(
              "INSERT OR IGNORE INTO volumes (name, last_seen_mount_point, last_seen_at) VALUES (?, ?, ?)")),
          insertCatalogSet(database.prepare("INSERT OR IGNORE INTO catalog_sets (path) VALUES (?)")),
          insertMembership(database.prepare("INSERT OR IGNORE INTO browser_item_catalog_sets (item_id, path, "
                                            "sort_index) VALUES (?, ?, ?)")),
          insertTerm(database.prepare(
              "INSERT OR IGNORE INTO browser_item_terms (item_id, kind, value) VALUES (?, ?, ?)"))
    {
    }
    SQLiteStatement insertItem;
    SQLiteStatement insertVolume;
    SQLiteStatement insertCatalogSet;
    SQLiteStatement insertMembership;
    SQLiteStatement insertTerm;
    // What this save has written already: the INSERT OR IGNORE of a set or volume named again
    // would change nothing.
    std::unordered_set<std::string> writtenSets;
    std::unordered_set<std::string> writtenVolumes;
};

std::optional<std::string> metadataText(const CatalogItem &item, const CatalogJSONEncoder &encoder)
{
    // Metadata this program could not read goes back exactly as it came, so a save never drops it.
    // A copy, so that the packed record does not keep an unpacked one after the save.
    if (const std::optional<CatalogItemMetadata> metadata = item.metadata.unpackedCopy())
        return encoder.text(metadata->toJSON(encoder));
    return item.undecodedMetadataJSON;
}

// The rows that hang off one item, worked out without the database, so that a full write can make
// them on other threads ahead of the inserts.
struct ItemSideRows {
    // The id's text held in place: one heap block less for every item made on another thread.
    std::array<char, 36> id{};
    std::size_t idSize = 0;
    std::vector<CatalogItemColumns::Membership> memberships;
    std::vector<CatalogItemColumns::Term> terms;

    std::string_view idText() const { return {id.data(), idSize}; }
};

ItemSideRows sideRowsOf(const CatalogItem &item)
{
    ItemSideRows rows{{}, 0, CatalogItemColumns::memberships(item), CatalogItemColumns::terms(item)};
    const std::string id = item.id.uuidString();
    if (id.size() > rows.id.size())
        throw std::logic_error("An item id's text is longer than a UUID's");
    rows.idSize = id.size();
    std::copy(id.begin(), id.end(), rows.id.begin());
    return rows;
}

// One membership row of an item, its set's row first when this save has not written it yet.
void insertMembership(const ItemSideRows &side, const CatalogItemColumns::Membership &membership,
                      ItemStatements &statements)
{
    if (statements.writtenSets.insert(membership.path).second) {
        SQLiteStatement &set = statements.insertCatalogSet;
        set.reset();
        set.bind(1, membership.path);
        set.run();
    }
    // The side rows outlive their inserts, so their texts are bound as they are.
    SQLiteStatement &insert = statements.insertMembership;
    insert.reset();
    insert.bindUnchanged(1, side.idText());
    insert.bindUnchanged(2, membership.path);
    insert.bind(3, membership.sortIndex);
    insert.run();
}

// Every row of one item: its browser_items row at the given position, its volume, sets and terms.
void insertItem(const CatalogItem &item, std::int64_t position,
                const std::optional<std::string> &metadataJSON, const ItemSideRows &side,
                ItemStatements &statements)
{
    SQLiteStatement &row = statements.insertItem;
    row.reset();
    CatalogItemColumns::bindInsert(row, {item, position, metadataJSON});
    row.run();

    if (item.volumeName && statements.writtenVolumes.insert(*item.volumeName).second) {
        SQLiteStatement &volume = statements.insertVolume;
        volume.reset();
        volume.bindAll(*item.volumeName, CatalogItemColumns::folderOfFile(item.filePath), catalogNow());
        volume.run();
    }

    for (const CatalogItemColumns::Membership &membership : side.memberships)
        insertMembership(side, membership, statements);

    SQLiteStatement &insert = statements.insertTerm;
    for (const CatalogItemColumns::Term &term : side.terms) {
        insert.reset();
        insert.bindUnchanged(1, side.idText());
        insert.bindUnchanged(2, term.kind);
        insert.bindUnchanged(3, term.value);
        insert.run();
    }
}

// Brings the stored rows of an item to the rows insertItem would store for it, writing only the
// columns and side rows that differ: an edit of one value then changes the pages of that value and
// of the indexes over it, where deleting and inserting the item would change a page of every index
// of each of its tables. The rows keep their rowids; nothing reads an order from them.
class ItemRewriter {
public:
    explicit ItemRewriter(SQLiteDatabase &database)
        : database_(database), selectRow(database.prepare(selectRowSQL())),
          selectMemberships(
              database.prepare("SELECT path, sort_index FROM browser_item_catalog_sets WHERE item_id = ?")),
          updateMembership(database.prepare(
              "UPDATE browser_item_catalog_sets SET sort_index = ? WHERE item_id = ? AND path = ?")),
          deleteMembership(database.prepare("DELETE FROM browser_item_catalog_sets WHERE item_id = ? AND path = ?")),
          selectTerms(database.prepare("SELECT kind, value FROM browser_item_terms WHERE item_id = ?")),
          deleteTerm(
              database.prepare("DELETE FROM browser_item_terms WHERE item_id = ? AND kind = ? AND value = ?"))
    {
    }

    // False when no row of the item's id is stored, which leaves the item to be inserted.
    // metadataAsStored: the item's metadata encodes to the stored value, which then stays, and
    // metadataJSON need not hold it.
    bool rewrite(const CatalogItem &item, std::int64_t position, const std::optional<std::string> &metadataJSON,
                 bool metadataAsStored, const ItemSideRows &side, ItemStatements &statements)
    {
        const CatalogItemColumns::ItemRowSource source{item, position, metadataJSON};
        const std::span<const CatalogItemColumns::ItemColumn> columns = CatalogItemColumns::all();
        selectRow.reset();
        selectRow.bindUnchanged(1, side.idText());
        if (!selectRow.step())
            return false;
        const std::int64_t rowid = selectRow.int64At(0);
        std::vector<std::size_t> changed;
        for (std::size_t index = 0; index < columns.size(); ++index) {
            if (metadataAsStored && index == CatalogItemColumns::metadataColumn())
                continue;
            detail::RowHasher stored;
            stored.column(selectRow, static_cast<int>(index) + 1);
            detail::RowHasher wanted;
            detail::BoundValueHasher binds(wanted);
            columns[index].hash(binds, static_cast<int>(index) + 1, source);
            if (stored.value() != wanted.value())
                changed.push_back(index);
        }
        selectRow.reset();
        if (!changed.empty()) {
            SQLiteStatement &update = updateFor(changed);
            update.reset();
            int bound = 0;
            for (const std::size_t index : changed)
                columns[index].bind(update, ++bound, source);
            update.bind(++bound, rowid);
            update.run();
        }
        rewriteMemberships(side, statements);
        rewriteTerms(side, statements);
        return true;
    }

private:
    static std::string selectRowSQL()
    {
        std::string sql = "SELECT rowid";
        for (const CatalogItemColumns::ItemColumn &column : CatalogItemColumns::all())
            sql += ", " + std::string(column.name);
        return sql + " FROM browser_items WHERE id = ?";
    }

    SQLiteStatement &updateFor(const std::vector<std::size_t> &changed)
    {
        auto found = updates_.find(changed);
        if (found == updates_.end()) {
            const std::span<const CatalogItemColumns::ItemColumn> columns = CatalogItemColumns::all();
            std::string sql = "UPDATE browser_items SET ";
            for (const std::size_t index : changed)
                sql += std::string(index == changed.front() ? "" : ", ") + std::string(columns[index].name) + " = ?";
            sql += " WHERE rowid = ?";
            found = updates_.emplace(changed, database_.prepare(sql)).first;
        }
        return found->second;
    }

    void rewriteMemberships(const ItemSideRows &side, ItemStatements &statements)
    {
        std::map<std::string, std::optional<std::int64_t>, std::less<>> stored;
        selectMemberships.reset();
        selectMemberships.bindUnchanged(1, side.idText());
        while (selectMemberships.step())
            stored.emplace(selectMemberships.textAt(0), selectMemberships.optionalInt64At(1));
        selectMemberships.reset();
        for (const CatalogItemColumns::Membership &membership : side.memberships) {
            const auto found = stored.find(membership.path);
            if (found == stored.end()) {
                insertMembership(side, membership, statements);
                continue;
            }
            // The rows as read hold only text paths and integer or NULL indexes, or the save
            // would be a full write.
            if (found->second != membership.sortIndex) {
                updateMembership.reset();
                updateMembership.bind(1, membership.sortIndex);
                updateMembership.bindUnchanged(2, side.idText());
                updateMembership.bindUnchanged(3, membership.path);
                updateMembership.run();
            }
            stored.erase(found);
        }
        for (const auto &[path, sortIndex] : stored) {
            deleteMembership.reset();
            deleteMembership.bindUnchanged(1, side.idText());
            deleteMembership.bindUnchanged(2, path);
            deleteMembership.run();
        }
    }

    void rewriteTerms(const ItemSideRows &side, ItemStatements &statements)
    {
        std::set<std::pair<std::string, std::string>> stored;
        selectTerms.reset();
        selectTerms.bindUnchanged(1, side.idText());
        while (selectTerms.step())
            stored.emplace(selectTerms.textAt(0), selectTerms.textAt(1));
        selectTerms.reset();
        SQLiteStatement &insert = statements.insertTerm;
        for (const CatalogItemColumns::Term &term : side.terms) {
            const auto found = stored.find({std::string(term.kind), term.value});
            if (found != stored.end()) {
                stored.erase(found);
                continue;
            }
            insert.reset();
            insert.bindUnchanged(1, side.idText());
            insert.bindUnchanged(2, term.kind);
            insert.bindUnchanged(3, term.value);
            insert.run();
        }
        for (const auto &[kind, value] : stored) {
            deleteTerm.reset();
            deleteTerm.bindUnchanged(1, side.idText());
            deleteTerm.bindUnchanged(2, kind);
            deleteTerm.bindUnchanged(3, value);
            deleteTerm.run();
        }
    }

    SQLiteDatabase &database_;
    SQLiteStatement selectRow;
    SQLiteStatement selectMemberships;
    SQLiteStatement updateMembership;
    SQLiteStatement deleteMembership;
    SQLiteStatement selectTerms;
    SQLiteStatement deleteTerm;
    std::map<std::vector<std::size_t>, SQLiteStatement> updates_;
};

constexpr std::array<std::string_view, 11> contentTables{
    "original_folder_access_grants",
    "presentation_assets",
    "slideshow_items",
    "slideshows",
    "browser_item_terms",
    "browser_item_catalog_sets",
    "browser_items",
    "volumes",
    "catalog_folders",
    "catalog_sets",
    "catalog_metadata",
};

// True when every table holding a foreign key is one of the content tables, which a full save
// empties: then no row can be left pointing nowhere.
bool foreignKeysStayWithinContentTables(SQLiteDatabase &database)
{
    SQLiteStatement children =
        database.prepare("SELECT DISTINCT m.name FROM sqlite_master AS m, "
                         "pragma_foreign_key_list(m.name) AS f WHERE m.type = 'table'");
    while (children.step()) {
        if (std::find(contentTables.begin(), contentTables.end(), children.textViewAt(0)) ==
            contentTables.end())
            return false;
    }
    return true;
}

// Empties the content tables, children before parents. Where no other table's keys point into
// them, the deletions run without foreign-key processing, which lets SQLite drop each table's pages
// at once instead of deleting row by row; every row written afterwards is checked again.
void deleteAllRows(SQLiteDatabase &database)
{
    const bool unchecked = foreignKeysStayWithinContentTables(database);
    if (unchecked)
        database.setForeignKeysEnforced(false);
    try {
        for (const std::string_view table : contentTables)
            database.execute("DELETE FROM " + std::string(table));
    } catch (...) {
        if (unchecked)
            database.setForeignKeysEnforced(true);
        throw;
    }
    if (unchecked)
        database.setForeignKeysEnforced(true);
}

} // namespace

namespace {

void insertMetadataRow(const CatalogDocument &document, CatalogTime savedAt,
                       const CatalogJSONEncoder &encoder, SQLiteDatabase &database)
{
    const CatalogSlideshowSettings settings = document.slideshowSettings.normalized();
    database.execute(
        "INSERT INTO catalog_metadata (id, name, saved_at, schema_version, slideshow_settings_json)\n"
        "VALUES (?, ?, ?, ?, ?)",
        "main", document.name, savedAt, CatalogSchema::currentSchemaVersion,
        encoder.text(settings.toJSON(encoder)));
}

// The rows that hang off the document rather than off items; both kinds of save rewrite them.
void insertDocumentRows(const CatalogDocument &document, const std::vector<CatalogPresentationAsset> &assets,
                        const CatalogJSONEncoder &encoder, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    insertSlideshows(document.savedSlideshows, encoder, catalog);
    insertPresentationAssets(assets, database);
    insertFolderAccessGrants(document.folderAccessGrants, database);
}

// The catalog's set and folder paths, which a full write stores beside what the database gives.
struct PreparedPaths {
    std::vector<std::string> setPaths;
    std::vector<std::string> folderPaths;
};

// A page cache large enough for a write of many rows for as long as it runs: with the default one,
// the pages of the indexes, filled in another order than the table, are written out and read back
// again and again, and a save in place that rewrites rows all over the file spills its changed
// pages early, each spill syncing the journal first. The size the connection had is restored
// afterwards.
class LargeWriteCache {
public:
    // kibibytes 0 leaves the connection's cache as it is.
    LargeWriteCache(SQLiteDatabase &database, std::int64_t kibibytes)
        : database_(database),
          previous_(kibibytes > 0 ? database.int64Value("PRAGMA cache_size") : std::nullopt)
    {
        if (previous_)
            database_.executeScript("PRAGMA cache_size = -" + std::to_string(kibibytes));
    }
    LargeWriteCache(const LargeWriteCache &) = delete;
    LargeWriteCache &operator=(const LargeWriteCache &) = delete;
    ~LargeWriteCache()
    {
        try {
            restore();
        } catch (...) {
        }
    }

    // Once the write is done: its changed pages would stay in the cache until the commit and be
    // freed only then, after the write gave freed memory back, so they are written out now and
    // dropped as the size is restored.
    void release()
    {
        database_.flushCache();
        restore();
        releaseFreedMemory();
    }

private:
    void restore()
    {
        if (previous_)
            database_.executeScript("PRAGMA cache_size = " +
                                    std::to_string(*std::exchange(previous_, std::nullopt)));
    }

    SQLiteDatabase &database_;
    std::optional<std::int64_t> previous_;
};

// Runs both at once on the kit's workers, or one after the other when not together, and returns
// once both are done; the first failure is passed on only then.
template <class First, class Second> void runBeside(bool together, const First &first, const Second &second)
{
    if (!together) {
        first();
        second();
        return;
    }
    parallelFor(2, 2, [&](std::size_t index) {
        if (index == 0)
            first();
        else
            second();
    });
}

// Everything anew. The paths and the first metadata texts need nothing of the database, so they
// are prepared on other threads while the old rows are deleted; the later texts are encoded a
// slice ahead of the rows being inserted. Only two slices of texts exist at a time: all of them at
// once, made on other threads, left their arenas fragmented long after the save.
template <class Prepare, class Encode>
void writeEverything(const CatalogDocument &document, const std::vector<CatalogPresentationAsset> &assets,
                     CatalogTime savedAt, const CatalogWriteHandle &catalog,
                     const CatalogJSONEncoder &encoder, Prepare &&prepare,
                     std::vector<std::optional<std::string>> &metadataTexts, const Encode &encode,
                     unsigned workers, const WriteOptions &options)
{
    constexpr std::size_t sliceSize = 4096;
    const std::size_t count = document.items.size();
    // The side rows of the slice being inserted and of the one made ahead of it, each made with
    // its slice's metadata texts and freed once its rows are in. Two slices' worth, not one entry
    // for every item: a block that large, freed after the memory is given back, stayed resident.
    std::array<std::vector<ItemSideRows>, 2> sideRows;
    const auto sideRowsOfSlice = [&](std::size_t begin) -> std::vector<ItemSideRows> & {
        return sideRows[(begin / sliceSize) % 2];
    };
    const auto encodeSlice = [&](std::size_t begin) {
        const std::size_t end = std::min(count, begin + sliceSize);
        // The slice before the one being inserted is in: its texts and side rows are freed here,
        // off the inserting thread, before this slice's are made in their place.
        std::vector<ItemSideRows> &slice = sideRowsOfSlice(begin);
        slice.clear();
        for (std::size_t index = begin >= 2 * sliceSize ? begin - 2 * sliceSize : begin;
             index + sliceSize < begin; ++index)
            metadataTexts[index].reset();
        encode(begin, end);
        slice.resize(end - begin);
        parallelFor(end - begin, workers,
                    [&](std::size_t slot) { slice[slot] = sideRowsOf(document.items[begin + slot]); });
    };
    SQLiteDatabase &database = detail::databaseOf(catalog);
    LargeWriteCache cache(database, options.largeCacheKibibytes);
    std::optional<PreparedPaths> prepared;
    runBeside(
        options.encodeBesideWriting,
        [&] {
            prepared = prepare();
            encodeSlice(0);
        },
        [&] {
            CatalogSmartSet::writeAll(document.smartSets, catalog);
            deleteAllRows(database);
        });
    const PreparedPaths paths = std::move(*prepared);
    insertMetadataRow(document, savedAt, encoder, database);
    ItemStatements statements(database);
    insertPaths("INSERT INTO catalog_sets (path) VALUES (?)", paths.setPaths, database,
                &statements.writtenSets);
    insertPaths("INSERT INTO catalog_folders (path) VALUES (?)", paths.folderPaths, database);
    for (std::size_t begin = 0; begin < count; begin += sliceSize) {
        const std::size_t end = std::min(count, begin + sliceSize);
        std::vector<ItemSideRows> &slice = sideRowsOfSlice(begin);
        runBeside(
            options.encodeBesideWriting,
            [&] {
                for (std::size_t index = begin; index < end; ++index) {
                    insertItem(document.items[index], static_cast<std::int64_t>(index), metadataTexts[index],
                               slice[index - begin], statements);
                }
            },
            [&] {
                if (end < count)
                    encodeSlice(end);
            });
    }
    sideRows = {};
    for (std::size_t index = count >= 2 * sliceSize ? count - 2 * sliceSize : 0; index < count; ++index)
        metadataTexts[index].reset();
    insertDocumentRows(document, assets, encoder, catalog);
    cache.release();
}

// What a full write would store for every item, worked out without writing: the digest of its
// rows, hashed as the reader hashes what it finds, the metadata texts it had to encode for that,
// plus the set paths its memberships name.
struct ItemRowsToWrite {
    // Absent where the text was not needed: the item's record is the one the stored text was
    // read from, so the stored text's hash stands in for it. encoded tells which were encoded.
    std::vector<std::optional<std::string>> metadataTexts;
    std::vector<char> encoded;
    // By position in the document.
    std::vector<detail::StoredItemRows> digests;
    std::set<std::string> membershipPaths;
};

unsigned encodingWorkers(std::size_t count, const WriteOptions &options)
{
    return count < options.parallelEncodingThreshold ? 1 : workerCountOrDefault(options.workerCount);
}

// The metadata texts of the given positions not encoded yet, so that every text to write is there.
void encodeMissingTexts(ItemRowsToWrite &rows, const std::vector<CatalogItem> &items,
                        const std::vector<std::size_t> &positions, const CatalogJSONEncoder &encoder,
                        const WriteOptions &options)
{
    std::vector<std::size_t> missing;
    for (const std::size_t index : positions) {
        if (!rows.encoded[index])
            missing.push_back(index);
    }
    parallelFor(missing.size(), encodingWorkers(missing.size(), options), [&](std::size_t slot) {
        const std::size_t index = missing[slot];
        rows.metadataTexts[index] = metadataText(items[index], encoder);
        rows.encoded[index] = 1;
    });
}

ItemRowsToWrite itemRowsToWrite(const std::vector<CatalogItem> &items, const CatalogJSONEncoder &encoder,
                                const detail::CatalogRowDigestData *asRead, const WriteOptions &options)
{
    ItemRowsToWrite rows;
    rows.metadataTexts.resize(items.size());
    rows.encoded.resize(items.size());
    rows.digests.resize(items.size());
    const unsigned workers = encodingWorkers(items.size(), options);
    constexpr std::size_t sliceSize = 2048;
    std::size_t next = 0;
    const std::vector<std::set<std::string>> membershipPaths = parallelTransform(
        workers,
        [&]() -> std::optional<std::pair<std::size_t, std::size_t>> {
            if (next >= items.size())
                return std::nullopt;
            const std::size_t begin = next;
            next = std::min(items.size(), next + sliceSize);
            return std::pair{begin, next};
        },
        [&](std::pair<std::size_t, std::size_t> slice) {
            std::set<std::string> paths;
            for (std::size_t index = slice.first; index < slice.second; ++index) {
                const CatalogItem &item = items[index];
                detail::StoredItemRows &digest = rows.digests[index];
                digest.id = item.id;
                digest.metadataRecord = item.metadata.packedHash();
                const detail::StoredItemRows *stored = asRead && digest.metadataRecord
                                                           ? detail::findStoredItem(asRead->items, item.id)
                                                           : nullptr;
                if (stored && stored->metadataRecord == digest.metadataRecord) {
                    digest.metadataHash = stored->metadataHash;
                } else {
                    rows.metadataTexts[index] = metadataText(item, encoder);
                    rows.encoded[index] = 1;
                    digest.metadataHash = CatalogItemColumns::hashedMetadataValue(rows.metadataTexts[index]);
                }
                const std::uint64_t row = detail::rowDigest(
                    CatalogItemColumns::hashedColumnsOtherThanMetadata(
                        {item, static_cast<std::int64_t>(index), rows.metadataTexts[index]}),
                    digest.metadataHash);
                const std::string id = item.id.uuidString();
                std::uint64_t memberships = 0;
                for (const CatalogItemColumns::Membership &membership :
                     CatalogItemColumns::memberships(item)) {
                    memberships += detail::membershipDigest(id, membership.path, membership.sortIndex);
                    paths.insert(membership.path);
                }
                std::uint64_t terms = 0;
                for (const CatalogItemColumns::Term &term : CatalogItemColumns::terms(item))
                    terms += detail::termDigest(id, term.kind, term.value);
                digest.digest = detail::itemDigest(row, memberships, terms);
            }
            return paths;
        });
    for (const std::set<std::string> &paths : membershipPaths)
        rows.membershipPaths.insert(paths.begin(), paths.end());
    return rows;
}

// Each volume's row as a full write decides it: by the first item that names the volume.
std::vector<std::pair<std::string, std::optional<std::string>>>
volumeRows(const std::vector<CatalogItem> &items)
{
    std::map<std::string, std::optional<std::string>, std::less<>> volumes;
    for (const CatalogItem &item : items) {
        if (item.volumeName && volumes.find(*item.volumeName) == volumes.end())
            volumes.emplace(*item.volumeName, CatalogItemColumns::folderOfFile(item.filePath));
    }
    return {volumes.begin(), volumes.end()};
}

// What a save in place changes: the positions of the items to write and the stored ids to delete;
// of both, the positions of the items stored before, whose rows the write may bring up to date
// instead.
struct ItemChanges {
    std::vector<std::size_t> written;
    std::vector<Uuid> deleted;
    std::vector<std::size_t> stored;
};

// None when the rows as read cannot be trusted to be the rows stored now, or when so much changed
// that writing everything costs no more.
// The items' ids with their positions, sorted by id.
std::vector<std::pair<Uuid, std::size_t>> idsInOrder(const std::vector<CatalogItem> &items)
{
    std::vector<std::pair<Uuid, std::size_t>> ids;
    ids.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index)
        ids.emplace_back(items[index].id, index);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<ItemChanges> itemChanges(const detail::CatalogRowDigestData &asRead,
                                       const std::vector<CatalogItem> &items,
                                       const std::vector<std::pair<Uuid, std::size_t>> &ids,
                                       const ItemRowsToWrite &rows)
{
    ItemChanges changes;
    if (std::adjacent_find(ids.begin(), ids.end(),
                           [](const auto &a, const auto &b) { return a.first == b.first; }) != ids.end())
        return std::nullopt;
    // Both lists sorted by id: one walk finds the new, the changed and the vanished.
    auto old = asRead.items.begin();
    for (const auto &[id, index] : ids) {
        while (old != asRead.items.end() && old->id < id)
            changes.deleted.push_back((old++)->id);
        if (old != asRead.items.end() && old->id == id) {
            if (old->digest != rows.digests[index].digest) {
                changes.deleted.push_back(id);
                changes.written.push_back(index);
                changes.stored.push_back(index);
            }
            ++old;
        } else {
            changes.written.push_back(index);
        }
    }
    for (; old != asRead.items.end(); ++old)
        changes.deleted.push_back(old->id);
    std::sort(changes.written.begin(), changes.written.end());
    std::sort(changes.stored.begin(), changes.stored.end());
    const std::size_t scale = std::max<std::size_t>({items.size(), asRead.items.size(), 1});
    if (5 * std::max(changes.written.size(), changes.deleted.size()) > scale)
        return std::nullopt;
    return changes;
}

template <class T, class Delete, class Insert>
void applySetDifference(const std::set<T> &stored, const std::set<T> &wanted, Delete &&remove,
                        Insert &&insert)
{
    for (const T &value : stored) {
        if (!wanted.contains(value))
            remove(value);
    }
    for (const T &value : wanted) {
        if (!stored.contains(value))
            insert(value);
    }
}

// Only what differs from the rows as read: the rows of changed, moved, new and vanished items and
// the catalog-wide rows that differ; the document's own rows are rewritten as a full write would.
void writeDifferences(const CatalogDocument &document, const std::vector<CatalogPresentationAsset> &assets,
                      CatalogTime savedAt, const CatalogWriteHandle &catalog,
                      const CatalogJSONEncoder &encoder, const detail::CatalogRowDigestData &asRead,
                      const detail::CatalogRowDigestData &toWrite, const ItemChanges &changes,
                      const ItemRowsToWrite &rows, const WriteOptions &options)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    LargeWriteCache cache(database, options.largeCacheKibibytes);
    CatalogSmartSet::writeAll(document.smartSets, catalog);
    for (const std::string_view table : {"original_folder_access_grants", "presentation_assets",
                                         "slideshow_items", "slideshows", "catalog_metadata"})
        database.execute("DELETE FROM " + std::string(table));
    insertMetadataRow(document, savedAt, encoder, database);

    // Memberships are deleted with their set or item by hand, not left to the cascade.
    applySetDifference(
        asRead.catalogSets, toWrite.catalogSets,
        [&](const std::string &path) {
            database.execute("DELETE FROM browser_item_catalog_sets WHERE path = ?", path);
            database.execute("DELETE FROM catalog_sets WHERE path = ?", path);
        },
        [&](const std::string &path) {
            database.execute("INSERT INTO catalog_sets (path) VALUES (?)", path);
        });
    applySetDifference(
        asRead.catalogFolders, toWrite.catalogFolders,
        [&](const std::string &path) {
            database.execute("DELETE FROM catalog_folders WHERE path = ?", path);
        },
        [&](const std::string &path) {
            database.execute("INSERT INTO catalog_folders (path) VALUES (?)", path);
        });

    ItemStatements statements(database);
    statements.writtenSets.insert(toWrite.catalogSets.begin(), toWrite.catalogSets.end());
    for (const auto &[name, mount] : toWrite.volumes)
        statements.writtenVolumes.insert(name);
    // The items stored before that changed, brought up to date where they are; each one done so
    // is neither deleted nor inserted below.
    std::unordered_set<Uuid> updated;
    if (options.updatesChangedItemsInPlace) {
        ItemRewriter rewriter(database);
        for (const std::size_t index : changes.stored) {
            const CatalogItem &item = document.items[index];
            if (rewriter.rewrite(item, static_cast<std::int64_t>(index), rows.metadataTexts[index],
                                 !rows.encoded[index], sideRowsOf(item), statements))
                updated.insert(item.id);
        }
    }
    {
        SQLiteStatement memberships =
            database.prepare("DELETE FROM browser_item_catalog_sets WHERE item_id = ?");
        SQLiteStatement terms = database.prepare("DELETE FROM browser_item_terms WHERE item_id = ?");
        SQLiteStatement row = database.prepare("DELETE FROM browser_items WHERE id = ?");
        for (const Uuid &id : changes.deleted) {
            if (updated.contains(id))
                continue;
            const std::string text = id.uuidString();
            for (SQLiteStatement *statement : {&memberships, &terms, &row}) {
                statement->reset();
                statement->bind(1, text);
                statement->run();
            }
        }
    }
    for (const std::size_t index : changes.written) {
        const CatalogItem &item = document.items[index];
        if (updated.contains(item.id))
            continue;
        // An item left to update was not encoded; one that found no row to update is now.
        const std::optional<std::string> text =
            rows.encoded[index] ? std::nullopt : metadataText(item, encoder);
        insertItem(item, static_cast<std::int64_t>(index), rows.encoded[index] ? rows.metadataTexts[index] : text,
                   sideRowsOf(item), statements);
    }

    // A volume's row follows the first item naming it; when that changed, so does the row.
    std::map<std::string, std::optional<std::string>> stored(asRead.volumes.begin(), asRead.volumes.end());
    for (const auto &[name, mount] : toWrite.volumes) {
        const auto found = stored.find(name);
        if (found == stored.end())
            database.execute(
                "INSERT INTO volumes (name, last_seen_mount_point, last_seen_at) VALUES (?, ?, ?)", name,
                mount, catalogNow());
        else if (found->second != mount)
            database.execute("UPDATE volumes SET last_seen_mount_point = ?, last_seen_at = ? WHERE name = ?",
                             mount, catalogNow(), name);
        if (found != stored.end())
            stored.erase(found);
    }
    for (const auto &[name, mount] : stored)
        database.execute("DELETE FROM volumes WHERE name = ?", name);

    insertDocumentRows(document, assets, encoder, catalog);
    cache.release();
}

} // namespace

void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              const CatalogWriteHandle &catalog, const WriteOptions &options)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    const bool notesInUse = std::any_of(document.items.begin(), document.items.end(), hasNotes);
    CatalogWriteGuard::prepareWriter(database, !document.smartSets.empty(), notesInUse);
    GuardTriggerPause triggers(database);
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    std::vector<std::optional<std::string>> texts(document.items.size());
    writeEverything(
        document, presentationAssets, savedAt, catalog, encoder,
        [&] {
            return PreparedPaths{
                CatalogPaths::normalizedCatalogSetPaths(document.items, document.catalogSetPaths),
                CatalogPaths::normalizedCatalogFolderPaths(document.items, document.catalogFolderPaths)};
        },
        texts,
        [&](std::size_t begin, std::size_t end) {
            parallelFor(end - begin, encodingWorkers(document.items.size(), options), [&](std::size_t slot) {
                texts[begin + slot] = metadataText(document.items[begin + slot], encoder);
            });
        },
        encodingWorkers(document.items.size(), options), options);
    triggers.resume();
}

WriteResult writeChanges(const CatalogDocument &document,
                         const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
                         const CatalogWriteHandle &catalog, const CatalogRowDigest &asRead,
                         const WriteOptions &options)
{
    if (!options.writeChangesOnly) {
        writeAll(document, presentationAssets, savedAt, catalog, options);
        return {};
    }
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // The change counter tells whether anyone committed since the read; write-ahead logging keeps
    // it still, so a catalog in that mode is written whole. Taken before this writer changes any
    // page, so that no page of its own can have reached the file.
    const std::optional<std::string> mode = database.textValue("PRAGMA journal_mode");
    const auto changeCounter = detail::fileChangeCounter(database.filename());
    const bool rollbackJournal = mode && text::lowercased(*mode) != "wal";
    const detail::CatalogRowDigestData *read = detail::CatalogRowDigestAccess::data(asRead);
    if (!read || !rollbackJournal || !changeCounter || *changeCounter != read->changeCounter)
        read = nullptr;

    const bool notesInUse = std::any_of(document.items.begin(), document.items.end(), hasNotes);
    // The rows are as read, so the read knows whether any holds notes.
    if (read)
        CatalogWriteGuard::prepareWriterKnowingNotes(database, !document.smartSets.empty(), notesInUse,
                                                     read->notesStored);
    else
        CatalogWriteGuard::prepareWriter(database, !document.smartSets.empty(), notesInUse);
    GuardTriggerPause triggers(database);
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();

    // The catalog's paths are worked out beside the items' rows.
    std::vector<std::string> setPaths;
    std::vector<std::string> folderPaths;
    ItemRowsToWrite rows;
    runBeside(
        options.encodeBesideWriting,
        [&] {
            setPaths = CatalogPaths::normalizedCatalogSetPaths(document.items, document.catalogSetPaths);
            folderPaths =
                CatalogPaths::normalizedCatalogFolderPaths(document.items, document.catalogFolderPaths);
        },
        [&] { rows = itemRowsToWrite(document.items, encoder, read, options); });
    detail::CatalogRowDigestData toWrite;
    toWrite.catalogSets.insert(setPaths.begin(), setPaths.end());
    toWrite.catalogSets.insert(rows.membershipPaths.begin(), rows.membershipPaths.end());
    toWrite.catalogFolders.insert(folderPaths.begin(), folderPaths.end());
    toWrite.volumes = volumeRows(document.items);
    toWrite.notesStored = notesInUse;
    const std::vector<std::pair<Uuid, std::size_t>> ids = idsInOrder(document.items);
    toWrite.items.reserve(ids.size());
    for (const auto &[id, index] : ids)
        toWrite.items.push_back(rows.digests[index]);

    std::optional<ItemChanges> changes;
    if (read)
        changes = itemChanges(*read, document.items, ids, rows);

    WriteResult result;
    if (changes) {
        // The items a save in place updates keep metadata that did not change as it is stored,
        // so only the items to insert need every text.
        std::vector<std::size_t> inserted;
        if (options.updatesChangedItemsInPlace)
            std::set_difference(changes->written.begin(), changes->written.end(), changes->stored.begin(),
                                changes->stored.end(), std::back_inserter(inserted));
        encodeMissingTexts(rows, document.items, options.updatesChangedItemsInPlace ? inserted : changes->written,
                           encoder, options);
        writeDifferences(document, presentationAssets, savedAt, catalog, encoder, *read, toWrite, *changes,
                         rows, options);
        result.changesOnly = true;
    } else {
        writeEverything(
            document, presentationAssets, savedAt, catalog, encoder,
            [&] {
                return PreparedPaths{setPaths, folderPaths};
            },
            rows.metadataTexts,
            [&](std::size_t begin, std::size_t end) {
                std::vector<std::size_t> slice(end - begin);
                std::iota(slice.begin(), slice.end(), begin);
                encodeMissingTexts(rows, document.items, slice, encoder, options);
            },
            encodingWorkers(document.items.size(), options), options);
    }
    triggers.resume();
    if (rollbackJournal && changeCounter) {
        // This transaction's commit raises the counter by one.
        toWrite.changeCounter = *changeCounter + 1;
        result.rows = detail::CatalogRowDigestAccess::make(std::move(toWrite));
    }
    return result;
}

} // namespace pondlark::CatalogBulkWriter
