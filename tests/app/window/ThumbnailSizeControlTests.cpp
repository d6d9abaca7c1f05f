// The thumbnail size control: its steps and limits, the rounding of the slider's values, and edits
// that reach the window once each: a click, a key or wheel step, a drag at its release.
#include "ToolbarTestWindow.h"

#include "window/ThumbnailSizeControl.h"

#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks the control mostly in isolation: the recorder collects each size the control reports but
// never answers it, so the committed size stays as it was until a test calls setThumbnailSize. A
// size being edited lives in a draft, which is shown in place of the committed size and dropped
// once the edit has been reported. The drag test uses a whole toolbar window instead, because it
// also needs the window's own updates.
struct SizeRecorder {
    // Declared before the control so that it is constructed first and destroyed last, as the
    // control's callback writes into it.
    std::vector<qint64> reported;
    ThumbnailSizeControl control;
    explicit SizeRecorder(qint64 size) : control(size, [this](qint64 value) { reported.push_back(value); }) {}
};

TEST(ThumbnailSizeControl, ButtonsStepBy40WithinTheLimits)
{
    struct Case {
        qint64 size;
        bool smaller;
        qint64 expected;
    };
    // The step is applied first and the limit afterwards: 620 + 40 = 660 becomes 640, and 140 - 40
    // = 100 becomes 120. A size that starts below the minimum is not raised beforehand: 100 + 40
    // gives 140, not 160.
    for (const Case &c : {Case{160, true, 120}, Case{160, false, 200}, Case{620, false, 640}, Case{140, true, 120},
                          Case{100, false, 140}}) {
        SizeRecorder recorder(c.size);
        QTest::mouseClick(c.smaller ? recorder.control.smallerButton() : recorder.control.largerButton(),
                          Qt::LeftButton);
        EXPECT_EQ(recorder.reported, std::vector<qint64>{c.expected}) << c.size << (c.smaller ? " smaller" : " larger");
    }
    struct Enabling {
        qint64 size;
        bool smaller;
        bool larger;
    };
    // A button is off only when its direction has no room left: 121 can still shrink, by less than
    // a full step. Sizes outside the limits, such as 100 and 700, behave like the nearer limit.
    for (const Enabling &c : {Enabling{120, false, true}, Enabling{121, true, true}, Enabling{640, true, false},
                              Enabling{100, false, true}, Enabling{700, true, false}}) {
        SizeRecorder recorder(c.size);
        EXPECT_EQ(recorder.control.smallerButton()->isEnabled(), c.smaller) << c.size;
        EXPECT_EQ(recorder.control.largerButton()->isEnabled(), c.larger) << c.size;
    }
    SizeRecorder atSmallest(120);
    QTest::mouseClick(atSmallest.control.smallerButton(), Qt::LeftButton);
    EXPECT_TRUE(atSmallest.reported.empty());
}

TEST(ThumbnailSizeControl, TheSliderSetterRoundsHalvesAwayFromZeroWithinTheLimits)
{
    SizeRecorder recorder(200);
    // 120.5 tells this rounding from rounding to even, which would give 120. -5.5 rounds to -6 and
    // is then raised to 120. Values off the slider's steps, such as 333, are kept as they are.
    for (const auto &[value, stored] : std::vector<std::pair<double, qint64>>{
             {333.5, 334}, {333.4, 333}, {700, 640}, {100, 120}, {120.5, 121}, {639.5, 640}, {-5.5, 120}}) {
        recorder.control.setThumbnailSliderValue(value);
        EXPECT_EQ(recorder.control.draftThumbnailSize(), stored) << value;
        EXPECT_EQ(recorder.control.thumbnailSliderValue(), static_cast<double>(stored));
    }
    // The setter changes only the draft; none of the seven values was reported.
    EXPECT_TRUE(recorder.reported.empty());
    EXPECT_EQ(recorder.control.slider()->minimum(), 120);
    EXPECT_EQ(recorder.control.slider()->maximum(), 640);
    EXPECT_EQ(recorder.control.slider()->singleStep(), 20);
    EXPECT_EQ(recorder.control.slider()->width(), 92);
}

TEST(ThumbnailSizeControl, ADragReportsOnceAtReleaseWhileItsHelpTextFollows)
{
    ToolbarInputs inputs;
    inputs.thumbnailSize = 200;
    ToolbarTestWindow window(1180, inputs);
    ThumbnailSizeControl &control = *window.bar->thumbnailSizeControl();
    QSlider *slider = control.slider();
    EXPECT_EQ(control.toolTip(), QStringLiteral("Grid Size: 200 px"));

    slider->setSliderDown(true);
    // Four moves within one press; none of them may reach the window before the release.
    for (const int position : {213, 260, 307, 455})
        slider->setSliderPosition(position);
    EXPECT_TRUE(window.reportedSizes.empty());
    // Stepped like the slider: 455 lies nearest to 460.
    EXPECT_EQ(control.draftThumbnailSize(), 460);
    EXPECT_EQ(control.toolTip(), QStringLiteral("Grid Size: 460 px"));
    EXPECT_EQ(slider->toolTip(), QStringLiteral("Grid Size: 460 px"));

    // The window's own change during the drag does not disturb it.
    window.inputs.thumbnailSize = 240;
    window.update();
    EXPECT_EQ(control.shownThumbnailSize(), 460);

    slider->setSliderDown(false);
    EXPECT_EQ(window.reportedSizes, std::vector<qint64>{460});
    EXPECT_FALSE(control.draftThumbnailSize().has_value());
    // The draft is gone, so 460 is now the committed size and has replaced the 240 set during the
    // drag.
    EXPECT_EQ(control.shownThumbnailSize(), 460);
}

TEST(ThumbnailSizeControl, AnEditWithoutMovementReportsTheCurrentSize)
{
    SizeRecorder recorder(280);
    // Press and release without a move still count as an edit: nothing is reported at the press,
    // and the unchanged 280 at the release.
    recorder.control.slider()->setSliderDown(true);
    EXPECT_TRUE(recorder.reported.empty());
    recorder.control.slider()->setSliderDown(false);
    EXPECT_EQ(recorder.reported, std::vector<qint64>{280});
}

TEST(ThumbnailSizeControl, AKeyOrWheelStepIsOneEdit)
{
    SizeRecorder recorder(200);
    QSlider *slider = recorder.control.slider();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(recorder.reported, std::vector<qint64>{220});
    // The window has not answered: the control shows its committed size again.
    EXPECT_EQ(recorder.control.shownThumbnailSize(), 200);
    // Plays the window's answer. Without it the next step would start from 200 and report 180
    // instead of 200.
    recorder.control.setThumbnailSize(220);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(recorder.reported, (std::vector<qint64>{220, 200}));

    recorder.reported.clear();
    recorder.control.setThumbnailSize(300);
    const QPointF centre(slider->width() / 2.0, slider->height() / 2.0);
    // An angle delta of 120 is one notch of an ordinary mouse wheel; the pixel delta is left
    // empty.
    QWheelEvent notch(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(slider, &notch);
    // Stops the test here if nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(recorder.reported.size(), 1u);
    // Only the distance of one step is checked, not the direction in which the wheel moves the
    // size.
    EXPECT_EQ(std::abs(recorder.reported.front() - 300), 20);
}

} // namespace
} // namespace pondlark
