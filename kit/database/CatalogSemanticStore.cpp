// Reads and writes the semantic_embeddings and semantic_labels tables.
#include "database/CatalogSemanticStore.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogWriteGuard.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <unordered_set>

namespace pondlark::CatalogSemanticStore {

namespace {

// Keeps image embeddings per item and model, and labels per item, in two tables. Each writer
// prepares the connection before its own statements; the readers need no preparation and pass over
// damaged rows instead of failing. Full embedding reads go through forEachEmbedding, whose
// borrowed views fetchEmbeddings copies into records; label reads go through forEachRowOfItems,
// which splits the identifiers over several queries. No function here opens a transaction around
// its row statements, so a batch is all or nothing only inside the caller's.
int column(const SQLiteStatement &statement, std::string_view name)
{
    // The statements below name every column they read, so the lookup cannot miss.
    return *statement.columnIndex(name);
}

// A package written elsewhere may lack the NOT NULL constraints of ours; such a row is skipped.
bool anyNull(const SQLiteStatement &statement, std::initializer_list<int> columns)
{
    return std::any_of(columns.begin(), columns.end(), [&](int index) { return statement.isNull(index); });
}

void prepareWriter(SQLiteDatabase &database)
{
    // The two flags say that neither smart sets nor notes are being written. The preparation may
    // still raise the minimum writer when it finds such content already stored.
    CatalogWriteGuard::prepareWriter(database, false, false);
}

std::int64_t clearTable(SQLiteDatabase &database, std::string_view countSQL, std::string_view deleteSQL)
{
    // Preparation comes before the count and the delete, because the guard triggers on the table
    // call a function that only a prepared connection has.
    prepareWriter(database);
    // Counted before the delete, while the rows are still there. The figure is that of the stored
    // rows, so it also includes rows the fetch functions would skip, and it may exceed the size of
    // a fetched map.
    const std::int64_t count = database.int64Value(countSQL).value_or(0);
    database.execute(deleteSQL);
    return count;
}

} // namespace

void upsertEmbeddings(const std::vector<CatalogSemanticEmbedding> &embeddings,
                      const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Runs ahead of the empty check, so a call with no embeddings still checks the schema version
    // and puts the guard triggers in place.
    prepareWriter(database);
    if (embeddings.empty())
        return;
    // The conflict clause relies on a unique key over item_id and model_id; without one SQLite
    // rejects the statement. If a batch names the same pair twice, the second entry overwrites the
    // first.
    SQLiteStatement statement =
        database.prepare("INSERT INTO semantic_embeddings (\n"
                         "    item_id, model_id, dims, vector, source_fingerprint, generated_at\n"
                         ")\n"
                         "VALUES (?, ?, ?, ?, ?, ?)\n"
                         "ON CONFLICT(item_id, model_id) DO UPDATE SET\n"
                         "    dims = excluded.dims,\n"
                         "    vector = excluded.vector,\n"
                         "    source_fingerprint = excluded.source_fingerprint,\n"
                         "    generated_at = excluded.generated_at");
    for (const CatalogSemanticEmbedding &embedding : embeddings) {
        // A statement that has run must be reset before SQLite accepts new bindings. On the first
        // pass this does nothing, which lets one prepared statement serve the whole batch.
        statement.reset();
        // The values go in the order of the column list above. dims is stored as given and not
        // compared with the vector: at two bytes per half float, 512 dims go with 1024 bytes, and
        // the caller answers for that.
        statement.bindAll(embedding.itemID.uuidString(), embedding.modelID, embedding.dims, embedding.vector,
                          embedding.sourceFingerprint, embedding.generatedAt);
        statement.run();
    }
}

void forEachEmbedding(std::string_view modelID, const CatalogReadHandle &catalog,
                      const std::function<void(const EmbeddingRowView &)> &onRow)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // The NULL checks run inside the query rather than as six calls per row: a cache load reads
    // every row of a large catalog, and those calls cost more than the checks.
    SQLiteStatement statement =
        database.prepare("SELECT item_id, model_id, dims, vector, source_fingerprint, generated_at\n"
                         "FROM semantic_embeddings\n"
                         "WHERE model_id = ? AND item_id IS NOT NULL AND dims IS NOT NULL\n"
                         "    AND vector IS NOT NULL AND source_fingerprint IS NOT NULL\n"
                         "    AND generated_at IS NOT NULL");
    // Parameters count from 1, while column indexes count from 0.
    statement.bind(1, modelID);
    // The names are resolved once, ahead of the loop, so that a large read does not repeat six
    // lookups for each row.
    const int itemColumn = column(statement, "item_id");
    const int modelColumn = column(statement, "model_id");
    const int dimsColumn = column(statement, "dims");
    const int vectorColumn = column(statement, "vector");
    const int fingerprintColumn = column(statement, "source_fingerprint");
    const int generatedColumn = column(statement, "generated_at");
    while (statement.step()) {
        // The identifier becomes a value of its own at once, so nothing below depends on this text
        // view. A text that is no UUID costs only its own row.
        const auto itemID = Uuid::parse(statement.textViewAt(itemColumn));
        if (!itemID)
            continue;
        // Each column is read once, so no view is invalidated by a later conversion.
        const std::int64_t dims = statement.int64At(dimsColumn);
        const double generatedAt = statement.doubleAt(generatedColumn);
        const std::span<const std::uint8_t> vector = statement.blobViewAt(vectorColumn);
        const std::string_view model = statement.textViewAt(modelColumn);
        const std::string_view fingerprint = statement.textViewAt(fingerprintColumn);
        onRow({*itemID, model, dims, vector, fingerprint, generatedAt});
    }
}

std::unordered_map<Uuid, CatalogSemanticEmbedding> fetchEmbeddings(std::string_view modelID,
                                                                   const CatalogReadHandle &catalog)
{
    std::unordered_map<Uuid, CatalogSemanticEmbedding> embeddings;
    forEachEmbedding(modelID, catalog, [&](const EmbeddingRowView &row) {
        // The strings and the vector are copied because the views end with the callback. Assigning
        // rather than inserting lets a later row replace an earlier one whose identifier text
        // parses to the same UUID.
        embeddings.insert_or_assign(row.itemID, CatalogSemanticEmbedding{row.itemID, std::string(row.modelID), row.dims,
                                                                         SQLiteBlob(row.vector.begin(), row.vector.end()),
                                                                         std::string(row.sourceFingerprint),
                                                                         row.generatedAt});
    });
    return embeddings;
}

std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>
fetchEmbeddingSignatures(std::string_view modelID, const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Leaves the vector out of the query, so a caller can compare fingerprints and sizes without
    // loading the large blobs. The NULL test covers just the three columns read here.
    SQLiteStatement statement = database.prepare("SELECT item_id, source_fingerprint, dims\n"
                                                 "FROM semantic_embeddings\n"
                                                 "WHERE model_id = ?");
    statement.bind(1, modelID);
    const int itemColumn = column(statement, "item_id");
    const int fingerprintColumn = column(statement, "source_fingerprint");
    const int dimsColumn = column(statement, "dims");
    std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> signatures;
    while (statement.step()) {
        // Tested before any conversion, so the reads below meet only real values.
        if (anyNull(statement, {itemColumn, fingerprintColumn, dimsColumn}))
            continue;
        const auto itemID = Uuid::parse(statement.textViewAt(itemColumn));
        if (!itemID)
            continue;
        signatures.insert_or_assign(*itemID,
                                    CatalogSemanticEmbeddingSignature{statement.textAt(fingerprintColumn),
                                                                      statement.int64At(dimsColumn)});
    }
    return signatures;
}

void deleteEmbeddings(std::string_view modelID, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWriter(database);
    // Removes one model's embeddings for every item; those of other models stay. A model without
    // rows is no error.
    database.execute("DELETE FROM semantic_embeddings WHERE model_id = ?", modelID);
}

std::int64_t clearEmbeddings(const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Covers the embeddings of all models, unlike deleteEmbeddings.
    return clearTable(database, "SELECT COUNT(*) FROM semantic_embeddings",
                      "DELETE FROM semantic_embeddings");
}

void upsertLabels(const std::vector<CatalogSemanticLabel> &labels, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWriter(database);
    if (labels.empty())
        return;
    // The key is item and label together. With "cat" at 0.8 and "dog" at 0.6 stored for an item,
    // writing "cat" at 0.9 leaves "cat" 0.9 and "dog" 0.6. To replace an item's whole set, call
    // deleteLabels first.
    SQLiteStatement statement = database.prepare(
        "INSERT INTO semantic_labels (\n"
        "    item_id, label, confidence, request_revision, source_fingerprint, generated_at\n"
        ")\n"
        "VALUES (?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(item_id, label) DO UPDATE SET\n"
        "    confidence = excluded.confidence,\n"
        "    request_revision = excluded.request_revision,\n"
        "    source_fingerprint = excluded.source_fingerprint,\n"
        "    generated_at = excluded.generated_at");
    for (const CatalogSemanticLabel &label : labels) {
        statement.reset();
        statement.bindAll(label.itemID.uuidString(), label.label, label.confidence, label.requestRevision,
                          label.sourceFingerprint, label.generatedAt);
        statement.run();
    }
}

void forEachRowOfItems(const CatalogReadHandle &catalog, std::string_view query,
                       const std::vector<std::string> &itemTexts, std::size_t chunkSize,
                       const std::function<void(const Uuid &, const SQLiteStatement &)> &onRow)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // A size of 0 would never move the loop below forward, so it counts as 1.
    chunkSize = std::max<std::size_t>(chunkSize, 1);
    // With 2000 texts and a size of 900 the ranges are 0 to 900, 900 to 1800 and 1800 to 2000, the
    // end not included. An empty list runs no query at all.
    for (std::size_t start = 0; start < itemTexts.size(); start += chunkSize) {
        const std::size_t end = std::min(itemTexts.size(), start + chunkSize);
        std::string sql(query);
        // Writes one placeholder per identifier: three of them complete the query as "IN (?, ?,
        // ?)". The identifiers themselves are bound, never pasted into the SQL.
        for (std::size_t index = start; index < end; ++index)
            sql += index == start ? "?" : ", ?";
        sql += ")";
        // Prepared anew for each chunk, because the last one may hold fewer placeholders than the
        // others.
        SQLiteStatement statement = database.prepare(sql);
        for (std::size_t index = start; index < end; ++index)
            statement.bind(static_cast<int>(index - start + 1), itemTexts[index]);
        // Lists every column of the result, whatever the query selects. A caller that selects a
        // column which may be NULL therefore loses those rows.
        std::vector<int> columns(static_cast<std::size_t>(statement.columnCount()));
        std::iota(columns.begin(), columns.end(), 0);
        while (statement.step()) {
            if (std::ranges::any_of(columns, [&](int index) { return statement.isNull(index); }))
                continue;
            // The query must put the identifier first. The callback gets the statement standing on
            // the current row and must not step or reset it, since this loop goes on with it.
            if (const auto itemID = Uuid::parse(statement.textViewAt(0)))
                onRow(*itemID, statement);
        }
    }
}

std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>>
fetchLabels(const std::vector<Uuid> &itemIDs, const CatalogReadHandle &catalog, std::size_t chunkSize)
{
    std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> labels;
    if (itemIDs.empty())
        return labels;
    // An identifier asked for twice must not bring its labels twice, also when the two requests
    // would fall into different chunks.
    std::vector<std::string> texts;
    texts.reserve(itemIDs.size());
    std::unordered_set<Uuid> seen;
    for (const Uuid &itemID : itemIDs) {
        if (seen.insert(itemID).second)
            texts.push_back(itemID.uuidString());
    }
    forEachRowOfItems(
        catalog,
        "SELECT item_id, label, confidence, request_revision, source_fingerprint, generated_at\n"
        "FROM semantic_labels\n"
        "WHERE item_id IN (",
        texts, chunkSize, [&](const Uuid &itemID, const SQLiteStatement &statement) {
            // The positions 1 to 5 follow the SELECT list above, so a change to one needs the same
            // change in the other. Without an ORDER BY, an item's labels come in whatever order
            // SQLite delivers them.
            labels[itemID].push_back(CatalogSemanticLabel{itemID, statement.textAt(1), statement.doubleAt(2),
                                                          statement.int64At(3), statement.textAt(4),
                                                          statement.doubleAt(5)});
        });
    return labels;
}

void deleteLabels(const Uuid &itemID, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWriter(database);
    // Binds the identifier in the same text form that upsertLabels stores.
    database.execute("DELETE FROM semantic_labels WHERE item_id = ?", itemID.uuidString());
}

std::int64_t clearLabels(const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    return clearTable(database, "SELECT COUNT(*) FROM semantic_labels", "DELETE FROM semantic_labels");
}

} // namespace pondlark::CatalogSemanticStore
