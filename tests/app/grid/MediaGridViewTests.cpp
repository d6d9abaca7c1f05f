// The grid as the content region holds it: callbacks reach the region's latest callbacks, do
// nothing once the view is gone, and a selection made in the grid arrives as one triple; and the
// grid drawn offscreen in light and dark matches its palette.
#include "grid/MediaGridView.h"

#include "app/grid/GridFixtures.h"
#include "grid/MediaGridPalette.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::gridItems;
using testing::stateWith;

// The copy of openItems is taken between two updates and used after both. It must therefore look
// up the callbacks when called, not bind to those present when it was made, and it must cope with
// the view being gone.
TEST(MediaGridView, CallbacksResolveTheLatestActionsAndStopWithTheView)
{
    const auto items = gridItems(8);
    auto view = std::make_unique<MediaGridView>();
    int firstCalls = 0;
    int latestCalls = 0;
    MediaGridActions first;
    first.openItems = [&](const std::vector<Uuid> &) { ++firstCalls; };
    view->update(stateWith(items), first);
    // The callback the controller holds now was made by the first update...
    const auto captured = view->controller().actions().openItems;
    MediaGridActions latest;
    latest.openItems = [&](const std::vector<Uuid> &) { ++latestCalls; };
    // The items are the same as in the first update, so the callbacks are the only thing that
    // changes here.
    view->update(stateWith(items), latest);
    // ...and still reaches the newest callbacks.
    captured({items[0].id});
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(latestCalls, 1);

    // The captured copy outlives the view, so the call below runs with the view already destroyed.
    // It has to return without touching the view or the callbacks it held.
    view.reset();
    captured({items[0].id});
    // The count stays at the 1 reached before the reset, which shows the late call was dropped.
    EXPECT_EQ(latestCalls, 1);
}

TEST(MediaGridView, ASelectionInTheGridReachesTheWindowAsOneTriple)
{
    const auto items = gridItems(8);
    MediaGridView view;
    // Each report keeps the callback's argument order: primary, selected set, anchor. Storing
    // whole calls shows both how many arrived and that the three values came together.
    std::vector<std::tuple<std::optional<Uuid>, std::unordered_set<Uuid>, std::optional<Uuid>>> reports;
    MediaGridActions actions;
    actions.setSelection = [&](const std::optional<Uuid> &primary, const std::unordered_set<Uuid> &selected,
                               const std::optional<Uuid> &anchor) { reports.emplace_back(primary, selected, anchor); };
    view.update(stateWith(items), actions);
    view.controller().selectSingle(4);
    // A fatal check, because reports[0] is read next. Exactly one report also rules out separate
    // calls for primary, set and anchor.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(std::optional(items[4].id), std::unordered_set<Uuid>{items[4].id},
                                          std::optional(items[4].id)));
    // The window echoes the same state back: the grid only refreshes.
    MediaGridState echoed = stateWith(items);
    echoed.selectedItemID = items[4].id;
    echoed.selectedItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[4].id});
    echoed.selectionAnchorItemID = items[4].id;
    view.update(echoed, actions);
    // Two updates have run by now but the count is still one, so the echoed selection did not
    // cause another reload.
    EXPECT_EQ(view.controller().reloadCount(), 1);
}

TEST(MediaGridView, TooltipsShowOutsideTextAsPlainText)
{
    testing::ShownGrid grid(QSize(800, 600));
    auto items = gridItems(3);
    // The catalog name holds both angle brackets and an ampersand, so escaping that misses either
    // one fails the comparison below.
    items[1].source = BrowserItemSource::iViewCatalog(QStringLiteral("<b>Trip</b> & more"));
    MediaGridState state = stateWith(items);
    state.originalsChecked = true;
    grid.controller.update(state, {});
    grid.render();
    const QPoint point = grid.controller.currentMetrics().itemFrame(1).center().toPoint();
    const QString shown = grid.controller.collectionView()->toolTipText(point);
    // The <br> between the two lines is the only live markup expected. The name's own tags must
    // arrive as entities, so <b> becomes &lt;b&gt; and shows as typed characters.
    EXPECT_TRUE(shown.contains(QStringLiteral("iView: &lt;b&gt;Trip&lt;/b&gt; &amp; more<br>Imported file \u00B7 Original found")))
        << shown.toStdString();
    // A point near the corner lies outside the tiles and gives an empty text.
    EXPECT_TRUE(grid.controller.collectionView()->toolTipText(QPoint(2, 2)).isEmpty());
}

TEST(MediaGridView, ARightClickOnATileOpensTheItemMenuForThatItem)
{
    const auto items = gridItems(8);
    MediaGridView view;
    QWidget &widget = *view.widget();
    widget.resize(800, 600);
    widget.show();
    testing::processPendingEvents();
    std::vector<std::vector<Uuid>> opened;
    int selections = 0;
    MediaGridActions actions;
    actions.openItems = [&](const std::vector<Uuid> &ids) { opened.push_back(ids); };
    actions.setSelection = [&](const auto &, const auto &, const auto &) { ++selections; };
    view.update(stateWith(items), actions);
    QWidget &viewport = *view.controller().collectionView()->viewport();
    // The search covers all descendants of the widget and keeps only visible menus, so a menu
    // object that exists but is not open does not count.
    const auto shownMenus = [&] {
        std::vector<QMenu *> shown;
        for (QMenu *menu : widget.findChildren<QMenu *>())
            if (menu->isVisible())
                shown.push_back(menu);
        return shown;
    };

    // A right click as the window system delivers it: the press and release, then the request
    // for a context menu at the same place.
    const auto rightClick = [&](QPoint point) {
        QTest::mouseClick(&viewport, Qt::RightButton, {}, point);
        // The event carries the point twice: in viewport coordinates, to find the tile, and in
        // screen coordinates, as a context menu event requires.
        QContextMenuEvent request(QContextMenuEvent::Mouse, point, viewport.mapToGlobal(point));
        QCoreApplication::sendEvent(&viewport, &request);
        testing::processPendingEvents();
    };
    // Empty space below the last row shows nothing.
    rightClick(QPoint(400, 590));
    EXPECT_TRUE(shownMenus().empty());

    rightClick(view.controller().currentMetrics().itemFrame(3).center().toPoint());
    const auto menus = shownMenus();
    // Fatal, since menus[0] is used from here on.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(selections, 0); // a right click never selects
    QAction *open = nullptr;
    for (QAction *action : menus[0]->actions())
        if (action->text() == QStringLiteral("Open"))
            open = action;
    ASSERT_NE(open, nullptr);
    open->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // Nothing was selected through the grid, so the id must come from the tile under the pointer:
    // index 3 gives items[3].
    EXPECT_EQ(opened[0], std::vector<Uuid>{items[3].id});
    menus[0]->close();
}

// Applies the palette to the collection view, draws its viewport into an image and also saves that
// image as a PNG for viewing. Tests compare the returned image, not the saved file. The folder
// comes from the environment variable, or is the temporary directory when that is not set.
QImage renderGrid(MediaGridController &controller, const QPalette &palette, const QString &name)
{
    controller.collectionView()->setPalette(palette);
    QWidget &viewport = *controller.collectionView()->viewport();
    QImage image(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    viewport.render(&image);
    const QString folder = qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

// qGray weights the channels as (11r + 16g + 5b) / 32. For a neutral color it returns the channel
// value itself: 30, 30, 30 gives 960 / 32 = 30. That is why callers can compare it with the red
// channel of a neutral palette color.
int gray(QRgb pixel)
{
    return qGray(pixel);
}

TEST(MediaGridView, LightAndDarkScreenshotsMatchThePalette)
{
    testing::ShownGrid grid(QSize(800, 600));
    // Only the first two items have a cached image; the others keep their placeholder.
    struct FirstTwo : testing::FakeThumbnailLoader {
        std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool) const override
        {
            // Matches the whole byte string, so "1" is served while "10" and "11" from later items
            // are not.
            if (request.thumbnailData == QByteArray("0") || request.thumbnailData == QByteArray("1"))
                return testing::solidImage(240, 180, QColor(200, 40, 40));
            return std::nullopt;
        }
    };
    auto loader = std::make_shared<FirstTwo>();
    grid.controller.setThumbnailLoader(loader);
    auto items = gridItems(12);
    // Gives each item its index as text, which is the key the loader above recognizes.
    for (std::size_t index = 0; index < items.size(); ++index)
        items[index].thumbnailData = QByteArray::number(qulonglong(index));
    MediaGridState state = stateWith(items);
    // The first three items cover different looks: item 0 is primary, anchor and selected, item 1
    // is only selected, and item 2 has a missing original. Item 3 stays plain.
    state.selectedItemID = items[0].id;
    state.selectedItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[0].id, items[1].id});
    state.selectionAnchorItemID = items[0].id;
    state.missingOriginalItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[2].id});
    grid.controller.update(state, {});
    grid.render();

    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const QRectF tile3 = metrics.itemFrame(3);
    // Samples 10 pixels right and down from the corner of tile 3. That item has no cached image,
    // so the well shows there.
    const QPointF well3 = tile3.topLeft() + QPointF(6 + 4, 6 + 4);
    const QPointF image0 = metrics.itemFrame(0).topLeft() + QPointF(6 + 84, 6 + 60);
    const QRectF tile2 = metrics.itemFrame(2);
    const QPoint missingFrame2 = (tile2.topLeft() + QPointF(6, 6 + 60)).toPoint();

    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Highlight, QColor(0, 100, 220));
    // Copied from light, so the highlight color is the same in both passes and only the window
    // color differs.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));

    for (const auto &[palette, isDark, name] :
         {std::tuple{light, false, QStringLiteral("media-grid-light")}, std::tuple{dark, true, QStringLiteral("media-grid-dark")}}) {
        const QImage image = renderGrid(grid.controller, palette, name);
        // Allows a difference of one level for rounding.
        EXPECT_NEAR(gray(image.pixel(4, 4)), MediaGridPalette::background().resolve(isDark).red(), 1) << name.toStdString();
        EXPECT_NEAR(gray(image.pixel(well3.toPoint())), MediaGridPalette::imageWell().resolve(isDark).red(), 1)
            << name.toStdString();
        // The loader's image is one solid color, so scaling leaves its red at exactly 200, and the
        // palette must not tint it.
        EXPECT_EQ(image.pixelColor(image0.toPoint()).red(), 200) << name.toStdString();
        const QColor red = image.pixelColor(missingFrame2);
        EXPECT_GT(red.red(), 150) << name.toStdString();
        // Both bounds are needed: a light gray such as 200, 200, 200 passes the red check but
        // fails this one.
        EXPECT_LT(red.green(), 120) << name.toStdString();

        // The viewport's copies of cached looks and its fills between them leave the pixels of
        // the background with every tile drawn part by part in place.
        QImage inPlace(image.size(), QImage::Format_ARGB32_Premultiplied);
        // Read after renderGrid has set it, so both drawings resolve their colors from the same
        // palette.
        const QPalette &shown = grid.controller.collectionView()->palette();
        inPlace.fill(MediaGridPalette::background().resolve(shown));
        QPainter painter(&inPlace);
        painter.setRenderHint(QPainter::Antialiasing);
        // Tiles are placed straight from their item frames, with no scroll offset, which matches
        // the viewport because the grid has not been scrolled.
        for (const MediaGridCollectionItem *cell : grid.controller.collectionView()->visibleItems())
            cell->tile.paintParts(painter, metrics.itemFrame(cell->itemIndex).topLeft(), shown);
        // Painting has to finish before the image is compared.
        painter.end();
        // Compares every pixel with no tolerance. Both images use the same size and format, so a
        // difference can only come from the drawing.
        EXPECT_EQ(image, inPlace) << name.toStdString();
    }
}

} // namespace
} // namespace pondlark
