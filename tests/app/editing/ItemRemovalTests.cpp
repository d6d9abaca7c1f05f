// Items leaving the catalog and coming back: non-contiguous removals restored at their places,
// indices that name nothing, focus and preview handed on, and the undo chain.
#include "EditFixture.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Only identity and order are kept, so a comparison of two results tells which items are left and
// where, whatever else changed in them.
std::vector<Uuid> idsOf(const std::vector<BrowserItem> &items)
{
    std::vector<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    return ids;
}

TEST(ItemRemoval, NonContiguousItemsComeBackAtTheirPlaces)
{
    EditFixture window(6);
    const std::vector<BrowserItem> before = window.items();
    // Read before the removal so that the later check measures a difference and does not depend on
    // how many writes the fixture made while setting up.
    const auto revision = window.revisions().first;
    // Out of order, repeated, and one past the end: only 1, 3 and 4 go.
    EXPECT_EQ(window.edit().context().removeItemsWithUndo({4, 1, 3, 1, 6, 99},
                                                          QStringLiteral("Remove Missing Items"), true),
              3);
    EXPECT_EQ(window.revisions().first, revision + 1) << "one write";
    // Six items less 1, 3 and 4 leave 0, 2 and 5, still in their old order.
    EXPECT_EQ(idsOf(window.items()), (std::vector<Uuid>{before[0].id, before[2].id, before[5].id}));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Remove Missing Items"));

    window.undo.undo();
    // Whole items are compared here, not just identifiers, so a restored item must come back with
    // its contents as well as its place.
    EXPECT_EQ(window.items(), before);
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 3 catalog items"));
    EXPECT_EQ(window.browser().selection().selectedItemIDs(),
              (std::unordered_set<Uuid>{before[1].id, before[3].id, before[4].id}));
    // The focus goes to the restored item that stands first in the list, 1, and not to 4, which
    // was named first in the call.
    EXPECT_EQ(window.browser().selection().selectedItemID(), before[1].id);

    window.undo.redo();
    EXPECT_EQ(window.items().size(), 3u);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 3 items from catalog"));
    // A second undo after the redo shows that the redone removal can itself be taken back, with
    // the same places and the same text.
    window.undo.undo();
    EXPECT_EQ(window.items(), before);
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 3 catalog items"));
}

TEST(ItemRemoval, IndicesThatNameNothingChangeNothing)
{
    EditFixture window(2);
    const auto revisions = window.revisions();
    // With two items the valid indices are 0 and 1, so 2 is the nearest one that names nothing.
    EXPECT_EQ(window.edit().context().removeItemsWithUndo({2, 7}, QStringLiteral("Remove"), true), 0);
    EXPECT_EQ(window.edit().context().removeItemsWithUndo({}, QStringLiteral("Remove"), true), 0);
    EXPECT_EQ(window.revisions(), revisions);
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(ItemRemoval, FocusAndPreviewPassToItemsThatStay)
{
    EditFixture window(5);
    const std::vector<BrowserItem> before = window.items();
    // The focused item goes while another selected one stays: that one takes the focus.
    window.select({1, 3});
    window.browser().selection().setPreviewItemID(before[1].id);
    window.edit().context().removeItemsWithUndo({1}, QStringLiteral("Remove"), false);
    EXPECT_EQ(window.browser().selection().selectedItemID(), before[3].id);
    EXPECT_EQ(window.browser().selection().selectedItemIDs(), std::unordered_set<Uuid>{before[3].id});
    EXPECT_EQ(window.browser().selection().previewItemID(), before[3].id) << "the preview follows the focus";

    // No selected item stays: the displayed item after the first removed one is chosen.
    window.select({3});
    // The list is now 0, 2, 3, 4 by original number. Index 2 takes out original 3 and leaves 0, 2,
    // 4.
    window.edit().context().removeItemsWithUndo({2}, QStringLiteral("Remove"), false); // item 3 now sits at 2
    EXPECT_EQ(window.browser().selection().selectedItemID(), before[4].id);

    // The last displayed item goes: the one before it.
    window.select({4});
    // Index 2 is now the end of the list and holds original 4. Nothing follows it, so the choice
    // falls back to original 2.
    window.edit().context().removeItemsWithUndo({2}, QStringLiteral("Remove"), false);
    EXPECT_EQ(window.browser().selection().selectedItemID(), before[2].id);
}

TEST(ItemRemoval, AnEmptyPreviewTakesTheRestoredFocusAndASetOneStays)
{
    EditFixture window(3);
    const std::vector<BrowserItem> before = window.items();
    window.browser().selection().setPreviewItemID(std::nullopt);
    window.edit().context().removeItemsWithUndo({1}, QStringLiteral("Remove"), true);
    // Cleared again after the removal, so that the undo starts from an empty preview whatever the
    // removal did to it.
    window.browser().selection().setPreviewItemID(std::nullopt);
    window.undo.undo();
    EXPECT_EQ(window.browser().selection().previewItemID(), before[1].id);

    window.edit().context().removeItemsWithUndo({2}, QStringLiteral("Remove"), true);
    // This item was not part of the removal. The undo must not move a preview that already shows
    // something.
    window.browser().selection().setPreviewItemID(before[0].id);
    window.undo.undo();
    EXPECT_EQ(window.browser().selection().previewItemID(), before[0].id);
}

TEST(ItemRemoval, UndoAfterTheItemsCameBackAnotherWayDoesNothing)
{
    EditFixture window(3);
    const std::vector<BrowserItem> before = window.items();
    window.edit().context().removeItemsWithUndo({0, 2}, QStringLiteral("Remove"), true);
    // The same items, with the same identifiers, return outside the undo chain, while the removal
    // is still there to be undone.
    window.session().setItems(before);
    window.setStatus(QStringLiteral("before"));
    // Taken after setItems, so that only a write made by the undo itself could make the later
    // comparison fail.
    const auto revisions = window.revisions();
    window.undo.undo();
    EXPECT_EQ(window.items(), before);
    EXPECT_EQ(window.revisions(), revisions);
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
}

} // namespace
} // namespace pondlark
