// Playing a show on one screen: the window over the screen, keys before the window's own
// shortcuts, a new show closing the old window first, and every way of ending (Escape, the close
// button, a close by the window manager) releasing the show and giving the focus back.
#include "slideshow/SlideshowPresenter.h"

#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowView.h"
#include "slideshow/SlideshowWindow.h"

#include "support/WaitUntil.h"

#include "SlideshowTestShows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The playback window goes with a deferred delete, which only an event loop runs by itself.
bool deleted(const QPointer<SlideshowWindow> &window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

SlideshowPresentation presentation(int count)
{
    SlideshowPresentation p;
    p.slides = testing::slideItems(count);
    p.title = QStringLiteral("Show");
    p.settings.controlsHiddenByDefault = false;
    return p;
}

class SlideshowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalog.resize(640, 480);
        catalog.show();
        catalog.activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &catalog; }));
    }
    void TearDown() override { presenter.endPresentation(); }

    SlideshowWindow *playing() const { return qobject_cast<SlideshowWindow *>(presenter.window.data()); }

    // Ends by the given way and checks that nothing of the show is left.
    void expectEndedBy(const std::function<void()> &end)
    {
        presenter.present(presentation(3));
        QPointer<SlideshowWindow> window = playing();
        ASSERT_TRUE(window);
        const std::weak_ptr<SlideshowController> controller = presenter.controller;
        end();
        EXPECT_FALSE(presenter.controller);
        EXPECT_FALSE(presenter.window);
        EXPECT_TRUE(controller.expired());
        EXPECT_TRUE(testing::waitUntil([&] { return deleted(window); }));
        EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &catalog; }));
    }

    QWidget catalog;
    SlideshowPresenter presenter;
};

TEST_F(SlideshowPresenterTest, PlaysOverTheWholeScreenAndKeysDriveIt)
{
    presenter.present(presentation(3));
    SlideshowWindow *window = playing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), catalog.screen()->geometry());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::black));

    QTest::keyClick(window->stage(), Qt::Key_Right);
    EXPECT_EQ(presenter.controller->currentIndex(), 1);
    // A focused child's keys reach the show first, and the show's keys beat a shortcut.
    int shortcutRuns = 0;
    auto *shortcut = new QAction(window);
    shortcut->setShortcut(QKeySequence(Qt::Key_Left));
    QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcutRuns; });
    window->addAction(shortcut);
    QTest::keyClick(window->stage()->closeButton(), Qt::Key_Left);
    EXPECT_EQ(presenter.controller->currentIndex(), 0);
    EXPECT_EQ(shortcutRuns, 0);
    QTest::keyClick(window->stage(), Qt::Key_Return);
    EXPECT_FALSE(presenter.controller->isOverlayVisible());
}

TEST_F(SlideshowPresenterTest, ANewShowClosesTheOldWindowFirst)
{
    presenter.present(presentation(2));
    QPointer<SlideshowWindow> first = playing();
    bool firstHiddenBeforeSecondShown = false;
    presenter.present([&] {
        SlideshowPresentation p = presentation(4);
        firstHiddenBeforeSecondShown = first && !first->isVisible();
        return p;
    }());
    EXPECT_TRUE(firstHiddenBeforeSecondShown || !first || !first->isVisible());
    ASSERT_TRUE(playing());
    EXPECT_NE(playing(), first.data());
    EXPECT_EQ(presenter.controller->items().size(), 4u);
    EXPECT_TRUE(testing::waitUntil([&] { return deleted(first); }));
    presenter.endPresentation();
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &catalog; }));
}

TEST_F(SlideshowPresenterTest, EscapeEndsTheShow)
{
    expectEndedBy([&] { QTest::keyClick(playing()->stage(), Qt::Key_Escape, Qt::ShiftModifier); });
}

TEST_F(SlideshowPresenterTest, TheCloseButtonEndsTheShow)
{
    expectEndedBy([&] { QTest::mouseClick(playing()->stage()->closeButton(), Qt::LeftButton); });
}

TEST_F(SlideshowPresenterTest, AWindowManagerCloseEndsTheShow)
{
    expectEndedBy([&] { playing()->close(); });
}

TEST_F(SlideshowPresenterTest, EndingWhenNothingRunsDoesNothing)
{
    presenter.endPresentation(QStringLiteral("nothing"));
    EXPECT_FALSE(presenter.window);
    EXPECT_EQ(QApplication::activeWindow(), &catalog);
}

TEST(SlideshowPresentationOptions, TheDockAndMenuBarBitsDuringAShow)
{
    // Auto-hide dock (1) and disabled process switching (32) in force: hide dock and menu bar
    // are set, auto-hide cleared, the rest kept.
    static_assert(slideshowPresentationOptions(1 | 32) == (2 | 8 | 32));
    static_assert(slideshowPresentationOptions(0xF) == 0xA);
    static_assert(slideshowPresentationOptions(0) == 0xA);
    EXPECT_EQ(slideshowTargetFrame(nullptr, nullptr), QRect(0, 0, 1280, 800));
    EXPECT_EQ(slideshowTargetFrame(nullptr, QGuiApplication::primaryScreen()),
              QGuiApplication::primaryScreen()->geometry());
}

} // namespace
} // namespace pondlark
