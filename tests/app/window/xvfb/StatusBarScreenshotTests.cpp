// Screenshots of the status bar on a virtual X display, idle and busy, in the light and the dark
// palette: the bar's grey, its separator line and its text grey are read off the pictures.
#include "appearance/AppPalette.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkAppearance.h"
#include "support/Screenshots.h"
#include "window/MainStatusBarRegion.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

// Draws one status bar four times, idle and then busy in each palette, and compares greys read
// from the pictures with the palette's own colours. The models are filled once; each pass then
// sets the appearance and the progress state, re-evaluates the bar and takes a picture. Points are
// given in widget coordinates, and the pixel lookup multiplies them by the picture's device pixel
// ratio: at a ratio of 2, point (10, 14) reads pixel (20, 28).
int greyAt(const QImage &image, QPoint point)
{
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

// The grey farthest from the background inside a widget: its text.
int inkGrey(const QImage &image, const QWidget &widget, int background)
{
    // The picture shows the whole window, so the widget's corner is mapped into window coordinates
    // first.
    const QRect area(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    int ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = greyAt(image, QPoint(x, y));
            // Comparing distances lets one rule serve both palettes: on a background of 240 a grey
            // of 100 wins by 140, on 40 a grey of 200 wins by 160. A blank area returns the
            // background itself.
            if (std::abs(grey - background) > std::abs(ink - background))
                ink = grey;
        }
    return ink;
}

TEST(StatusBarScreenshots, IdleAndBusyBarsInTheLightAndTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MainWindowControllers controllers;
    std::vector<BrowserItem> items(3);
    for (BrowserItem &item : items)
        item.id = Uuid::random();
    controllers.document().session()->setItems(items);
    controllers.browser().selection().setSelectedItemIDs({items[0].id, items[1].id});
    // The third item's missing original gives the unavailable originals link something to report.
    controllers.browser().scans().setMissingOriginalFileItemIDs({items[2].id});
    UpdateCheckCoordinator updates;
    UpdateRelease release;
    release.version = QStringLiteral("2.1");
    updates.setAvailableUpdate(release);

    // Declared last, so the bar is destroyed before the controllers and the update coordinator it
    // was built from.
    MainStatusBarRegion bar(controllers.browser(), controllers.document(), controllers.status(), updates, {}, {});
    bar.setWindowFlag(Qt::FramelessWindowHint);
    bar.move(0, 0);
    bar.resize(1000, MainStatusBarRegion::barHeight);

    struct Mode {
        PondlarkAppearanceMode mode;
        const char *name;
        bool dark;
    };
    for (const Mode &mode : {Mode{PondlarkAppearanceMode::light, "light", false},
                             Mode{PondlarkAppearanceMode::dark, "dark", true}}) {
        PondlarkAppearance::apply(mode.mode);
        // The bar is reused, so the dark idle pass follows the light busy one and also checks that
        // clearing the progress hides the progress bar again.
        for (const bool busy : {false, true}) {
            controllers.status().setStatusText(QStringLiteral("Opened Harbour.plk with 3 items"));
            controllers.status().setWorkProgressText(busy ? std::optional<QString>(QStringLiteral("Importing 2 of 5"))
                                                          : std::nullopt);
            controllers.status().setProgressFraction(busy ? std::optional<double>(0.4) : std::nullopt);
            // Brings the bar up to date at once, so the picture does not depend on a later event
            // loop turn.
            bar.evaluateNow();
            bar.show();
            const QString name =
                QStringLiteral("statusbar-%1-%2").arg(busy ? "busy" : "idle", QString::fromLatin1(mode.name));
            const QImage image = screenshot(bar, name);
            ASSERT_GE(image.width(), 1000);
            EXPECT_EQ(bar.height(), 28);
            EXPECT_EQ(bar.countsLabel()->text(), QStringLiteral("2 selected / 3 items"));
            EXPECT_EQ(bar.progressBar()->isVisible(), busy);
            EXPECT_TRUE(bar.updateLink()->isVisible());
            EXPECT_TRUE(bar.unavailableOriginalsLink()->isVisible());

            const int background = qGray(SidebarBackgroundColor().resolve(mode.dark).rgb());
            // Between the elements, and the separator along the top edge.
            const QPoint gap(bar.updateLink()->geometry().left() - 4, 14);
            EXPECT_NEAR(greyAt(image, gap), background, 3) << name.toStdString();
            // Same column as the gap, but in the top row, where the separator takes the place of
            // the background.
            EXPECT_NEAR(greyAt(image, QPoint(gap.x(), 0)), qGray(SeparatorGray().resolve(mode.dark).rgb()), 3)
                << name.toStdString();
            // The counts are drawn in the secondary grey (antialiased text reaches it at its core).
            EXPECT_NEAR(inkGrey(image, *bar.countsLabel(), background), qGray(SecondaryTextGray().resolve(mode.dark).rgb()),
                        12)
                << name.toStdString();
        }
    }
    // The last pass leaves the dark palette applied, so light is put back for whatever runs next.
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

} // namespace
} // namespace pondlark
