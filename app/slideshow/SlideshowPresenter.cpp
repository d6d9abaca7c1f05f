// Starting and ending a show on one screen.
#include "slideshow/SlideshowPresenter.h"

#include "platform/UserDefaults.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowDualSession.h"
#include "slideshow/SlideshowView.h"
#include "slideshow/SlideshowWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace pondlark {

void SlideshowPresenter::present(SlideshowPresentation presentation)
{
    if (playback) {
        playback(std::move(presentation));
        return;
    }
    // A show started over a running one gives the focus back, in the end, to where the first
    // one took it from, not to the first one's window.
    QWidget *active = QApplication::activeWindow();
    const QPointer<QWidget> returnTo =
        controller ? focusBeforeShow_ : QPointer<QWidget>(qobject_cast<SlideshowWindow *>(active) ? nullptr : active);
    QScreen *screen = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
    endPresentation();
    focusBeforeShow_ = returnTo;

    SlideshowController::Start start;
    start.items = std::move(presentation.slides);
    start.startIndex = presentation.startIndex;
    start.title = std::move(presentation.title);
    start.settings = presentation.settings;
    start.matrixCells = std::move(presentation.matrixCells);
    start.originalAccessibleItemIDs = std::move(presentation.readableSlideIDs);
    start.annotationKeysEnabled =
        UserDefaults::shared().boolValue(QStringLiteral("presenterMode.annotationKeysEnabled"), false);
    start.onSettingsChange = std::move(presentation.onSettingsChange);
    start.onAnnotate = std::move(presentation.onAnnotate);
    start.onOrientationChange = std::move(presentation.onOrientationChange);
    controller = std::make_shared<SlideshowController>(std::move(start));
    QPointer<SlideshowPresenter> weakPresenter(this);
    controller->onClose = [weakPresenter] {
        if (weakPresenter)
            weakPresenter->endPresentation();
    };

    // The show across two displays belongs to the presenter session; until it is built, every
    // show plays on one screen.
    const QRect frame = slideshowTargetFrame(screen, QGuiApplication::primaryScreen());

    auto *playbackWindow = new SlideshowWindow;
    const std::weak_ptr<SlideshowController> weakController = controller;
    playbackWindow->onKeyDown = [weakController](const QKeyEvent &event) {
        const std::shared_ptr<SlideshowController> show = weakController.lock();
        return show && show->handleKeyDown(event, false);
    };
    playbackWindow->claimsKey = [weakController](const QKeyEvent &event) {
        const std::shared_ptr<SlideshowController> show = weakController.lock();
        return show && show->keyCommand(event, false).kind != SlideshowKeyCommand::Kind::pass;
    };
    playbackWindow->onCancel = [weakController] {
        if (const std::shared_ptr<SlideshowController> show = weakController.lock())
            show->close();
    };
    playbackWindow->setStage(new SlideshowView(*controller, false));
    window = playbackWindow;
    playbackWindow->showOn(screen, frame);
}

void SlideshowPresenter::endPresentation(std::optional<QString> message)
{
    // The presenter session's own ending comes with that session; a show on one screen tells no
    // one that it ended.
    (void)message;
    dualSession.reset();
    if (auto *playbackWindow = qobject_cast<SlideshowWindow *>(window.data())) {
        playbackWindow->onKeyDown = {};
        playbackWindow->claimsKey = {};
        playbackWindow->onCancel = {};
        playbackWindow->hide();
        playbackWindow->close();
        // Later: the end may come from a button or a key of this very window.
        playbackWindow->deleteLater();
    }
    window.clear();
    const bool wasRunning = controller != nullptr;
    controller.reset();
    previousPresentationOptions.reset();
    if (wasRunning && focusBeforeShow_) {
        focusBeforeShow_->raise();
        focusBeforeShow_->activateWindow();
    }
    focusBeforeShow_.clear();
}

} // namespace pondlark
