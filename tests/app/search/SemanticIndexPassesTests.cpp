// The semantic passes' own work: which items an automatic or manual pass takes, reuse of current
// rows, batches with a refused save, a package without its database, label batches that replace
// an item's old rows, and the completion texts.
#include "search/SemanticIndexPasses.h"

#include "support/LogTail.h"

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using namespace SemanticIndexPasses;
using Signatures = std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>;

// Runs the passes on items made in memory, with a constant encoder and a store that only records,
// so no model or catalog is needed. embeddingCandidates chooses the items; embedCandidates
// compares them with the stored signatures, encodes those that are out of date and hands the rows
// to saveEmbeddings in batches. persistLabels does the same for finished label scans through
// replaceLabels. Both return PassCounts, from which completionText makes the status line. work()
// ties encoder and store together, and RecordingStore can refuse a batch or act as a package
// without a database.
BrowserItem itemWithBytes(const QByteArray &bytes)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.thumbnailData = bytes;
    return item;
}

std::vector<BrowserItem> someItems(int count)
{
    // The items' bytes are "0", "1" and so on, so no two of them share a fingerprint, which is
    // made from the bytes.
    std::vector<BrowserItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemWithBytes(QByteArray::number(i)));
    return items;
}

std::string fingerprintOf(const BrowserItem &item)
{
    // Asks the indexer itself, so a signature built from this is current by definition. The item
    // must have a usable image, because the result is dereferenced unchecked.
    return SemanticImageIndexer::embeddingInput(item)->sourceFingerprint.toStdString();
}

// A store that records every batch and refuses the batches whose (1-based) numbers it is given.
struct RecordingStore {
    // Held while an embedding batch is appended and counted, so that batch numbers stay right if
    // saves come from several workers.
    std::mutex mutex;
    // The number of rows in each batch, refused ones included.
    std::vector<std::size_t> embeddingBatches;
    // The items whose rows are replaced, with the new rows; an item can appear here without having
    // a row.
    std::vector<std::pair<std::vector<Uuid>, std::vector<CatalogSemanticLabel>>> labelBatches;
    std::set<std::size_t> refused;
    // When false, a save returns false. That is a different answer from the exception a refused
    // batch throws, and the passes treat the two differently.
    bool hasDatabase = true;

    // The callbacks keep a pointer to this object, so it must outlive the PassStore and any
    // EmbeddingWork that holds it.
    PassStore store()
    {
        PassStore out;
        out.saveEmbeddings = [this](const std::vector<CatalogSemanticEmbedding> &rows, const QUrl &) {
            const std::lock_guard lock(mutex);
            embeddingBatches.push_back(rows.size());
            // The batch has just been appended, so the size is its own number, starting at 1.
            if (refused.contains(embeddingBatches.size()))
                throw std::runtime_error("disk full");
            return hasDatabase;
        };
        out.replaceLabels = [this](const std::vector<Uuid> &items, const std::vector<CatalogSemanticLabel> &rows,
                                   const QUrl &) {
            labelBatches.emplace_back(items, rows);
            if (refused.contains(labelBatches.size()))
                throw std::runtime_error("disk full");
            return hasDatabase;
        };
        return out;
    }
};

EmbeddingWork work(RecordingStore &store, std::atomic<int> *encodes = nullptr)
{
    EmbeddingWork out;
    out.packageURL = QUrl::fromLocalFile(QStringLiteral("/catalogs/Trip.plk"));
    out.catalogName = QStringLiteral("Trip.plk");
    out.workerCount = 3;
    // The counter is atomic because three workers may encode at once, and it is optional for tests
    // that don't look at it.
    out.encode = [encodes](const SemanticImageIndexer::EmbeddingInput &) {
        if (encodes)
            ++*encodes;
        // The length must match the indexer's dims, or each item would be skipped instead of
        // indexed.
        return std::vector<float>(SemanticImageIndexer::dims, 0.5f);
    };
    out.isCancelled = [] { return false; };
    out.store = store.store();
    return out;
}

TEST(SemanticIndexPasses, AutomaticPassesOnlyContinueAnIndexThePackageHas)
{
    const std::vector<BrowserItem> items = someItems(3);
    const Signatures none;
    const Signatures ofFirst{{items[0].id, {"fp", 768}}};
    // A row for an item that is not in the list: the package has an index, but it covers none of
    // these items.
    const Signatures ofOther{{Uuid::random(), {"fp", 768}}};
    const auto ids = [](const std::vector<BrowserItem> &list) {
        std::vector<Uuid> out;
        for (const BrowserItem &item : list)
            out.push_back(item.id);
        return out;
    };
    const std::vector<Uuid> all = ids(items);
    const std::vector<Uuid> lastTwo{items[1].id, items[2].id};
    // Open and import differ on the same stored rows. With ofFirst, open finds an index and takes
    // the two items without a row. Import takes nothing, since the only row belongs to an item of
    // the import itself; it needs a row of some other item, as in ofOther.
    struct Case {
        const char *name;
        BuildReason reason;
        const Signatures &stored;
        std::vector<Uuid> expected;
    } cases[] = {
        {"manual over an empty index", BuildReason::manual, none, all},
        {"manual keeps every item", BuildReason::manual, ofFirst, all},
        {"open without an index", BuildReason::open, none, {}},
        {"open continues", BuildReason::open, ofFirst, lastTwo},
        {"import whose items alone are indexed", BuildReason::import, ofFirst, {}},
        {"import into an index of other items", BuildReason::import, ofOther, all},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(embeddingCandidates(items, c.reason, c.stored)), c.expected) << c.name;
}

TEST(SemanticIndexPasses, CurrentRowsAreReusedAndOthersEmbeddedAgain)
{
    const std::vector<BrowserItem> items = someItems(3);
    RecordingStore store;
    std::atomic<int> encodes = 0;
    // A row is current when both its fingerprint and its dimension count match.
    const Signatures allCurrent{{items[0].id, {fingerprintOf(items[0]), 768}},
                                {items[1].id, {fingerprintOf(items[1]), 768}},
                                {items[2].id, {fingerprintOf(items[2]), 768}}};
    const PassCounts reused = embedCandidates(items, allCurrent, work(store, &encodes));
    EXPECT_EQ(reused.reused, 3);
    EXPECT_EQ(reused.indexed, 0);
    EXPECT_EQ(reused.skipped, 0);
    EXPECT_EQ(encodes, 0);
    // With nothing new to write, the store is not called at all, not even with an empty batch.
    EXPECT_TRUE(store.embeddingBatches.empty());

    // One item is stale by its dimensions alone and another by its fingerprint alone, so each
    // condition is tested separately.
    Signatures stale = allCurrent;
    stale[items[1].id].dims = 512;
    stale[items[2].id].sourceFingerprint = "thumbnailData:older";
    // Without any image there is no embedding input, so the item is counted as skipped.
    BrowserItem noImage;
    noImage.id = Uuid::random();
    const PassCounts mixed = embedCandidates({items[0], items[1], items[2], noImage}, stale, work(store, &encodes));
    EXPECT_EQ(mixed.reused, 1);
    EXPECT_EQ(mixed.indexed, 2);
    EXPECT_EQ(mixed.skipped, 1);
    // Only the two new rows are saved; the reused one is not written again.
    EXPECT_EQ(store.embeddingBatches, (std::vector<std::size_t>{2}));
}

TEST(SemanticIndexPasses, RefusedBatchIsCountedLoggedAndNamedInTheStatus)
{
    RecordingStore store;
    store.refused = {2};
    const testing::LogTail log;
    // 450 rows go out as 200, 200 and 50. The second batch throws, and the third is still saved.
    const PassCounts counts = embedCandidates(someItems(450), {}, work(store));
    EXPECT_EQ(store.embeddingBatches, (std::vector<std::size_t>{200, 200, 50}));
    // Indexed counts the rows that were embedded, saved or not; the 200 lost ones are counted
    // again under failed.
    EXPECT_EQ(counts.indexed, 450);
    EXPECT_EQ(counts.failed, 200);
    const QStringList errors = log.matching(QStringLiteral("ERROR embeddings"));
    // One line for the whole refused batch, not one for each of its rows.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("catalog=\"Trip.plk\" failed to persist 200 embedding rows")))
        << errors[0].toStdString();
    EXPECT_EQ(completionText(QStringLiteral("Semantic embeddings"), QStringLiteral("indexed"), counts,
                             QStringLiteral("3s")),
              QStringLiteral("Semantic embeddings: 450 indexed, 0 reused, 0 skipped in 3s \u2014 200 rows FAILED "
                             "to save; rerun the build"));
}

TEST(SemanticIndexPasses, PackageWithoutDatabaseReportsNothingStored)
{
    RecordingStore store;
    store.hasDatabase = false;
    const PassCounts counts = embedCandidates(someItems(2), {}, work(store));
    // A store that answers false is no failed batch: the status then drops the counts and says
    // that nothing was stored.
    EXPECT_TRUE(counts.noDatabase);
    EXPECT_EQ(completionText(QStringLiteral("Vision tags"), QStringLiteral("tagged"), counts, QStringLiteral("1s")),
              QStringLiteral("Vision tags: nothing was stored; the catalog package has no database"));
}

TEST(SemanticIndexPasses, LabelBatchesCloseAtTwoHundredRowsAndReplaceEveryScannedItem)
{
    SemanticLabelScanner::ScanResult scan;
    // 150 rows, then 100 (the batch closes at 250), then an item without labels.
    const Uuid first = Uuid::random(), second = Uuid::random(), bare = Uuid::random(), reused = Uuid::random();
    scan.labelsByItemID[first] = std::vector<CatalogSemanticLabel>(150, {first, "a", 0.5, 1, "fp", 1});
    scan.labelsByItemID[second] = std::vector<CatalogSemanticLabel>(100, {second, "b", 0.5, 1, "fp", 1});
    scan.labelsByItemID[bare] = {};
    scan.labelsByItemID[reused] = {{reused, "kept", 0.5, 1, "fp", 1}};
    // The reused item is absent here, so its row is neither removed nor written again.
    scan.scannedItemIDs = {first, second, bare};
    scan.generatedCount = 3;
    scan.reusedCount = 1;
    RecordingStore store;
    const PassCounts counts = persistLabels(scan, {}, QStringLiteral("Trip.plk"), store.store());
    // An item's labels are never split between batches. 150 rows stay below 200, the next item
    // brings them to 250, and only then does the batch close. The item without labels goes out in
    // a second batch.
    ASSERT_EQ(store.labelBatches.size(), 2u);
    EXPECT_EQ(store.labelBatches[0].first, (std::vector<Uuid>{first, second}));
    EXPECT_EQ(store.labelBatches[0].second.size(), 250u);
    // The item that lost all its labels still has its old rows removed.
    EXPECT_EQ(store.labelBatches[1].first, (std::vector<Uuid>{bare}));
    EXPECT_TRUE(store.labelBatches[1].second.empty());
    // Taken from the scan's item counts, so it is 3 although 250 rows were written.
    EXPECT_EQ(counts.indexed, 3);
    EXPECT_EQ(counts.reused, 1);
    EXPECT_EQ(counts.failed, 0);
}

TEST(SemanticIndexPasses, ProgressIsThrottledToEvery250ItemsAndTheLast)
{
    ProgressThrottle throttle;
    std::vector<std::int64_t> shown;
    // 600 is not a multiple of 250 and is reported because it is the last item, so the display
    // ends on the full count.
    for (std::int64_t done = 1; done <= 600; ++done) {
        if (throttle.shouldReport(done, 600))
            shown.push_back(done);
    }
    EXPECT_EQ(shown, (std::vector<std::int64_t>{250, 500, 600}));
}

} // namespace
} // namespace pondlark
