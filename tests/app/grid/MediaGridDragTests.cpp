// Dragging out of the grid: which identifiers and items travel (the pressed item alone when it is
// not selected, the shown selection in display order, at most a thousand items of a larger one),
// the badge counting what the drag carries, unreadable originals passed as offline, Copy only,
// and the drag image's frame and badge.
#include "grid/MediaGridController.h"

#include "app/grid/GridFixtures.h"
#include "grid/MediaGridPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace pondlark {
namespace {

using testing::gridItems;

class MediaGridDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        items = gridItems(3000);
        actions.setSelection = [this](const std::optional<Uuid> &, const std::unordered_set<Uuid> &,
                                      const std::optional<Uuid> &) { ++selections; };
        grid.controller.setDragStarter([this](QWidget &, MediaGridController::DragRequest request) {
            drags.push_back(std::move(request));
        });
    }

    void select(std::unordered_set<Uuid> selected, MediaGridItemIDSet accessible = {})
    {
        MediaGridState state = testing::stateWith(items);
        state.selectedItemIDs = MediaGridItemIDSet(std::move(selected));
        state.originalAccessibleItemIDs = std::move(accessible);
        grid.controller.update(state, actions);
    }

    MediaGridController::DragRequest drag(std::int64_t index)
    {
        grid.controller.beginDrag(index, QPointF(100, 100));
        EXPECT_EQ(drags.size(), 1u);
        auto request = std::move(drags.back());
        drags.clear();
        return request;
    }

    testing::ShownGrid grid;
    std::vector<BrowserItem> items;
    MediaGridActions actions;
    int selections = 0;
    std::vector<MediaGridController::DragRequest> drags;
};

TEST_F(MediaGridDrag, AnUnselectedItemIsSelectedAloneAndDraggedWithoutABadge)
{
    select({items[1].id, items[2].id});
    const auto request = drag(7);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(grid.controller.state().selectedItemIDs.get(), std::unordered_set<Uuid>{items[7].id});
    EXPECT_EQ(request.dragged.itemIDs, std::vector<Uuid>{items[7].id});
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.supportedActions, Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(request.hotSpot, QPoint(41, 32));
    EXPECT_EQ(request.image.deviceIndependentSize(), QSizeF(82, 64));
    // No badge: its corner stays transparent; the empty frame shows the image well.
    const QImage image = request.image.toImage();
    const double scale = request.image.devicePixelRatio();
    EXPECT_EQ(qAlpha(image.pixel(QPoint(int(70 * scale), int(8 * scale)))), 0);
    EXPECT_EQ(image.pixel(QPoint(int(36 * scale), int(37 * scale))), MediaGridPalette::imageWell().light.rgb());
    ASSERT_TRUE(request.mimeData);
    EXPECT_TRUE(request.mimeData->hasFormat(QStringLiteral("text/plain")));
    // No item has a file, so no file list is offered.
    EXPECT_FALSE(request.mimeData->hasFormat(QStringLiteral("text/uri-list")));
}

TEST_F(MediaGridDrag, ASelectedItemDragsTheShownSelectionInDisplayOrder)
{
    select({items[9].id, items[4].id, items[6].id, items[1].id, items[12].id});
    const auto request = drag(6);
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(request.dragged.itemIDs,
              (std::vector<Uuid>{items[1].id, items[4].id, items[6].id, items[9].id, items[12].id}));
    EXPECT_EQ(request.count, 5);
    const QImage image = request.image.toImage();
    const double scale = request.image.devicePixelRatio();
    EXPECT_EQ(image.pixel(QPoint(int(56 * scale), int(9 * scale))), MediaGridPalette::strongText().light.rgb());

    // Selected items no longer shown do not travel and are not counted.
    select({items[4].id, items[6].id, Uuid::random(), Uuid::random()});
    const auto shown = drag(4);
    EXPECT_EQ(shown.dragged.itemIDs, (std::vector<Uuid>{items[4].id, items[6].id}));
    EXPECT_EQ(shown.count, 2);
}

TEST_F(MediaGridDrag, ALargeSelectionCarriesEveryIdentifierButAThousandItemsThePressedOneFirst)
{
    std::unordered_set<Uuid> selected;
    for (std::size_t index = 0; index < 1500; ++index)
        selected.insert(items[index].id);
    select(selected);
    const auto request = drag(700);
    EXPECT_EQ(request.dragged.itemIDs.size(), 1500u);
    EXPECT_EQ(request.count, 1500);
    ASSERT_EQ(request.dragged.items.size(), 1000u);
    EXPECT_EQ(request.dragged.items.front().id, items[700].id);
    std::set<Uuid> distinct;
    for (const BrowserItem &item : request.dragged.items)
        distinct.insert(item.id);
    EXPECT_EQ(distinct.size(), 1000u); // the pressed item is not listed twice
}

TEST_F(MediaGridDrag, AnAvailableOriginalThatIsNotAccessibleTravelsAsOffline)
{
    select({items[0].id, items[1].id}, MediaGridItemIDSet(std::unordered_set<Uuid>{items[1].id}));
    const auto request = drag(0);
    ASSERT_EQ(request.dragged.items.size(), 2u);
    EXPECT_EQ(request.dragged.items[0].originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(request.dragged.items[1].originalStatus, BrowserItemOriginalStatus::available);
    // The grid's own items are unchanged.
    EXPECT_EQ(grid.controller.state().itemsInput.items()[0].originalStatus, BrowserItemOriginalStatus::available);
}

} // namespace
} // namespace pondlark
