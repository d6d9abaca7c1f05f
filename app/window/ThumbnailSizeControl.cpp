// Steps, limits and the draft of a slider drag.
#include "window/ThumbnailSizeControl.h"

#include "window/ToolbarIconButton.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

using namespace ThumbnailSizeLimits;

// Holds a committed size and an optional draft, and shows the draft while there is one. Slider
// movements pass through sliderValueChanged into the draft; the release of the knob, or at once a
// key or wheel step, clears the draft and reports the size. The buttons report without drafting.
// Reporting does not store the size: after construction the committed size changes only through
// setThumbnailSize, so the owner has to pass an accepted size back.
qint64 clampSize(qint64 size)
{
    return std::min(std::max(size, smallest), largest);
}

QString helpText(qint64 size)
{
    return ThumbnailSizeControl::tr("Grid Size: %1 px").arg(size);
}

} // namespace

ThumbnailSizeControl::ThumbnailSizeControl(qint64 thumbnailSize, std::function<void(qint64)> onThumbnailSizeChange,
                                           QWidget *parent)
    : QWidget(parent), thumbnailSize_(thumbnailSize), onThumbnailSizeChange_(std::move(onThumbnailSizeChange))
{
    // 28 + 4 + 92 + 4 + 28.
    setFixedSize(156, 28);
    smaller_ = new ToolbarIconButton(QStringLiteral("minus.magnifyingglass"), tr("Smaller Thumbnails"), this);
    smaller_->move(0, 0);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(static_cast<int>(smallest), static_cast<int>(largest));
    slider_->setSingleStep(static_cast<int>(sliderStep));
    // The wheel moves by at most a page: one notch is one step.
    slider_->setPageStep(static_cast<int>(sliderStep));
    // Reachable by Tab for its arrow keys, while a click leaves focus where it was.
    slider_->setFocusPolicy(Qt::TabFocus);
    slider_->setGeometry(32, 0, 92, 28);
    larger_ = new ToolbarIconButton(QStringLiteral("plus.magnifyingglass"), tr("Larger Thumbnails"), this);
    larger_->move(128, 0);

    // Connected after setRange, which has already moved the slider from 0 to 120, so building the
    // control reports nothing.
    connect(smaller_, &QToolButton::clicked, this, [this] { stepThumbnailSize(-buttonStep); });
    connect(larger_, &QToolButton::clicked, this, [this] { stepThumbnailSize(buttonStep); });
    connect(slider_, &QSlider::sliderPressed, this, [this] { finishThumbnailSliderEdit(true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { finishThumbnailSliderEdit(false); });
    connect(slider_, &QSlider::valueChanged, this, &ThumbnailSizeControl::sliderValueChanged);
    showSize();
}

void ThumbnailSizeControl::setThumbnailSize(qint64 size)
{
    if (size == thumbnailSize_)
        return;
    thumbnailSize_ = size;
    showSize();
}

void ThumbnailSizeControl::applyColors(const ToolbarChromeColors &colors)
{
    static_cast<ToolbarIconButton *>(smaller_)->applyColors(colors);
    static_cast<ToolbarIconButton *>(larger_)->applyColors(colors);
}

void ThumbnailSizeControl::stepThumbnailSize(qint64 step)
{
    // Counts from the draft if there is one. With a step of 40, 620 grows to 660 and is kept at
    // 640, while 130 shrinks to 90 and is kept at 120.
    const qint64 sum = shownThumbnailSize() + step;
    draft_.reset();
    const qint64 size = clampSize(sum);
    showSize();
    report(size);
}

void ThumbnailSizeControl::setThumbnailSliderValue(double value)
{
    // std::round rounds halves away from zero.
    const double rounded = std::round(value);
    // Clamped while still a double, so a huge value cannot overflow the conversion to an integer.
    const double clamped = std::min(std::max(rounded, static_cast<double>(smallest)), static_cast<double>(largest));
    draft_ = static_cast<qint64>(clamped);
    showSize();
}

void ThumbnailSizeControl::finishThumbnailSliderEdit(bool editing)
{
    if (editing)
        return;
    // Read before the draft is cleared, since afterwards shownThumbnailSize gives the committed
    // size again.
    const qint64 size = shownThumbnailSize();
    draft_.reset();
    showSize();
    // Reported last, so if the callback calls setThumbnailSize, the draft is already gone and the
    // new size shows at once.
    report(size);
}

void ThumbnailSizeControl::sliderValueChanged(int value)
{
    // The slider moves in whole steps from the smallest size, as a stepped slider does.
    const double steps = std::round(static_cast<double>(value - smallest) / static_cast<double>(sliderStep));
    setThumbnailSliderValue(static_cast<double>(smallest) + steps * static_cast<double>(sliderStep));
    // Without a held knob the change came from a key or the wheel: one step is one whole edit.
    if (!slider_->isSliderDown())
        finishThumbnailSliderEdit(false);
}

void ThumbnailSizeControl::showSize()
{
    const qint64 shown = shownThumbnailSize();
    const QString help = helpText(shown);
    if (toolTip() != help) {
        setToolTip(help);
        slider_->setToolTip(help);
    }
    // The tip names the shown size as it is, but the knob stays within its range: a committed 700
    // puts it at 640.
    const int position = static_cast<int>(clampSize(shown));
    if (slider_->value() != position) {
        // Unblocked, setValue would emit valueChanged and return through sliderValueChanged as if
        // the user had made an edit.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(position);
    }
    // At 120 only the larger button is enabled, and at 640 only the smaller one.
    const bool canShrink = shown >= smallest + 1;
    const bool canGrow = shown < largest;
    if (smaller_->isEnabled() != canShrink)
        smaller_->setEnabled(canShrink);
    if (larger_->isEnabled() != canGrow)
        larger_->setEnabled(canGrow);
}

// The callback may be empty; the size is then dropped.
void ThumbnailSizeControl::report(qint64 size)
{
    if (onThumbnailSizeChange_)
        onThumbnailSizeChange_(size);
}

} // namespace pondlark
