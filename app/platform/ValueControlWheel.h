// The wheel over a panel: a value control (combo box, spin box, slider) inside a scrolling panel
// changes its value by the wheel only once the user has clicked or tabbed into it.
#pragma once

#include <QObject>

class QWidget;
class QWheelEvent;

namespace pondlark {

// One filter on the application covers every control of every window, present and future: a
// control the pointer merely passes over while the panel scrolls must not pick a label or a
// number on the way. Controls take focus by click or Tab only, never by the wheel; a wheel over
// an unfocused control inside a scroll area scrolls the nearest area that can still scroll and
// leaves the control as it was. A focused control, and a control outside any scroll area (a
// toolbar's zoom slider, whose wheel is what it is for), keep the wheel.
class ValueControlWheel : public QObject {
    Q_OBJECT

public:
    // Installs the one filter on the running application; later calls do nothing.
    static void installOnApplication();

    // A combo box, spin box (dates and times included) or slider; never a scroll bar, which is
    // the panel's own way of scrolling.
    static bool isValueControl(const QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ValueControlWheel(QObject *parent);
    static bool passToPanel(QWidget &control, QWheelEvent &wheel);
};

} // namespace pondlark
