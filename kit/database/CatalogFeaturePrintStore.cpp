// Reads and writes the visual_feature_prints table.
#include "database/CatalogFeaturePrintStore.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogSemanticStore.h"
#include "database/CatalogWriteGuard.h"

namespace pondlark::CatalogFeaturePrintStore {

// Collects the rows into a map keyed by item, so the order of the request is lost and an id given
// twice still yields one entry. The query text stops inside its IN list because forEachRowOfItems
// completes it from the id texts.
std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>
fetchFeaturePrints(const std::vector<Uuid> &itemIDs, const CatalogReadHandle &catalog, std::size_t chunkSize)
{
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> records;
    // An empty request is answered without touching the database.
    if (itemIDs.empty())
        return records;
    std::vector<std::string> texts;
    texts.reserve(itemIDs.size());
    for (const Uuid &itemID : itemIDs)
        texts.push_back(itemID.uuidString());
    CatalogSemanticStore::forEachRowOfItems(
        catalog,
        "SELECT item_id, source_fingerprint, request_revision, feature_data, generated_at\n"
        "FROM visual_feature_prints\n"
        "WHERE item_id IN (",
        texts, chunkSize, [&](const Uuid &itemID, const SQLiteStatement &statement) {
            // Column 0 arrives already decoded as itemID, so the other reads start at 1 and must
            // follow the SELECT order. Assigning rather than inserting lets a repeated item, such
            // as an id that falls into two chunks, overwrite its entry.
            records.insert_or_assign(
                itemID, VisualFeaturePrintCacheRecord{itemID, statement.textAt(1), statement.int64At(2),
                                                      statement.blobAt(3), statement.doubleAt(4)});
        });
    return records;
}

void upsertFeaturePrints(const std::vector<VisualFeaturePrintCacheRecord> &records,
                         const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Runs before the empty check on purpose: with workPreparesWriter set, a work that ends
    // unprepared fails, even when it had no prints to store.
    CatalogWriteGuard::prepareWriter(database, false, false);
    if (records.empty())
        return;
    // The conflict clause updates the existing row in place. If two records name the same item,
    // the later one wins.
    SQLiteStatement statement =
        database.prepare("INSERT INTO visual_feature_prints (\n"
                         "    item_id, source_fingerprint, request_revision, feature_data, generated_at\n"
                         ")\n"
                         "VALUES (?, ?, ?, ?, ?)\n"
                         "ON CONFLICT(item_id) DO UPDATE SET\n"
                         "    source_fingerprint = excluded.source_fingerprint,\n"
                         "    request_revision = excluded.request_revision,\n"
                         "    feature_data = excluded.feature_data,\n"
                         "    generated_at = excluded.generated_at");
    for (const VisualFeaturePrintCacheRecord &record : records) {
        // SQLite refuses new binds on a statement that has been stepped and not reset, so the
        // reset comes before the binds in each round.
        statement.reset();
        statement.bindAll(record.itemID.uuidString(), record.sourceFingerprint, record.requestRevision,
                          record.featureData, record.generatedAt);
        statement.run();
    }
}

} // namespace pondlark::CatalogFeaturePrintStore
