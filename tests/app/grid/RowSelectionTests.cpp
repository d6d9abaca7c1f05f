/*
 * Checks the row selection rules, and the drags built on them, without a widget. RecordedSelection
 * holds the bindings and logs their callbacks; a RowSelection call changes the values in the
 * bindings as well as reporting them, so a test can check both the outcome and the order of
 * writes. That order depends on the operation: selecting one row or clearing writes primary, set,
 * anchor, while extending over a range and toggling write the set first.
 */
#include "grid/RowSelection.h"

#include "BrowserRowTestItems.h"
#include "browser/drag/BrowserItemDragRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

// Records the binding writes in order: "P<n>" primary, "S{..}" set size, "A<n>" anchor.
struct RecordedSelection {
    SelectionBindings bindings;
    std::vector<std::string> writes;
    std::vector<BrowserItem> items = rowTestItems(10);

    // The callbacks capture `this`, so the object must stay where it was built; those of a copy
    // would still log into the first one.
    RecordedSelection()
    {
        bindings.onSelectedItemID = [this](const std::optional<Uuid> &id) { writes.push_back("P" + name(id)); };
        bindings.onSelectedItemIDs = [this](const std::unordered_set<Uuid> &ids) {
            writes.push_back("S" + std::to_string(ids.size()));
        };
        bindings.onSelectionAnchorItemID = [this](const std::optional<Uuid> &id) { writes.push_back("A" + name(id)); };
    }
    std::string name(const std::optional<Uuid> &id) const
    {
        if (!id)
            return "-";
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == *id)
                return std::to_string(i);
        return "?";
    }
    // Sets the starting values directly, past the callbacks, and empties the log, so `writes` then
    // holds just what the tested call did.
    void select(std::initializer_list<int> indices, std::optional<int> primary, std::optional<int> anchor)
    {
        bindings.selectedItemIDs.clear();
        for (int i : indices)
            bindings.selectedItemIDs.insert(rowTestID(i));
        bindings.selectedItemID = primary ? std::optional(rowTestID(*primary)) : std::nullopt;
        bindings.selectionAnchorItemID = anchor ? std::optional(rowTestID(*anchor)) : std::nullopt;
        writes.clear();
    }
    bool selected(int i) const { return bindings.selectedItemIDs.contains(rowTestID(i)); }
};

TEST(RowSelection, SelectOnlyAndClearWritePrimarySetAnchor)
{
    RecordedSelection s;
    RowSelection::selectOnly(s.bindings, rowTestID(3));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"P3", "S1", "A3"}));
    s.writes.clear();
    RowSelection::clearSelection(s.bindings);
    EXPECT_EQ(s.writes, (std::vector<std::string>{"P-", "S0", "A-"}));
}

TEST(RowSelection, ShiftClickPivotsAroundTheAnchor)
{
    RecordedSelection s;
    s.select({7}, 7, 7);
    // The pivot is anchor 7, so the range is 2 to 7, six rows. The clicked row becomes primary
    // while the anchor stays, which is why the next Shift click, on 9, gives 7 to 9.
    RowSelection::extendSelection(s.bindings, s.items, rowTestID(2));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"S6", "P2", "A7"}));
    for (int i = 2; i <= 7; ++i)
        EXPECT_TRUE(s.selected(i)) << i;
    // Downwards from the same anchor: the old range is replaced.
    RowSelection::extendSelection(s.bindings, s.items, rowTestID(9));
    EXPECT_EQ(s.bindings.selectedItemIDs.size(), 3u);
    EXPECT_FALSE(s.selected(2));
    EXPECT_EQ(s.bindings.selectionAnchorItemID, rowTestID(7));
}

TEST(RowSelection, ShiftClickWithoutAShownAnchorSelectsTheItemAlone)
{
    RecordedSelection none;
    RowSelection::extendSelection(none.bindings, none.items, rowTestID(4));
    EXPECT_EQ(none.writes, (std::vector<std::string>{"S1", "P4", "A4"})) << "no anchor, no primary: range of one";

    RecordedSelection filteredOut;
    filteredOut.select({5}, 5, 5);
    // Id 99 is not among the items, so it cannot mark the end of a range. The call falls back to
    // selecting the row alone, as the order P, S, A shows; the primary at 5 does not serve as
    // pivot instead.
    filteredOut.bindings.selectionAnchorItemID = rowTestID(99);
    RowSelection::extendSelection(filteredOut.bindings, filteredOut.items, rowTestID(4));
    EXPECT_EQ(filteredOut.writes, (std::vector<std::string>{"P4", "S1", "A4"}));
}

TEST(RowSelection, CommandClickRemovesAndPassesPrimaryAndAnchorOn)
{
    RecordedSelection s;
    s.select({3, 5, 8}, 5, 5);
    // Removing 5 leaves 3 and 8. The first of them in display order, 3, takes over as primary and,
    // since the anchor was also 5, as anchor.
    RowSelection::toggleSelection(s.bindings, s.items, rowTestID(5));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"S2", "P3", "A3"}));

    s.select({3, 5, 8}, 5, 8);
    RowSelection::toggleSelection(s.bindings, s.items, rowTestID(5));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"S2", "P3"})) << "an anchor elsewhere stays";

    s.select({4}, 4, 4);
    RowSelection::toggleSelection(s.bindings, s.items, rowTestID(4));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"S0", "P-", "A-"}));

    s.select({4}, 4, 4);
    RowSelection::toggleSelection(s.bindings, s.items, rowTestID(6));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"S2", "P6", "A6"}));
}

TEST(RowSelection, CountsAndDragCopies)
{
    std::vector<BrowserItem> items = rowTestItems(5);
    const std::unordered_set<Uuid> selected{rowTestID(1), rowTestID(3), rowTestID(77)};
    EXPECT_EQ(RowSelection::draggedItemCount(selected, rowTestID(1)), 3) << "the menu's N counts every selected id";
    EXPECT_EQ(RowSelection::draggedItemCount(selected, rowTestID(0)), 1);
    EXPECT_EQ(RowSelection::carriedItemCount(selected, items, rowTestID(1)), 2) << "the drag carries shown ones";
    EXPECT_EQ(RowSelection::carriedItemCount(selected, items, rowTestID(0)), 1);

    BrowserItem item = items[2];
    item.originalStatus = BrowserItemOriginalStatus::available;
    // The copy keeps the status available when the item's id is in the set passed; without it the
    // same item goes out as offline.
    EXPECT_EQ(RowSelection::dragCopy(item, {}).originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(RowSelection::dragCopy(item, {item.id}).originalStatus, BrowserItemOriginalStatus::available);
}

TEST(RowSelection, DraggingAnUnselectedRowSelectsItAndDragsItAlone)
{
    RecordedSelection s;
    s.select({1, 2}, 1, 1);
    std::unique_ptr<LazyMimeData> data(RowSelection::dragItemProvider(s.bindings, s.items[6], s.items, {}));
    EXPECT_EQ(s.writes, (std::vector<std::string>{"P6", "S1", "A6"}));
    EXPECT_EQ(data->property("suggestedName").toString(), s.items[6].title);
    EXPECT_EQ(BrowserItemDragRegistry::currentPayload()->itemIDs, (std::vector<Uuid>{rowTestID(6)}));

    s.select({1, 2, 50}, 1, 1);
    // The new provider is built before `reset` deletes the old one, so the payload checked below
    // must also survive that deletion. Row 2 is already selected, which is why nothing is written.
    data.reset(RowSelection::dragItemProvider(s.bindings, s.items[2], s.items, {}));
    EXPECT_TRUE(s.writes.empty());
    EXPECT_EQ(BrowserItemDragRegistry::currentPayload()->itemIDs, (std::vector<Uuid>{rowTestID(1), rowTestID(2)}))
        << "display order, shown items only";
}

} // namespace
