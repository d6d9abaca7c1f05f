// Which key presses become comparison actions.
#include "comparison/ImageComparisonKeyAction.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Kind = ImageComparisonKeyAction::Kind;
using Event = ImageComparisonKeyAction::Event;

// Returns an optional so that the table can hold an action or nullopt in the same column. The
// rating matters for Kind::rate and stays 0 for the other kinds.
std::optional<ImageComparisonKeyAction> act(Kind kind, int rating = 0)
{
    return ImageComparisonKeyAction{kind, rating};
}

// Holding a key down repeats closing and stepping, but not the hold, ratings or blink, where a
// repeat would act again on a single press. The keypad modifier is let through; Shift, Control,
// Alt and Meta turn the press into no action.
TEST(ImageComparisonKeyActionTests, KeysModifiersRepeatAndFocus)
{
    const Qt::KeyboardModifiers none;
    // After key and modifiers, an event's three flags stand for a focused text field, a focused
    // control and a repeat, in that order. A text field or control keeps even the arrows and
    // Escape for itself.
    struct Case {
        // Printed when a case fails, since all of them share one expectation.
        const char *name;
        Event event;
        // Empty means that the press is not taken. That differs from the "0" key, which is taken
        // and rates with 0.
        std::optional<ImageComparisonKeyAction> expected;
    } cases[] = {
        {"space", {Qt::Key_Space, none}, act(Kind::holdReference)},
        {"space repeat", {Qt::Key_Space, none, false, false, true}, std::nullopt},
        {"escape repeat", {Qt::Key_Escape, none, false, false, true}, act(Kind::close)},
        {"left repeat", {Qt::Key_Left, none, false, false, true}, act(Kind::previous)},
        {"right", {Qt::Key_Right, none}, act(Kind::next)},
        {"0", {Qt::Key_0, none}, act(Kind::rate, 0)},
        {"5", {Qt::Key_5, none}, act(Kind::rate, 5)},
        {"7", {Qt::Key_7, none}, std::nullopt},
        {"9", {Qt::Key_9, none}, std::nullopt},
        {"3 repeat", {Qt::Key_3, none, false, false, true}, std::nullopt},
        {"keypad 4", {Qt::Key_4, Qt::KeypadModifier}, act(Kind::rate, 4)},
        {"keypad +", {Qt::Key_Plus, Qt::KeypadModifier}, act(Kind::zoomIn)},
        // The key of P whatever case the layout or Caps Lock would type.
        {"P", {Qt::Key_P, none}, act(Kind::pin)},
        {"f", {Qt::Key_F, none}, act(Kind::fitBoth)},
        {"l", {Qt::Key_L, none}, act(Kind::toggleLink)},
        {"b", {Qt::Key_B, none}, act(Kind::toggleBlink)},
        {"b repeat", {Qt::Key_B, none, false, false, true}, std::nullopt},
        {"=", {Qt::Key_Equal, none}, act(Kind::zoomIn)},
        {"-", {Qt::Key_Minus, none}, act(Kind::zoomOut)},
        {"shift =", {Qt::Key_Plus, Qt::ShiftModifier}, std::nullopt},
        {"ctrl z", {Qt::Key_Z, Qt::ControlModifier}, std::nullopt},
        {"ctrl 3", {Qt::Key_3, Qt::ControlModifier}, std::nullopt},
        {"alt left", {Qt::Key_Left, Qt::AltModifier}, std::nullopt},
        {"meta space", {Qt::Key_Space, Qt::MetaModifier}, std::nullopt},
        // A key that types two characters, or none, is no letter key.
        {"dead key", {Qt::Key_Dead_Circumflex, none}, std::nullopt},
        {"unknown", {Qt::Key_unknown, none}, std::nullopt},
        {"q", {Qt::Key_Q, none}, std::nullopt},
        {"3 in a text field", {Qt::Key_3, none, true, false, false}, std::nullopt},
        {"left in a text field", {Qt::Key_Left, none, true, false, false}, std::nullopt},
        {"space on a button", {Qt::Key_Space, none, false, true, false}, std::nullopt},
        {"escape on a control", {Qt::Key_Escape, none, false, true, false}, std::nullopt},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports all the cases that fail.
    for (const Case &c : cases)
        EXPECT_EQ(ImageComparisonKeyAction::forKey(c.event), c.expected) << c.name;
}

} // namespace
} // namespace pondlark
