/*
 * Asks the row view factory for several content kinds and checks that each result holds the
 * matching grid or list, then drives a list of five items from end to end. Inputs and callbacks go
 * in together through apply, and the menu, the sort toggle and a mouse click must come back out
 * through those callbacks. The lambdas write to locals, which the checks read afterwards.
 */
#include "grid/BrowserRowContentViews.h"

#include "BrowserRowTestItems.h"
#include "grid/LegacyMediaGridView.h"
#include "grid/MediaListView.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

TEST(BrowserRowContentViews, TheRegionsInputsAndCallbacksReachTheViews)
{
    // This factory has no view for the editor kind and answers with null, so callers must check
    // the result.
    EXPECT_EQ(makeBrowserRowContentView(ContentChildKind::gridEditor, nullptr), nullptr);
    std::unique_ptr<ContentItemView> collection(makeBrowserRowContentView(ContentChildKind::collectionGrid, nullptr));
    ASSERT_NE(dynamic_cast<BrowserRowContentView *>(collection.get())->collectionGrid(), nullptr);
    std::unique_ptr<ContentItemView> grid(makeBrowserRowContentView(ContentChildKind::legacyGrid, nullptr));
    ASSERT_NE(dynamic_cast<BrowserRowContentView *>(grid.get())->grid(), nullptr);

    std::unique_ptr<ContentItemView> view(makeBrowserRowContentView(ContentChildKind::list, nullptr));
    auto *rows = dynamic_cast<BrowserRowContentView *>(view.get());
    ASSERT_NE(rows->list(), nullptr);
    BrowserDisplayedItemsSnapshot snapshot = BrowserDisplayedItemsSnapshot::fromItems(rowTestItems(5));
    snapshot.revision = 3;
    const std::unordered_set<Uuid> selected{rowTestID(1), rowTestID(2)};
    ContentItemViewInputs inputs;
    inputs.kind = ContentChildKind::list;
    inputs.snapshot = &snapshot;
    inputs.providesIndex = false;
    inputs.selectedItemIDs = &selected;
    inputs.sortKey = BrowserSortKey::rating;
    std::vector<std::unordered_set<Uuid>> selections;
    QList<QList<Uuid>> opened;
    std::optional<bool> ascending;
    ContentViewCallbacks callbacks;
    callbacks.setSelectedItemIDs = [&](std::unordered_set<Uuid> ids) { selections.push_back(std::move(ids)); };
    callbacks.onOpenItems = [&](const QList<Uuid> &ids) { opened.push_back(ids); };
    callbacks.setSortAscending = [&](bool value) { ascending = value; };
    view->resize(900, 400);
    view->apply(inputs, callbacks);
    view->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(rows->list()->listModel().rowCount(), 5);
    EXPECT_EQ(rows->list()->inputs().state.itemsInput.indexByItemID(), nullptr) << "the list takes no index";
    // Row 1 belongs to the selection {1, 2}, so Open must report both ids and not just the row
    // under the menu.
    std::unique_ptr<QMenu> menu(rows->list()->itemContextMenu(1));
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Open"))
            action->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].size(), 2);
    // Rating is already the sort key here, so toggling it flips the direction instead of choosing
    // another key.
    rows->list()->toggleSort(BrowserSortKey::rating);
    EXPECT_EQ(ascending, false);
    // With rows 36 pixels high, y = 36 * 3 + 18 = 126 is the middle of the fourth row, which is
    // index 3.
    QTest::mouseClick(rows->list()->viewport(), Qt::LeftButton, {}, QPoint(400, 36 * 3 + 18));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::unordered_set<Uuid>{rowTestID(3)});
}

} // namespace
