// The label scan: which stored labels are kept, the floor, order and count of new labels, the
// order rows are persisted in, failures and cancellation.
#include "search/SemanticLabelScanner.h"

#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using namespace SemanticLabelScanner;
using Observations = std::vector<std::pair<std::string, double>>;

// Each call draws a fresh random id, so two items with the same bytes still count as different
// items. The stub classifiers below see only the bytes, so the tests use those to tell one item
// from another.
BrowserItem itemWithBytes(const QByteArray &bytes)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.thumbnailData = bytes;
    return item;
}

std::vector<std::string> words(const std::vector<CatalogSemanticLabel> &labels)
{
    std::vector<std::string> out;
    for (const CatalogSemanticLabel &label : labels)
        out.push_back(label.label);
    return out;
}

// Unless a test says otherwise, a scan runs two workers, so a classifier that touches shared state
// has to guard it, and it is never cancelled.
ScanResult runScan(const std::vector<BrowserItem> &items,
                   const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &existing, const Classify &classify,
                   int workers = 2, const std::function<bool()> &isCancelled = [] { return false; })
{
    return scan(items, existing, workers, QThread::NormalPriority, isCancelled, {}, classify);
}

TEST(SemanticLabelScanner, JobKeepsObservationsAtTheFloorHighestFirstAndAtMostEight)
{
    const LabelJob job{3, Uuid::random(), {Uuid::random(), QStringLiteral("fp"), std::nullopt, QByteArray("x")}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The floor is inclusive: 0.3 stays and 0.29 goes. NaN is dropped as well and does not upset
    // the order of the labels that remain.
    const LabelResult few = runLabelJob(job, [&](const LabelInput &) {
        return Observations{{"low", 0.29}, {"sky", 0.3}, {"nan", nan}, {"dog", 0.9}};
    });
    const auto &labels = std::get<std::vector<CatalogSemanticLabel>>(few.outcome);
    EXPECT_EQ(words(labels), (std::vector<std::string>{"dog", "sky"}));
    // Labels that come from one job share one time stamp, so it cannot be used to order them.
    EXPECT_EQ(labels[0].generatedAt, labels[1].generatedAt);
    EXPECT_EQ(labels[0].requestRevision, 1);
    EXPECT_EQ(labels[0].sourceFingerprint, "fp");
    EXPECT_EQ(labels[0].itemID, job.itemID);

    Observations eleven;
    // The best observation comes last, so cutting the list to eight before ordering it would lose
    // w10. The ten others tie at 0.5, and w7, w8 and w9 are the ones left out.
    for (int i = 0; i < 11; ++i)
        eleven.emplace_back("w" + std::to_string(i), i == 10 ? 0.95 : 0.5);
    const LabelResult many = runLabelJob(job, [&](const LabelInput &) { return eleven; });
    EXPECT_EQ(words(std::get<std::vector<CatalogSemanticLabel>>(many.outcome)),
              (std::vector<std::string>{"w10", "w0", "w1", "w2", "w3", "w4", "w5", "w6"}));

    // A classifier that throws costs only its own job: the exception becomes a Skipped outcome and
    // does not leave runLabelJob.
    const LabelResult failed =
        runLabelJob(job, [](const LabelInput &) -> Observations { throw std::runtime_error("unreadable"); });
    EXPECT_TRUE(std::holds_alternative<LabelResult::Skipped>(failed.outcome));
}

TEST(SemanticLabelScanner, ScanReusesCurrentLabelsAndClassifiesStaleOnes)
{
    const BrowserItem current = itemWithBytes("a");
    const BrowserItem rewritten = itemWithBytes("b");
    const BrowserItem oldRevision = itemWithBytes("c");
    const BrowserItem noImage = [] {
        BrowserItem item;
        item.id = Uuid::random();
        return item;
    }();
    const BrowserItem failing = itemWithBytes("fail");
    const BrowserItem bare = itemWithBytes("bare");
    // labelInput gives nothing for an item without an image and the result is dereferenced
    // unchecked, so this may only be called for items that have bytes.
    const auto fingerprint = [](const BrowserItem &item) {
        return labelInput(item)->sourceFingerprint.toStdString();
    };
    // Only the first row matches its item in both fingerprint and revision. The second carries
    // another fingerprint, the third has the right fingerprint but revision 2 instead of 1, and
    // the remaining items have no stored labels.
    std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> existing{
        {current.id, {{current.id, "kept", 0.8, 1, fingerprint(current), 1}}},
        {rewritten.id, {{rewritten.id, "old", 0.8, 1, "thumbnailData:older", 1}}},
        {oldRevision.id, {{oldRevision.id, "old", 0.8, 2, fingerprint(oldRevision), 1}}},
    };
    std::mutex mutex;
    std::vector<QByteArray> classified;
    const ScanResult result =
        runScan({current, rewritten, oldRevision, noImage, failing, bare}, existing, [&](const LabelInput &input) {
            {
                // Two workers may call the classifier at once. The lock covers only the shared
                // list and is released before the stub returns or throws.
                const std::lock_guard lock(mutex);
                classified.push_back(*input.data);
            }
            if (*input.data == "fail")
                throw std::runtime_error("decode");
            if (*input.data == "bare")
                return Observations{{"faint", 0.1}};
            return Observations{{"new-" + input.data->toStdString(), 0.7}};
        });
    // The classifier sees rewritten, oldRevision, failing and bare. The current item is answered
    // from its stored labels, and noImage has nothing to classify.
    EXPECT_EQ(classified.size(), 4u);
    EXPECT_EQ(result.reusedCount, 1);
    // An item counts as generated once its classifier returns, even if no label reaches the floor,
    // so bare is the third. Checked is 1 reused plus 3 generated; skipped is noImage plus failing;
    // together they make up the six items.
    EXPECT_EQ(result.generatedCount, 3);
    EXPECT_EQ(result.checkedCount, 4);
    EXPECT_EQ(result.skippedCount, 2);
    EXPECT_EQ(words(result.labelsByItemID.at(current.id)), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(words(result.labelsByItemID.at(rewritten.id)), (std::vector<std::string>{"new-b"}));
    // An empty list means the item was classified and nothing was found. An item that could not be
    // classified has no entry at all, so the two cases stay apart.
    EXPECT_TRUE(result.labelsByItemID.at(bare.id).empty());
    EXPECT_FALSE(result.labelsByItemID.contains(failing.id));
    EXPECT_FALSE(result.labelsByItemID.contains(noImage.id));
    // The reused item is not listed as scanned, and its kept label is not among the rows to
    // persist, since nothing about it has changed.
    EXPECT_EQ(result.scannedItemIDs, (std::vector<Uuid>{rewritten.id, oldRevision.id, bare.id}));
    EXPECT_EQ(words(result.labelsToPersist), (std::vector<std::string>{"new-b", "new-c"}));
}

TEST(SemanticLabelScanner, RowsArePersistedInJobOrderWhateverFinishesFirst)
{
    std::vector<BrowserItem> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(itemWithBytes(QByteArray::number(i)));
    // The flag is shared by two workers, so it has to be atomic for the waiting one to see it
    // change.
    std::atomic<bool> sevenDone{false};
    // Item 2 finishes only after item 7 has.
    const ScanResult result = runScan(
        {items[2], items[7]}, {},
        [&](const LabelInput &input) {
            // This wait ends only if the other job runs at the same time, which is why the scan is
            // given two workers. With a single worker on item 2 it would never end.
            if (*input.data == "2") {
                while (!sevenDone)
                    QThread::yieldCurrentThread();
            } else {
                sevenDone = true;
            }
            return Observations{{input.data->toStdString(), 0.5}};
        },
        2);
    EXPECT_EQ(words(result.labelsToPersist), (std::vector<std::string>{"2", "7"}));
}

TEST(SemanticLabelScanner, EmptyListsAndCancellationStartNoWork)
{
    // A plain int is enough: the first two scans should make no call, and the last one runs its
    // jobs one at a time.
    int calls = 0;
    const Classify counting = [&](const LabelInput &) {
        ++calls;
        return Observations{};
    };
    const ScanResult empty = runScan({}, {}, counting);
    EXPECT_EQ(empty.checkedCount + empty.skippedCount + empty.generatedCount + empty.reusedCount, 0);

    // Cancelled after the first item is examined: one job was collected but none starts.
    int asked = 0;
    const ScanResult cancelled = runScan({itemWithBytes("a"), itemWithBytes("b")}, {}, counting, 0,
                                         [&] { return ++asked > 1; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cancelled.generatedCount, 0);
    EXPECT_TRUE(cancelled.scannedItemIDs.empty());

    // Worker count 0 still runs jobs, one at a time.
    const ScanResult serial = runScan({itemWithBytes("a"), itemWithBytes("b")}, {}, counting, 0);
    // The classifier returned no observations for either item, yet both count as generated.
    EXPECT_EQ(serial.generatedCount, 2);
}

} // namespace
} // namespace pondlark
