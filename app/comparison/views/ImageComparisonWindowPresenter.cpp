// Placing, replacing and closing the Compare Images window.
#include "comparison/views/ImageComparisonWindowPresenter.h"

#include "comparison/views/ImageComparisonWindow.h"
#include "platform/UndoManager.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

namespace ImageComparisonWindowFrame {

namespace {

std::optional<QSizeF> &storedSize()
{
    static std::optional<QSizeF> size;
    return size;
}

} // namespace

const std::optional<QSizeF> &rememberedSize()
{
    return storedSize();
}

void setRememberedSize(std::optional<QSizeF> size)
{
    storedSize() = size;
}

QRectF frame(const QRectF &visibleFrame, const std::optional<QSizeF> &remembered)
{
    QSizeF size = remembered.value_or(
        QSizeF(visibleFrame.width() * preferredScreenShare, visibleFrame.height() * preferredScreenShare));
    // The screen wins over the minimum: a window never reaches under the screen's edges.
    const double width = std::min(std::max(size.width(), minimumWidth), visibleFrame.width() - 2 * screenInset);
    const double height = std::min(std::max(size.height(), minimumHeight), visibleFrame.height() - 2 * screenInset);
    size = QSizeF(width, height);
    return {visibleFrame.x() + (visibleFrame.width() - width) / 2, visibleFrame.y() + (visibleFrame.height() - height) / 2,
            width, height};
}

} // namespace ImageComparisonWindowFrame

ImageComparisonWindowPresenter::ImageComparisonWindowPresenter(QObject *parent) : QObject(parent) {}

ImageComparisonWindowPresenter::~ImageComparisonWindowPresenter()
{
    close();
}

ImageComparisonWindow *ImageComparisonWindowPresenter::window() const
{
    return window_;
}

QRectF ImageComparisonWindowPresenter::visibleFrame(QWidget *owner) const
{
    if (visibleFrameOverride_)
        return *visibleFrameOverride_;
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 1440, 900};
    return screen->availableGeometry();
}

void ImageComparisonWindowPresenter::show(QWidget *owner, UndoManager *undoManager, bool activate, QWidget *root)
{
    // A new comparison replaces the old one.
    close();
    auto *window = new ImageComparisonWindow;
    const QRectF screen = visibleFrame(owner);
    const QRectF frame = ImageComparisonWindowFrame::frame(screen, ImageComparisonWindowFrame::rememberedSize());
    // Qt's minimum also bounds setGeometry: on a small screen it may not undo the inset cap.
    window->setMinimumSize(
        int(std::min(ImageComparisonWindowFrame::minimumWidth, screen.width() - 2 * ImageComparisonWindowFrame::screenInset)),
        int(std::min(ImageComparisonWindowFrame::minimumHeight, screen.height() - 2 * ImageComparisonWindowFrame::screenInset)));
    window->comparisonUndoManager = undoManager;
    if (root)
        window->layout()->addWidget(root);
    window->setGeometry(frame.toRect());
    window_ = window;
    undoManager_ = undoManager;
    if (owner) {
        owner_ = owner;
        owner->installEventFilter(this);
    }
    if (activate) {
        window->show();
        window->raise();
        window->activateWindow();
        // The comparison takes the keys from the start: a rating key pressed before any click is
        // the comparison's, not lost on a window without a focused widget.
        if (root)
            root->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void ImageComparisonWindowPresenter::close()
{
    if (owner_)
        owner_->removeEventFilter(this);
    owner_.clear();
    if (!window_)
        return;
    ImageComparisonWindow *window = window_;
    window_.clear();
    if (window->isVisible())
        window->close();
    window->deleteLater();
}

bool ImageComparisonWindowPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != owner_)
        return QObject::eventFilter(watched, event);
    // The catalog window goes: its comparison goes with it. A close the window refuses (unsaved
    // changes, work running) leaves the window shown, and the comparison too.
    if (event->type() == QEvent::Destroy) {
        close();
    } else if (event->type() == QEvent::Close) {
        QPointer<ImageComparisonWindowPresenter> weak(this);
        QTimer::singleShot(0, this, [weak] {
            if (weak && (!weak->owner_ || !weak->owner_->isVisible()))
                weak->close();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pondlark
