// A show on a virtual X display without a window manager: the playback window covers the
// screen, keys drive it, the pointer is hidden on the stage until it moves and is back on the
// catalog window after the show.
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowPresenter.h"
#include "slideshow/SlideshowView.h"
#include "slideshow/SlideshowWindow.h"

#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::waitUntil;

TEST(SlideshowWindowOnX, CoversTheScreenTakesKeysAndGivesThePointerBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget catalog;
    catalog.resize(640, 480);
    catalog.show();
    catalog.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return catalog.windowHandle() && catalog.windowHandle()->isExposed(); }));

    SlideshowPresentation presentation;
    for (int index = 0; index < 3; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("Slide %1").arg(index);
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/missing/slide%1.jpg").arg(index));
        item.originalStatus = BrowserItemOriginalStatus::offline;
        presentation.slides.push_back(item);
    }
    presentation.title = QStringLiteral("On the X display");
    presentation.settings.titlePageEnabled = true;
    presentation.settings.titleLines = {QStringLiteral("Three offline slides")};
    presentation.settings.controlsHiddenByDefault = false;
    SlideshowPresenter presenter;
    presenter.present(std::move(presentation));

    auto *window = qobject_cast<SlideshowWindow *>(presenter.window.data());
    ASSERT_NE(window, nullptr);
    const QRect screen = window->screen()->geometry();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle()->isExposed() && window->geometry() == screen; }));
    EXPECT_EQ(window->frameGeometry(), screen);
    const QImage title = testing::screenshot(*window, QStringLiteral("slideshow-window-title-page"));
    EXPECT_EQ(title.size(), screen.size() * title.devicePixelRatio());
    EXPECT_EQ(window->stage()->cursor().shape(), Qt::BlankCursor);

    QTest::keyClick(window->stage(), Qt::Key_Right);
    EXPECT_EQ(presenter.controller->currentIndex(), 1);
    // An offline item shows its preview placeholder, never a crash or an empty window.
    testing::screenshot(*window, QStringLiteral("slideshow-window-offline-slide"));

    QTest::mouseMove(window->stage(), QPoint(200, 200));
    QTest::mouseMove(window->stage(), QPoint(260, 240));
    EXPECT_TRUE(waitUntil([&] { return !window->stage()->isPointerHidden(); }));
    EXPECT_NE(window->stage()->cursor().shape(), Qt::BlankCursor);

    QTest::keyClick(window->stage(), Qt::Key_Space);
    EXPECT_EQ(presenter.controller->currentIndex(), 2);
    QTest::keyClick(window->stage(), Qt::Key_Escape);
    EXPECT_FALSE(presenter.window);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(catalog.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace pondlark
