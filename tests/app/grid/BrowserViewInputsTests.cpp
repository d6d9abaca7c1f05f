// The values every browser view takes: item inputs compare by revision and count, scroll
// requests by serial and item, the engine setting picks the row grid only for "legacy", and a
// new state and set of callbacks start as the window expects.
#include "grid/MediaGridEngine.h"
#include "grid/MediaGridState.h"

#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The id is random, so two calls with the same title still make different items.
BrowserItem item(const QString &title)
{
    BrowserItem value;
    value.id = Uuid::random();
    value.title = title;
    return value;
}

TEST(BrowserItemsInput, ComparesByRevisionAndCountOnly)
{
    // Both lists hold two items but share no id or title. Equality at revision 3 therefore shows
    // that contents are not compared, and whoever changes an item must also raise the revision.
    auto first = std::make_shared<const std::vector<BrowserItem>>(std::vector{item("a"), item("b")});
    auto second = std::make_shared<const std::vector<BrowserItem>>(std::vector{item("c"), item("d")});
    EXPECT_EQ(BrowserItemsInput(first, 3), BrowserItemsInput(second, 3));
    EXPECT_NE(BrowserItemsInput(first, 3), BrowserItemsInput(second, 4));
    // The same revision with one item instead of two is enough to differ.
    auto shorter = std::make_shared<const std::vector<BrowserItem>>(std::vector{item("a")});
    EXPECT_NE(BrowserItemsInput(first, 3), BrowserItemsInput(shorter, 3));
    EXPECT_EQ(BrowserItemsInput().count(), 0);
    EXPECT_EQ(BrowserItemsInput().indexByItemID(), nullptr);
}

TEST(BrowserItemsInput, SharesASnapshotWithoutCopyingIt)
{
    auto snapshot = std::make_shared<BrowserDisplayedItemsSnapshot>(
        BrowserDisplayedItemsSnapshot::fromItems({item("a"), item("b")}));
    snapshot->revision = 9;
    const BrowserItemsInput input = BrowserItemsInput::fromSnapshot(snapshot);
    // Comparing addresses, not values, is what proves that the input refers to the snapshot's own
    // list and index; an equal copy would fail here.
    EXPECT_EQ(&input.items(), &snapshot->items);
    EXPECT_EQ(input.indexByItemID(), &snapshot->indexByItemID);
    EXPECT_EQ(input.revision(), 9);
    // The id is read before the reset, because the local pointer is null afterwards.
    const Uuid second = snapshot->items[1].id;
    snapshot.reset(); // the input keeps it alive
    EXPECT_EQ(input.items()[1].id, second);
}

TEST(MediaGridScrollRequest, AnotherSerialIsAnotherRequest)
{
    const Uuid id = Uuid::random();
    EXPECT_EQ((MediaGridScrollRequest{1, id}), (MediaGridScrollRequest{1, id}));
    // Asking for the same item again needs a new serial, otherwise the two requests compare equal.
    EXPECT_NE((MediaGridScrollRequest{1, id}), (MediaGridScrollRequest{2, id}));
}

TEST(MediaGridEngine, OnlyTheExactTextsMakeAnEngineAndOnlyLegacyPicksTheRowGrid)
{
    EXPECT_EQ(mediaGridEngine("legacy"), MediaGridEngine::legacy);
    EXPECT_EQ(mediaGridEngine("collection"), MediaGridEngine::collection);
    // Matching is case-sensitive, and a text that fits neither engine gives no value instead of a
    // default. The fallback belongs to chosenMediaGridEngine, checked below.
    EXPECT_EQ(mediaGridEngine("Legacy"), std::nullopt);
    EXPECT_EQ(mediaGridEngine(""), std::nullopt);

    const testing::TemporaryDirectory folder;
    UserDefaults defaults(QString::fromStdString((folder / "defaults.ini").string()));
    // Nothing has been stored yet, so this is the answer for a missing setting.
    EXPECT_EQ(chosenMediaGridEngine(defaults), MediaGridEngine::collection);
    // A misspelt or empty setting must end at the collection grid, just like a missing one. Only
    // the first pair leads to the row grid.
    for (const auto &[stored, expected] : {std::pair{"legacy", MediaGridEngine::legacy},
                                           std::pair{"Legacy", MediaGridEngine::collection},
                                           std::pair{"", MediaGridEngine::collection},
                                           std::pair{"collection", MediaGridEngine::collection}}) {
        // Each round overwrites the same key, so the rows don't depend on one another.
        defaults.setString("mediaGridEngine", QString::fromUtf8(stored));
        EXPECT_EQ(chosenMediaGridEngine(defaults), expected) << stored;
    }
}

TEST(MediaGridState, StartsWithTheWindowDefaultsAndSilentCallbacks)
{
    const MediaGridState state;
    EXPECT_EQ(state.thumbnailSize, 160);
    EXPECT_TRUE(state.showsFileNames);
    EXPECT_TRUE(state.visibleMetadataFields.empty());
    EXPECT_EQ(state.metadataDateFormat, BrowserMetadataDateFormat::standard());
    EXPECT_EQ(state.itemsInput.count(), 0);
    EXPECT_FALSE(state.scrollRequest);

    MediaGridActions actions; // every default callback is callable and does nothing
    actions.setSelection(std::nullopt, {}, std::nullopt);
    actions.openItems({});
    actions.rotateSelectedLeft();
}

TEST(MediaGridActions, AHandledReportClearsTheTargetOnlyWhileItStillNamesTheItem)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    std::optional<Uuid> target = b; // the window moved on to B
    // The target is read through a function when the report arrives, not when the callback is
    // made. A late report for an item the window has already left therefore can't wipe the newer
    // target.
    const auto handled = MediaGridActions::clearingScrollTarget([&] { return target; }, [&] { target.reset(); });
    handled(1, a);
    EXPECT_EQ(target, b);
    handled(99, b); // the serial is not looked at
    EXPECT_EQ(target, std::nullopt);
}

} // namespace
} // namespace pondlark
