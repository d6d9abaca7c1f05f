// Dragging, snapping, throttled reports and drawing of the panel divider.
#include "grid/SplitResizeHandle.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pondlark {

SplitResizeHandle::SplitResizeHandle(QWidget *parent) : SplitResizeHandle([] { return Clock::now(); }, parent) {}

// The clock function must not be empty, as the constructor body already calls it.
SplitResizeHandle::SplitResizeHandle(std::function<Clock::time_point()> now, QWidget *parent)
    : QWidget(parent), now_(std::move(now))
{
    setFixedWidth(handleWidth);
    setCursor(Qt::SplitHCursor);
    // Hovering follows the enter and leave events alone.
    setMouseTracking(false);
    lastWidthChangeSentAt_ = secondsNow();
}

double SplitResizeHandle::secondsNow() const
{
    return std::chrono::duration<double>(now_().time_since_epoch()).count();
}

std::optional<std::array<QRectF, 2>> SplitResizeHandle::gripRects(const QSizeF &size)
{
    // Up to 24 points high, with at least 4 left free above and below: a height of 20 gives bars
    // of 12 starting at 4.
    const double grip = std::min(24.0, std::max(0.0, size.height() - 8));
    if (grip <= 0)
        return std::nullopt;
    const double midX = size.width() / 2;
    const double top = (size.height() - grip) * 0.5;
    // At the handle width of 13 the middle is 6.5, so the bars cover 3.5 to 5.5 and 7.5 to 9.5.
    return std::array<QRectF, 2>{QRectF(midX - 3, top, 2, grip), QRectF(midX + 1, top, 2, grip)};
}

double SplitResizeHandle::draggedWidth(double startWidth, double delta, Side side, double minimumWidth,
                                       double maximumWidth, double snapStep)
{
    if (side == Side::leading)
        delta = -delta;
    // With a step of 24, a travel of 40 becomes 48 and one of 11 becomes 0. Steps of 1 or less
    // leave the travel as it is, which also keeps zero out of the division.
    if (snapStep > 1)
        // std::round rounds halves away from zero.
        delta = snapStep * std::round(delta / snapStep);
    // Limits apply after snapping, so a width can stop between steps: 200 plus 48 under a maximum
    // of 240 gives 240.
    return std::min(maximumWidth, std::max(minimumWidth, startWidth + delta));
}

void SplitResizeHandle::configure(Side side, double width, double minimumWidth, double maximumWidth, double snapStep)
{
    side_ = side;
    // During a drag the width belongs to the pointer, but new limits and a new step are still
    // taken and act on the next movement.
    if (!isDragging_)
        currentWidth_ = width;
    minimumWidth_ = minimumWidth;
    maximumWidth_ = maximumWidth;
    snapStep_ = snapStep;
}

void SplitResizeHandle::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    isHovering_ = true;
    QWidget::update();
}

void SplitResizeHandle::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    isHovering_ = false;
    QWidget::update();
}

void SplitResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Measured in the window, not in the handle, because the handle itself moves as the panel is
    // resized.
    dragStartX_ = event->scenePosition().x();
    // Each movement is computed from this width and the whole travel, so rounding does not add up.
    dragStartWidth_ = currentWidth_;
    isDragging_ = true;
    // The first movement of the drag is reported at once.
    lastWidthChangeSentAt_ = 0;
    isHovering_ = true;
    QWidget::update();
}

void SplitResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!isDragging_)
        return;
    const double width = draggedWidth(dragStartWidth_, event->scenePosition().x() - dragStartX_, side_,
                                      minimumWidth_, maximumWidth_, snapStep_);
    // Snapping maps many movements to one width; those cause neither a report nor a repaint.
    if (width == currentWidth_)
        return;
    currentWidth_ = width;
    const double now = secondsNow();
    // A change that comes too soon is not queued; the width is already stored, so a later report
    // or the release carries the latest one.
    if (now - lastWidthChangeSentAt_ >= widthChangeMinimumInterval) {
        lastWidthChangeSentAt_ = now;
        onWidthChange_(width);
    }
    QWidget::update();
}

void SplitResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isDragging_ || event->button() != Qt::LeftButton)
        return;
    lastWidthChangeSentAt_ = secondsNow();
    // The last width is always told, even when the last movement's report was skipped.
    onWidthChange_(currentWidth_);
    // A press and release without movement also gets here, reporting and committing the width it
    // started with.
    onWidthCommit_(currentWidth_);
    // Cleared after both callbacks, so a configure call made from within them cannot replace the
    // width being committed.
    isDragging_ = false;
}

void SplitResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    QColor background = palette().color(QPalette::Window);
    if (!isHovering_)
        background.setAlphaF(0.45f);
    painter.fillRect(rect(), background);
    // Rounded down to a whole coordinate, 6 for a width of 13, and drawn before antialiasing is
    // turned on.
    painter.fillRect(QRectF(std::floor(w / 2), 0, 1, h), palette().color(QPalette::Mid));
    const auto grip = gripRects(QSizeF(w, h));
    if (!grip)
        return;
    QColor gripColor = palette().color(QPalette::WindowText);
    if (!isHovering_)
        gripColor = palette().color(QPalette::PlaceholderText);
    QPainterPath path;
    for (const QRectF &bar : *grip)
        path.addRoundedRect(bar, 1, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gripColor);
}

} // namespace pondlark
