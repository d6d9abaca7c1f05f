// A show on two screens of a virtual X display without a window manager: the audience window
// fills the second screen, the control panel sits on the first, and the catalog window keeps the
// keyboard; screenshots of both screens go into the build tree for a look. Xvfb cannot unplug a
// screen, so the loss of one is a screen list the test hands over.
#include "slideshow/PresenterDualDisplaySession.h"
#include "slideshow/PresenterHUDPanel.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowPresenter.h"
#include "slideshow/SlideshowWindow.h"

#include "platform/UserDefaults.h"

#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include "../PresenterTestWindow.h"
#include "../SlideshowTestShows.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::waitUntil;

TEST(PresenterOnTwoScreens, TheAudienceFillsTheSecondScreenAndTheCatalogKeepsTheKeys)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "xvfb-run with two screens";
    PresenterModePreferences(UserDefaults::shared()).setRememberedDisplay(std::nullopt);
    QScreen *first = QGuiApplication::primaryScreen();
    QScreen *second = QGuiApplication::screens()[0] == first ? QGuiApplication::screens()[1] : QGuiApplication::screens()[0];
    ASSERT_NE(first->geometry().size(), second->geometry().size());

    testing::PresenterTestWindow models;
    MetadataPanelFoldState &fold = models.fold;
    CatalogBrowserModel &browser = models.browser;
    QWidget catalog;
    catalog.setScreen(first);
    catalog.setGeometry(first->geometry().adjusted(40, 40, -400, -300));
    catalog.show();
    // No window manager: the test makes the catalog window active itself.
    catalog.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &catalog; }));

    SlideshowPresenter presenter;
    presenter.foldState = &fold;
    std::optional<std::optional<QString>> ended;
    SlideshowPresentation show;
    for (int index = 0; index < 3; ++index)
        show.slides.push_back(testing::slideItem(QStringLiteral("slide%1.jpg").arg(index), BrowserItemOriginalStatus::offline));
    const std::vector<BrowserItem> slides = show.slides;
    show.settings.controlsHiddenByDefault = false;
    show.browser = &browser;
    show.onEnd = [&ended](std::optional<QString> message) { ended = std::move(message); };
    presenter.present(std::move(show));

    ASSERT_TRUE(presenter.dualSession);
    auto *audience = qobject_cast<SlideshowWindow *>(presenter.window.data());
    ASSERT_NE(audience, nullptr);
    ASSERT_TRUE(waitUntil([&] { return audience->windowHandle() && audience->windowHandle()->isExposed(); }));
    EXPECT_EQ(audience->screen(), second);
    EXPECT_EQ(audience->geometry(), second->geometry());
    auto *hud = qobject_cast<PresenterHUDPanel *>(presenter.dualSession->hud.data());
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(first->geometry().contains(hud->geometry()));
    EXPECT_EQ(QApplication::activeWindow(), &catalog);
    EXPECT_EQ(fold.activePreset(), MetadataPanelFoldPreset::notesOnly);

    // A selection in the catalog window moves the show.
    browser.selection().setSelectedItemIDs({slides[2].id});
    browser.selection().setSelectedItemID(slides[2].id);
    ASSERT_TRUE(waitUntil([&] { return presenter.controller->currentIndex() == 2; }));
    testing::waitUntilDrawn(*hud);
    testing::screenshot(*audience, QStringLiteral("presenter-audience-screen"));
    const QImage desk = first->grabWindow(0).toImage();
    desk.save(qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath()) +
              QStringLiteral("/presenter-catalog-screen.png"));

    // The presenter's own screen going away leaves the show running; the audience's ends it.
    const std::vector<PresenterDisplay> attached = attachedPresenterDisplays();
    ASSERT_EQ(attached.size(), 2U);
    presenter.displaySource = [&attached] { return std::vector<PresenterDisplay>{attached[1]}; };
    presenter.handleScreenParametersChange();
    EXPECT_TRUE(presenter.dualSession);
    presenter.displaySource = [&attached] { return std::vector<PresenterDisplay>{attached[0]}; };
    presenter.handleScreenParametersChange();
    EXPECT_FALSE(presenter.dualSession);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, QStringLiteral("Presentation display \"") + attached[1].name +
                          QStringLiteral("\" was disconnected; presentation ended"));
    EXPECT_EQ(fold.activePreset(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &catalog; }));

    // Played again, the panel's button ends it with no message.
    presenter.displaySource = attachedPresenterDisplays;
    ended.reset();
    SlideshowPresentation again;
    again.slides = slides;
    again.browser = &browser;
    again.onEnd = [&ended](std::optional<QString> message) { ended = std::move(message); };
    presenter.present(std::move(again));
    ASSERT_TRUE(presenter.dualSession);
    qobject_cast<PresenterHUDPanel *>(presenter.dualSession->hud.data())->endButton()->click();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, std::nullopt);
    EXPECT_EQ(QApplication::activeWindow(), &catalog);
}

} // namespace
} // namespace pondlark
