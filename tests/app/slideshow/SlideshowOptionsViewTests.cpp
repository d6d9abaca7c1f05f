// The Presentation Options sheet: the title lines, the interval stepper, Return as Done, and the
// presenter section's display picker following the screens and storing only what the user picks.
#include "slideshow/PresenterOptionsSection.h"
#include "slideshow/SlideshowOptionsView.h"

#include "platform/UserDefaults.h"
#include "support/WheelOverPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Builds the options sheet on plain test state and checks what it shows and stores. The show's
// settings travel through a get/set binding into the fixture's own copy, while the presenter
// section's choices go to the settings file in a temporary folder, so the two are checked
// separately. The screen list comes from a callback, so a test changes the list and then calls
// refreshDisplays() to make an open sheet notice.
const PresenterDisplay desk{QStringLiteral("DESK"), QStringLiteral("Desk"), QRect(0, 0, 800, 600),
                            QRect(0, 0, 800, 600)};
const PresenterDisplay beamer{QStringLiteral("BEAMER"), QStringLiteral("Beamer"), QRect(800, 0, 1024, 768),
                              QRect(800, 0, 1024, 768)};

// The sheet has the window as Qt parent yet belongs to the unique_ptr from open(). That works
// because the test's local sheet is destroyed before the fixture, and a dying child leaves its
// parent's list. It must not outlive the fixture, since its callbacks capture this.
class SlideshowOptionsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<SlideshowOptionsView> open()
    {
        SlideshowOptionsView::Binding binding;
        binding.get = [this] { return settings; };
        // Each write replaces the whole struct, so an edit must start from the current settings or
        // it would reset unrelated fields. The counter lets a test prove that nothing was written.
        binding.set = [this](const SlideshowSettings &edited) {
            settings = edited;
            ++writes;
        };
        return std::make_unique<SlideshowOptionsView>(&window, std::move(binding), defaults,
                                                      [this] { return displays; });
    }

    QTemporaryDir folder;
    // Declared after the folder whose path it uses, and therefore destroyed before that folder is
    // removed.
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.ini"))};
    QWidget window;
    SlideshowSettings settings;
    int writes = 0;
    std::vector<PresenterDisplay> displays{desk};
};

TEST_F(SlideshowOptionsViewTest, TheTitleLinesAreEditedAndCleaned)
{
    settings.titlePageEnabled = true;
    // One padded line, one empty and one of spaces only: cleaning trims the first and drops the
    // other two.
    settings.titleLines = {QStringLiteral("  word  "), QString(), QStringLiteral("   ")};
    settings.intervalSeconds = 7;
    settings.loop = true;
    const auto sheet = open();
    ASSERT_EQ(sheet->titleLineFields().size(), 3);
    EXPECT_EQ(writes, 0) << "opening writes nothing";

    sheet->removeEmptyTitleLines();
    EXPECT_EQ(settings.titleLines, QStringList{QStringLiteral("word")});
    EXPECT_EQ(settings.intervalSeconds, 7);
    EXPECT_TRUE(settings.loop);
    EXPECT_EQ(sheet->titleLineFields().size(), 1);

    // Typing writes through at once, padding and all.
    QTest::keyClicks(sheet->titleLineFields()[0], QStringLiteral(" x"));
    EXPECT_EQ(settings.titleLines, QStringList{QStringLiteral("word x")});

    // Off and on again: the same lines.
    sheet->titlePageSwitch()->click();
    // Switching the title page off only clears the flag; the line stays stored for when it
    // returns.
    EXPECT_FALSE(settings.titlePageEnabled);
    EXPECT_EQ(settings.titleLines.size(), 1);
    sheet->titlePageSwitch()->click();
    EXPECT_EQ(sheet->titleLineFields()[0]->text(), QStringLiteral("word x"));
}

TEST_F(SlideshowOptionsViewTest, AnAddedLineIsNumberedAndDoneDropsItEmpty)
{
    settings.titlePageEnabled = true;
    const auto sheet = open();
    sheet->addTitleLine();
    // A new line is stored at once as an empty string, before anything is typed.
    EXPECT_EQ(settings.titleLines, QStringList{QString()});
    ASSERT_EQ(sheet->titleLineFields().size(), 1);
    bool labelled = false;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        labelled = labelled || label->text() == QStringLiteral("Line 1");
    EXPECT_TRUE(labelled);

    // Return in a field presses Done, which normalises before the sheet closes.
    sheet->show();
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    QTest::keyClick(sheet->titleLineFields()[0], Qt::Key_Return);
    // Exactly one, so Return handled by both the field and the dialog would fail here.
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(settings.titleLines.isEmpty());
}

TEST_F(SlideshowOptionsViewTest, TheIntervalStepperKeepsToItsBounds)
{
    settings.intervalSeconds = 2.5;
    const auto sheet = open();
    EXPECT_EQ(sheet->intervalLabel(), QStringLiteral("Interval: 2 sec"));
    EXPECT_EQ(settings.intervalSeconds, 2.5) << "unchanged until the stepper moves";
    sheet->stepInterval(-1);
    // The step applies to the stored 2.5, not to the 2 in the label. The next one would give 0.5
    // and is held at 1.
    EXPECT_EQ(settings.intervalSeconds, 1.5);
    sheet->stepInterval(-1);
    EXPECT_EQ(settings.intervalSeconds, 1);
    sheet->stepInterval(-1);
    EXPECT_EQ(settings.intervalSeconds, 1);
    EXPECT_EQ(sheet->intervalLabel(), QStringLiteral("Interval: 1 sec"));

    // Changed behind the open sheet: the step must read the binding again, and 120.5 is held at
    // 120.
    settings.intervalSeconds = 119.5;
    sheet->stepInterval(1);
    EXPECT_EQ(settings.intervalSeconds, 120);
    // Far beyond any integer type, where an unchecked conversion for the label would be undefined
    // behaviour.
    settings.intervalSeconds = 1e300;
    sheet->stepInterval(0);
    EXPECT_FALSE(sheet->intervalLabel().isEmpty());
}

TEST_F(SlideshowOptionsViewTest, ThePresenterPickerFollowsTheScreensAndStoresOnlyPicks)
{
    const auto sheet = open();
    PresenterOptionsSection *section = sheet->presenterSection();
    QComboBox *picker = section->displayPicker();
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Automatic (other display)"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_TRUE(section->footnote().startsWith(QStringLiteral("Only one display")));

    // A screen plugged in while the sheet is open.
    displays.push_back(beamer);
    section->refreshDisplays();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_TRUE(section->footnote().startsWith(QStringLiteral("With two displays")));
    // Refilling the picker must not count as a pick.
    EXPECT_FALSE(defaults.contains(PresenterModePreferences::rememberedDisplayKey));

    // Emits the signal Qt sends for a user's choice; it does not itself move the current index.
    // Row 0 is Automatic, 1 the desk, 2 the beamer.
    picker->activated(2);
    EXPECT_EQ(PresenterModePreferences(defaults).rememberedDisplay(), PresenterDisplayChoice({beamer.id, beamer.name}));
    picker->activated(0);
    // Automatic is stored as the absence of the key.
    EXPECT_FALSE(defaults.contains(PresenterModePreferences::rememberedDisplayKey));

    section->annotationKeysSwitch()->click();
    EXPECT_TRUE(PresenterModePreferences(defaults).annotationKeysEnabled());
}

TEST_F(SlideshowOptionsViewTest, ARememberedDisplayNotAttachedNamesNoRow)
{
    PresenterModePreferences(defaults).setRememberedDisplay(PresenterDisplayChoice{beamer.id, beamer.name});
    const auto sheet = open();
    // No row is selected, since row 0 would wrongly read as Automatic. The remembered ID survives,
    // so the beamer's row is selected once it is attached.
    EXPECT_EQ(sheet->presenterSection()->displayPicker()->currentIndex(), -1);
    EXPECT_EQ(sheet->presenterSection()->selectedDisplayID(), beamer.id);
    displays.push_back(beamer);
    sheet->presenterSection()->refreshDisplays();
    EXPECT_EQ(sheet->presenterSection()->displayPicker()->currentIndex(), 2);
}

TEST_F(SlideshowOptionsViewTest, AWheelPassingOverItsPickersScrollsTheSheetAndChangesNothing)
{
    // Enough title lines to make the sheet scroll.
    settings.titlePageEnabled = true;
    for (int line = 1; line <= 12; ++line)
        settings.titleLines << QStringLiteral("Line %1").arg(line);
    displays.push_back(beamer);
    const auto sheet = open();
    sheet->show();
    // Lets the pending show and layout events run before the wheel is tried.
    QCoreApplication::processEvents();
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    const QList<QWidget *> tried = testing::expectWheelScrollsPastValueControls(*scroll);
    EXPECT_TRUE(tried.contains(sheet->presenterSection()->displayPicker()));
    // An exact count, so another control tried by the helper makes this fail until it is accounted
    // for.
    EXPECT_EQ(tried.size(), 2) << "the image scale and the presenter display";
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(defaults.contains(PresenterModePreferences::rememberedDisplayKey));
}

} // namespace
} // namespace pondlark
