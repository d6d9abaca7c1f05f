// The grid editor of a presentation: incremental updates, the selection in both directions,
// scroll targets and the visible anchor, double clicks, the cells' looks and the entry menus.
#include "app/presentations/editors/PresentationEditorTestSupport.h"

#include "presentations/editors/PresentationGridCellDelegate.h"
#include "presentations/editors/PresentationGridReorderView.h"
#include "presentations/editors/PresentationReorderCollectionView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::actionTitled;
using testing::entriesNamed;
using testing::entryOf;
using testing::FakeThumbnailLoader;
using testing::menuTitles;
using testing::RecordedCallbacks;
using Editor = testing::GridEditor;
using Kind = PresentationEntryListModel::UpdateKind;

TEST(PresentationGridReorderViewTests, UpdatesAreIncrementalAndKeepSelectionAndScrolling)
{
    Editor editor(entriesNamed(300));
    EXPECT_EQ(editor.view.lastUpdate(), Kind::reset);
    const Uuid picked = editor.rows[40].id();
    editor.selected = {picked};
    editor.apply();
    EXPECT_EQ(editor.view.lastUpdate(), Kind::unchanged);
    editor.grid().verticalScrollBar()->setValue(500);
    const int scrolled = editor.grid().verticalScrollBar()->value();

    QSignalSpy reset(&editor.view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&editor.view.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&editor.view.model(), &QAbstractItemModel::rowsMoved);

    // A rating change reloads one row.
    editor.rows[7].item.rating = 5;
    editor.apply();
    EXPECT_EQ(editor.view.lastUpdate(), Kind::batch);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 7);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 7);

    // A reorder moves rows; the selected entry stays selected where it went.
    std::rotate(editor.rows.begin(), editor.rows.begin() + 41, editor.rows.begin() + 42); // 41 to front
    editor.apply();
    EXPECT_EQ(editor.view.lastUpdate(), Kind::batch);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(editor.selectedRows(), std::vector<int>{41});
    EXPECT_EQ(editor.grid().verticalScrollBar()->value(), scrolled);

    // A thumbnail-size change is one range of changed rows and one new square.
    changed.clear();
    const QSize square = editor.grid().gridSize();
    editor.inputs.thumbnailSize = 160;
    editor.apply();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(editor.grid().gridSize(), square);
    EXPECT_EQ(reset.count(), 0);

    // A file-name change resets the rows.
    editor.inputs.showsFileNames = false;
    editor.apply();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(editor.selectedRows(), std::vector<int>{41});
    EXPECT_EQ(editor.recorded.bindingWrites, 0);
}

TEST(PresentationGridReorderViewTests, SelectionGoesBothWaysWithoutEcho)
{
    Editor editor(entriesNamed(6));
    editor.selected = {editor.rows[1].id(), editor.rows[4].id()};
    editor.apply();
    EXPECT_EQ(editor.selectedRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(editor.recorded.bindingWrites, 0);

    // From the grid: ascending positions, the last is primary and anchor; catalog items follow.
    QItemSelection picked;
    picked.select(editor.view.model().index(5), editor.view.model().index(5));
    picked.select(editor.view.model().index(2), editor.view.model().index(2));
    editor.grid().selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
    const std::unordered_set<Uuid> expected{editor.rows[2].id(), editor.rows[5].id()};
    EXPECT_EQ(editor.recorded.selectedEntryIDs, expected);
    EXPECT_EQ(editor.recorded.selectedEntryID, std::optional<Uuid>(editor.rows[5].id()));
    EXPECT_EQ(editor.recorded.anchor, std::optional<Uuid>(editor.rows[5].id()));
    const std::unordered_set<Uuid> items{editor.rows[2].item.id, editor.rows[5].item.id};
    EXPECT_EQ(editor.recorded.selectedItemIDs, items);

    // The window hands the written selection back: it already matches, nothing is written.
    const int writes = editor.recorded.bindingWrites;
    editor.selected = expected;
    editor.apply();
    EXPECT_EQ(editor.recorded.bindingWrites, writes);
}

TEST(PresentationGridReorderViewTests, ScrollTargetsAreClearedAndTheAnchorReported)
{
    Editor editor(entriesNamed(400));
    editor.settle();
    ASSERT_FALSE(editor.recorded.visibleAnchors.empty());
    EXPECT_EQ(editor.recorded.visibleAnchors.back(), editor.rows[0].id());

    // An entry that is not shown leaves the binding alone.
    editor.inputs.scrollTargetEntryID = Uuid::random();
    editor.apply();
    editor.settle();
    EXPECT_EQ(editor.recorded.scrollTargetWrites, 0);

    // A target replaced before the first was cleared: only the newer one is cleared.
    editor.inputs.scrollTargetEntryID = editor.rows[200].id();
    editor.apply();
    editor.inputs.scrollTargetEntryID = editor.rows[300].id();
    editor.apply();
    editor.settle();
    QTRY_VERIFY_WITH_TIMEOUT(editor.recorded.scrollTargetWrites == 1, 2000);
    ASSERT_TRUE(editor.recorded.scrollTarget);
    EXPECT_FALSE(*editor.recorded.scrollTarget);
    EXPECT_TRUE(editor.grid().viewport()->rect().intersects(editor.cellRect(300)));
    // The anchor is the first cell reaching into the viewport.
    const Uuid anchor = editor.recorded.visibleAnchors.back();
    const int anchorRow = editor.view.model().rowOf(anchor);
    EXPECT_GT(anchorRow, 0);
    EXPECT_GE(editor.cellRect(anchorRow).bottom(), 0);
    EXPECT_LT(editor.cellRect(anchorRow - 1).bottom(), 0);
}

TEST(PresentationGridReorderViewTests, ImagesAreAskedForTheCellsAboutToShowOnly)
{
    Editor editor(entriesNamed(2000));
    editor.settle();
    // The visible cells and one page beyond, not all two thousand.
    const int first = editor.loader->loads;
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 200);
    // Cells whose image the cache holds are not asked for again.
    editor.loader->image = QImage(8, 6, QImage::Format_RGB32);
    editor.grid().verticalScrollBar()->setValue(editor.grid().verticalScrollBar()->maximum() / 2);
    editor.settle();
    EXPECT_EQ(editor.loader->loads, first);
}

TEST(PresentationGridReorderViewTests, TheWindowGetsTheGridEditorForLinearPresentationsOnly)
{
    std::unique_ptr<PresentationEditorView> grid(
        makePresentationEditorView(ContentChildKind::gridEditor, nullptr));
    EXPECT_TRUE(dynamic_cast<PresentationGridReorderView *>(grid.get()));
    for (const ContentChildKind other : {ContentChildKind::listEditor, ContentChildKind::matrixEditor}) {
        const std::unique_ptr<PresentationEditorView> view(makePresentationEditorView(other, nullptr));
        EXPECT_FALSE(dynamic_cast<PresentationGridReorderView *>(view.get()));
    }
}

TEST(PresentationGridReorderViewTests, DoubleClicksOpenAnItemAndIgnoreGaps)
{
    Editor editor(entriesNamed(3));
    const QRect cell = editor.cellRect(1);
    QTest::mouseDClick(editor.grid().viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(editor.recorded.previews.size(), 1u);
    EXPECT_EQ(editor.recorded.previews[0].id, editor.rows[1].item.id);
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[1].id()});

    // The gutter right of the cell and the space below the last row are empty space.
    QTest::mouseDClick(editor.grid().viewport(), Qt::LeftButton, {},
                       QPoint(cell.right() + 4, cell.center().y()));
    QTest::mouseDClick(editor.grid().viewport(), Qt::LeftButton, {},
                       QPoint(cell.center().x(), cell.bottom() + 60));
    EXPECT_EQ(editor.recorded.previews.size(), 1u);
}

// --- Cells ---

QColor pixel(const QImage &image, QPoint point)
{
    return image.pixelColor(point);
}

bool isOrange(const QColor &color)
{
    return color.red() > 200 && color.green() > 100 && color.green() < 190 && color.blue() < 60;
}

TEST(PresentationGridReorderViewTests, TheBeaconRingsEveryEntryOfTheShownItem)
{
    const Uuid shared = Uuid::random();
    Editor editor({entryOf("a.jpg", shared), entryOf("b.jpg"), entryOf("c.jpg", shared)});
    const auto ringed = [&] {
        const QImage shot = editor.grid().viewport()->grab().toImage();
        std::vector<bool> marks;
        for (int row = 0; row < 3; ++row) {
            const QRect cell = editor.cellRect(row);
            // On the ring's stroke, halfway down the left edge.
            marks.push_back(isOrange(pixel(shot, QPoint(cell.left() + 1, cell.center().y()))));
        }
        return marks;
    };
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
    EXPECT_EQ(ringed(), (std::vector<bool>{false, false, false}));
    PresenterCurrentSlideBeacon::shared().publish(editor.rows[1].item.id, std::nullopt);
    EXPECT_EQ(ringed(), (std::vector<bool>{false, true, false}));
    PresenterCurrentSlideBeacon::shared().publish(shared, std::nullopt);
    EXPECT_EQ(ringed(), (std::vector<bool>{true, false, true}));
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
}

TEST(PresentationGridReorderViewTests, CellsPaintFromTheCacheOnlyInBothAppearances)
{
    struct Case {
        const char *name;
        QColor window;
        double canvas;
        double well;
    };
    const Case cases[] = {{"light", QColor(236, 236, 236), 1.0, 0.9},
                          {"dark", QColor(40, 40, 40), 0.075, 0.205}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(entriesNamed(2));
        QPalette colors = editor.view.palette();
        colors.setColor(QPalette::Window, c.window);
        editor.view.setPalette(colors);
        // A new palette lays the grid out again; the cells are painted once it has.
        const QRect cell = editor.cellRect(0);
        const int loadsBefore = editor.loader->loads;
        QImage shot = editor.grid().viewport()->grab().toImage();
        // Painting asks the memory cache and starts no load.
        EXPECT_EQ(editor.loader->loads, loadsBefore);
        const auto level = [](const QColor &color) { return color.redF(); };
        EXPECT_NEAR(level(pixel(shot, QPoint(cell.right() + 4, cell.center().y()))), c.canvas, 0.01);
        // The placeholder: the well, where the block has no image (near its corner).
        EXPECT_NEAR(level(pixel(shot, cell.topLeft() + QPoint(12, 12))), c.well, 0.01);

        editor.loader->image = QImage(40, 30, QImage::Format_RGB32);
        editor.loader->image->fill(Qt::red);
        shot = editor.grid().viewport()->grab().toImage();
        const QColor middle = pixel(shot, cell.topLeft() + QPoint(6 + 60, 6 + 45));
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.green(), 40);
    }
}

// --- Menus ---

TEST(PresentationGridReorderViewTests, RightClicksOnACellAGapAndBelowTheLastRow)
{
    Editor editor(entriesNamed(3));
    const QRect cell = editor.cellRect(2);
    const QPoint gap(cell.left() - 4, cell.center().y());
    const QPoint below(cell.center().x(), cell.bottom() + 60);
    // Nothing selected: no menu on empty space.
    EXPECT_EQ(editor.grid().menuForPoint(gap), nullptr);
    EXPECT_EQ(editor.grid().menuForPoint(below), nullptr);

    // A cell outside the selection becomes the selection and the menu acts on it alone.
    editor.selected = {editor.rows[0].id(), editor.rows[1].id()};
    editor.apply();
    std::unique_ptr<QMenu> menu(editor.grid().menuForPoint(cell.center()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[2].id()});
    EXPECT_TRUE(actionTitled(*menu, "Remove from Presentation"));
    actionTitled(*menu, "Open")->trigger();
    ASSERT_EQ(editor.recorded.commands.size(), 1u);
    EXPECT_EQ(editor.recorded.commands[0].second, ContentViewCallbacks::IDs{editor.rows[2].item.id});

    // Empty space with a selection: the selection's menu.
    std::unique_ptr<QMenu> selection(editor.grid().menuForPoint(below));
    ASSERT_TRUE(selection);
    EXPECT_TRUE(actionTitled(*selection, "Remove from Presentation"));
}

TEST(PresentationGridReorderViewTests, MenuTitlesFollowTheTargets)
{
    testing::TemporaryDirectory folder;
    const QString dir = QString::fromStdString(folder.path().string());
    const QString existing = dir + "/on disk.jpg";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Uuid shared = Uuid::random();
    auto first = entryOf("first.jpg", shared);
    first.item.fileURL = QUrl::fromLocalFile(existing);
    first.item.originalStatus = BrowserItemOriginalStatus::available;
    auto again = entryOf("first.jpg", shared);
    again.item = first.item;
    auto video = entryOf("clip.mov");
    auto video2 = entryOf("clip2.mov");
    auto song = entryOf("song.mp3");
    song.item.fileURL = QUrl::fromLocalFile(dir + "/missing.mp3");
    song.item.originalStatus = BrowserItemOriginalStatus::offline;
    Editor editor({first, again, video, video2, song});

    const auto menuOf = [&](std::unordered_set<Uuid> selected, std::optional<int> clicked) {
        editor.selected = selected;
        editor.apply();
        return std::unique_ptr<QMenu>(clicked ? editor.view.menuForItem(*clicked)
                                              : editor.view.selectionMenu());
    };

    // Two entries of one item, the first ones: singular item titles, plural removal, no moves up.
    auto menu = menuOf({first.id(), again.id()}, std::nullopt);
    EXPECT_EQ(
        menuTitles(*menu),
        (QStringList{"Open", "Reveal in File Manager", "Copy Pathname", "Copy Image", "Open With",
                     "  No Helper Apps (off)", "  Open With Other...", "-", "Hide File Names", "-",
                     "Move to Top (off)", "Move Up (off)", "Move Down", "Move to Bottom", "-",
                     "Remove Selected from Presentation", "Remove from Catalog", "Move Original to Trash"}));
    actionTitled(*menu, "Open")->trigger();
    EXPECT_EQ(editor.recorded.commands.back().second, ContentViewCallbacks::IDs{shared});

    // One video: no "Copy Image"; two: "Copy Images". Missing files: "Open With Other..." is off.
    menu = menuOf({video.id()}, 2);
    EXPECT_FALSE(actionTitled(*menu, "Copy Image"));
    EXPECT_FALSE(actionTitled(*menu, "Open With Other...")->isEnabled());
    menu = menuOf({video.id(), video2.id()}, std::nullopt);
    EXPECT_TRUE(actionTitled(*menu, "Copy Images"));

    // The clicked audio entry heads its menu with "Play Audio", whatever else is selected;
    // offline originals offer no trash.
    menu = menuOf({video.id(), song.id()}, 4);
    EXPECT_EQ(menu->actions().front()->text(), "Play Audio");
    EXPECT_FALSE(actionTitled(*menu, "Move Originals to Trash"));
    menu = menuOf({video.id(), song.id()}, std::nullopt);
    EXPECT_NE(menu->actions().front()->text(), "Play Audio");

    // Everything selected: no move section, one separator before the removals.
    menu = menuOf({first.id(), again.id(), video.id(), video2.id(), song.id()}, std::nullopt);
    EXPECT_FALSE(actionTitled(*menu, "Move Up"));
    const QStringList titles = menuTitles(*menu);
    EXPECT_EQ(titles[titles.indexOf("Hide File Names") + 1], "-");
    EXPECT_TRUE(titles[titles.indexOf("Hide File Names") + 2].startsWith("Remove"));
}

TEST(PresentationGridReorderViewTests, HelpersAndStaleIdentifiers)
{
    testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "a.jpg").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto entries = entriesNamed(3);
    entries[0].item.fileURL = QUrl::fromLocalFile(path);
    Editor editor(entries);
    editor.inputs.helperApps = {{"Tom & Jerry", "/usr/bin/tj"}};
    editor.selected = {entries[0].id()};
    editor.apply();

    std::unique_ptr<QMenu> menu(editor.view.selectionMenu());
    ASSERT_TRUE(menu);
    QAction *helper = actionTitled(*menu, "Tom && Jerry");
    ASSERT_TRUE(helper);
    EXPECT_TRUE(actionTitled(*menu, "Open With Other...")->isEnabled());
    helper->trigger();
    ASSERT_EQ(editor.recorded.commands.size(), 1u);
    EXPECT_EQ(editor.recorded.commands[0].first, "helper:Tom & Jerry");

    // The entry leaves the presentation before a command of the open menu runs.
    editor.rows.erase(editor.rows.begin());
    editor.apply();
    actionTitled(*menu, "Remove from Presentation")->trigger();
    actionTitled(*menu, "Open")->trigger();
    EXPECT_EQ(editor.recorded.commands.size(), 1u);
}

} // namespace
} // namespace pondlark
