// Starting and ending a show: full screen on one screen, or on the audience display with the
// catalog window kept as the presenter's view.
#include "slideshow/SlideshowPresenter.h"

#include "metadata/MetadataPanelFoldState.h"
#include "platform/UserDefaults.h"
#include "slideshow/PresenterDualDisplaySession.h"
#include "slideshow/PresenterHUDPanel.h"
#include "slideshow/PresenterSessionModel.h"
#include "slideshow/ScreenObserver.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowView.h"
#include "slideshow/SlideshowWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace pondlark {

namespace {

// The display whose frame holds the window's centre.
std::optional<QString> displayHolding(const std::vector<PresenterDisplay> &displays, const QWidget *window)
{
    // With no window there is no display to prefer, and the plan is resolved without one.
    if (!window)
        return std::nullopt;
    // The centre decides for a window lying across two displays. With displays meeting at x 1920,
    // a window at x 1500 that is 1000 wide has its centre near 1999 and belongs to the right one.
    const QPoint centre = window->frameGeometry().center();
    for (const PresenterDisplay &display : displays) {
        if (display.frame.contains(centre))
            return display.id;
    }
    return std::nullopt;
}

// Compares whole geometries exactly. Without a match the result is null, and the caller passes the
// frame along as well.
QScreen *screenWithFrame(const QRect &frame)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry() == frame)
            return screen;
    }
    return nullptr;
}

// Turns the controller's null for no current item into an empty id, the form the session model
// takes.
std::optional<Uuid> currentSlideID(const SlideshowController &controller)
{
    const BrowserItem *item = controller.currentItem();
    return item ? std::optional<Uuid>(item->id) : std::nullopt;
}

} // namespace

// Defined where the session model and the screen observer are complete types, which a unique_ptr
// needs in order to destroy what it owns.
PresenterDualDisplaySession::PresenterDualDisplaySession() = default;
PresenterDualDisplaySession::~PresenterDualDisplaySession() = default;

// Uses the fold state given to this presenter if there is one, otherwise the shared one, so
// applying and clearing the preset reach the same object.
MetadataPanelFoldState &SlideshowPresenter::fold() const
{
    return foldState ? *foldState : MetadataPanelFoldState::shared();
}

// Ends whatever is running, builds a controller from the presentation and then opens either the
// audience display with its session or one full-screen window. The presentation is emptied piece
// by piece on the way.
void SlideshowPresenter::present(SlideshowPresentation presentation)
{
    // A playback handler, when set, takes over the whole presentation; no controller or window is
    // made here.
    if (playback) {
        playback(std::move(presentation));
        return;
    }
    // A show started over a running one gives the focus back, in the end, to where the first
    // one took it from, not to the first one's window.
    QWidget *active = QApplication::activeWindow();
    // A QPointer turns null if the window is destroyed during the show, so the focus is never
    // handed to a dead widget.
    const QPointer<QWidget> returnTo =
        controller ? focusBeforeShow_ : QPointer<QWidget>(qobject_cast<SlideshowWindow *>(active) ? nullptr : active);
    // Read before the old show ends, because ending it closes windows and can change which one is
    // active.
    QScreen *screen = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
    endPresentation();
    // Must follow endPresentation, which clears this member.
    focusBeforeShow_ = returnTo;

    SlideshowController::Start start;
    start.items = std::move(presentation.slides);
    start.startIndex = presentation.startIndex;
    start.title = std::move(presentation.title);
    start.settings = presentation.settings;
    start.matrixCells = std::move(presentation.matrixCells);
    start.originalReadable = std::move(presentation.readableSlides);
    start.annotationKeysEnabled = PresenterModePreferences(UserDefaults::shared()).annotationKeysEnabled();
    start.onSettingsChange = std::move(presentation.onSettingsChange);
    start.onAnnotate = std::move(presentation.onAnnotate);
    start.onOrientationChange = std::move(presentation.onOrientationChange);
    start.onOpenOriginal = std::move(presentation.onOpenOriginal);
    start.onRevealOriginal = std::move(presentation.onRevealOriginal);
    controller = std::make_shared<SlideshowController>(std::move(start));
    // The callback is stored in an object that others may hold for a while longer, so it must not
    // assume the presenter still exists.
    QPointer<SlideshowPresenter> weakPresenter(this);
    controller->onClose = [weakPresenter] {
        if (weakPresenter)
            weakPresenter->endPresentation();
    };

    // A second display is considered only when the presentation brings a browser, which the
    // session model is built on.
    if (presentation.browser) {
        const std::vector<PresenterDisplay> displays = displaySource();
        const PresenterDisplayPlan plan = PresenterDisplayPlan::resolve(
            displays, displayHolding(displays, returnTo), PresenterModePreferences(UserDefaults::shared()).rememberedDisplay());
        if (plan.isDual()) {
            startDualDisplaySession(presentation, plan, returnTo);
            return;
        }
    }

    const QRect frame = slideshowTargetFrame(screen, QGuiApplication::primaryScreen());
    SlideshowWindow *playbackWindow = makePlaybackWindow(false);
    window = playbackWindow;
    playbackWindow->showOn(screen, frame);
}

// Needs controller to be set already: the handlers take a weak reference to it and the stage is
// built on it directly.
SlideshowWindow *SlideshowPresenter::makePlaybackWindow(bool isAudienceDisplay)
{
    auto *playbackWindow = new SlideshowWindow;
    // Weak, so that the window does not keep the show alive. Each handler locks it for the length
    // of its call, which keeps the controller in being even when the key or the cancel ends the
    // show.
    const std::weak_ptr<SlideshowController> weakController = controller;
    playbackWindow->onKeyDown = [weakController](const QKeyEvent &event) {
        const std::shared_ptr<SlideshowController> show = weakController.lock();
        return show && show->handleKeyDown(event, false);
    };
    // Only asks which command the key stands for; carrying it out is left to onKeyDown.
    playbackWindow->claimsKey = [weakController](const QKeyEvent &event) {
        const std::shared_ptr<SlideshowController> show = weakController.lock();
        return show && show->keyCommand(event, false).kind != SlideshowKeyCommand::Kind::pass;
    };
    playbackWindow->onCancel = [weakController] {
        if (const std::shared_ptr<SlideshowController> show = weakController.lock())
            show->close();
    };
    playbackWindow->setStage(new SlideshowView(*controller, isAudienceDisplay));
    return playbackWindow;
}

void SlideshowPresenter::startDualDisplaySession(SlideshowPresentation &presentation, const PresenterDisplayPlan &plan,
                                                 QWidget *presenterWindow)
{
    // The displays are read again and the audience display is looked up by id, so a frame that
    // moved since the plan was made is used as it is now. If the id is not found, the planned
    // frame stands.
    const std::vector<PresenterDisplay> displays = displaySource();
    QRect audienceFrame = plan.audience->frame;
    for (const PresenterDisplay &display : displays) {
        if (display.id == plan.audience->id) {
            audienceFrame = display.frame;
            break;
        }
    }
    SlideshowWindow *audienceWindow = makePlaybackWindow(true);
    window = audienceWindow;
    audienceWindow->showForAudience(screenWithFrame(audienceFrame), audienceFrame);

    auto session = std::make_shared<PresenterDualDisplaySession>();
    // Two lists of equal length in slide order: the same index names the slide in one and its
    // catalog item in the other.
    std::vector<Uuid> slideIDs;
    std::vector<Uuid> slideItemIDs;
    slideIDs.reserve(controller->items().size());
    slideItemIDs.reserve(controller->items().size());
    for (const BrowserItem &item : controller->items()) {
        slideIDs.push_back(item.id);
        // A saved presentation's slide is named by its entry and shows the entry's catalog item.
        slideItemIDs.push_back(item.representedCatalogItemID.value_or(item.id));
    }
    session->model = std::make_unique<PresenterSessionModel>(*presentation.browser, std::move(slideIDs),
                                                             presentation.kind, QDateTime::currentDateTime(),
                                                             std::move(slideItemIDs));
    const std::weak_ptr<SlideshowController> weakController = controller;
    // The two directions are joined here: a jump asked of the model moves the controller, and a
    // slide change in the controller is reported to the model. Both hold the other side weakly, so
    // neither keeps it alive.
    session->model->onJumpRequested = [weakController](const Uuid &id) {
        if (const std::shared_ptr<SlideshowController> show = weakController.lock())
            show->jumpToItem(id);
    };
    const QPointer<PresenterSessionModel> weakModel(session->model.get());
    controller->onCurrentSlideChange = [weakModel](const std::optional<BrowserItem> &item) {
        if (weakModel)
            weakModel->setCurrentSlide(item ? std::optional<Uuid>(item->id) : std::nullopt);
    };
    // The controller already stood on its start slide before the callback was set, so the first
    // slide is passed on by hand.
    session->model->setCurrentSlide(currentSlideID(*controller));
    session->audience = *plan.audience;
    session->presenterDisplay = *plan.presenter;
    session->presenterWindow = presenterWindow;
    session->onEnded = std::move(presentation.onEnd);

    QPointer<SlideshowPresenter> weakPresenter(this);
    session->hud = new PresenterHUDPanel(*controller, *session->model, *plan.presenter, displays, [weakPresenter] {
        if (weakPresenter)
            weakPresenter->endPresentation();
    });
    session->screenObserver = std::make_unique<ScreenObserver>([weakPresenter] {
        if (weakPresenter)
            weakPresenter->handleScreenParametersChange();
    });
    fold().applyNotesOnlyPreset();
    // Set only when the session is complete. Until then handleScreenParametersChange and
    // offerPresenterWindowKey find no session and do nothing.
    dualSession = std::move(session);
    // Showing the audience window may have taken the focus, and the presenter's keys are meant to
    // arrive at the catalog window.
    if (presenterWindow) {
        presenterWindow->raise();
        presenterWindow->activateWindow();
    }
}

void SlideshowPresenter::handleScreenParametersChange()
{
    // A change of screens matters only if the audience display is gone; other changes leave the
    // show running.
    if (!dualSession || dualSession->audience.isPresent(displaySource()))
        return;
    // The message is put together before the call begins, while dualSession still holds the
    // display's name.
    endPresentation(QStringLiteral("Presentation display \"") + dualSession->audience.name +
                    QStringLiteral("\" was disconnected; presentation ended"));
}

bool SlideshowPresenter::offerPresenterWindowKey(const QKeyEvent &event)
{
    // The show's own copy: a key that ends the show releases the controller on the way.
    const std::shared_ptr<SlideshowController> show = controller;
    if (!dualSession || !show)
        return false;
    // Qt sends ShortcutOverride ahead of the key press to ask whether the widget wants the key
    // itself. It is answered without acting, and the command is carried out on the KeyPress that
    // follows.
    if (event.type() == QEvent::ShortcutOverride)
        return show->keyCommand(event, true).kind != SlideshowKeyCommand::Kind::pass;
    return event.type() == QEvent::KeyPress && show->handleKeyDown(event, true);
}

void SlideshowPresenter::endPresentation(std::optional<QString> message)
{
    // Taken apart in the reverse order of its making, each piece once, whatever ended the show.
    const std::shared_ptr<PresenterDualDisplaySession> session = std::move(dualSession);
    dualSession.reset();
    if (session) {
        // The observer goes first, so a screen change cannot call back into a half-ended show.
        session->screenObserver.reset();
        if (QWidget *hud = session->hud.data()) {
            hud->hide();
            hud->close();
            // Later: the end may come from the panel's own button.
            hud->deleteLater();
        }
        session->model->end();
        if (controller)
            controller->onCurrentSlideChange = {};
    }
    if (auto *playbackWindow = qobject_cast<SlideshowWindow *>(window.data())) {
        // The handlers are emptied before the window is hidden and closed, so nothing that happens
        // during the closing reaches the controller.
        playbackWindow->onKeyDown = {};
        playbackWindow->claimsKey = {};
        playbackWindow->onCancel = {};
        playbackWindow->hide();
        playbackWindow->close();
        // Later: the end may come from a button or a key of this very window.
        playbackWindow->deleteLater();
    }
    window.clear();
    // Noted before the controller is released. present also calls this with nothing running, and
    // then no window should be raised.
    const bool wasRunning = controller != nullptr;
    controller.reset();
    previousPresentationOptions.reset();
    // The session is still held by the local here, which keeps the presenter's window and the end
    // callback available after everything else is gone.
    if (session) {
        fold().clearPreset();
        if (session->presenterWindow) {
            session->presenterWindow->raise();
            session->presenterWindow->activateWindow();
        }
        focusBeforeShow_.clear();
        // Called last, when window, controller and session members are already empty, so a handler
        // that starts another show finds none running. The message is empty unless the caller gave
        // a reason.
        if (session->onEnded)
            session->onEnded(std::move(message));
        return;
    }
    // A show on one screen tells no one that it ended.
    if (wasRunning && focusBeforeShow_) {
        focusBeforeShow_->raise();
        focusBeforeShow_->activateWindow();
    }
    focusBeforeShow_.clear();
}

} // namespace pondlark
