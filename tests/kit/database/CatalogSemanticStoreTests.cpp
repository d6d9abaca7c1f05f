// The semantic index tables: upserts that replace only what they name, chunked label queries,
// rows that are not UUIDs, and refusal by catalogs that need a newer writer.
#include "CatalogDatabaseFixtures.h"
#include "database/CatalogConnection.h"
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

// The number goes big-endian into the last four bytes and the other twelve stay zero, so equal
// numbers give equal ids and tests can rebuild an id instead of keeping it.
Uuid itemNumber(std::uint32_t number)
{
    Uuid::Bytes bytes{};
    // Index 0 puts the low byte in bytes[15] and index 3 puts the high byte in bytes[12]: 901 is
    // 0x0385, so bytes[14] becomes 0x03 and bytes[15] becomes 0x85.
    for (int index = 0; index < 4; ++index)
        bytes[15 - index] = static_cast<std::uint8_t>(number >> (8 * index));
    return Uuid(bytes);
}

// The fill sets both the four data bytes and the last number, so embedding(1, "m", 9, "new")
// differs from embedding(1, "m", 1) in its bytes, its fingerprint and 109.0 against 101.0. A row
// that was only partly replaced would therefore equal neither.
CatalogSemanticEmbedding embedding(std::uint32_t item, const std::string &model, std::uint8_t fill,
                                   const std::string &fingerprint = "fp")
{
    return {itemNumber(item), model, 2, {fill, fill, fill, fill}, fingerprint, 100.0 + fill};
}

// Item, text and confidence vary while the rest is fixed, so a second upsert of the same label
// shows up as a changed confidence, such as 0.9 over 0.5.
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
        // The three rows differ pairwise in item or model: item 1 appears under two models, and
        // model "m" holds two items.
        CatalogSemanticStore::upsertEmbeddings(
            {embedding(1, "m", 1), embedding(1, "other", 2), embedding(2, "m", 3)}, catalog);
        // This hits the pair of item 1 and "m" alone. Replacing by item would lose the "other"
        // row, and replacing by model would lose item 2.
        CatalogSemanticStore::upsertEmbeddings({embedding(1, "m", 9, "new")}, catalog);
        // Not a UUID: skipped by reads, counted by the clear.
        database.execute("INSERT INTO semantic_embeddings VALUES ('not-a-uuid', 'm', 1, x'0000', 'fp', 0)");
    });

    // The rows are read back through a second opening of the file, so the checks see what was
    // stored and not state kept by the first one.
    CatalogConnection::open(file, [](const auto &catalog) {
        const auto embeddings = CatalogSemanticStore::fetchEmbeddings("m", catalog);
        // Three stored rows have model "m" by now; the one whose id does not parse is left out
        // without failing the read.
        EXPECT_EQ(embeddings.size(), 2u);
        EXPECT_EQ(embeddings.at(itemNumber(1)), embedding(1, "m", 9, "new"));
        EXPECT_EQ(embeddings.at(itemNumber(2)), embedding(2, "m", 3));
        EXPECT_EQ(CatalogSemanticStore::fetchEmbeddings("other", catalog).at(itemNumber(1)),
                  embedding(1, "other", 2));
        // Signatures follow the same model filter and skip the same unreadable row, but carry just
        // the fingerprint and the 2 that embedding() puts after the model.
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
        // The two rows are the one under "other" and the unreadable one just inserted. The
        // unreadable row from the first block went with the delete of "m", or the count would be
        // higher.
        EXPECT_EQ(CatalogSemanticStore::clearEmbeddings(catalog), 2);
        // The result is the number of rows removed, so a second clear reports 0 and is no error.
        EXPECT_EQ(CatalogSemanticStore::clearEmbeddings(catalog), 0);
    });
}

TEST(CatalogSemanticStore, LabelsAreUpsertedAndFetchedInChunksOnce)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite");
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    const CatalogWriteHandle catalog = testing::writerOf(database);
    // One immediate transaction takes the write lock up front and spans all the writes and reads
    // below, so the reads see rows that are not committed yet.
    SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
    CatalogSemanticStore::upsertLabels({label(1, "A"), label(1, "B"), label(901, "Z")}, catalog);
    // "A" is replaced and "C" added, while "B" is not named and must stay. Item 1 ends with A at
    // 0.9, B at 0.5 and C at 0.5.
    CatalogSemanticStore::upsertLabels({label(1, "A", 0.9), label(1, "C")}, catalog);
    database.execute("INSERT INTO semantic_labels VALUES ('not-a-uuid', 'A', 1, 1, 'fp', 0)");

    std::vector<std::string> queries;
    // The callback holds a reference to queries and keeps just the label query, so statements of
    // other kinds do not disturb the counts. It has to be removed before queries goes out of
    // scope.
    database.traceStatements([&](std::string_view sql) {
        if (sql.starts_with("SELECT item_id, label"))
            queries.emplace_back(sql);
    });
    // An empty request is answered without running a label query at all.
    EXPECT_TRUE(CatalogSemanticStore::fetchLabels({}, catalog).empty());
    EXPECT_TRUE(queries.empty());

    // Items 1 to 901, with item 1 asked for again at the end and inside the first chunk.
    std::vector<Uuid> items{itemNumber(1)};
    // With the extra item 1 at each end the list has 903 entries but 901 distinct ids.
    for (std::uint32_t item = 1; item <= 901; ++item)
        items.push_back(itemNumber(item));
    items.push_back(itemNumber(1));
    const auto labels = CatalogSemanticStore::fetchLabels(items, catalog);
    // Tracing ends here so that the later fetchLabels call adds nothing to queries.
    database.traceStatements({});

    ASSERT_EQ(queries.size(), 2u);
    EXPECT_NE(queries[0].find("\nWHERE item_id IN (?, ?, "), std::string::npos) << queries[0];
    // Repeats are dropped before the list is cut, which gives chunks of 900 and 1. Cutting all 903
    // entries would leave 3 placeholders in the second query and could fetch the labels of item 1
    // twice.
    EXPECT_EQ(std::count(queries[0].begin(), queries[0].end(), '?'), 900);
    EXPECT_EQ(std::count(queries[1].begin(), queries[1].end(), '?'), 1);
    // Items without labels get no entry, so the 899 ids between 2 and 900 are absent from the map
    // and not mapped to empty lists.
    EXPECT_EQ(labels.size(), 2u);
    // The order of labels within an item is not part of the contract checked here, so a copy is
    // sorted by text before the comparison.
    std::vector<CatalogSemanticLabel> first = labels.at(itemNumber(1));
    std::sort(first.begin(), first.end(), [](const auto &a, const auto &b) { return a.label < b.label; });
    EXPECT_EQ(first, (std::vector<CatalogSemanticLabel>{label(1, "A", 0.9), label(1, "B"), label(1, "C")}));
    EXPECT_EQ(labels.at(itemNumber(901)), std::vector<CatalogSemanticLabel>{label(901, "Z")});

    CatalogSemanticStore::deleteLabels(itemNumber(1), catalog);
    EXPECT_EQ(CatalogSemanticStore::fetchLabels({itemNumber(1), itemNumber(901)}, catalog).size(), 1u);
    // Item 1 is gone by now, which leaves the "Z" row of item 901 and the row with the unreadable
    // id: 2.
    EXPECT_EQ(CatalogSemanticStore::clearLabels(catalog), 2);
    EXPECT_EQ(testing::count(database, "semantic_labels"), 0);
    transaction.commit();
}

// An empty upsert still has to bring the catalog up to the writer's requirements. Starting from
// generation 9 makes the stamp visible, since it must read 10 afterwards.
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
    // Three triggers, for insert, update and delete, on each of 16 guarded tables make 48.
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
    // Both rows must be stored before the requirement goes up, since the same calls are refused
    // afterwards.
    CatalogSemanticStore::upsertEmbeddings({embedding(1, "m", 1)}, catalog);
    CatalogSemanticStore::upsertLabels({label(1, "A")}, catalog);
    // The guard trigger on this table runs before the update and compares with the old minimum, so
    // raising it to 13 still passes; the writes after it are measured against 13.
    database.executeScript("UPDATE catalog_write_requirements SET minimum_writer = 13");

    // The empty upsert is in the list because row triggers cannot fire when no row is touched, so
    // its refusal has to come from a check made ahead of any statement. The expected
    // CatalogPackageError also differs from the SQLiteError that a trigger's abort produces.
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

    // Each count of 1 shows two things: reading still works, and the refused upserts and deletes
    // left the stored rows as they were. Item 2 is asked for below to show that its label never
    // arrived.
    EXPECT_EQ(CatalogSemanticStore::fetchEmbeddings("m", catalog).size(), 1u);
    EXPECT_EQ(CatalogSemanticStore::fetchEmbeddingSignatures("m", catalog).size(), 1u);
    EXPECT_EQ(CatalogSemanticStore::fetchLabels({itemNumber(1), itemNumber(2)}, catalog).size(), 1u);
    EXPECT_EQ(testing::count(database, "semantic_embeddings"), 1);
    EXPECT_EQ(testing::count(database, "semantic_labels"), 1);
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 13);
}

} // namespace
} // namespace pondlark
