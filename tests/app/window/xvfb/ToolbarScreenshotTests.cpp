// Screenshots of the toolbar on a virtual X display at the widths of the wide bar, the compact bar
// with its size control and the compact bar without it, in the light and the dark palette. The
// pictures are kept in the build tree; the test reads the bar's greys off them.
#include "appearance/ToolbarChromeColors.h"
#include "shell/PondlarkAppearance.h"
#include "support/Screenshots.h"
#include "window/PondlarkToolbar.h"
#include "window/ThumbnailSizeControl.h"
#include "window/ToolbarSearchField.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

int greyAt(const QImage &image, QPoint point)
{
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

TEST(ToolbarScreenshots, WideAndCompactBarsInTheLightAndTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ToolbarInputs inputs;
    inputs.searchQuery = QStringLiteral("harbour");
    inputs.canSaveCatalog = true;
    inputs.canCompare = true;
    inputs.isWorking = true;
    inputs.sortKey = BrowserSortKey::captureDate;
    inputs.thumbnailSize = 240;
    PondlarkToolbar bar(inputs, {});
    bar.setWindowFlag(Qt::FramelessWindowHint);
    bar.move(0, 0);

    struct Mode {
        PondlarkAppearanceMode mode;
        const char *name;
        ToolbarChromeColors colors;
    };
    for (const Mode &mode : {Mode{PondlarkAppearanceMode::light, "light", ToolbarChromeColors::light()},
                             Mode{PondlarkAppearanceMode::dark, "dark", ToolbarChromeColors::dark()}}) {
        PondlarkAppearance::apply(mode.mode);
        for (const int width : {1180, 1000, 800}) {
            bar.resize(width, PondlarkToolbar::barHeight);
            bar.show();
            const QImage image =
                screenshot(bar, QStringLiteral("toolbar-%1-%2").arg(width).arg(QString::fromLatin1(mode.name)));
            ASSERT_GE(image.width(), width);
            EXPECT_EQ(bar.height(), 48);
            EXPECT_EQ(bar.arrangement().kind,
                      width >= 1140 ? ToolbarArrangementKind::wide : ToolbarArrangementKind::compact);
            EXPECT_EQ(bar.thumbnailSizeControl()->isVisible(), width > 820);

            // The bar's own grey just right of the search field, in the flexible space, and the
            // separator line along the bottom edge.
            const QPoint gap = bar.searchField()->geometry().topRight() + QPoint(4, 2);
            EXPECT_NEAR(greyAt(image, gap), qGray(mode.colors.background.rgb()), 3) << width << mode.name;
            EXPECT_NEAR(greyAt(image, QPoint(gap.x(), 47)), qGray(mode.colors.separator.rgb()), 3)
                << width << mode.name;
            // The field's panel grey inside it, away from the text.
            const QPoint panel = bar.searchField()->geometry().bottomRight() - QPoint(3, 3);
            EXPECT_NEAR(greyAt(image, panel), qGray(mode.colors.panelBackground.rgb()), 3) << width << mode.name;
        }
    }
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

} // namespace
} // namespace pondlark
