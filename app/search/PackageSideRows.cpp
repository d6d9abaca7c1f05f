// Each call opens a connection of its own to the package's catalog.sqlite, which a catalog never
// saved as a package does not have.
#include "search/PackageSideRows.h"

#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"

namespace pondlark::PackageSideRows {

namespace {

// Answers the database path only if the file is there, so the helpers below never open a
// connection for a package that has none.
std::optional<std::filesystem::path> existingDatabase(const QUrl &packageURL)
{
    std::filesystem::path database =
        CatalogPaths::databaseURL(std::filesystem::path(packageURL.toLocalFile().toStdString()));
    // The overload taking an error code does not throw: a lookup that fails, say on an unreadable
    // folder, counts as no database.
    std::error_code error;
    if (!std::filesystem::exists(database, error))
        return std::nullopt;
    return database;
}

// The reader's return type decides what a missing database yields: a value-initialised Result,
// which is an empty map for the readers below. The reader therefore has to return something that
// can be made from nothing.
template <class Read> auto readIfDatabaseExists(const QUrl &packageURL, Read &&read)
{
    using Result = std::invoke_result_t<Read, const CatalogReadHandle &>;
    const auto database = existingDatabase(packageURL);
    if (!database)
        return Result{};
    return CatalogConnection::open(*database, std::forward<Read>(read));
}

// The answer tells only whether the database exists, not whether rows were written: empty rows
// give true without opening a connection. A failed write leaves as an exception, never as false.
template <class Rows, class Write>
bool writeIfDatabaseExists(const Rows &rows, const QUrl &packageURL, Write &&write)
{
    const auto database = existingDatabase(packageURL);
    if (!database)
        return false;
    if (!rows.empty())
        CatalogConnection::openQueue(*database, [&](const CatalogWriteHandle &catalog) { write(rows, catalog); });
    return true;
}

} // namespace

std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>
readVisualFeaturePrints(const std::vector<Uuid> &itemIDs, const QUrl &packageURL)
{
    // No items means no rows, so the disk is not even asked whether the package has a database.
    if (itemIDs.empty())
        return {};
    return readIfDatabaseExists(packageURL, [&](const CatalogReadHandle &catalog) {
        return CatalogFeaturePrintStore::fetchFeaturePrints(itemIDs, catalog);
    });
}

bool saveVisualFeaturePrints(const std::vector<VisualFeaturePrintCacheRecord> &records,
                             const QUrl &packageURL)
{
    return writeIfDatabaseExists(records, packageURL, CatalogFeaturePrintStore::upsertFeaturePrints);
}

std::unordered_map<Uuid, CatalogSemanticEmbedding> readSemanticEmbeddings(const std::string &modelID,
                                                                          const QUrl &packageURL)
{
    return readIfDatabaseExists(packageURL, [&](const CatalogReadHandle &catalog) {
        return CatalogSemanticStore::fetchEmbeddings(modelID, catalog);
    });
}

void forEachSemanticEmbedding(const std::string &modelID, const QUrl &packageURL,
                              const std::function<void(const CatalogSemanticStore::EmbeddingRowView &)> &onRow)
{
    // onRow runs inside the read, while the connection is still open, so a slow callback keeps it
    // open longer.
    readIfDatabaseExists(packageURL, [&](const CatalogReadHandle &catalog) {
        CatalogSemanticStore::forEachEmbedding(modelID, catalog, onRow);
        // Gives readIfDatabaseExists a Result it can build when there is no database; the number
        // itself is dropped.
        return 0;
    });
}

std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>
readSemanticEmbeddingSignatures(const std::string &modelID, const QUrl &packageURL)
{
    return readIfDatabaseExists(packageURL, [&](const CatalogReadHandle &catalog) {
        return CatalogSemanticStore::fetchEmbeddingSignatures(modelID, catalog);
    });
}

bool saveSemanticEmbeddings(const std::vector<CatalogSemanticEmbedding> &embeddings, const QUrl &packageURL)
{
    return writeIfDatabaseExists(embeddings, packageURL, CatalogSemanticStore::upsertEmbeddings);
}

std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>>
readSemanticLabels(const std::vector<Uuid> &itemIDs, const QUrl &packageURL)
{
    if (itemIDs.empty())
        return {};
    return readIfDatabaseExists(packageURL, [&](const CatalogReadHandle &catalog) {
        return CatalogSemanticStore::fetchLabels(itemIDs, catalog);
    });
}

bool saveSemanticLabels(const std::vector<CatalogSemanticLabel> &labels, const QUrl &packageURL)
{
    return writeIfDatabaseExists(labels, packageURL, CatalogSemanticStore::upsertLabels);
}

bool replaceSemanticLabels(const std::vector<Uuid> &itemIDs, const std::vector<CatalogSemanticLabel> &labels,
                           const QUrl &packageURL)
{
    // The item IDs are the rows here, so they decide whether anything is written: without IDs the
    // labels are not saved either, while IDs with empty labels just clear those items.
    return writeIfDatabaseExists(itemIDs, packageURL, [&labels](const std::vector<Uuid> &items,
                                                                const CatalogWriteHandle &catalog) {
        // Deleting has to come first, or the new rows would go too. An item holding labels A and B
        // that is given A and C ends with A and C.
        for (const Uuid &itemID : items)
            CatalogSemanticStore::deleteLabels(itemID, catalog);
        CatalogSemanticStore::upsertLabels(labels, catalog);
    });
}

std::pair<std::int64_t, std::int64_t> deleteSemanticData(const QUrl &packageURL)
{
    const auto database = existingDatabase(packageURL);
    // The same answer as for a database that holds no semantic rows.
    if (!database)
        return {0, 0};
    return CatalogConnection::openQueue(
               *database,
               [](const CatalogWriteHandle &catalog) {
                   // Both tables are cleared in one openQueue call, and the counts keep the order
                   // the caller reads them in: embeddings, then labels.
                   const std::int64_t embeddings = CatalogSemanticStore::clearEmbeddings(catalog);
                   return std::pair{embeddings, CatalogSemanticStore::clearLabels(catalog)};
               })
        .value;
}

} // namespace pondlark::PackageSideRows
