// The matrix editor's canvas, offscreen: where a point lands, when the snapshot is built again,
// clicks and keys with their timing, drops on cells and headers, drags out, menus, and the
// painted header, placeholder, ring and drag preview in both appearances.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "appearance/AppPalette.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "presentations/views/PresentationMatrixGridView.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace pondlark {
namespace {

using Hit = PresentationMatrixGeometry::Hit;

// The window around the canvas: entries named by letters, its selection written back by the
// bindings, every commit recorded and applied as the window does, with the next update.
struct MatrixWindow {
    // Map nodes keep their place, so the references handed out by add() stay good while more
    // letters are added.
    std::map<char, PresentationBrowserItem> entries;
    // These are copies of the entries. A later change to an entry in the map does not reach the
    // canvas until it is copied here as well.
    std::vector<PresentationBrowserItem> rows;
    std::vector<BrowserItem> catalog;
    // The stored layout, which each commit replaces. It may still hold an entry whose item has
    // gone from the catalog and the rows.
    std::vector<SavedSlideshowItem> stored;
    // Tests raise this by hand whenever they change the catalog, since it is handed to the view
    // next to the catalog as the sign of a change.
    std::int64_t revision = 1;
    // From here to scrollTarget the members play the part of the bindings: the callbacks write
    // them, and the next apply() hands them back to the view.
    std::unordered_set<Uuid> selected;
    std::optional<Uuid> primary;
    std::optional<Uuid> anchor;
    std::unordered_set<Uuid> selectedItems;
    std::optional<Uuid> scrollTarget;
    std::vector<std::string> commits;
    std::vector<BrowserItem> previews;
    testing::RecordedCallbacks recorded;
    double thumbnailSize = 100;
    std::shared_ptr<testing::FakeThumbnailLoader> loader = std::make_shared<testing::FakeThumbnailLoader>();
    // The order of these members matters. The loader uses the decoder and the priority, and the
    // view uses the loader, so each is built after what it needs and destroyed before it.
    testing::PreheatDecoder decoder;
    ThumbnailViewportPriority viewportPriority;
    ThumbnailImageLoader preheatLoader{
        1, viewportPriority, [this](const ThumbnailImageRequest &request) { return decoder.decode(request); }};
    PresentationMatrixGridView view{nullptr, loader, &preheatLoader};

    // "A00 B10 E01": letter, row, column of each stored entry.
    explicit MatrixWindow(std::string_view layout)
    {
        // An entry takes four characters, three of its own and a space, so the three entries of
        // the example start at 0, 4 and 8. Row and column are one digit each, which keeps such
        // layouts within 0 to 9. An empty layout adds nothing; tests that need more fill the lists
        // themselves.
        for (std::size_t i = 0; i + 2 < layout.size() + 1; i += 4) {
            PresentationBrowserItem &entry = add(layout[i]);
            entry.slideshowItem.row = layout[i + 1] - '0';
            entry.slideshowItem.column = layout[i + 2] - '0';
            stored.push_back(entry.slideshowItem);
            // The copy is taken only after row and column are set, so the shown row and the stored
            // entry agree from the start.
            rows.push_back(entry);
        }
        view.resize(700, 500);
        apply();
        view.show();
    }
    // Makes a fresh entry for the letter and puts its item into the catalog only. Neither the rows
    // nor the stored layout know of it, which lets a test offer an item that is not yet in the
    // presentation. After the first apply() the caller must raise the revision too.
    PresentationBrowserItem &add(char letter)
    {
        PresentationBrowserItem &entry = entries[letter];
        entry = testing::entryOf(QString(QChar(letter)));
        entry.item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/%1.jpg").arg(QChar(letter)));
        catalog.push_back(entry.item);
        return entry;
    }
    // Accepts the id of an entry as well as that of its item, so one lookup serves selections,
    // catalog mirrors and commits. An id that belongs to no letter shows up as a question mark in
    // the compared text instead of vanishing.
    char letterOf(const Uuid &id) const
    {
        for (const auto &[letter, entry] : entries)
            if (entry.id() == id || entry.item.id == id)
                return letter;
        return '?';
    }
    std::string letters(const std::unordered_set<Uuid> &ids) const
    {
        std::string text;
        for (const Uuid &id : ids)
            text += letterOf(id);
        // An unordered set has no fixed order, so the letters are sorted to give a text that can
        // be compared.
        std::ranges::sort(text);
        return text;
    }
    ContentViewCallbacks callbacks()
    {
        // The recording callbacks come first, and those whose effect the tests need are then
        // replaced. Commands that are not replaced still end up in recorded.
        ContentViewCallbacks cb = recorded.make();
        cb.setSelectedEntryIDs = [this](std::unordered_set<Uuid> ids) { selected = std::move(ids); };
        cb.setSelectedEntryID = [this](std::optional<Uuid> id) { primary = id; };
        cb.setSelectionAnchorEntryID = [this](std::optional<Uuid> id) { anchor = id; };
        cb.setSelectedItemIDs = [this](std::unordered_set<Uuid> ids) { selectedItems = std::move(ids); };
        cb.setScrollTargetEntryID = [this](std::optional<Uuid> id) { scrollTarget = id; };
        cb.onOpenPreview = [this](const BrowserItem &item) { previews.push_back(item); };
        // Writes the layout in the notation of the constructor, in the order in which the list
        // arrives, so a comparison checks order as well as places. An entry without a row or
        // column would show as -1.
        cb.onCommitLayout = [this](const std::vector<SavedSlideshowItem> &layout) {
            std::string text;
            for (const SavedSlideshowItem &item : layout) {
                if (!text.empty())
                    text += ' ';
                text += letterOf(item.itemID);
                text += std::to_string(item.row.value_or(-1)) + std::to_string(item.column.value_or(-1));
            }
            commits.push_back(text);
            // The library takes the list; the window updates the editor with it at once.
            stored = layout;
            // This runs inside the view's own commit call, so the view gets the new list before
            // that call returns, and true then tells it that the layout was taken.
            apply();
            return true;
        };
        return cb;
    }
    // Hands the whole state to the view afresh. Rows, catalog and both selection sets go as
    // pointers into this window, the rest by value, so a test can change a member and call apply()
    // again to play the next update.
    void apply()
    {
        PresentationEditorInputs inputs;
        inputs.kind = ContentChildKind::matrixEditor;
        inputs.rows = &rows;
        inputs.catalogItems = &catalog;
        inputs.catalogItemsRevision = revision;
        inputs.slideshowItems = stored;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedEntryID = primary;
        inputs.selectionAnchorEntryID = anchor;
        inputs.selectedCatalogItemIDs = &selectedItems;
        inputs.scrollTargetEntryID = scrollTarget;
        inputs.thumbnailSize = thumbnailSize;
        view.apply(inputs, callbacks());
    }
    QPoint cellPoint(std::int64_t row, std::int64_t column) const
    {
        // In viewport coordinates, so the point follows the scroll position and can go straight
        // into a mouse or drag event.
        return view.cellRectInViewport(row, column).center();
    }
    QPoint headerPoint(std::int64_t column) const { return view.headerRectInViewport(column).center(); }
    void click(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, point);
        // The click has written its result into the members above; without this the view would not
        // get it back as input. A click that waits for the double-click time acts only later, so
        // the tests wait and apply again for those.
        apply();
    }
    // Sets the selection from outside, as the window would, and leaves the anchor as it is. The
    // last letter becomes the primary entry. The letters must have been added before, as the map
    // would otherwise make blank entries for them.
    void select(std::string_view letters)
    {
        selected.clear();
        selectedItems.clear();
        for (const char letter : letters) {
            selected.insert(entries[letter].id());
            selectedItems.insert(entries[letter].item.id);
            primary = entries[letter].id();
        }
        apply();
    }
};

TEST(PresentationMatrixCanvas, MeasuresAndHitTestsTheHeaderBeforeTheCells)
{
    // A thumbnail takes three quarters of its width in height. Below 140 the names add 32, so 100
    // gives 75 + 32 = 107; from 140 on they add 66, so 140 gives 105 + 66 = 171. The pair 139.99
    // and 140 pins that step.
    const PresentationMatrixGeometry names140 = PresentationMatrixGeometry::make(140, true, 3, 2);
    EXPECT_DOUBLE_EQ(names140.cell.height(), 171);
    EXPECT_DOUBLE_EQ(PresentationMatrixGeometry::make(139.99, true, 1, 1).cell.height(), 0.75 * 139.99 + 32);
    EXPECT_DOUBLE_EQ(PresentationMatrixGeometry::make(40, false, 1, 1).cell.height(), 72);
    // The preview is as wide as a cell, twelve more than the thumbnail, but at most 180: size 100
    // gives 112, while 200 would give 212 and is held.
    EXPECT_DOUBLE_EQ(PresentationMatrixGeometry::make(200, true, 1, 1).dragPreviewWidth(), 180);
    EXPECT_DOUBLE_EQ(PresentationMatrixGeometry::make(100, true, 1, 1).dragPreviewWidth(), 112);

    // t = 100 with names: cells 112 by 107; the strip is at 16 until scrolled past, rows from 58.
    const PresentationMatrixGeometry g = PresentationMatrixGeometry::make(100, true, 3, 3);
    // The width comes to 16 + 336 + 32 + 16 = 400 and the height to 58 + 321 + 16 + 16 = 411. The
    // next line shows that a wider viewport stretches the width.
    EXPECT_EQ(g.contentSize(), QSize(16 + 3 * 112 + 2 * 16 + 16, 58 + 3 * 107 + 2 * 8 + 16));
    EXPECT_EQ(g.contentSize(900).width(), 900);
    struct Case {
        const char *name;
        QPointF point;
        QPointF scroll;
        Hit hit;
    };
    // Columns repeat every 112 + 16 = 128 pixels and rows every 107 + 8 = 115. The strip takes 42
    // pixels and stops at the top edge once scrolled past. With a scroll of 130 the point at y 30
    // would be in row 0 by its content position of 160, but the strip covers it; y 50 is past the
    // strip and means content 180, in row 1, which starts at 173.
    const Case cases[] = {
        {"first header", {20, 20}, {0, 0}, {Hit::Kind::header, 0, 0}},
        {"second header", {16 + 112 + 16 + 5, 30}, {0, 0}, {Hit::Kind::header, 0, 1}},
        {"between headers", {16 + 112 + 8, 30}, {0, 0}, {}},
        {"below the headers, in the strip", {20, 16 + 26 + 4}, {0, 0}, {}},
        {"above the strip", {20, 8}, {0, 0}, {}},
        {"first cell", {20, 60}, {0, 0}, {Hit::Kind::cell, 0, 0}},
        {"between rows", {20, 58 + 107 + 4}, {0, 0}, {}},
        {"second row, third column", {2 * 128 + 20, 58 + 115 + 1}, {0, 0}, {Hit::Kind::cell, 1, 2}},
        {"a pinned header over scrolled rows", {20, 10}, {0, 200}, {Hit::Kind::header, 0, 0}},
        {"the strip covers a row beneath it", {20, 30}, {0, 130}, {}},
        {"the row just below the pinned strip", {20, 50}, {0, 130}, {Hit::Kind::cell, 1, 0}},
        {"headers follow the horizontal scroll", {20, 20}, {128, 0}, {Hit::Kind::header, 0, 1}},
        {"past the last column", {16 + 3 * 128 + 10, 60}, {0, 0}, {}},
        {"past the last row", {20, 58 + 3 * 115 + 10}, {0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.hitTest(c.point, c.scroll), c.hit);
    }
    // The answer is a half-open range of rows. The ten pixels from 173 on touch row 1 alone, so it
    // is 1 to 2, and a span far past the content is cut to the three rows there are.
    EXPECT_EQ(g.rowsIn(58 + 115, 10), (std::pair<std::int64_t, std::int64_t>{1, 2}));
    EXPECT_EQ(g.rowsIn(0, 1e6), (std::pair<std::int64_t, std::int64_t>{0, 3}));
}

TEST(PresentationMatrixCanvas, IsTheEditorOfMatrixPresentations)
{
    QWidget region;
    // The editors have a parent here, but they are declared after it and so go first. The parent
    // therefore never deletes them a second time.
    const std::unique_ptr<PresentationEditorView> matrix(
        makePresentationEditorView(ContentChildKind::matrixEditor, &region));
    EXPECT_TRUE(dynamic_cast<PresentationMatrixEditorView *>(matrix.get()));
    const std::unique_ptr<PresentationEditorView> grid(
        makePresentationEditorView(ContentChildKind::gridEditor, &region));
    EXPECT_FALSE(dynamic_cast<PresentationMatrixEditorView *>(grid.get()));
}

TEST(PresentationMatrixCanvas, BuildsTheSnapshotOnlyWhenItsInputsChange)
{
    MatrixWindow window("A00 B10 E01");
    EXPECT_EQ(window.view.snapshotBuilds(), 1);
    window.apply();
    window.select("AB");
    window.scrollTarget = window.entries['B'].id();
    window.apply();
    EXPECT_EQ(window.view.snapshotBuilds(), 1) << "selection and scroll build none";

    // The revision stays as it is on purpose: a changed layout must be noticed by itself.
    window.stored[0].row = 3;
    window.apply();
    EXPECT_EQ(window.view.snapshotBuilds(), 2);
    // A now sits in row 3, so rows 0 to 3 are in use, and the snapshot keeps one empty row beyond
    // them.
    EXPECT_EQ(window.view.snapshot().rowCount, 5);
    // E's item leaves the catalog: the window shows no row for it, the stored entry stays.
    window.catalog.pop_back();
    window.rows.pop_back();
    ++window.revision;
    window.apply();
    EXPECT_EQ(window.view.snapshotBuilds(), 3);
    EXPECT_FALSE(window.view.snapshot().positionByItemID.contains(window.entries['E'].id()));
    // With E gone its old cell is empty, so a click there moves the selected B to row 0 of column
    // 1. Column 0 closes up behind it, which takes A from row 3 to row 2. The move waits for the
    // double-click time, hence the polling.
    window.select("B");
    window.click(window.cellPoint(0, 1));
    ASSERT_TRUE(testing::waitUntil([&] { return !window.commits.empty(); }));
    EXPECT_EQ(window.commits, std::vector<std::string>{"B01 A20"})
        << "the commit keeps no entry of a gone item";
    // The commit callback applied the new list once, and that made one build, not two.
    EXPECT_EQ(window.view.snapshotBuilds(), 4);
    window.thumbnailSize = 140;
    window.apply();
    EXPECT_EQ(window.view.snapshotBuilds(), 5);
    // Cells are twelve pixels wider than the thumbnail: 140 + 12.
    EXPECT_DOUBLE_EQ(window.view.geometry().cell.width(), 152);
}

// The item ids the preheat must ask for: the cells of the columns in view, row by row, from one
// row above the rows in view to max(rows in view, four) rows below them, found from the painted
// rects of the canvas.
std::vector<QUuid> expectedPreheat(const MatrixWindow &window)
{
    const PresentationMatrixSnapshot &snapshot = window.view.snapshot();
    const QRect viewport = window.view.viewport()->rect();
    const int stripBottom = window.view.headerRectInViewport(0).bottom();
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> columns;
    for (std::int64_t row = 0; row < snapshot.rowCount; ++row) {
        // A row has the same top and bottom in every column, so column 0 can stand for all of
        // them; row 0 does the same for the columns below.
        const QRect cell = window.view.cellRectInViewport(row, 0);
        // A row counts as soon as any part of it shows between the header and the lower edge. One
        // that lies wholly behind the header does not.
        if (cell.bottom() > stripBottom && cell.top() < viewport.height())
            rows.push_back(row);
    }
    for (std::int64_t column = 0; column < snapshot.columnCount; ++column) {
        const QRect cell = window.view.cellRectInViewport(0, column);
        if (cell.right() >= 0 && cell.left() < viewport.width())
            columns.push_back(column);
    }
    std::vector<QUuid> ids;
    if (rows.empty() || columns.empty())
        return ids;
    const std::int64_t visible = std::ssize(rows);
    // With rows 10 to 13 in view this gives 9 up to but not including 14 + 4 = 18. With only two
    // in view, 10 and 11, the least of four applies and the end is 16. Both ends are held within
    // the snapshot.
    const std::int64_t first = std::max<std::int64_t>(rows.front() - 1, 0);
    const std::int64_t end = std::min(rows.back() + 1 + std::max<std::int64_t>(visible, 4), snapshot.rowCount);
    // Row by row and left to right, the order in which the requests must come. Cells without an
    // entry ask for nothing.
    for (std::int64_t row = first; row < end; ++row)
        for (const std::int64_t column : columns)
            if (const auto &entry = snapshot.cellAt(row, column).entry)
                ids.push_back(testing::requestIDOf(entry->item.id));
    return ids;
}

TEST(PresentationMatrixCanvas, PreheatsTheVisibleColumnsAroundTheRowsInViewOnce)
{
    // Nine columns of forty rows, with a hole in every column, wider and taller than the view.
    MatrixWindow window("");
    for (std::int64_t placed = 0; placed < 9 * 40; ++placed) {
        const std::int64_t row = placed / 9;
        const std::int64_t column = placed % 9;
        // The hole moves down a row with each column, from row 7 in column 0 to row 15 in column
        // 8. That leaves 351 entries in 360 places.
        if (row == 7 + column)
            continue;
        PresentationBrowserItem entry = testing::entryOf(QStringLiteral("item%1.jpg").arg(placed));
        entry.slideshowItem.row = row;
        entry.slideshowItem.column = column;
        window.catalog.push_back(entry.item);
        window.stored.push_back(entry.slideshowItem);
        window.rows.push_back(entry);
    }
    ++window.revision;
    // The spy must exist before apply(), so that it cannot miss the signal it waits for.
    QSignalSpy settled(&window.view, &PresentationMatrixGridView::visibleAreaSettled);
    window.apply();
    ASSERT_TRUE(settled.wait(testing::eventTimeoutMilliseconds));
    // Loading has to come to rest before the record is cleared, or a late decode of the first area
    // would be counted for the second.
    window.view.preheater().waitForDone();
    {
        std::lock_guard lock(window.decoder.mutex);
        window.decoder.decoded.clear();
    }

    // Halfway in both directions, so neither the first row nor the first column serves as a
    // convenient start.
    window.view.verticalScrollBar()->setValue(window.view.verticalScrollBar()->maximum() / 2);
    window.view.horizontalScrollBar()->setValue(window.view.horizontalScrollBar()->maximum() / 2);
    ASSERT_TRUE(settled.wait(testing::eventTimeoutMilliseconds));
    window.view.preheater().waitForDone();
    const std::vector<QUuid> expected = expectedPreheat(window);
    // Makes sure that the comparison below is not won by two empty or nearly empty lists.
    ASSERT_GT(expected.size(), 8u);
    EXPECT_EQ(window.decoder.decodedNow(), expected);

    // The same cells again start nothing, though the first loop has finished.
    window.view.verticalScrollBar()->setValue(window.view.verticalScrollBar()->value() + 1);
    ASSERT_TRUE(settled.wait(testing::eventTimeoutMilliseconds));
    window.view.preheater().waitForDone();
    EXPECT_EQ(window.decoder.decodedNow().size(), expected.size());

    // Hidden, the canvas stops the loop before its next request.
    {
        std::lock_guard lock(window.decoder.mutex);
        window.decoder.decoded.clear();
        // From here on a decode that has begun stays inside the decoder until release() is called,
        // which gives the test a moment when exactly one request is under way.
        window.decoder.held = true;
    }
    window.view.verticalScrollBar()->setValue(window.view.verticalScrollBar()->maximum());
    ASSERT_TRUE(settled.wait(testing::eventTimeoutMilliseconds));
    ASSERT_TRUE(window.decoder.waitForDecodes(1));
    // The order matters: the canvas is hidden while the first decode is still held. Were it
    // released first, the loop could go on to its second request before the hiding took effect.
    window.view.hide();
    window.decoder.release();
    window.view.preheater().waitForDone();
    // The request already begun is finished and recorded; no second one follows.
    EXPECT_EQ(window.decoder.decodedNow().size(), 1u);
}

TEST(PresentationMatrixCanvas, ClicksSelectWithModifiersAndMirrorTheCatalog)
{
    MatrixWindow window("A00 B10 E01 F11");
    // The plain click on A also sets the anchor, from which the Shift click on F spans rows 0 to 1
    // and columns 0 to 1. The Control click then takes B alone out of the four.
    window.click(window.cellPoint(0, 0));
    EXPECT_EQ(window.letters(window.selected), "A");
    EXPECT_EQ(window.letters(window.selectedItems), "A");
    window.click(window.cellPoint(1, 1), Qt::ShiftModifier);
    EXPECT_EQ(window.letters(window.selected), "ABEF") << "a rectangle of the grid";
    window.click(window.cellPoint(1, 0), Qt::ControlModifier);
    EXPECT_EQ(window.letters(window.selected), "AEF");
    EXPECT_EQ(window.letters(window.selectedItems), "AEF");
    EXPECT_FALSE(window.view.deferredClick().isPending()) << "a filled cell acts on release";

    window.click(window.headerPoint(1));
    // Unlike a filled cell, a header waits to see whether a second click follows. Only when the
    // wait is over does the selection change, so apply() is called again after it.
    EXPECT_TRUE(window.view.deferredClick().isPending());
    ASSERT_TRUE(testing::waitUntil([&] { return !window.view.deferredClick().isPending(); }));
    window.apply();
    EXPECT_EQ(window.letters(window.selected), "EF") << "the whole column";
    // The view's own selection and the bound set must agree once the update has gone round.
    EXPECT_EQ(window.view.selection().selectedEntryIDs, window.selected);

    // A double click opens the entry; its second release acts no more.
    QTest::mouseDClick(window.view.viewport(), Qt::LeftButton, Qt::NoModifier, window.cellPoint(0, 0));
    window.apply();
    ASSERT_EQ(window.previews.size(), 1u);
    EXPECT_EQ(window.previews[0].id, window.entries['A'].item.id);
    // The first click of the pair has selected A alone, replacing the column chosen before.
    EXPECT_EQ(window.letters(window.selected), "A");
    EXPECT_TRUE(window.commits.empty());
}

TEST(PresentationMatrixCanvas, AnEmptyCellWaitsAndADoubleClickThereChangesNothing)
{
    MatrixWindow window("A00 B10 E01");
    window.select("A");
    // The first click of the pair starts the wait for a move, and the second must call it off, so
    // nothing is pending right after.
    QTest::mouseDClick(window.view.viewport(), Qt::LeftButton, Qt::NoModifier, window.cellPoint(2, 2));
    EXPECT_FALSE(window.view.deferredClick().isPending());
    // Time for a move that was not called off to show itself; without it the checks below would
    // pass too early.
    testing::settleBackgroundWork();
    EXPECT_TRUE(window.commits.empty());
    EXPECT_EQ(window.letters(window.selected), "A");

    // A press elsewhere first, so that the next click is no second click of the double click.
    window.click(QPoint(2, 2));
    window.click(window.cellPoint(2, 2));
    EXPECT_TRUE(window.view.deferredClick().isPending());
    EXPECT_TRUE(window.commits.empty()) << "the first click of an empty cell waits";
    ASSERT_TRUE(testing::waitUntil([&] { return !window.commits.empty(); }));
    // A goes to row 2 of column 2, and B moves up from row 1 into the place A left. The text lists
    // the entries row by row.
    EXPECT_EQ(window.commits, std::vector<std::string>{"B00 E01 A22"});
    window.apply();
    EXPECT_EQ(window.letters(window.selected), "A") << "the moved entry stays selected";
}

TEST(PresentationMatrixCanvas, KeysMoveTheSelectionOverEmptyCells)
{
    MatrixWindow window("A00 B20 E01");
    // The update after each key feeds the new selection back, so that the next key starts from it.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window.view, key, modifiers);
        window.apply();
    };
    press(Qt::Key_Down);
    EXPECT_EQ(window.letters(window.selected), "A") << "with nothing selected the first entry";
    press(Qt::Key_Down);
    EXPECT_EQ(window.letters(window.selected), "B") << "row 1 is empty and passed over";
    // Shift extends from B up to A, again across the empty row.
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(window.letters(window.selected), "AB");
    // Without Shift the range is dropped and E, beside A in row 0, is left alone.
    press(Qt::Key_Right);
    EXPECT_EQ(window.letters(window.selected), "E");
    press(Qt::Key_Right);
    EXPECT_EQ(window.letters(window.selected), "E") << "no entry that way";
    press(Qt::Key_Return);
    ASSERT_EQ(window.previews.size(), 1u);
    press(Qt::Key_Escape);
    EXPECT_TRUE(window.selected.empty());
}

// Starts a drag from the given place without the platform's own drag loop: the view hands its data
// to the starter set here, and the caller then owns it. A null result means that the view started
// no drag. The preview is filled only if asked for.
std::unique_ptr<QMimeData> startedDrag(MatrixWindow &window, Hit hit, QPixmap *preview = nullptr)
{
    std::unique_ptr<QMimeData> data;
    window.view.setDragStarter([&](QMimeData *made, const QPixmap &image, Qt::DropActions) {
        data.reset(made);
        if (preview)
            *preview = image;
    });
    window.view.startDragAt(hit);
    return data;
}

// A drag arriving over the viewport: enter at the first point, then a move to each further one.
Qt::DropAction hover(MatrixWindow &window, const QMimeData &data, const std::vector<QPoint> &points,
                     Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
    // The event is sent straight to the viewport and handled before the call returns. If entering
    // is refused no move follows, and the answer is to ignore the drag.
    QDragEnterEvent enter(points.front(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.view.viewport(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    Qt::DropAction answer = enter.dropAction();
    // The first point gets a move of its own after the enter. Only the answer to the last move
    // counts, and a move that is refused turns an accepted drag back into an ignored one.
    for (const QPoint &point : points) {
        QDragMoveEvent move(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.view.viewport(), &move);
        answer = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    return answer;
}

bool drop(MatrixWindow &window, const QMimeData &data, QPoint point,
          Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
    // The event carries its own point, so a drop can land somewhere other than where hover() last
    // was. apply() then brings the view up to date, and the result tells whether the drop was
    // taken.
    QDropEvent dropped(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.view.viewport(), &dropped);
    window.apply();
    return dropped.isAccepted();
}

TEST(PresentationMatrixCanvas, DragsCarryTheSelectionOrTheColumnCapturedAtTheStart)
{
    MatrixWindow window("A00 B10 E01 F11");
    window.select("BEF");
    QPixmap preview;
    const std::unique_ptr<QMimeData> single = startedDrag(window, {Hit::Kind::cell, 0, 0}, &preview);
    ASSERT_TRUE(single);
    EXPECT_EQ(presentationReorderEntryIDs(single.get()), std::vector<Uuid>{window.entries['A'].id()});
    EXPECT_EQ(window.letters(window.selected), "BEF") << "an unselected cell drags itself alone";
    // The preview has the width of a cell at thumbnail size 100.
    EXPECT_EQ(preview.deviceIndependentSize().toSize(), QSize(112, 30));

    // F is part of the selection, so the drag takes all three entries.
    const std::unique_ptr<QMimeData> group = startedDrag(window, {Hit::Kind::cell, 1, 1});
    EXPECT_EQ(
        presentationReorderEntryIDs(group.get()),
        (std::vector<Uuid>{window.entries['B'].id(), window.entries['E'].id(), window.entries['F'].id()}))
        << "the selection in stored order";

    const std::unique_ptr<QMimeData> column = startedDrag(window, {Hit::Kind::header, 0, 1});
    // A column travels as a payload of its own kind, so that a drop can tell it from a group of
    // single entries. It lists the entries from the top down.
    const std::optional<PresentationMatrixDragPayload> payload = readMatrixDragPayload(column.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->kind, PresentationMatrixDragKind::column);
    EXPECT_EQ(payload->itemIDs, (std::vector<Uuid>{window.entries['E'].id(), window.entries['F'].id()}));
    EXPECT_TRUE(column->hasFormat(itemIDsMimeType())) << "the catalog items for the browser";

    // A place without entries starts no drag, so the starter is not called and the result is null.
    EXPECT_FALSE(startedDrag(window, {Hit::Kind::header, 0, 2})) << "an empty column";
    EXPECT_FALSE(startedDrag(window, {Hit::Kind::cell, 2, 0})) << "an empty cell";
}

TEST(PresentationMatrixCanvas, DropsOnCellsAndHeaders)
{
    MatrixWindow window("A00 B10 E01 F11");
    // Own entries move; the ring follows the pointer from cell to cell.
    const std::unique_ptr<QMimeData> own = startedDrag(window, {Hit::Kind::cell, 0, 0});
    EXPECT_EQ(hover(window, *own, {window.cellPoint(0, 0), window.cellPoint(0, 1), window.cellPoint(2, 1)}),
              Qt::MoveAction);
    EXPECT_EQ(window.view.targetedPosition(), (PresentationMatrixPosition{2, 1}));
    // Over a header the target is a column to append to, and the cell's ring must go at the same
    // time; the two are never set together here.
    EXPECT_EQ(hover(window, *own, {window.headerPoint(2)}), Qt::MoveAction);
    EXPECT_FALSE(window.view.targetedPosition());
    EXPECT_EQ(window.view.targetedAppendColumn(), 2);
    // The drop acts on its own point in column 1, not on the header hovered last. A leaves column
    // 0, B moves up to row 0, and A lands below E and F in row 2.
    EXPECT_TRUE(drop(window, *own, window.cellPoint(2, 1)));
    EXPECT_FALSE(window.view.targetedAppendColumn());
    EXPECT_EQ(window.commits.back(), "B00 E01 F11 A21");

    // A column onto a header moves the column.
    const std::unique_ptr<QMimeData> column = startedDrag(window, {Hit::Kind::header, 0, 1});
    EXPECT_EQ(hover(window, *column, {window.headerPoint(0)}), Qt::MoveAction);
    EXPECT_TRUE(drop(window, *column, window.headerPoint(0)));
    EXPECT_EQ(window.commits.back(), "E00 B01 F10 A20");

    // Browser items are copied in as new entries.
    PresentationBrowserItem &x = window.add('X');
    ++window.revision;
    window.apply();
    QMimeData browser;
    browser.setData(itemIDsMimeType(), itemIDsPasteboardText({x.item.id}).toUtf8());
    // Column 0 is filled down to row 2, which makes row 3 the spare row at the end.
    EXPECT_EQ(hover(window, browser, {window.cellPoint(3, 0)}), Qt::CopyAction);
    EXPECT_TRUE(drop(window, browser, window.cellPoint(3, 0)));
    EXPECT_EQ(window.commits.back(), "E00 B01 F10 A20 X30");

    // Files from another program: Copy only, known paths only, nothing opened.
    QMimeData files;
    // The first path is that of B, so it yields a new entry of an item already there, and B
    // appears twice in the commit. The web address yields nothing.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/photos/B.jpg")),
                   QUrl(QStringLiteral("https://example.com/B.jpg"))});
    EXPECT_EQ(hover(window, files, {window.headerPoint(2)}, Qt::CopyAction), Qt::CopyAction);
    EXPECT_TRUE(drop(window, files, window.headerPoint(2), Qt::CopyAction));
    EXPECT_EQ(window.commits.back(), "E00 B01 B02 F10 A20 X30");
    QMimeData unknown;
    unknown.setUrls({QUrl::fromLocalFile(QStringLiteral("/elsewhere/none.jpg"))});
    // The hover is accepted although the path is unknown; only the drop finds that no catalog item
    // matches, and it is refused without a commit.
    EXPECT_EQ(hover(window, unknown, {window.cellPoint(0, 2)}, Qt::CopyAction), Qt::CopyAction);
    EXPECT_FALSE(drop(window, unknown, window.cellPoint(0, 2), Qt::CopyAction));

    // Entries of another presentation are refused although they carry item ids.
    QMimeData foreign;
    // The entry is new but its item is X, which the catalog knows. So the item ids alone would be
    // good for a copy, and the refusal must come from the entry ids beside them.
    const PresentationBrowserItem stranger = testing::entryOf(QStringLiteral("other.jpg"), x.item.id);
    foreign.setData(presentationReorderMimeType(),
                    encodePresentationReorderEntryIDs({stranger.id()}).toUtf8());
    foreign.setData(itemIDsMimeType(), itemIDsPasteboardText({x.item.id}).toUtf8());
    EXPECT_EQ(hover(window, foreign, {window.cellPoint(0, 2)}), Qt::IgnoreAction);
    EXPECT_FALSE(drop(window, foreign, window.cellPoint(0, 2)));
    // One commit each for the entry, the column, the browser item and the file; the two refused
    // drops added none.
    EXPECT_EQ(window.commits.size(), 4u);
}

TEST(PresentationMatrixCanvas, MenusOfHeadersAndCellsLeaveTheSelectionAlone)
{
    MatrixWindow window("A00 B10 E01");
    window.select("B");
    // The menus are made without being shown, and the test owns them.
    const std::unique_ptr<QMenu> header(window.view.menuAt(window.headerPoint(1)));
    ASSERT_TRUE(header);
    EXPECT_EQ(testing::menuTitles(*header), (QStringList{"Select Column", "Move Selected to End of Column"}));

    const std::unique_ptr<QMenu> cell(window.view.menuAt(window.cellPoint(0, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(testing::menuTitles(*cell),
              (QStringList{"Move Selected Here", "Move Selected to End of Column", "-", "Select Column", "-",
                           "Open", "Reveal in File Manager", "Copy Pathname", "Copy Image", "Open With",
                           "  No Helper Apps (off)", "  Open With Other... (off)", "-", "Hide File Names",
                           "-", "Remove from Presentation", "Remove from Catalog"}))
        << testing::menuTitles(*cell).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.letters(window.selected), "B") << "the cell menu selects nothing";
    // B is selected but the menu was opened on E, so the command must carry the id of E and not
    // that of the selection.
    testing::actionTitled(*cell, QStringLiteral("Remove from Presentation"))->trigger();
    ASSERT_FALSE(window.recorded.commands.empty());
    EXPECT_EQ(window.recorded.commands.back().second, ContentViewCallbacks::IDs{window.entries['E'].id()})
        << "the clicked entry alone";

    testing::actionTitled(*cell, QStringLiteral("Move Selected Here"))->trigger();
    // Moving works on the selection instead: B takes the clicked cell in row 0, and E, which was
    // there, is pushed down to row 1.
    EXPECT_EQ(window.commits.back(), "A00 B01 E11");
    EXPECT_FALSE(window.view.menuAt(QPoint(2, 2))) << "the padding has no menu";
}

TEST(PresentationMatrixCanvas, ToolTipsAnswerHelpEvents)
{
    MatrixWindow window("A00 B10");
    window.entries['A'].item.title = QStringLiteral("<b>bold</b> & plain");
    // The rows hold copies, so the new title has to be copied over before the update can show it.
    window.rows[0] = window.entries['A'];
    window.apply();
    const auto tip = [&](QPoint point) {
        // Sends the help event directly, so no hover delay has to pass. An invisible tip gives an
        // empty text, which tells it from a stale one.
        QHelpEvent help(QEvent::ToolTip, point, window.view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(window.view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tip(window.headerPoint(0)), QStringLiteral("Select or drag this column"));
    // Only column 0 has entries here; column 1 is the empty one after it, so its header offers a
    // place to drop.
    EXPECT_EQ(tip(window.headerPoint(1)), QStringLiteral("Drop selected items into this column"));
    // Qt shows a tip that looks like markup as rich text, so the title's own signs must arrive
    // escaped to be read as written.
    EXPECT_EQ(tip(window.cellPoint(0, 0)), QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; plain"))
        << "shown as plain text";
    // There is one tip for the whole application, so it is taken down before the next test.
    QToolTip::hideText();
}

QImage painted(const QSize &size, bool dark, const std::function<void(QPainter &, const QPalette &)> &paint)
{
    QPalette colors;
    // The painting functions get no other sign of the appearance than this palette; the lightness
    // of the window colour has to tell them.
    colors.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
    colors.setColor(QPalette::Highlight, QColor(0, 120, 215));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starting from nothing makes alpha a measure of what was painted: where it stays 0, no one
    // has drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, colors);
    return image;
}

TEST(PresentationMatrixCanvas, PaintsHeadersPlaceholderRingAndPreviewInBothAppearances)
{
    const QColor accent(0, 120, 215);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QRectF header(0, 0, 112, 26);
        const auto headerImage = [&](PresentationMatrixHeaderLook look) {
            return painted({112, 26}, dark, [&](QPainter &p, const QPalette &c) {
                paintMatrixColumnHeader(p, header, look, c);
            });
        };
        const QImage plain = headerImage({2, 0, false, false});
        const QImage selected = headerImage({2, 3, true, false});
        const QImage targeted = headerImage({2, 0, false, true});
        // The outline's top edge: solid accent when selected, dashed when only targeted.
        EXPECT_EQ(selected.pixelColor(56, 0).rgb(), accent.rgb());
        // Counts nearly transparent pixels along the top edge, away from the corners. An unbroken
        // line would leave none of the ninety, so more than ten can only come from the gaps
        // between dashes.
        int gaps = 0;
        for (int x = 10; x < 100; ++x)
            gaps += targeted.pixelColor(x, 0).alpha() < 40;
        EXPECT_GT(gaps, 10) << "a dashed outline";
        EXPECT_NE(plain.pixelColor(56, 13), selected.pixelColor(56, 13)) << "the accent fill";

        const QImage placeholder = painted({112, 107}, dark, [&](QPainter &p, const QPalette &c) {
            paintMatrixPlaceholder(p, QRectF(0, 0, 112, 107), c);
        });
        // A point inside the placeholder, off its centre line.
        const QColor fill = placeholder.pixelColor(20, 60);
        EXPECT_GT(fill.alpha(), 0);
        // Checked both ways: dark must give a dark fill, and light must not.
        EXPECT_EQ(dark, fill.lightness() < 128) << "the fill follows the appearance";

        const QImage ring = painted({112, 107}, dark, [&](QPainter &p, const QPalette &c) {
            paintMatrixTargetRing(p, QRectF(0, 0, 112, 107), c);
        });
        EXPECT_EQ(ring.pixelColor(56, 1).rgb(), accent.rgb());
        // The centre stays untouched, so the cell beneath a target remains visible.
        EXPECT_EQ(ring.pixelColor(56, 50).alpha(), 0) << "only a ring";

        QPalette colors;
        colors.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        const QImage preview =
            makeMatrixDragPreview(QStringLiteral("a title & <b>more</b> that runs long"), 1, 112, colors, 1)
                .toImage();
        EXPECT_EQ(preview.size(), QSize(112, 30));
        // Six pixels in from the right edge at half height, on the card itself. It is slightly
        // translucent, so the colour is compared with a little room for rounding.
        const QColor card = preview.pixelColor(106, 15);
        const QColor panel = AppPalette::panel().resolve(dark);
        EXPECT_NEAR(card.red(), panel.red(), 3);
        EXPECT_NEAR(card.alphaF(), 0.96, 0.01);
    }
}

} // namespace
} // namespace pondlark
