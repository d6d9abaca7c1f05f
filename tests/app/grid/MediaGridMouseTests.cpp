// Clicks on the grid's viewport: selection on release by the item under the press, clearing on
// empty space, the 4-point drag threshold, Shift ranges around a fixed anchor, Control toggling,
// double-clicks opening the preview, and right clicks that never select.
#include "grid/MediaGridController.h"

#include "app/grid/GridFixtures.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::gridItems;

// One setSelection report. The handler fills it by position, and primary and anchor have the same
// type, so swapping those two members would still compile and quietly exchange them in the
// expectations.
struct Selection {
    std::optional<Uuid> primary;
    std::unordered_set<Uuid> selected;
    std::optional<Uuid> anchor;
};

class MediaGridMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        items = gridItems(40);
        // The handlers capture this and append to the fixture's vectors, so a test reads what the
        // grid reported in the order in which it came.
        actions.setSelection = [this](const std::optional<Uuid> &primary, const std::unordered_set<Uuid> &selected,
                                      const std::optional<Uuid> &anchor) {
            reports.push_back({primary, selected, anchor});
        };
        actions.openPreview = [this](const BrowserItem &item) { previews.push_back(item.id); };
        // The starter records the request and starts nothing, so the rest of a drag is just the
        // mouse events that the test goes on to send.
        grid.controller.setDragStarter([this](QWidget &, MediaGridController::DragRequest request) {
            drags.push_back(std::move(request));
        });
        // Last, because show() passes both the items and the handlers on to the controller.
        show({}, std::nullopt, std::nullopt);
    }

    // Sets a selection from outside, as the owner of the state would, and so adds nothing to
    // reports. The state is built afresh from the items on each call, which leaves no selection
    // over from earlier clicks. Note the order of the parameters: selected comes first here, but
    // second in a report.
    void show(std::unordered_set<Uuid> selected, std::optional<Uuid> primary, std::optional<Uuid> anchor)
    {
        MediaGridState state = testing::stateWith(items);
        state.selectedItemIDs = MediaGridItemIDSet(std::move(selected));
        state.selectedItemID = primary;
        state.selectionAnchorItemID = anchor;
        grid.controller.update(state, actions);
        grid.render();
    }

    // Item frames are in content coordinates. They serve as viewport positions here because no
    // test in this fixture scrolls the grid.
    QPoint centre(std::int64_t index) { return grid.controller.currentMetrics().itemFrame(index).center().toPoint(); }
    void click(std::int64_t index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(&grid.viewport(), Qt::LeftButton, modifiers, centre(index));
    }
    std::unordered_set<Uuid> ids(std::initializer_list<int> indices)
    {
        std::unordered_set<Uuid> set;
        for (const int index : indices)
            set.insert(items[std::size_t(index)].id);
        return set;
    }
    // The controller's own state. It already holds the new selection after a click, without
    // another show(), so successive clicks build on one another.
    const MediaGridState &state() { return grid.controller.state(); }

    testing::ShownGrid grid;
    std::vector<BrowserItem> items;
    MediaGridActions actions;
    std::vector<Selection> reports;
    std::vector<Uuid> previews;
    std::vector<MediaGridController::DragRequest> drags;
};

TEST_F(MediaGridMouse, APlainClickSelectsOnReleaseTheItemUnderThePress)
{
    QTest::mousePress(&grid.viewport(), Qt::LeftButton, {}, centre(3));
    // The press must stay silent, because it may still turn into a drag of the present selection.
    EXPECT_TRUE(reports.empty());
    // Moving less than 4 points and releasing over the next item still selects item 3.
    QTest::mouseMove(&grid.viewport(), centre(3) + QPoint(3, 0));
    // Item 4 is far more than 4 points away, but no move event led there, so this is still a
    // click. The item comes from the press, not from the release.
    QTest::mouseRelease(&grid.viewport(), Qt::LeftButton, {}, centre(4));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].primary, items[3].id);
    EXPECT_EQ(reports[0].selected, ids({3}));
    EXPECT_EQ(reports[0].anchor, items[3].id);
    EXPECT_TRUE(drags.empty());
}

TEST_F(MediaGridMouse, AClickOnEmptySpaceClearsASelectionAndOtherwiseDoesNothing)
{
    const QRectF first = grid.controller.currentMetrics().itemFrame(0);
    // 8 points past the right edge is the middle of the 16-point gap: with a first cell from 16 to
    // 196, the next begins at 212 and this point is 204.
    const QPoint gap(int(first.right()) + 8, int(first.center().y()));
    QTest::mouseClick(&grid.viewport(), Qt::LeftButton, {}, gap);
    EXPECT_TRUE(reports.empty());
    click(5);
    QTest::mouseClick(&grid.viewport(), Qt::LeftButton, {}, gap);
    // One report for the click on item 5 and one for clearing it. The first click on the gap had
    // nothing to clear and added none.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].primary, std::nullopt);
    EXPECT_TRUE(reports[1].selected.empty());
    EXPECT_EQ(reports[1].anchor, std::nullopt);
}

TEST_F(MediaGridMouse, FourPointsDragInsteadOfSelecting)
{
    // Item 3 is selected without being the primary one, so the drag below has to take the whole
    // selection and not just the item under the press.
    show(ids({3, 5}), items[5].id, items[5].id);
    QTest::mousePress(&grid.viewport(), Qt::LeftButton, {}, centre(3));
    // Exactly 4 points is enough, whereas the 3 points of the plain click test are not: the
    // threshold itself counts as a drag.
    QTest::mouseMove(&grid.viewport(), centre(3) + QPoint(4, 0));
    QTest::mouseMove(&grid.viewport(), centre(3) + QPoint(20, 0)); // one drag per press
    QTest::mouseRelease(&grid.viewport(), Qt::LeftButton, {}, centre(4));
    // Had the release still counted as a click, it would have reduced the selection to item 3 and
    // been reported.
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(drags.size(), 1u);
    // Compared as a vector, so the order counts, although the selection itself is an unordered
    // set.
    EXPECT_EQ(drags[0].dragged.itemIDs, (std::vector<Uuid>{items[3].id, items[5].id}));

    // A press on empty space never drags.
    const QRectF first = grid.controller.currentMetrics().itemFrame(0);
    const QPoint gap(int(first.right()) + 8, int(first.center().y()));
    QTest::mousePress(&grid.viewport(), Qt::LeftButton, {}, gap);
    QTest::mouseMove(&grid.viewport(), gap + QPoint(0, 30));
    QTest::mouseRelease(&grid.viewport(), Qt::LeftButton, {}, gap + QPoint(0, 30));
    EXPECT_EQ(drags.size(), 1u);
}

TEST_F(MediaGridMouse, ShiftRangesGrowAndShrinkAroundAFixedAnchor)
{
    // Each range replaces the one before instead of adding to it. With the anchor at 2, a click on
    // 7 gives 2 to 7, a click on 0 gives 0 to 2 and drops 3 to 7, and a click on 4 gives 2 to 4.
    // The primary item moves to the clicked end while the anchor stays.
    click(2);
    click(7, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({2, 3, 4, 5, 6, 7}));
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({0, 1, 2}));
    EXPECT_EQ(state().selectedItemID, items[0].id);
    EXPECT_EQ(state().selectionAnchorItemID, items[2].id);
    // Shift with Control acts as Shift.
    click(4, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({2, 3, 4}));
    EXPECT_EQ(reports.size(), 4u);
}

TEST_F(MediaGridMouse, ShiftWithNothingSelectedOrAFilteredOutAnchorSelectsTheItemAlone)
{
    click(6, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({6}));
    EXPECT_EQ(state().selectionAnchorItemID, items[6].id);

    const Uuid hidden = Uuid::random(); // an anchor no longer displayed
    // The hidden item is selected, primary and anchor at once, yet it has no position from which a
    // range could start. The click therefore replaces the whole selection, hidden item included,
    // and sets a new anchor.
    show({hidden}, hidden, hidden);
    click(9, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({9}));
    EXPECT_EQ(state().selectedItemID, items[9].id);
    EXPECT_EQ(state().selectionAnchorItemID, items[9].id);
}

TEST_F(MediaGridMouse, ControlTogglesAndHandsThePrimaryToTheFirstRemainingItem)
{
    show(ids({1, 4, 9}), items[4].id, items[4].id);
    // Removes the item that is both primary and anchor. Of the remaining 1 and 9, the first in
    // display order takes over both roles.
    click(4, Qt::ControlModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({1, 9}));
    EXPECT_EQ(state().selectedItemID, items[1].id);
    EXPECT_EQ(state().selectionAnchorItemID, items[1].id);
    // Adding works the other way round: the item just added becomes primary and anchor, even
    // though others come before it.
    click(12, Qt::ControlModifier);
    EXPECT_EQ(state().selectedItemIDs.get(), ids({1, 9, 12}));
    EXPECT_EQ(state().selectedItemID, items[12].id);
    EXPECT_EQ(state().selectionAnchorItemID, items[12].id);

    show(ids({8}), items[8].id, items[8].id);
    // With the last item removed there is none to hand over to, so primary and anchor must become
    // empty together with the set.
    click(8, Qt::ControlModifier);
    EXPECT_TRUE(state().selectedItemIDs.empty());
    EXPECT_EQ(state().selectedItemID, std::nullopt);
    EXPECT_EQ(state().selectionAnchorItemID, std::nullopt);
}

TEST_F(MediaGridMouse, ADoubleClickSelectsTheItemAndOpensItsPreviewOnce)
{
    click(5);
    QTest::mouseDClick(&grid.viewport(), Qt::LeftButton, {}, centre(5));
    QTest::mouseRelease(&grid.viewport(), Qt::LeftButton, {}, centre(5));
    EXPECT_EQ(previews, std::vector<Uuid>{items[5].id});
    EXPECT_EQ(reports.size(), 2u); // the first click, then the double-click's own selection
    EXPECT_EQ(state().selectedItemIDs.get(), ids({5}));

    // The window system's burst: press, release, press, double-click, release, press (a third
    // click); each press after the first counts as a double-click, and none opens it twice.
    previews.clear();
    const QPointF at = centre(7);
    // Builds the events by hand so that the test decides their timestamps. A release reports no
    // button as held, while the other types report the left one.
    const auto send = [&](QEvent::Type type, std::uint64_t time) {
        QMouseEvent event(type, at, grid.viewport().mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&grid.viewport(), &event);
    };
    const std::uint64_t start = 10'000'000;
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseButtonRelease, start + 20);
    // This press and the double-click after it carry the same time: they are one physical click
    // delivered as two events, and together they may open one preview.
    send(QEvent::MouseButtonPress, start + 100);
    send(QEvent::MouseButtonDblClick, start + 100);
    send(QEvent::MouseButtonRelease, start + 120);
    EXPECT_EQ(previews, std::vector<Uuid>{items[7].id});
    send(QEvent::MouseButtonPress, start + 200);
    send(QEvent::MouseButtonRelease, start + 220);
    // The second physical click opened the first preview and the third click the other, so three
    // clicks in quick succession make two.
    EXPECT_EQ(previews.size(), 2u);

    // On empty space it is two clicks on empty space.
    const QRectF first = grid.controller.currentMetrics().itemFrame(0);
    const QPoint gap(int(first.right()) + 8, int(first.center().y()));
    QTest::mouseClick(&grid.viewport(), Qt::LeftButton, {}, gap);
    QTest::mouseDClick(&grid.viewport(), Qt::LeftButton, {}, gap);
    QTest::mouseRelease(&grid.viewport(), Qt::LeftButton, {}, gap);
    EXPECT_EQ(previews.size(), 2u);
    // Item 7 was still selected from the burst, so this also shows that the clicks on the gap
    // cleared it.
    EXPECT_TRUE(state().selectedItemIDs.empty());
}

TEST_F(MediaGridMouse, RightClicksNeverSelectAndAskForAMenuOnlyOverAnItem)
{
    std::vector<std::int64_t> asked;
    // Returns no menu, because the test needs just the index that the grid asks about.
    grid.controller.setContextMenuProvider([&](MediaGridController &, std::int64_t index) -> QMenu * {
        asked.push_back(index);
        return nullptr;
    });
    QTest::mouseClick(&grid.viewport(), Qt::RightButton, {}, centre(3));
    EXPECT_TRUE(reports.empty());
    // A simulated right click consists of button events alone, so the context menu event has to be
    // sent separately.
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, centre(3), grid.viewport().mapToGlobal(centre(3)));
    QCoreApplication::sendEvent(&grid.viewport(), &onItem);
    const QRectF first = grid.controller.currentMetrics().itemFrame(0);
    const QPoint gap(int(first.right()) + 8, int(first.center().y()));
    QContextMenuEvent onGap(QContextMenuEvent::Mouse, gap, grid.viewport().mapToGlobal(gap));
    QCoreApplication::sendEvent(&grid.viewport(), &onGap);
    EXPECT_EQ(asked, std::vector<std::int64_t>{3});
    EXPECT_TRUE(reports.empty());
    // Without a focus policy the view does not take the keyboard focus when it is clicked.
    EXPECT_EQ(grid.controller.collectionView()->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace pondlark
