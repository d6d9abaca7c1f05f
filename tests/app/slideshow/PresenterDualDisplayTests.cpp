// A show across two displays with a screen list the test controls (the offscreen platform has one
// screen and none can be unplugged): the audience window on the second display, the catalog
// window kept active with its notes-only fold, the control panel, the selection and the catalog
// window's keys driving the show, and every end taking the session apart once.
#include "slideshow/PresenterDualDisplaySession.h"
#include "slideshow/PresenterHUDPanel.h"
#include "slideshow/PresenterSessionModel.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowPresenter.h"
#include "slideshow/SlideshowWindow.h"

#include "platform/UserDefaults.h"

#include "support/WaitUntil.h"

#include "PresenterTestWindow.h"
#include "SlideshowTestShows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// Runs whole shows through the presenter and checks what they leave in the fold state, the
// browser, the slide beacon and the active window. The presenter asks a callback for its displays,
// so a test unplugs one by editing the list and then reporting a screen change. Each show started
// by play() records its end in a list, which makes both the number of ends and their messages
// testable. The catalog window has to be active before a show starts, since the tests check that
// it keeps the keyboard and has it after the end.
class PresenterDualDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared settings outlive a single test, and a choice left in them could change which
        // display gets the audience.
        PresenterModePreferences(UserDefaults::shared()).setRememberedDisplay(std::nullopt);
        const QRect desk = QGuiApplication::primaryScreen()->geometry();
        // QRect::right() is the last column inside the rectangle, hence the + 1: a desk 800 wide
        // at 0 ends at 799 and the second display starts at 800.
        displays = {{QStringLiteral("DESK"), QStringLiteral("Desk"), desk, desk.adjusted(0, 30, 0, 0)},
                    {QStringLiteral("BEAMER"), QStringLiteral("Beamer"), QRect(desk.right() + 1, 0, 1024, 768),
                     QRect(desk.right() + 1, 0, 1024, 768)}};
        // Reads the member at each call, so a changed list is seen the next time the presenter
        // asks.
        presenter.displaySource = [this] { return displays; };
        presenter.foldState = &fold;
        catalog.setGeometry(40, 40, 400, 300);
        catalog.show();
        catalog.activateWindow();
        // Activation arrives through the event loop, so it has to be waited for.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &catalog; }));
    }
    // Ends a show the test left running while the members its callbacks use still exist: displays
    // and ends are declared after the presenter and so are destroyed before it.
    void TearDown() override { presenter.endPresentation(); }

    void play(int count = 3)
    {
        SlideshowPresentation show;
        show.slides = testing::slideItems(count);
        show.settings.controlsHiddenByDefault = false;
        show.browser = &browser;
        // An end without a message is recorded too, as an empty optional, so the size of the list
        // is the number of ends.
        show.onEnd = [this](std::optional<QString> message) { ends.push_back(std::move(message)); };
        // Copied before the show is moved away, so that tests can compare ids later.
        slides = show.slides;
        presenter.present(std::move(show));
    }
    SlideshowWindow *audience() const { return qobject_cast<SlideshowWindow *>(presenter.window.data()); }
    PresenterHUDPanel *hud() const
    {
        // Null when there is no dual session, so a test that needs the panel after an end must
        // take its pointer beforehand.
        return presenter.dualSession ? qobject_cast<PresenterHUDPanel *>(presenter.dualSession->hud.data()) : nullptr;
    }
    bool offer(QEvent::Type type, int key)
    {
        // Hands the key straight to the presenter, past the catalog window. The result tells
        // whether the show claimed it.
        QKeyEvent event(type, key, Qt::NoModifier);
        return presenter.offerPresenterWindowKey(event);
    }
    // Nothing of the session is left and the catalog window has the keyboard back.
    void expectTornDown(const QPointer<QWidget> &panel)
    {
        EXPECT_FALSE(presenter.dualSession);
        EXPECT_FALSE(presenter.controller);
        EXPECT_FALSE(presenter.window);
        EXPECT_EQ(fold.activePreset(), std::nullopt);
        EXPECT_EQ(browser.presenterSessionStartedAt(), std::nullopt);
        EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), std::nullopt);
        // Deferred deletions wait for the event loop; they are delivered by hand here so that the
        // panel's pointer can be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(panel.isNull());
        EXPECT_EQ(QApplication::activeWindow(), &catalog);
    }

    // Owns the fold state and the browser that the two references below name, so it has to be
    // declared before them.
    testing::PresenterTestWindow models;
    MetadataPanelFoldState &fold = models.fold;
    CatalogBrowserModel &browser = models.browser;
    QWidget catalog;
    SlideshowPresenter presenter;
    std::vector<PresenterDisplay> displays;
    std::vector<BrowserItem> slides;
    std::vector<std::optional<QString>> ends;
};

TEST_F(PresenterDualDisplayTest, TheAudienceGetsTheOtherDisplayAndThePresenterKeepsTheWindow)
{
    play();
    ASSERT_TRUE(presenter.dualSession);
    SlideshowWindow *window = audience();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), displays[1].frame);
    // The audience window must not take the focus, or the catalog window would stop being active
    // and lose the keys that drive the show.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(presenter.dualSession->audience.id, QStringLiteral("BEAMER"));
    EXPECT_EQ(QApplication::activeWindow(), &catalog);
    EXPECT_EQ(fold.activePreset(), MetadataPanelFoldPreset::notesOnly);

    PresenterHUDPanel *panel = hud();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QRect free = displays[0].availableFrame;
    EXPECT_EQ(panel->pos(), QPoint(free.right() + 1 - 384, free.top() + 24));
    EXPECT_EQ(panel->positionText(), QStringLiteral("1 / 3"));
    EXPECT_EQ(panel->elapsedText(), QStringLiteral("00:00"));
    EXPECT_EQ(panel->statusText(), QString()) << "a paused show says nothing";
    EXPECT_EQ(browser.selection().scrollTargetItemID(), slides[0].id);
}

TEST_F(PresenterDualDisplayTest, TheSelectionAndTheWindowsKeysDriveTheShow)
{
    play();
    browser.selection().setSelectedItemIDs({slides[2].id});
    browser.selection().setSelectedItemID(slides[2].id);
    // The selection reaches the show with a delay, so the index is waited for; the panel then
    // counts from one, giving 3 for index 2.
    ASSERT_TRUE(waitUntil([&] { return presenter.controller->currentIndex() == 2; }));
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), slides[2].id);
    EXPECT_EQ(hud()->positionText(), QStringLiteral("3 / 3"));

    EXPECT_TRUE(offer(QEvent::ShortcutOverride, Qt::Key_Left)) << "claimed before any menu shortcut";
    // Ending at index 1, from 2, shows that the override before it claimed the key without moving
    // the show.
    EXPECT_TRUE(offer(QEvent::KeyPress, Qt::Key_Left));
    EXPECT_EQ(presenter.controller->currentIndex(), 1);
    EXPECT_EQ(browser.selection().scrollTargetItemID(), slides[1].id);
    // The selection is still on the third slide. Letting queued work finish gives a late selection
    // update the chance to move the show, which it must not do.
    settleBackgroundWork();
    EXPECT_EQ(presenter.controller->currentIndex(), 1) << "the old selection does not pull the show back";

    const QPointer<QWidget> panel = hud();
    EXPECT_TRUE(offer(QEvent::KeyPress, Qt::Key_Escape));
    expectTornDown(panel);
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0], std::nullopt);
    EXPECT_FALSE(offer(QEvent::KeyPress, Qt::Key_Left)) << "without a show the window keeps its keys";
}

// A saved presentation's slides are its entries: the window follows the entry, the beacon names
// the entry's item, which is what the presentation editors mark.
TEST_F(PresenterDualDisplayTest, ASavedPresentationsEntryScrollsTheWindowAndItsItemReachesTheBeacon)
{
    std::vector<BrowserItem> entries = testing::slideItems(2);
    std::vector<Uuid> itemIDs;
    for (BrowserItem &slide : entries) {
        itemIDs.push_back(slide.id);
        // The item's id has to be saved here before the next line replaces it with the entry's own
        // random id.
        slide.representedCatalogItemID = slide.id;
        slide.id = Uuid::random();
    }
    SlideshowPresentation show;
    show.slides = entries;
    show.kind = PresenterSlideKind::presentationEntries;
    show.browser = &browser;
    slides = entries;
    presenter.present(std::move(show));
    ASSERT_TRUE(presenter.dualSession);
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), itemIDs[0]);
    EXPECT_EQ(browser.presentationSelection().presentationScrollTargetEntryID(), slides[0].id);

    EXPECT_TRUE(offer(QEvent::KeyPress, Qt::Key_Right));
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), itemIDs[1]);
    EXPECT_EQ(browser.presentationSelection().presentationScrollTargetEntryID(), slides[1].id);
    EXPECT_EQ(hud()->positionText(), QStringLiteral("2 / 2"));
}

TEST_F(PresenterDualDisplayTest, LosingTheAudienceDisplayEndsTheShowWithAMessage)
{
    play();
    const QPointer<QWidget> panel = hud();
    // The presenter's own display going away leaves the show running.
    displays.erase(displays.begin());
    // The list now holds just Beamer, which is where the audience is, so the session goes on.
    presenter.handleScreenParametersChange();
    EXPECT_TRUE(presenter.dualSession);
    EXPECT_TRUE(ends.empty());

    displays.clear();
    presenter.handleScreenParametersChange();
    expectTornDown(panel);
    ASSERT_EQ(ends.size(), 1U);
    // The list is already empty at this point, so the name comes from what the session kept about
    // its audience display.
    EXPECT_EQ(ends[0], QStringLiteral("Presentation display \"Beamer\" was disconnected; presentation ended"));
    presenter.handleScreenParametersChange();
    EXPECT_EQ(ends.size(), 1U) << "ended once";
}

TEST_F(PresenterDualDisplayTest, ThePanelsButtonAndANewShowEndWithoutAMessage)
{
    play();
    QPointer<QWidget> panel = hud();
    hud()->endButton()->click();
    expectTornDown(panel);
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0], std::nullopt);

    play();
    panel = hud();
    // A weak pointer, so that the test itself does not keep the first controller alive; it must
    // expire once the second show replaces it.
    const std::weak_ptr<SlideshowController> first = presenter.controller;
    play();
    EXPECT_TRUE(first.expired());
    // One end came from the button and one from the replaced show. The last show is still running
    // and is ended by TearDown.
    EXPECT_EQ(ends.size(), 2U);
    EXPECT_EQ(ends[1], std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(fold.activePreset(), MetadataPanelFoldPreset::notesOnly) << "the new show's fold";
}

TEST_F(PresenterDualDisplayTest, OneDisplayOrNoBrowserPlaysFullScreen)
{
    displays.pop_back();
    play();
    EXPECT_FALSE(presenter.dualSession);
    ASSERT_NE(audience(), nullptr);
    EXPECT_EQ(fold.activePreset(), std::nullopt);
}

TEST(PresenterHUDPanel, PlacedFromTheStoredFrameWhenItsDisplayIsGone)
{
    const PresenterDisplay desk{QStringLiteral("DESK"), QStringLiteral("Desk"), QRect(-1280, 100, 1280, 1024),
                                QRect(-1280, 130, 1280, 994)};
    // While the display is listed, its available frame counts: the right edge is at 0, giving
    // -384, and the top is 130 + 24 = 154. With an empty list the full frame is used, giving 100 +
    // 24 = 124.
    EXPECT_EQ(PresenterHUDPanel::placement(desk, {desk}), QPoint(-384, 154));
    EXPECT_EQ(PresenterHUDPanel::placement(desk, {}), QPoint(-384, 124));
}

} // namespace
} // namespace pondlark
