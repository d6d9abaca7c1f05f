// The playback window.
#include "slideshow/SlideshowWindow.h"

#include "slideshow/SlideshowView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

namespace pondlark {

// Hosts a show's stage in a frameless window and routes keys and pointer moves to the show. Keys
// sent to the window itself arrive in event(), those sent to its child widgets in the
// application-wide eventFilter(), and both end in offer(), which consults the claimsKey and
// onKeyDown callbacks. The window can be shown before setStage(), since later uses of the stage
// check for null.
QRect slideshowTargetFrame(const QScreen *keyWindowScreen, const QScreen *primaryScreen)
{
    if (keyWindowScreen)
        return keyWindowScreen->geometry();
    if (primaryScreen)
        return primaryScreen->geometry();
    return QRect(0, 0, 1280, 800);
}

SlideshowWindow::SlideshowWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // Closing only hides the window; the object stays valid until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Presentation"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    // Children's keys and pointer moves reach the show through the application: a filter on the
    // window alone would not see what its focus widget receives.
    qApp->installEventFilter(this);
}

SlideshowWindow::~SlideshowWindow()
{
    qApp->removeEventFilter(this);
}

void SlideshowWindow::setStage(SlideshowView *stage)
{
    // Must not be null. As parent, the window deletes the stage with itself; a stage set earlier
    // stays its child.
    stage_ = stage;
    stage_->setParent(this);
    stage_->setGeometry(rect());
    stage_->setFocus();
}

void SlideshowWindow::place(QScreen *screen, const QRect &frame)
{
    // The screen first: on Wayland a window goes full screen on the screen it was given.
    if (screen)
        setScreen(screen);
    setGeometry(frame);
    if (screen)
        showFullScreen();
    else
        show();
    raise();
}

void SlideshowWindow::showOn(QScreen *screen, const QRect &frame)
{
    place(screen, frame);
    activateWindow();
    if (stage_)
        stage_->setFocus();
}

void SlideshowWindow::showForAudience(QScreen *screen, const QRect &frame)
{
    // Flags go before place(), because changing them on a visible window hides it until it is
    // shown again.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    place(screen, frame);
}

bool SlideshowWindow::offer(QEvent *event)
{
    // Accepting the override makes Qt deliver the key as a plain KeyPress instead of firing a
    // shortcut, and that press then reaches onKeyDown.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (claimsKey && claimsKey(*key)) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        return onKeyDown && onKeyDown(*key);
    }
    return false;
}

bool SlideshowWindow::event(QEvent *event)
{
    if (offer(event))
        return true;
    return QWidget::event(event);
}

bool SlideshowWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::MouseMove)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The window's own events come through event().
    if (!widget || widget == this || widget->window() != this)
        return false;
    if (type == QEvent::MouseMove) {
        if (stage_)
            stage_->showPointer();
        // Not consumed, so the child under the pointer still gets the move.
        return false;
    }
    return offer(event);
}

void SlideshowWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Called through a copy, so the callback may clear or replace onCancel while it runs.
    if (const std::function<void()> cancel = onCancel)
        cancel();
}

void SlideshowWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (stage_)
        stage_->setGeometry(rect());
}

} // namespace pondlark
