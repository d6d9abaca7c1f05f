// The toolbar's thumbnail size control: smaller button, slider, larger button. A change reaches the
// window once it is finished (a click, a key or wheel step, the release of a drag); while the slider
// is dragged only the control itself follows the draft size.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QSlider;
class QToolButton;

namespace pondlark {

struct ToolbarChromeColors;

namespace ThumbnailSizeLimits {
inline constexpr qint64 smallest = 120;
inline constexpr qint64 largest = 640;
inline constexpr qint64 sliderStep = 20;
inline constexpr qint64 buttonStep = 40;
} // namespace ThumbnailSizeLimits

class ThumbnailSizeControl : public QWidget {
    Q_OBJECT

public:
    ThumbnailSizeControl(qint64 thumbnailSize, std::function<void(qint64)> onThumbnailSizeChange,
                         QWidget *parent = nullptr);

    // The committed size as the window holds it; a drag in progress keeps showing its own size.
    void setThumbnailSize(qint64 size);
    void applyColors(const ToolbarChromeColors &colors);

    qint64 thumbnailSize() const { return thumbnailSize_; }
    std::optional<qint64> draftThumbnailSize() const { return draft_; }
    qint64 shownThumbnailSize() const { return draft_.value_or(thumbnailSize_); }

    // The buttons' action: the shown size plus the step, kept within the limits, reported.
    void stepThumbnailSize(qint64 step);
    double thumbnailSliderValue() const { return static_cast<double>(shownThumbnailSize()); }
    // Every movement of a drag: rounded half away from zero, kept within the limits, drafted only.
    void setThumbnailSliderValue(double value);
    // The end of an edit reports the shown size once; its start does nothing.
    void finishThumbnailSliderEdit(bool editing);

    QToolButton *smallerButton() const { return smaller_; }
    QToolButton *largerButton() const { return larger_; }
    QSlider *slider() const { return slider_; }

private:
    void sliderValueChanged(int value);
    void showSize();
    void report(qint64 size);

    qint64 thumbnailSize_;
    std::optional<qint64> draft_;
    std::function<void(qint64)> onThumbnailSizeChange_;
    QToolButton *smaller_ = nullptr;
    QSlider *slider_ = nullptr;
    QToolButton *larger_ = nullptr;
};

} // namespace pondlark
