// A catalog large enough to be rewritten in slices on every core: renaming, deleting a set and a
// saved result give the items, their manual order, the change marks, the confirmation count and
// the found IDs exactly as one thread does, slice edges and repeated IDs included.
#include "EditFixture.h"

#include "catalog/CatalogSetSnapshotMembership.h"
#include "records/ItemIDPositions.h"
#include "items/ItemSlices.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pondlark {
namespace {

using testing::EditFixture;

// More than three slices, the last one partial.
constexpr int itemCount = int(3 * itemsPerSlice + 123);

struct Outcome {
    std::vector<QStringList> sets;
    std::vector<std::map<QString, std::int64_t>> order;
    std::vector<MetadataSyncStatus> marks;
    QString deletePrompt;
    QStringList library;
    std::vector<std::size_t> savedPositions;
    std::size_t foundIDCount = 0;
    std::vector<QStringList> savedSets;
};

void giveSets(std::vector<BrowserItem> &items)
{
    for (std::size_t index = 0; index < items.size(); ++index) {
        BrowserItem &item = items[index];
        const QString trip = QStringLiteral("Trips|Italy %1").arg(index % 7);
        // Some items hold a set in other letters, some none of the tree, some only a position in it.
        if (index % 5 == 0)
            item.catalogSets = {QStringLiteral("Keep")};
        else if (index % 11 == 0)
            item.catalogSets = {QStringLiteral("Keep"), QStringLiteral("TRIPS|italy 1")};
        else
            item.catalogSets = {QStringLiteral("Keep"), trip};
        item.catalogSetSortIndexes[trip] = std::int64_t(index);
        item.metadataSyncStatus = MetadataSyncStatus::inSync;
    }
}

Outcome runCommands(bool spread)
{
    setSpreadsItemWorkOverCores(spread);
    RecordingAlerts alerts;
    EditFixture window(itemCount);
    window.session().changeItems(giveSets);
    window.session().commitCatalogSetLibrary({QStringLiteral("Keep"), QStringLiteral("Trips")});
    const auto settle = [&] {
        window.browser().noteCatalogChanged();
        EXPECT_TRUE(testing::waitUntil([&] { return !window.browser().sessionItems().derivedCachesPendingGeneration(); }));
    };
    settle();
    Outcome outcome;
    window.edit().sets().applyCatalogSetPathChange(QStringLiteral("Trips"), QStringLiteral("Voyages"));
    settle();
    window.edit().sets().deleteCatalogSet(QStringLiteral("Voyages|Italy 1"));
    if (!alerts->shown.empty())
        outcome.deletePrompt = alerts->shown.back().content.informativeText;
    alerts->answer(alertFirstButtonReturn);
    for (const BrowserItem &item : window.items()) {
        outcome.sets.push_back(item.catalogSets);
        outcome.order.emplace_back(item.catalogSetSortIndexes.begin(), item.catalogSetSortIndexes.end());
        outcome.marks.push_back(item.metadataSyncStatus);
    }
    outcome.library = window.session().catalogSetLibrary();

    // Every third item saved, in reverse; then one of them takes the ID of another in another
    // slice, so that its own is one no item has and the other's is held twice.
    std::vector<BrowserItem> items = window.items();
    std::vector<Uuid> ids;
    for (std::size_t index = items.size(); index-- > 0;) {
        if (index % 3 == 2)
            ids.push_back(items[index].id);
    }
    items[itemsPerSlice + 1].id = items[2].id;
    QStringList library = outcome.library;
    const CatalogSetMembershipChange change =
        applyCatalogSetMembership(items, library, true, QStringLiteral("Saved"), DistinctItemIDs(ids), {});
    outcome.savedPositions = change.positions;
    outcome.foundIDCount = change.foundIDCount;
    for (const BrowserItem &item : items)
        outcome.savedSets.push_back(item.catalogSets);
    setSpreadsItemWorkOverCores(true);
    return outcome;
}

TEST(CatalogSetWritesOnCores, ALargeCatalogComesOutAsOneThreadMakesIt)
{
    const Outcome spread = runCommands(true);
    const Outcome alone = runCommands(false);
    ASSERT_EQ(spread.sets.size(), std::size_t(itemCount));
    EXPECT_EQ(spread.sets, alone.sets);
    EXPECT_EQ(spread.order, alone.order);
    EXPECT_EQ(spread.marks, alone.marks);
    EXPECT_EQ(spread.deletePrompt, alone.deletePrompt);
    EXPECT_EQ(spread.library, alone.library);
    EXPECT_EQ(spread.savedPositions, alone.savedPositions);
    EXPECT_EQ(spread.foundIDCount, alone.foundIDCount);
    EXPECT_EQ(spread.savedSets, alone.savedSets);

    // What one thread makes is what the commands promise.
    EXPECT_TRUE(spread.deletePrompt.startsWith(QStringLiteral("Delete Voyages|Italy 1?")));
    EXPECT_EQ(spread.sets[1], QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(spread.sets[11], QStringList{QStringLiteral("Keep")}) << "held in other letters, deleted too";
    EXPECT_EQ(spread.sets[2], (QStringList{QStringLiteral("Keep"), QStringLiteral("Voyages|Italy 2")}));
    EXPECT_FALSE(spread.order[8].contains(QStringLiteral("Voyages|Italy 1"))) << "a position in the deleted set goes";
    EXPECT_EQ(spread.order[2].at(QStringLiteral("Voyages|Italy 2")), 2);
    EXPECT_EQ(spread.marks[2], MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(spread.marks[5], MetadataSyncStatus::inSync) << "an item outside the tree keeps its mark";
    const std::size_t saved = (itemCount + 1) / 3;
    EXPECT_EQ(spread.savedPositions.size(), saved) << "both items of the shared ID join";
    EXPECT_EQ(spread.foundIDCount, saved - 1) << "the ID no item has is not found";
    EXPECT_TRUE(spread.savedSets[itemsPerSlice + 1].contains(QStringLiteral("Saved")));
}

} // namespace
} // namespace pondlark
