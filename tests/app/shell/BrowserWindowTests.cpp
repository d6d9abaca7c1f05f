// The first window is drawn offscreen at its default size with its title.
#include "shell/PondlarkApplication.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(BrowserWindow, IsDrawnAtDefaultSizeWithTitle)
{
    BrowserWindow window;
    window.show();
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pondlark"));
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1180, 760));
    const QImage image = shot.toImage();
    EXPECT_FALSE(image.isNull());
    // A drawn window fills its area with the palette's window colour, not transparency.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
}

} // namespace
} // namespace pondlark
