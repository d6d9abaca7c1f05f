// The thin divider dragged to resize a side panel: the pointer's travel from the press, rounded to
// the snap step, becomes the new width, kept within the panel's limits; the width is reported while
// the drag goes on (at most 30 times a second) and once more when the button is released.
#pragma once

#include <QRectF>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace pondlark {

class SplitResizeHandle : public QWidget {
    Q_OBJECT

public:
    // leading: the handle is on the panel's left edge, so moving left widens it (a right-hand
    // panel); trailing: on its right edge, moving right widens it (a left-hand panel).
    enum class Side { leading, trailing };

    using Clock = std::chrono::steady_clock;

    static constexpr int handleWidth = 13;
    static constexpr double widthChangeMinimumInterval = 1.0 / 30.0;

    explicit SplitResizeHandle(QWidget *parent = nullptr);
    // The clock the live reports are throttled by; tests step their own.
    explicit SplitResizeHandle(std::function<Clock::time_point()> now, QWidget *parent = nullptr);

    // The two grip bars of a handle of the given size; none when it is 8 points high or less.
    static std::optional<std::array<QRectF, 2>> gripRects(const QSizeF &size);

    // The width a drag from startWidth over the pointer travel delta produces. The travel, not the
    // width, is snapped; a maximum below the minimum wins.
    static double draggedWidth(double startWidth, double delta, Side side, double minimumWidth,
                               double maximumWidth, double snapStep);

    // Refreshed by the host on every layout pass; while a drag runs the host's width is not taken.
    void configure(Side side, double width, double minimumWidth, double maximumWidth, double snapStep);
    void setOnWidthChange(std::function<void(double)> action) { onWidthChange_ = std::move(action); }
    void setOnWidthCommit(std::function<void(double)> action) { onWidthCommit_ = std::move(action); }

    double currentWidth() const { return currentWidth_; }
    bool isDragging() const { return isDragging_; }
    bool isHovering() const { return isHovering_; }

    QSize sizeHint() const override { return {handleWidth, 0}; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double secondsNow() const;

    Side side_ = Side::trailing;
    double currentWidth_ = 0;
    double minimumWidth_ = 0;
    double maximumWidth_ = 0;
    double snapStep_ = 24;
    std::function<void(double)> onWidthChange_ = [](double) {};
    std::function<void(double)> onWidthCommit_ = [](double) {};
    bool isDragging_ = false;
    bool isHovering_ = false;
    double dragStartX_ = 0;
    double dragStartWidth_ = 0;
    std::function<Clock::time_point()> now_;
    // Seconds on the clock; 0 at a press, so that the drag's first change is told at once.
    double lastWidthChangeSentAt_ = 0;
};

} // namespace pondlark
