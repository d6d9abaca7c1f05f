// The annotation keys of playback: the key table over characters and synthetic key events, every
// copy of one catalog item changed with one outcome, and confirmations that replace each other.
#include "slideshow/SlideshowAnnotationKeys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pondlark {
namespace {

using Action = SlideshowAnnotationAction;
using SlideshowAnnotationKeyMapping::action;
using SlideshowAnnotationKeyMapping::feedbackText;

// Each row goes through action() with one character and the Control state. The confirmation text
// is checked in the same pass, so a key and the words it flashes cannot drift apart unnoticed.
TEST(SlideshowAnnotationKeys, TheKeyTableAndItsTexts)
{
    struct Case {
        char32_t character;
        bool control;
        std::optional<Action> expected;
        QString text;
    };
    // Bare digits rate from 0 to 5 and Control digits label from 0 to 7, so 6 and Control 8 are
    // the first values past each range. A zero is still an action: it holds a rating of 0 or an
    // empty label, which differs from the nullopt of a key that does nothing.
    const std::vector<Case> cases{
        {U'3', false, Action::setRating(3), QStringLiteral("★★★")},
        {U'0', false, Action::setRating(0), QStringLiteral("Rating cleared")},
        {U'5', false, Action::setRating(5), QStringLiteral("★★★★★")},
        {U'6', false, std::nullopt, {}},
        {U'1', true, Action::setLabel(ColorLabel::red), QStringLiteral("Red")},
        {U'7', true, Action::setLabel(ColorLabel::grey), QStringLiteral("Gray")},
        {U'0', true, Action::setLabel(std::nullopt), QStringLiteral("Label cleared")},
        {U'8', true, std::nullopt, {}},
        {U'\u0664', false, Action::setRating(4), QStringLiteral("★★★★")}, // Arabic-Indic four
        {U'\u0968', true, Action::setLabel(ColorLabel::orange), QStringLiteral("Orange")}, // Devanagari two
        {U'a', false, std::nullopt, {}},
        {U'a', true, std::nullopt, {}},
    };
    for (const Case &testCase : cases) {
        const std::optional<Action> got = action(testCase.character, testCase.control);
        // The character is printed as a number, so a failure on a digit of another script stays
        // readable: U+0664 shows as 1636.
        EXPECT_EQ(got, testCase.expected) << std::uint32_t(testCase.character) << " control " << testCase.control;
        // Rows that expect no action leave the text empty, and dereferencing an empty optional
        // would be undefined.
        if (got) {
            EXPECT_EQ(feedbackText(*got), testCase.text);
        }
    }
    // The text is capped at five stars even for an action built outside the key table, where 9 can
    // still occur.
    EXPECT_EQ(feedbackText(Action::setRating(9)), QStringLiteral("★★★★★"));
}

TEST(SlideshowAnnotationKeys, KeyEventsTakeTheDigitFromTheKeyWithControl)
{
    // Control+3 arrives with the control character the keyboard layer made of it as text.
    const QKeyEvent controlThree(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QString(QChar(0x1B)));
    // The text here is no digit at all, so the 3 can only come from the key code.
    EXPECT_EQ(action(controlThree), Action::setLabel(ColorLabel::yellow));
    // Qt sends ShortcutOverride before it tries shortcuts. Claiming it lets Control+3 arrive as a
    // key press instead of firing a shortcut bound to the same keys.
    EXPECT_TRUE(SlideshowAnnotationKeyMapping::claimsShortcutOverride(
        QKeyEvent(QEvent::ShortcutOverride, Qt::Key_3, Qt::ControlModifier, QString(QChar(0x1B)))));

    // The keypad flag does not count as a modifier that blocks rating. Without Control the digit
    // is not claimed from the shortcuts either.
    const QKeyEvent keypadTwo(QEvent::KeyPress, Qt::Key_2, Qt::KeypadModifier, QStringLiteral("2"));
    EXPECT_EQ(action(keypadTwo), Action::setRating(2));
    EXPECT_FALSE(SlideshowAnnotationKeyMapping::claimsShortcutOverride(keypadTwo));

    // With Key_unknown the key code says nothing, so the digit has to be read from the text, the
    // reverse of the Control case.
    const QKeyEvent arabicFour(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0664)));
    EXPECT_EQ(action(arabicFour), Action::setRating(4));

    // Shift rules a digit out, alone or together with Control, even though the key code is still
    // Key_1.
    const QKeyEvent shifted(QEvent::KeyPress, Qt::Key_1, Qt::ShiftModifier, QStringLiteral("!"));
    EXPECT_EQ(action(shifted), std::nullopt);
    const QKeyEvent controlShift(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier, {});
    EXPECT_EQ(action(controlShift), std::nullopt);
    const QKeyEvent controlNine(QEvent::KeyPress, Qt::Key_9, Qt::ControlModifier, {});
    EXPECT_FALSE(SlideshowAnnotationKeyMapping::claimsShortcutOverride(controlNine));
}

// Items 0 and 2 stand for the catalog item through representedCatalogItemID, and item 3 is that
// item by its own id. Item 1 is unrelated and shows that the change does not spill over.
TEST(SlideshowAnnotationKeys, EveryCopyOfTheItemChangesWithOneOutcome)
{
    const Uuid catalogID = Uuid::random();
    std::vector<BrowserItem> items(4);
    for (BrowserItem &item : items)
        item.id = Uuid::random();
    items[0].representedCatalogItemID = catalogID;
    items[2].representedCatalogItemID = catalogID;
    items[3].id = catalogID;

    // The current item is passed as a pointer into the very list being changed. The outcome keeps
    // the action as asked, a rating of 7, while the text and the stored ratings are capped at 5.
    const std::optional<SlideshowAnnotationOutcome> rated =
        applySlideshowAnnotation(Action::setRating(7), &items[0], items);
    EXPECT_EQ(rated, (SlideshowAnnotationOutcome{catalogID, Action::setRating(7), QStringLiteral("★★★★★")}));
    EXPECT_EQ(items[0].rating, 5);
    EXPECT_EQ(items[2].rating, 5);
    EXPECT_EQ(items[3].rating, 5);
    EXPECT_EQ(items[1].rating, 0);

    // This time the current item is a copy outside the list and represents no other item, so its
    // own id has to find all three places.
    const BrowserItem current = items[3];
    applySlideshowAnnotation(Action::setLabel(ColorLabel::purple), &current, items);
    EXPECT_EQ(items[0].colorLabel, ColorLabel::purple);
    EXPECT_EQ(items[2].labelText, QStringLiteral("Purple"));
    // Clearing must empty both the colour and its text; a label text left behind would still name
    // the old colour.
    applySlideshowAnnotation(Action::setLabel(std::nullopt), &current, items);
    EXPECT_EQ(items[0].colorLabel, std::nullopt);
    EXPECT_EQ(items[0].labelText, std::nullopt);

    // Without a current item there is nothing to annotate, and the empty outcome tells the caller
    // so.
    EXPECT_EQ(applySlideshowAnnotation(Action::setRating(1), nullptr, items), std::nullopt);
}

TEST(SlideshowAnnotationKeys, AFlashReplacesTheOneBeforeAndOutlivesItsTimer)
{
    SlideshowAnnotationFlashModel model;
    // The duration is in seconds, so this timer comes due after 20 ms, when the second message is
    // already up.
    model.show(QStringLiteral("★"), 0.02);
    // Longer than any test runs: only the first timer can come due.
    model.show(QStringLiteral("Red"), 3600);
    // The generation goes up with each show(), which is what tells two flashes apart when an old
    // timer fires.
    EXPECT_EQ(model.generation(), 2);
    ASSERT_TRUE(testing::runTimersDueWithin(std::chrono::milliseconds(100)));
    EXPECT_EQ(model.message(), QStringLiteral("Red")) << "the first timer leaves the second message";
    // A flash's own timer ends it.
    model.show(QStringLiteral("Blue"), 0.02);
    EXPECT_TRUE(testing::waitUntil([&] { return !model.message().has_value(); }));

    // A raw pointer lets the test destroy the model while its 20 ms timer is still pending.
    // QPointer turns null by itself once the object is gone.
    auto *doomed = new SlideshowAnnotationFlashModel;
    QPointer<SlideshowAnnotationFlashModel> watch(doomed);
    doomed->show(QStringLiteral("Blue"), 0.02);
    delete doomed;
    ASSERT_TRUE(
        testing::runTimersDueWithin(std::chrono::milliseconds(50))); // the deleted model's timer goes with it
    EXPECT_TRUE(watch.isNull());
}

} // namespace
} // namespace pondlark
