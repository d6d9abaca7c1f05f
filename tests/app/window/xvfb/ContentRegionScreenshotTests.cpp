// Screenshots of a catalog window's browser area on a virtual X display, in the light and the dark
// palette: "No Images", "No Media", the action bar over a selection, and the opening cover with its
// card. The pictures stay in the build tree; the test reads the region's greys off them.
#include "app/items/ItemFixtures.h"
#include "appearance/AppPalette.h"
#include "browser/BrowserViewMode.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkAppearance.h"
#include "support/Screenshots.h"
#include "window/BrowserEmptyStateView.h"
#include "window/CatalogOpeningPanel.h"
#include "window/MainBrowserContentRegion.h"
#include "window/SelectionActionBar.h"
#include "window/ToolbarIconButton.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

int greyAt(const QImage &image, QPoint point)
{
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

int level(const AppPaletteColor &color, bool dark)
{
    return qGray(color.resolve(dark).rgb());
}

// The darkest (light appearance) or lightest (dark appearance) grey inside a label: its text.
int textGrey(const QImage &image, const QWidget &label, const QWidget &window, bool dark)
{
    const QRect area(label.mapTo(&window, QPoint(0, 0)), label.size());
    int found = dark ? 0 : 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = greyAt(image, QPoint(x, y));
            found = dark ? std::max(found, grey) : std::min(found, grey);
        }
    return found;
}

TEST(ContentRegionScreenshots, EmptyStatesActionBarAndOpeningCoverInBothPalettes)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    MainWindow::Context context;
    context.defaults = &defaults;

    for (const bool dark : {false, true}) {
        PondlarkAppearance::apply(dark ? PondlarkAppearanceMode::dark : PondlarkAppearanceMode::light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        MainWindow window(context);
        window.move(0, 0);
        window.show();
        MainBrowserContentRegion &region = *window.contentRegion();
        CatalogBrowserModel &browser = window.controllers().browser();

        // A new window: "No Images" on the browser's background.
        QImage image = screenshot(window, QStringLiteral("content-no-images-") + suffix);
        ASSERT_TRUE(region.noImagesState()->isVisible());
        const QPoint corner = region.mapTo(&window, QPoint(4, region.height() - 4));
        EXPECT_NEAR(greyAt(image, corner), level(BrowserBackgroundColor(), dark), 3) << suffix.toStdString();
        EXPECT_NEAR(textGrey(image, *region.noImagesState()->headlineLabel(), window, dark),
                    level(PrimaryTextGray(), dark), 12);
        EXPECT_NEAR(textGrey(image, *region.noImagesState()->explanationLabel(), window, dark),
                    level(SecondaryTextGray(), dark), 12);
        // The bar along the top, on the panel grey.
        ASSERT_TRUE(region.actionBar()->isVisible());
        const QPoint inBar = region.actionBar()->mapTo(&window, QPoint(region.actionBar()->width() / 2, 3));
        EXPECT_NEAR(greyAt(image, inBar), level(SidebarBackgroundColor(), dark), 3);

        // A selection shows the active image's rating; rotation and flips apply to it, and the
        // control of an edit that is not built (syncing metadata) stays disabled.
        std::vector<BrowserItem> items;
        for (int index = 0; index < 3; ++index) {
            BrowserItem item = testing::itemAt(QStringLiteral("/nowhere/IMG_%1.JPG").arg(index));
            item.title = QStringLiteral("IMG_%1").arg(index);
            item.rating = 3;
            items.push_back(item);
        }
        window.controllers().document().session()->setItems(items);
        browser.selection().selectItem(items[0].id);
        browser.selection().addItemToSelection(items[1].id);
        browser.selection().setSelectedItemID(items[0].id);
        screenshot(window, QStringLiteral("content-action-bar-") + suffix);
        EXPECT_TRUE(region.actionBar()->syncButton()->isEnabled()) << "two selected with an active one";
        EXPECT_TRUE(region.actionBar()->transformButtons()[0]->isEnabled());
        EXPECT_EQ(region.actionBar()->starSymbol(3), QStringLiteral("star.fill"));

        // Media mode with nothing to show.
        window.controllers().document().session()->setItems({});
        browser.selection().setSelectedItemID(std::nullopt);
        browser.selection().setSelectedItemIDs({});
        browser.setViewMode(BrowserViewMode::media);
        image = screenshot(window, QStringLiteral("content-no-media-") + suffix);
        ASSERT_TRUE(region.noMediaState()->isVisible());
        EXPECT_NEAR(greyAt(image, region.mapTo(&window, QPoint(4, region.height() - 4))),
                    level(BrowserBackgroundColor(), dark), 3);
        browser.setViewMode(BrowserViewMode::thumbnails);

        // An open in progress: the cover with its card.
        CatalogDocumentController &document = window.controllers().document();
        const auto ticket = document.opening().catalogOpenGate().issue(
            document.opening().openGateContext(),
            QUrl::fromLocalFile(QStringLiteral("/catalogs/Holiday.plk")), false);
        document.opening().beginOpeningState(ticket);
        document.opening().advanceOpeningState(ticket, QStringLiteral("Reading item rows"), 12345);
        image = screenshot(window, QStringLiteral("content-opening-cover-") + suffix);
        CatalogOpeningPanel &panel = *region.openingPanel();
        ASSERT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.itemsLabel()->text(), QStringLiteral("12,345 items read"));
        const QPoint inCard = panel.card()->mapTo(&window, QPoint(8, panel.card()->height() / 2));
        EXPECT_NEAR(greyAt(image, inCard), level(SidebarBackgroundColor(), dark), 3);
        const QPoint outside = panel.mapTo(&window, QPoint(4, panel.height() - 4));
        EXPECT_NEAR(greyAt(image, outside), level(BrowserBackgroundColor(), dark), 4);
        document.opening().finishOpeningState(ticket);
        window.hide();
    }
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

} // namespace
} // namespace pondlark
