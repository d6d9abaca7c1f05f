// The wheel over a panel: value controls inside a scrolling panel leave the wheel to the panel
// until the user has clicked or tabbed into them.
#include "platform/ValueControlWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace pondlark {

namespace {

constexpr const char *installedProperty = "pondlark.valueControlWheel";

} // namespace

ValueControlWheel::ValueControlWheel(QObject *parent) : QObject(parent) {}

void ValueControlWheel::installOnApplication()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->property(installedProperty).toBool())
        return;
    application->setProperty(installedProperty, true);
    application->installEventFilter(new ValueControlWheel(application));
}

bool ValueControlWheel::isValueControl(const QObject *object)
{
    if (qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QComboBox *>(object))
        return true;
    return qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object);
}

bool ValueControlWheel::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the program passes here: the type is looked at first, and only these two
    // lead any further.
    switch (event->type()) {
    case QEvent::Polish:
        // Qt's combo and spin boxes take focus from a wheel that passes over them, and a focused
        // control keeps the wheel; focus comes by click or Tab only.
        if (isValueControl(watched)) {
            auto *control = static_cast<QWidget *>(watched);
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    case QEvent::Wheel:
        if (!isValueControl(watched))
            return false;
        return passToPanel(*static_cast<QWidget *>(watched), *static_cast<QWheelEvent *>(event));
    default:
        return false;
    }
}

bool ValueControlWheel::passToPanel(QWidget &control, QWheelEvent &wheel)
{
    if (control.hasFocus())
        return false;
    bool inPanel = false;
    for (QWidget *ancestor = control.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
            inPanel = true;
            QWidget *viewport = area->viewport();
            const QPointF global = wheel.globalPosition();
            QWheelEvent passed(viewport->mapFromGlobal(global), global, wheel.pixelDelta(), wheel.angleDelta(),
                               wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                               wheel.pointingDevice());
            passed.setTimestamp(wheel.timestamp());
            passed.ignore();
            QCoreApplication::sendEvent(viewport, &passed);
            // A panel already at its end leaves the wheel to the panel around it.
            if (passed.isAccepted())
                break;
        }
        if (ancestor->isWindow())
            break;
    }
    if (!inPanel)
        return false;
    // Taken, scrolled or not: the control never sees it, and the panels have all had their turn.
    wheel.accept();
    return true;
}

} // namespace pondlark
