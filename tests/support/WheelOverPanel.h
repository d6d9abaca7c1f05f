// A wheel passing over a panel's value controls: each control the user has not clicked or tabbed
// into is left as it was, and the panel scrolls instead.
#pragma once

#include "platform/ValueControlWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QList>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace pondlark::testing {

// What a value control shows, to compare before and after a wheel.
inline QString shownValue(const QWidget &control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(&control))
        return QStringLiteral("%1 %2").arg(combo->currentIndex()).arg(combo->currentText());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(&control))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(&control))
        return QString::number(slider->value());
    return {};
}

// Notches of the wheel over the control's middle (negative: towards the user, which scrolls down).
inline bool sendWheelNotches(QWidget &control, int notches)
{
    const QPointF centre = QRectF(control.rect()).center();
    QWheelEvent wheel(centre, control.mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&control, &wheel);
    return wheel.isAccepted();
}

// One notch down over each value control whose nearest scroll area is the panel, the panel at its
// top and the control unfocused: the value stays, no focus is taken, the panel scrolls. Returns the
// controls tried, so that a test can tell none it means was missed.
inline QList<QWidget *> expectWheelScrollsPastValueControls(QAbstractScrollArea &panel)
{
    QList<QWidget *> tried;
    QScrollBar *bar = panel.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "the panel is too tall to scroll";
    for (QWidget *control : panel.findChildren<QWidget *>()) {
        if (!ValueControlWheel::isValueControl(control))
            continue;
        QWidget *area = control->parentWidget();
        while (area && !qobject_cast<QAbstractScrollArea *>(area))
            area = area->parentWidget();
        if (area != &panel)
            continue;
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                              : control->objectName();
        SCOPED_TRACE(name.toStdString());
        tried << control;
        control->ensurePolished();
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
        if (control->hasFocus())
            control->clearFocus();
        bar->setValue(0);
        const QString before = shownValue(*control);
        EXPECT_TRUE(sendWheelNotches(*control, -1));
        EXPECT_EQ(shownValue(*control), before);
        EXPECT_FALSE(control->hasFocus());
        EXPECT_GT(bar->value(), 0);
    }
    return tried;
}

} // namespace pondlark::testing
