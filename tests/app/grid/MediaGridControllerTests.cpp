// The grid controller: a reload only when the content key changes and a refresh of the visible
// tiles otherwise, layout invalidated once per changed input, the identifier map (authoritative
// window index, fallback built once, later duplicates winning), and painting that configures only
// the tiles of the visible rows, also with 100,000 items.
#include "grid/MediaGridController.h"

#include "app/grid/GridFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::gridItems;
using testing::ShownGrid;
using testing::stateWith;

// Searches the visible tiles only, so the grid must have been rendered first. A missing tile is
// reported as a failure here, since the returned false alone would satisfy a caller that expects
// an unselected tile.
bool tileIsSelected(MediaGridController &controller, std::int64_t index)
{
    for (MediaGridCollectionItem *item : controller.collectionView()->visibleItems()) {
        if (item->itemIndex == index)
            return item->tile.isSelected();
    }
    ADD_FAILURE() << "no visible tile for " << index;
    return false;
}

// Selection and missing originals are not part of the content key. Changing both in one update
// leaves the reload count at 1 and costs a single refresh, which passes the new state to tiles
// that already exist.
TEST(MediaGridController, ASelectionOnlyUpdateRefreshesTheVisibleTilesWithoutReloading)
{
    ShownGrid grid;
    const auto items = gridItems(40);
    MediaGridState state = stateWith(items);
    grid.controller.update(state, {});
    // Tiles come into being with the painting, so there is nothing to inspect before this.
    grid.render();
    EXPECT_EQ(grid.controller.reloadCount(), 1);
    EXPECT_FALSE(tileIsSelected(grid.controller, 2));

    state.selectedItemID = items[2].id;
    state.selectedItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[2].id});
    state.missingOriginalItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[3].id});
    // Taken just before the update, because the first load and the rendering may have refreshed
    // tiles as well.
    const auto refreshes = grid.controller.refreshCount();
    grid.controller.update(state, {});
    EXPECT_EQ(grid.controller.reloadCount(), 1);
    EXPECT_EQ(grid.controller.refreshCount(), refreshes + 1);
    // Checked without rendering again: the refresh reconfigures the tiles within the update call.
    EXPECT_TRUE(tileIsSelected(grid.controller, 2));
    for (MediaGridCollectionItem *item : grid.controller.collectionView()->visibleItems()) {
        if (item->itemIndex == 3) {
            EXPECT_TRUE(item->tile.configuration()->isMissingOriginal);
        }
    }
}

// Files named as pictures that hold none, read by the grid's own loader: each card says it cannot
// be shown, and a good picture beside them shows.
TEST(MediaGridController, FilesThatHoldNoPictureSaySoOnTheirCards)
{
    QTemporaryDir folder;
    // The file object ends with the call, which closes the file, so all bytes are written before
    // the loader opens the returned URL.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    // A real JPEG in memory, used whole for the good file and cut to its first 20 bytes for the
    // broken one.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        testing::solidImage(64, 48, Qt::red).save(&buffer, "JPEG");
    }
    std::vector<BrowserItem> items = gridItems(4);
    // Three ways to hold no picture: no bytes at all, bytes of another kind, and a JPEG that
    // breaks off early. The names all end in .jpg, so the name cannot tell them from the good one.
    items[0].fileURL = write(QStringLiteral("empty.jpg"), {});
    items[1].fileURL = write(QStringLiteral("notes.jpg"), "a text file, not a picture\n");
    items[2].fileURL = write(QStringLiteral("cut.jpg"), jpeg.left(20));
    items[3].fileURL = write(QStringLiteral("good.jpg"), jpeg);
    // All four originals count as accessible. The cards must therefore fail because of what the
    // files contain, not because the files cannot be reached.
    std::unordered_set<Uuid> readable;
    for (const BrowserItem &item : items)
        readable.insert(item.id);
    ShownGrid grid;
    MediaGridState state = stateWith(items);
    state.originalAccessibleItemIDs = MediaGridItemIDSet(std::move(readable));
    state.originalsChecked = true;
    // The window keeps what the grid reports and hands it back with its next update, a turn later.
    std::unordered_set<Uuid> unreadable;
    MediaGridActions actions;
    // The loader's failure arrives here. The set absorbs repeated reports of the same item, and
    // the update is put off to the event loop so that the controller is not entered again while it
    // is still reporting. With the controller as context, the timer does nothing once the
    // controller is gone.
    actions.noteImageUnreadable = [&](const Uuid &id) {
        unreadable.insert(id);
        QTimer::singleShot(0, &grid.controller, [&] {
            state.unreadableImageItemIDs = unreadable;
            grid.controller.update(state, actions);
        });
    };
    grid.controller.update(state, actions);
    grid.render();

    const QString reason = QStringLiteral("Cannot be shown: no picture could be read from the file");
    // The second text line of a card. It is empty when the item has no visible tile or the tile
    // has fewer lines, so the wait below simply goes on until the text appears.
    const auto lineOf = [&](std::int64_t index) -> QString {
        for (MediaGridCollectionItem *item : grid.controller.collectionView()->visibleItems()) {
            if (item->itemIndex == index)
                return item->tile.lineTexts().value(1);
        }
        return {};
    };
    // Reading, reporting and the update that follows all need turns of the event loop, so the
    // result is waited for and not checked at once.
    ASSERT_TRUE(testing::waitFor([&] { return lineOf(0) == reason && lineOf(1) == reason && lineOf(2) == reason; },
                                 10000));
    for (MediaGridCollectionItem *item : grid.controller.collectionView()->visibleItems()) {
        if (item->itemIndex < 3) {
            EXPECT_TRUE(item->tile.toolTip().endsWith(reason)) << item->itemIndex;
        }
    }
    // The good picture is loaded independently of the others and may arrive later than their
    // failures, so it has a wait of its own.
    ASSERT_TRUE(testing::waitFor([&] {
        for (MediaGridCollectionItem *item : grid.controller.collectionView()->visibleItems()) {
            if (item->itemIndex == 3)
                return item->tile.currentImage().has_value();
        }
        return false;
    }));
    EXPECT_EQ(lineOf(3), QStringLiteral("Original found"));
    // Just the three broken files were reported; the good one never was.
    EXPECT_EQ(unreadable.size(), 3u);
    EXPECT_FALSE(unreadable.contains(items[3].id));
}

// A content key decides whether an update reloads. Each entry changes one part of the state, so a
// part dropped from the key would show up under its own name.
TEST(MediaGridController, EachContentKeyFieldReloads)
{
    const auto items = gridItems(20);
    const std::vector<std::pair<const char *, std::function<void(MediaGridState &)>>> changes{
        {"revision", [&](MediaGridState &state) { state.itemsInput = testing::itemsInput(items, 2); }},
        {"count", [&](MediaGridState &state) { state.itemsInput = testing::itemsInput(gridItems(21), 1); }},
        {"thumbnail size", [](MediaGridState &state) { state.thumbnailSize = 200; }},
        {"file names", [](MediaGridState &state) { state.showsFileNames = false; }},
        {"metadata fields", [](MediaGridState &state) { state.visibleMetadataFields = {BrowserMetadataField::rating}; }},
        {"date format",
         [](MediaGridState &state) { state.metadataDateFormat.firstSeparator = BrowserMetadataDateSeparator::hyphen; }},
    };
    for (const auto &[name, change] : changes) {
        // A new controller for each change, so the expected 2 is always the first load plus one
        // reload.
        MediaGridController controller;
        MediaGridState state = stateWith(items);
        controller.update(state, {});
        change(state);
        controller.update(state, {});
        EXPECT_EQ(controller.reloadCount(), 2) << name;
    }
}

TEST(MediaGridController, LayoutIsInvalidatedOncePerChangedInput)
{
    MediaGridController controller;
    MediaGridState state = stateWith(gridItems(5));
    controller.update(state, {});
    // The first update may invalidate the layout itself, so only what follows is counted.
    const auto before = controller.layout().invalidationCount();
    state.thumbnailSize = 200;
    controller.update(state, {});
    EXPECT_EQ(controller.layout().invalidationCount(), before + 1);
    // The same state once more: the size is no longer a change, so the layout stays valid.
    controller.update(state, {});
    EXPECT_EQ(controller.layout().invalidationCount(), before + 1);
}

TEST(MediaGridController, TheIdentifierMapTrustsTheWindowIndexAndOtherwiseLetsLaterDuplicatesWin)
{
    auto items = gridItems(10);
    // Positions 3 and 7 now share an identifier. The map is filled from front to back with later
    // entries replacing earlier ones, so a lookup finds 7.
    items[7].id = items[3].id;
    MediaGridController controller;
    controller.update(stateWith(items), {});
    EXPECT_EQ(controller.indexOfItem(items[3].id), 7);
    EXPECT_EQ(controller.indexOfItem(items[9].id), 9);
    EXPECT_EQ(controller.indexOfItem(Uuid::random()), std::nullopt);
    // One more lookup after several others, including one that failed: none of them builds the map
    // again.
    controller.indexOfItem(items[1].id);
    EXPECT_EQ(controller.fallbackIndexBuildCount(), 1); // once per content key

    // A window index is authoritative: an identifier it lacks is not displayed, and a stale
    // position at or past the end is not read.
    auto index = std::make_shared<BrowserItemsInput::Index>();
    // The list has ten items, so 0 is a usable position, 10 is the first one past the end, and 400
    // is far beyond it.
    index->try_emplace(items[0].id, 0);
    index->try_emplace(items[1].id, 10);
    index->try_emplace(items[2].id, 400);
    MediaGridState state;
    state.itemsInput =
        BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(items), 2, std::move(index));
    controller.update(state, {});
    EXPECT_EQ(controller.indexOfItem(items[0].id), 0);
    // Item 5 is in the list but not in the index. Finding it would mean that the controller had
    // fallen back to its own map.
    EXPECT_EQ(controller.indexOfItem(items[5].id), std::nullopt);
    EXPECT_EQ(controller.indexOfItem(items[1].id), std::nullopt);
    EXPECT_EQ(controller.indexOfItem(items[2].id), std::nullopt);
}

TEST(MediaGridController, APaintOfAHundredThousandItemsConfiguresOnlyTheVisibleRows)
{
    ShownGrid grid;
    const auto items = gridItems(100'000);
    grid.controller.update(stateWith(items), {});
    // Read after the update, so that the difference below covers the painting alone.
    const auto before = grid.controller.configureCount();
    grid.render();
    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const auto range = metrics.visibleIndexRange(grid.controller.collectionView()->bounds());
    const auto visible = grid.controller.collectionView()->visibleItems();
    // The range is computed from the metrics and the visible items come from the view, so the two
    // have to agree before the configure counts mean anything.
    EXPECT_EQ(std::int64_t(visible.size()), range.size());
    EXPECT_EQ(grid.controller.configureCount() - before, range.size());
    // The upper limit comes from columns times rows for a height of 760 and does not depend on the
    // number of items.
    EXPECT_LE(range.size(), metrics.columnCount() * metrics.visibleRowCount(760));

    // A selection change among them reconfigures the visible tiles and nothing else.
    const auto beforeSelection = grid.controller.configureCount();
    // The second visible item, chosen from the range so that the selected tile is certain to be on
    // screen.
    grid.controller.selectSingle(range.lower + 1);
    EXPECT_EQ(grid.controller.configureCount() - beforeSelection, range.size());
    EXPECT_EQ(grid.controller.reloadCount(), 1);

    // Scrolling by a row configures only the row that came into view, and the recycled cells
    // show nothing until configured again.
    const auto afterPaint = grid.controller.configureCount();
    // One cell height plus the gap is the distance from one row to the next. Row 0 leaves, so the
    // first visible index becomes the column count, and just one row of tiles is configured.
    grid.controller.collectionView()->scrollToOffset(metrics.cellHeight() + MediaGridMetrics::gap);
    grid.render();
    EXPECT_EQ(grid.controller.configureCount() - afterPaint, metrics.columnCount());
    EXPECT_EQ(grid.controller.collectionView()->visibleItems().front()->itemIndex, metrics.columnCount());
    // A cell on its own, outside any view. Reuse sets its index to -1, which matches no item, so a
    // search by index cannot find a recycled cell under its old number.
    MediaGridCollectionItem cell;
    cell.itemIndex = 4;
    cell.prepareForReuse();
    EXPECT_EQ(cell.itemIndex, -1);
}

// The tiles depend on the cell width, so a new width has to reach them all. Scrolling leaves the
// width alone, and configuring the rows that come into view is not counted as a refresh.
TEST(MediaGridController, AWidthChangeRefreshesTheTilesAndScrollingDoesNot)
{
    ShownGrid grid;
    grid.controller.update(stateWith(gridItems(500)), {});
    grid.render();
    const auto refreshes = grid.controller.refreshCount();
    grid.controller.collectionView()->scrollToOffset(600);
    grid.render();
    EXPECT_EQ(grid.controller.refreshCount(), refreshes);
    grid.controller.collectionView()->resize(900, 760);
    // The count is read after pending events have run, so a refresh that the resize puts off is
    // included.
    testing::processPendingEvents();
    EXPECT_EQ(grid.controller.refreshCount(), refreshes + 1);
}

// A default state has no items. Rendering it must work without any tile, and a scroll maximum of 0
// means that the empty layout claims no more height than the viewport has.
TEST(MediaGridController, NoItemsShowsAnEmptyGrid)
{
    ShownGrid grid;
    grid.controller.update(MediaGridState(), {});
    grid.render();
    EXPECT_TRUE(grid.controller.collectionView()->visibleItems().empty());
    EXPECT_EQ(grid.controller.collectionView()->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace pondlark
