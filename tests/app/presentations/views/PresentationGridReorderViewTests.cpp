// The grid editor of a presentation: incremental updates, the images asked for, double clicks,
// the cells' looks and the right clicks on cells and gaps (what it shares with the list runs in
// PresentationReorderEditorTests.cpp).
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationReorderCollectionView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"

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

TEST(PresentationGridReorderViewTests, TheWindowGetsTheGridEditorForTheGridKind)
{
    std::unique_ptr<PresentationEditorView> grid(
        makePresentationEditorView(ContentChildKind::gridEditor, nullptr));
    EXPECT_TRUE(dynamic_cast<PresentationGridReorderView *>(grid.get()));
    const std::unique_ptr<PresentationEditorView> matrix(makePresentationEditorView(ContentChildKind::matrixEditor, nullptr));
    EXPECT_FALSE(dynamic_cast<PresentationGridReorderView *>(matrix.get()));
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
    std::vector<QString> spoken;
    for (int row = 0; row < 3; ++row)
        spoken.push_back(editor.view.model().index(row).data(Qt::AccessibleDescriptionRole).toString());
    EXPECT_EQ(spoken, (std::vector<QString>{QStringLiteral("Now showing"), QString(), QStringLiteral("Now showing")}));
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
    EXPECT_EQ(editor.view.model().index(0).data(Qt::AccessibleDescriptionRole).toString(), QString());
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

} // namespace
} // namespace pondlark
