// The spinner's spokes.
#include "window/ActivitySpinner.h"

#include "appearance/AppPalette.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace pondlark {

namespace {

// Draws a ring of spokes and turns it by moving the fade from spoke to spoke while the lines stay
// where they are. Showing the widget starts the timer and hiding it stops it; each tick advances
// step_ and asks for a repaint, and paintEvent works out each opacity from step_. A full turn
// takes 12 ticks of 80 ms, or 960 ms.
constexpr int spokeCount = 12;

} // namespace

ActivitySpinner::ActivitySpinner(int side, QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_ = new QTimer(this);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokeCount;
        update();
    });
}

bool ActivitySpinner::isSpinning() const
{
    return timer_->isActive();
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = SecondaryTextGray().resolve(palette());
    const double side = std::min(width(), height());
    const double outer = side / 2.0;
    const double inner = outer * 0.45;
    QPen pen;
    // A side of 32 gives a pen about 2.9 wide; at 16 the minimum of 1.5 applies.
    pen.setWidthF(std::max(1.5, side / 11.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // The spoke at the current step is the darkest; the ones behind it fade out.
        const int age = (step_ - spoke + spokeCount) % spokeCount;
        QColor color = base;
        // With step_ at 2, spoke 2 has age 0 and alpha 1, spoke 1 about 0.93, and spoke 3 age 11
        // and 0.25.
        color.setAlphaF(static_cast<float>(1.0 - 0.75 * age / double(spokeCount - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        // The quarter turn puts spoke 0 at the top; as y grows downwards, higher spokes follow
        // clockwise.
        const double angle = 2 * M_PI * spoke / spokeCount - M_PI / 2;
        // Leaves room for the round cap, which reaches half a pen width past the line's end.
        const double edge = outer - pen.widthF() / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * edge, std::sin(angle) * edge));
    }
}

} // namespace pondlark
