/*
 * Keeps three labels in step with a running show along two separate paths. Slide, playing and
 * feedback signals lead to refresh(), which reads the model and the controller. The elapsed time
 * hangs on a single-shot timer that refreshClock() and armClock() start again for each tick;
 * showEvent() begins that chain and hideEvent() breaks it. Both paths stop at a null QPointer, so
 * the panel may outlive the model and the controller.
 */
#include "slideshow/PresenterHUDPanel.h"

#include "slideshow/PresenterElapsedText.h"
#include "slideshow/PresenterSessionModel.h"
#include "slideshow/SlideshowController.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace pondlark {

namespace {

// Fixed-pitch digits keep a label's width steady while its number of characters stays the same, so
// the labels after it do not shift with each tick.
QFont monospaced(int pointSize, bool semibold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

PresenterHUDPanel::PresenterHUDPanel(SlideshowController &controller, PresenterSessionModel &model,
                                     const PresenterDisplay &presenterDisplay,
                                     const std::vector<PresenterDisplay> &attached, std::function<void()> onEnd)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      controller_(&controller), model_(&model), elapsed_(new QLabel(this)), position_(new QLabel(this)),
      status_(new QLabel(this)), endButton_(new QPushButton(QStringLiteral("End Presentation"), this)),
      clock_(new QTimer(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Presenter"));
    setFixedSize(width, height);
    setFocusPolicy(Qt::NoFocus);

    elapsed_->setFont(monospaced(20, true));
    elapsed_->setAccessibleName(QStringLiteral("Elapsed"));
    position_->setFont(monospaced(14, false));
    position_->setForegroundRole(QPalette::PlaceholderText);
    position_->setAccessibleName(QStringLiteral("Slide position"));
    // A click leaves the keyboard focus where it was, and Tab does not reach the button.
    endButton_->setFocusPolicy(Qt::NoFocus);
    endButton_->setToolTip(QStringLiteral("Ends the show on the presentation display (Esc works from either window)"));
    connect(endButton_, &QPushButton::clicked, this, [onEnd = std::move(onEnd)] {
        if (onEnd)
            onEnd();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    row->addWidget(elapsed_);
    row->addWidget(position_);
    row->addWidget(status_);
    row->addStretch(1);
    row->addSpacing(8);
    row->addWidget(endButton_);

    connect(&model, &PresenterSessionModel::currentSlideIDChanged, this, &PresenterHUDPanel::refresh);
    connect(&controller, &SlideshowController::playingChanged, this, &PresenterHUDPanel::refresh);
    connect(&controller.annotationFlash(), &SlideshowAnnotationFlashModel::messageChanged, this,
            &PresenterHUDPanel::refresh);
    clock_->setSingleShot(true);
    // A coarse timer may be off by about 5 percent; firing just before the whole second would draw
    // the old text again.
    clock_->setTimerType(Qt::PreciseTimer);
    connect(clock_, &QTimer::timeout, this, &PresenterHUDPanel::refreshClock);
    // Fills the position and status only; the elapsed label gets its first text from showEvent(),
    // when show() runs below.
    refresh();

    // Placed before it is shown: without a window manager only an explicit place is honoured.
    move(placement(presenterDisplay, attached));
    show();
    raise();
}

PresenterHUDPanel::~PresenterHUDPanel() = default;

QPoint PresenterHUDPanel::placement(const PresenterDisplay &presenterDisplay,
                                    const std::vector<PresenterDisplay> &attached)
{
    // The planned frame stays in use when no attached screen has this id; the name is not tried
    // here.
    QRect area = presenterDisplay.frame;
    for (const PresenterDisplay &display : attached) {
        if (display.id == presenterDisplay.id) {
            area = display.availableFrame;
            break;
        }
    }
    // Adds the width to x because QRect::right() lies one pixel further left. A free area at
    // (1920, 30) that is 1920 wide gives x = 1920 + 1920 - 360 - 24 = 3456 and y = 30 + 24 = 54.
    return {area.x() + area.width() - width - margin, area.y() + margin};
}

QString PresenterHUDPanel::elapsedText() const
{
    return elapsed_->text();
}

QString PresenterHUDPanel::positionText() const
{
    return position_->text();
}

QString PresenterHUDPanel::statusText() const
{
    return status_->text();
}

void PresenterHUDPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshClock();
}

void PresenterHUDPanel::hideEvent(QHideEvent *event)
{
    clock_->stop();
    QWidget::hideEvent(event);
}

void PresenterHUDPanel::refresh()
{
    if (!model_ || !controller_)
        return;
    position_->setText(model_->positionText());
    // Feedback after an annotation key wins over "Playing"; a paused show says nothing.
    const std::optional<QString> &flash = controller_->annotationFlash().message();
    // Starts from the application font each time, so the size and weight of an earlier flash do
    // not linger.
    QFont font;
    font.setPointSize(flash ? 14 : 12);
    font.setWeight(flash ? QFont::DemiBold : QFont::Normal);
    status_->setFont(font);
    status_->setForegroundRole(flash ? QPalette::WindowText : QPalette::PlaceholderText);
    status_->setText(flash ? *flash : controller_->isPlaying() ? QStringLiteral("Playing") : QString());
    // A hidden label also gives up its place in the row layout.
    status_->setVisible(!status_->text().isEmpty());
}

void PresenterHUDPanel::refreshClock()
{
    // Covers armClock() as well, which reads the model without a check of its own.
    if (!model_)
        return;
    elapsed_->setText(presenterElapsedText(model_->startedAt(), QDateTime::currentDateTime()));
    armClock();
}

void PresenterHUDPanel::armClock()
{
    const qint64 elapsed = model_->startedAt().msecsTo(QDateTime::currentDateTime());
    // A start in the future shows zero until a second after it.
    const qint64 wait = elapsed < 0 ? 1000 - elapsed : 1000 - elapsed % 1000;
    // A far-off start is looked at again each hour, within the timer's range.
    clock_->start(std::chrono::milliseconds(std::min<qint64>(wait, 3'600'000)));
}

} // namespace pondlark
