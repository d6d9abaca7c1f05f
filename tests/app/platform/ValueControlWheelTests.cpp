// The wheel over value controls: inside a scrolling panel an unfocused control leaves the wheel to
// the panel, a focused one keeps it, and one outside any scroll area is not touched.
#include "platform/ValueControlWheel.h"

#include "support/WheelOverPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::expectWheelScrollsPastValueControls;
using testing::sendWheelNotches;
using testing::shownValue;

// A short panel with one control of each kind in a column taller than the panel.
struct ControlsPanel {
    // The area takes ownership of the column in setWidget and deletes it with itself. The column
    // must be declared before the layout, whose initializer uses it.
    QScrollArea area;
    QWidget *column = new QWidget;
    QVBoxLayout *rows = new QVBoxLayout(column);

    ControlsPanel()
    {
        auto *combo = add<QComboBox>("combo");
        combo->addItems({QStringLiteral("Red"), QStringLiteral("Purple"), QStringLiteral("Blue")});
        // The starting values lie inside their ranges, here the middle of three entries, so that a
        // notch in either direction would show as a change.
        combo->setCurrentIndex(1);
        add<QSpinBox>("spin")->setValue(5);
        add<QDoubleSpinBox>("double")->setValue(1.5);
        add<QDateEdit>("date")->setDate(QDate(2024, 5, 17));
        auto *slider = add<QSlider>("slider");
        slider->setOrientation(Qt::Horizontal);
        slider->setValue(50);
        add<QDial>("dial")->setValue(50);
        // The spacing makes the column far taller than the area's 120 pixels, which gives the
        // vertical scroll bar a range to move in.
        rows->addSpacing(1000);
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.resize(240, 120);
        area.show();
        // A widget reports focus only while its window is the active one, so the focus test
        // depends on this activation.
        QApplication::setActiveWindow(&area);
        (void)QTest::qWaitForWindowActive(&area);
    }
    template <class Control> Control *add(const char *name)
    {
        auto *control = new Control(column);
        // The object name is what control() finds the widget by, and what the first test reports.
        control->setObjectName(QString::fromLatin1(name));
        rows->addWidget(control);
        return control;
    }
    template <class Control = QWidget> Control *control(const char *name)
    {
        // findChild gives null when neither name nor type matches, so a name passed here must be
        // one the constructor added.
        return column->findChild<Control *>(QString::fromLatin1(name));
    }
};

TEST(ValueControlWheel, UnfocusedControlsInAPanelLeaveTheWheelToIt)
{
    ControlsPanel panel;
    QStringList tried;
    for (const QWidget *control : expectWheelScrollsPastValueControls(panel.area))
        tried << control->objectName();
    // Comparing the names makes sure that every kind of control was really tried, in the order of
    // the column; a helper that skipped one would otherwise pass unnoticed.
    EXPECT_EQ(tried, QStringList({"combo", "spin", "double", "date", "slider", "dial"}));
}

TEST(ValueControlWheel, AFocusedControlKeepsTheWheel)
{
    ControlsPanel panel;
    for (const char *name : {"combo", "spin", "slider"}) {
        SCOPED_TRACE(name);
        QWidget *control = panel.control(name);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // Starting at the top means that a bar still at 0 after a downward notch has not taken the
        // wheel along with the control.
        panel.area.verticalScrollBar()->setValue(0);
        const QString before = shownValue(*control);
        sendWheelNotches(*control, -1);
        EXPECT_NE(shownValue(*control), before);
        EXPECT_EQ(panel.area.verticalScrollBar()->value(), 0);
    }
}

TEST(ValueControlWheel, OutsideAScrollAreaTheWheelStillActs)
{
    // A toolbar's slider is there to be wheeled, focused or not.
    QWidget bar;
    auto *row = new QVBoxLayout(&bar);
    auto *slider = new QSlider(Qt::Horizontal, &bar);
    slider->setValue(50);
    row->addWidget(slider);
    auto *combo = new QComboBox(&bar);
    combo->addItems({QStringLiteral("Small"), QStringLiteral("Large")});
    row->addWidget(combo);
    bar.show();
    sendWheelNotches(*slider, 1);
    EXPECT_NE(slider->value(), 50);
    // The combo box starts at its first entry, so only a downward notch can change it: from index
    // 0 to 1.
    sendWheelNotches(*combo, -1);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Focus still comes by click or Tab only, so that no wheel moves it away from the user's field.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
}

TEST(ValueControlWheel, APanelAtItsEndHandsTheWheelToThePanelAroundIt)
{
    QScrollArea outer;
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    auto *inner = new QScrollArea(column);
    // Both panels need room to scroll: 60 pixels of height against more than 300 of content
    // inside, 120 against more than 1000 outside.
    inner->setFixedHeight(60);
    auto *innerColumn = new QWidget;
    auto *innerRows = new QVBoxLayout(innerColumn);
    auto *spin = new QSpinBox(innerColumn);
    spin->setValue(5);
    innerRows->addWidget(spin);
    innerRows->addSpacing(300);
    inner->setWidget(innerColumn);
    inner->setWidgetResizable(true);
    rows->addWidget(inner);
    rows->addSpacing(1000);
    outer.setWidget(column);
    outer.setWidgetResizable(true);
    outer.resize(240, 120);
    outer.show();

    QScrollBar *innerBar = inner->verticalScrollBar();
    // Without a range the inner bar would already be at its end, and the first notch would rightly
    // go to the outer panel.
    ASSERT_GT(innerBar->maximum(), 0);
    sendWheelNotches(*spin, -1);
    EXPECT_GT(innerBar->value(), 0);
    EXPECT_EQ(outer.verticalScrollBar()->value(), 0);
    // At its maximum the inner bar cannot use another downward notch, so the same event on the
    // same spin box must now move the outer one.
    innerBar->setValue(innerBar->maximum());
    sendWheelNotches(*spin, -1);
    EXPECT_GT(outer.verticalScrollBar()->value(), 0);
    // The spin box has seen both notches and taken neither.
    EXPECT_EQ(spin->value(), 5);
}

} // namespace
} // namespace pondlark
