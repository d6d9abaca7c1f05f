// The semantic index and feature-print tables: upserts that replace only what they name, chunked
// queries, rows that are not UUIDs or lack a value, and refusal by catalogs that need a newer writer.
#include "CatalogDatabaseFixtures.h"
#include "database/CatalogConnection.h"
#include "database/CatalogFeaturePrintStore.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogSemanticStore.h"
#include "database/CatalogWriteGuard.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pondlark {
namespace {

using testing::openRaw;

Uuid itemNumber(std::uint32_t number)
{
    Uuid::Bytes bytes{};
    for (int index = 0; index < 4; ++index)
        bytes[15 - index] = static_cast<std::uint8_t>(number >> (8 * index));
    return Uuid(bytes);
}

CatalogSemanticEmbedding embedding(std::uint32_t item, const std::string &model, std::uint8_t fill,
                                   const std::string &fingerprint = "fp")
{
    return {itemNumber(item), model, 2, {fill, fill, fill, fill}, fingerprint, 100.0 + fill};
}

CatalogSemanticLabel label(std::uint32_t item, const std::string &text, double confidence = 0.5)
{
    return {itemNumber(item), text, confidence, 3, "fp", 200.0};
}

TEST(CatalogSemanticStore, EmbeddingsAreReplacedPerItemAndModel)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    CatalogConnection::openQueue(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        CatalogSemanticStore::upsertEmbeddings(
            {embedding(1, "m", 1), embedding(1, "other", 2), embedding(2, "m", 3)}, catalog);
        CatalogSemanticStore::upsertEmbeddings({embedding(1, "m", 9, "new")}, catalog);
        // Not a UUID: skipped by reads, counted by the clear.
        database.execute("INSERT INTO semantic_embeddings VALUES ('not-a-uuid', 'm', 1, x'0000', 'fp', 0)");
    });

    CatalogConnection::open(file, [](const auto &catalog) {
        const auto embeddings = CatalogSemanticStore::fetchEmbeddings("m", catalog);
        EXPECT_EQ(embeddings.size(), 2u);
        EXPECT_EQ(embeddings.at(itemNumber(1)), embedding(1, "m", 9, "new"));
        EXPECT_EQ(embeddings.at(itemNumber(2)), embedding(2, "m", 3));
        EXPECT_EQ(CatalogSemanticStore::fetchEmbeddings("other", catalog).at(itemNumber(1)),
                  embedding(1, "other", 2));
        const auto signatures = CatalogSemanticStore::fetchEmbeddingSignatures("m", catalog);
        EXPECT_EQ(signatures.size(), 2u);
        EXPECT_EQ(signatures.at(itemNumber(1)), (CatalogSemanticEmbeddingSignature{"new", 2}));
    });

    CatalogConnection::openQueue(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        CatalogSemanticStore::deleteEmbeddings("m", catalog);
        EXPECT_TRUE(CatalogSemanticStore::fetchEmbeddings("m", catalog).empty());
        EXPECT_EQ(CatalogSemanticStore::fetchEmbeddings("other", catalog).size(), 1u);
        database.execute("INSERT INTO semantic_embeddings VALUES ('not-a-uuid', 'm', 1, x'0000', 'fp', 0)");
        EXPECT_EQ(CatalogSemanticStore::clearEmbeddings(catalog), 2);
        EXPECT_EQ(CatalogSemanticStore::clearEmbeddings(catalog), 0);
    });
}

TEST(CatalogSemanticStore, LabelsAreUpsertedAndFetchedInChunksOnce)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite");
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    const CatalogWriteHandle catalog = testing::writerOf(database);
    SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
    CatalogSemanticStore::upsertLabels({label(1, "A"), label(1, "B"), label(901, "Z")}, catalog);
    CatalogSemanticStore::upsertLabels({label(1, "A", 0.9), label(1, "C")}, catalog);
    database.execute("INSERT INTO semantic_labels VALUES ('not-a-uuid', 'A', 1, 1, 'fp', 0)");

    std::vector<std::string> queries;
    database.traceStatements([&](std::string_view sql) {
        if (sql.starts_with("SELECT item_id, label"))
            queries.emplace_back(sql);
    });
    EXPECT_TRUE(CatalogSemanticStore::fetchLabels({}, catalog).empty());
    EXPECT_TRUE(queries.empty());

    // Items 1 to 901, with item 1 asked for again at the end and inside the first chunk.
    std::vector<Uuid> items{itemNumber(1)};
    for (std::uint32_t item = 1; item <= 901; ++item)
        items.push_back(itemNumber(item));
    items.push_back(itemNumber(1));
    const auto labels = CatalogSemanticStore::fetchLabels(items, catalog);
    database.traceStatements({});

    ASSERT_EQ(queries.size(), 2u);
    EXPECT_NE(queries[0].find("\nWHERE item_id IN (?, ?, "), std::string::npos) << queries[0];
    EXPECT_EQ(std::count(queries[0].begin(), queries[0].end(), '?'), 900);
    EXPECT_EQ(std::count(queries[1].begin(), queries[1].end(), '?'), 1);
    EXPECT_EQ(labels.size(), 2u);
    std::vector<CatalogSemanticLabel> first = labels.at(itemNumber(1));
    std::sort(first.begin(), first.end(), [](const auto &a, const auto &b) { return a.label < b.label; });
    EXPECT_EQ(first, (std::vector<CatalogSemanticLabel>{label(1, "A", 0.9), label(1, "B"), label(1, "C")}));
    EXPECT_EQ(labels.at(itemNumber(901)), std::vector<CatalogSemanticLabel>{label(901, "Z")});

    CatalogSemanticStore::deleteLabels(itemNumber(1), catalog);
    EXPECT_EQ(CatalogSemanticStore::fetchLabels({itemNumber(1), itemNumber(901)}, catalog).size(), 1u);
    EXPECT_EQ(CatalogSemanticStore::clearLabels(catalog), 2);
    EXPECT_EQ(testing::count(database, "semantic_labels"), 0);
    transaction.commit();
}

TEST(CatalogSemanticStore, EveryWriteRunsTheWriterPreparationEvenWithNothingToWrite)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite", 9);
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    const CatalogWriteHandle catalog = testing::writerOf(database);
    database.execute("INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')");
    CatalogSemanticStore::upsertLabels({}, catalog);
    // Smart sets already there raise the requirement; the triggers and the stamp are in place.
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 11);
    EXPECT_EQ(testing::count(database, "sqlite_master WHERE type = 'trigger'"), 48);
    EXPECT_EQ(database.int64Value("SELECT schema_version FROM catalog_metadata"), 10);
    EXPECT_EQ(testing::count(database, "semantic_labels"), 0);
}

TEST(CatalogSemanticStore, CatalogForANewerWriterRefusesEveryWriteButReads)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite");
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    const CatalogWriteHandle catalog = testing::writerOf(database);
    CatalogSemanticStore::upsertEmbeddings({embedding(1, "m", 1)}, catalog);
    CatalogSemanticStore::upsertLabels({label(1, "A")}, catalog);
    database.executeScript("UPDATE catalog_write_requirements SET minimum_writer = 13");

    const std::vector<std::function<void()>> writes{
        [&] { CatalogSemanticStore::upsertEmbeddings({}, catalog); },
        [&] { CatalogSemanticStore::upsertEmbeddings({embedding(2, "m", 1)}, catalog); },
        [&] { CatalogSemanticStore::deleteEmbeddings("m", catalog); },
        [&] { CatalogSemanticStore::clearEmbeddings(catalog); },
        [&] { CatalogSemanticStore::upsertLabels({label(2, "B")}, catalog); },
        [&] { CatalogSemanticStore::deleteLabels(itemNumber(1), catalog); },
        [&] { CatalogSemanticStore::clearLabels(catalog); },
    };
    for (std::size_t index = 0; index < writes.size(); ++index)
        EXPECT_THROW(writes[index](), CatalogPackageError) << "write " << index;

    EXPECT_EQ(CatalogSemanticStore::fetchEmbeddings("m", catalog).size(), 1u);
    EXPECT_EQ(CatalogSemanticStore::fetchEmbeddingSignatures("m", catalog).size(), 1u);
    EXPECT_EQ(CatalogSemanticStore::fetchLabels({itemNumber(1), itemNumber(2)}, catalog).size(), 1u);
    EXPECT_EQ(testing::count(database, "semantic_embeddings"), 1);
    EXPECT_EQ(testing::count(database, "semantic_labels"), 1);
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 13);
}

VisualFeaturePrintCacheRecord featurePrint(std::uint32_t item, std::int64_t revision, std::uint8_t fill = 7)
{
    return {itemNumber(item), "fp" + std::to_string(revision), revision, {fill, 0, fill}, 300.25 + revision};
}

TEST(CatalogFeaturePrintStore, PrintsAreReplacedPerItemAndFetchedInChunks)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    std::vector<VisualFeaturePrintCacheRecord> many;
    for (std::uint32_t item = 1; item <= 1801; ++item)
        many.push_back(featurePrint(item, 1));
    CatalogConnection::openQueue(file, [&](const auto &catalog) {
        CatalogFeaturePrintStore::upsertFeaturePrints(many, catalog);
        CatalogFeaturePrintStore::upsertFeaturePrints({featurePrint(2, 5, 9)}, catalog);
        testing::raw(catalog).execute(
            "INSERT INTO visual_feature_prints VALUES ('not-a-uuid', 'fp', 1, x'00', 0)");
    });

    SQLiteDatabase database = openRaw(file);
    const CatalogReadHandle catalog = testing::readerOf(database);
    std::vector<std::size_t> placeholders;
    database.traceStatements([&](std::string_view sql) {
        if (sql.starts_with("SELECT item_id, source_fingerprint"))
            placeholders.push_back(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')));
    });
    EXPECT_TRUE(CatalogFeaturePrintStore::fetchFeaturePrints({}, catalog).empty());
    EXPECT_TRUE(placeholders.empty());
    // Every stored item, item 2 asked for twice, and one item that has no print.
    std::vector<Uuid> items{itemNumber(2)};
    for (std::uint32_t item = 1; item <= 1801; ++item)
        items.push_back(itemNumber(item));
    items.push_back(itemNumber(5000));
    const auto prints = CatalogFeaturePrintStore::fetchFeaturePrints(items, catalog);
    database.traceStatements({});
    EXPECT_EQ(placeholders, (std::vector<std::size_t>{900, 900, 3}));
    EXPECT_EQ(prints.size(), 1801u);
    EXPECT_EQ(prints.at(itemNumber(2)), featurePrint(2, 5, 9));
    EXPECT_EQ(prints.at(itemNumber(1801)), featurePrint(1801, 1));
    EXPECT_FALSE(prints.contains(itemNumber(5000)));
}

TEST(CatalogFeaturePrintStore, FailingRecordRollsBackTheWholeCall)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    CatalogConnection::openQueue(file, [](const auto &catalog) {
        CatalogFeaturePrintStore::upsertFeaturePrints({featurePrint(1, 1)}, catalog);
        testing::raw(catalog).execute("CREATE TRIGGER refuse BEFORE INSERT ON visual_feature_prints "
                                      "WHEN NEW.request_revision = 99 BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    EXPECT_THROW(CatalogConnection::openQueue(file,
                                              [](const auto &catalog) {
                                                  CatalogFeaturePrintStore::upsertFeaturePrints(
                                                      {featurePrint(1, 2), featurePrint(3, 99)}, catalog);
                                              }),
                 SQLiteError);
    CatalogConnection::open(file, [](const auto &catalog) {
        const auto prints =
            CatalogFeaturePrintStore::fetchFeaturePrints({itemNumber(1), itemNumber(3)}, catalog);
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints.at(itemNumber(1)), featurePrint(1, 1));
    });
}

// A package from elsewhere may have made these tables without our NOT NULL constraints.
TEST(CatalogSideTables, RowsWithANullColumnAreSkipped)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    database.executeScript(R"sql(
CREATE TABLE visual_feature_prints (item_id TEXT PRIMARY KEY, source_fingerprint TEXT,
    request_revision INTEGER, feature_data BLOB, generated_at DOUBLE);
CREATE TABLE semantic_embeddings (item_id TEXT, model_id TEXT, dims INTEGER, vector BLOB,
    source_fingerprint TEXT, generated_at DOUBLE);
CREATE TABLE semantic_labels (item_id TEXT, label TEXT, confidence DOUBLE, request_revision INTEGER,
    source_fingerprint TEXT, generated_at DOUBLE);
)sql");
    const auto id = [](std::uint32_t item) { return itemNumber(item).uuidString(); };
    // Item 1 is whole in every table; items 2 and up each miss one column.
    database.execute("INSERT INTO visual_feature_prints VALUES (?, 'fp1', 1, x'070007', 301.25)", id(1));
    const std::vector<std::string> printRows{"(NULL, 'fp', 1, x'00', 0)", "(?, NULL, 1, x'00', 0)",
                                             "(?, 'fp', NULL, x'00', 0)", "(?, 'fp', 1, NULL, 0)",
                                             "(?, 'fp', 1, x'00', NULL)"};
    for (std::size_t row = 1; row < printRows.size(); ++row)
        database.execute("INSERT INTO visual_feature_prints VALUES " + printRows[row],
                         id(static_cast<std::uint32_t>(row + 1)));
    database.execute("INSERT INTO visual_feature_prints VALUES " + printRows[0]);
    database.execute("INSERT INTO semantic_embeddings VALUES (?, 'm', 2, x'01010101', 'fp', 101)", id(1));
    database.execute("INSERT INTO semantic_labels VALUES (?, 'A', 0.5, 3, 'fp', 200)", id(1));
    for (int column = 0; column < 6; ++column) {
        std::vector<std::string> embeddingValues{"?", "'m'", "2", "x'00'", "'fp'", "0"};
        std::vector<std::string> labelValues{"?", "'B'", "0.5", "3", "'fp'", "0"};
        embeddingValues[column] = "NULL";
        labelValues[column] = "NULL";
        const auto joined = [](const std::vector<std::string> &values) {
            std::string text;
            for (const std::string &value : values)
                text += (text.empty() ? "(" : ", ") + value;
            return text + ")";
        };
        const std::string item = id(static_cast<std::uint32_t>(column + 2));
        if (column == 0) {
            database.execute("INSERT INTO semantic_embeddings VALUES " + joined(embeddingValues));
            database.execute("INSERT INTO semantic_labels VALUES " + joined(labelValues));
        } else {
            database.execute("INSERT INTO semantic_embeddings VALUES " + joined(embeddingValues), item);
            database.execute("INSERT INTO semantic_labels VALUES " + joined(labelValues), item);
        }
    }

    const CatalogReadHandle catalog = testing::readerOf(database);
    std::vector<Uuid> items;
    for (std::uint32_t item = 1; item <= 8; ++item)
        items.push_back(itemNumber(item));
    const auto prints = CatalogFeaturePrintStore::fetchFeaturePrints(items, catalog);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints.at(itemNumber(1)), featurePrint(1, 1));
    const auto embeddings = CatalogSemanticStore::fetchEmbeddings("m", catalog);
    ASSERT_EQ(embeddings.size(), 1u);
    EXPECT_EQ(embeddings.at(itemNumber(1)), embedding(1, "m", 1));
    // The signature reads no vector or time, so only rows missing what it reads are skipped.
    const auto signatures = CatalogSemanticStore::fetchEmbeddingSignatures("m", catalog);
    EXPECT_EQ(signatures.size(), 3u);
    for (const std::uint32_t kept : {1u, 5u, 7u})
        EXPECT_TRUE(signatures.contains(itemNumber(kept))) << kept;
    const auto labels = CatalogSemanticStore::fetchLabels(items, catalog);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.at(itemNumber(1)), std::vector<CatalogSemanticLabel>{label(1, "A")});
}

} // namespace
} // namespace pondlark
