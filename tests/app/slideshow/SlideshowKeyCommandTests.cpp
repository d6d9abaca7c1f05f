// The playback key table in the playback window and in the presenter's catalog window, over the
// translated keys: modifiers, the keypad, digits of other scripts, caps lock and annotation keys
// turned off; and the commands a key runs on a show.
#include "slideshow/SlideshowKeyCommand.h"

#include "slideshow/SlideshowController.h"

#include "SlideshowTestShows.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Command = SlideshowKeyCommand;
using Kind = SlideshowKeyCommand::Kind;
using Direction = SlideshowMoveDirection;

// Builds a real key press, so the tests cover the reading of Qt events as well as the table behind
// it.
KeyTranslation translate(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    return KeyTranslation::of(event);
}

// Keys with a code of their own, such as escape or the arrows, carry no characters. Keys with the
// code other are told apart by their characters alone.
TEST(SlideshowKeyCommand, TranslatesKeyEvents)
{
    using Codes = std::uint16_t;
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Codes code;
        std::optional<QString> characters;
        std::uint8_t bits;
    };
    // With Control held, the event text is a control character instead of the digit. The expected
    // 3 therefore has to come from the key.
    const QString controlC(QChar(0x03));
    // Alt changes the text in a similar way: Alt+V arrives as a root sign and must still read as
    // v. The Arabic-Indic digit stays as typed here; turning it into a number is left to a later
    // step. Keypad Enter becomes return but keeps its keypad bit, so the table can decide whether
    // that bit matters.
    const std::vector<Case> cases{
        {"escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), SlideshowKeyCodes::escape, std::nullopt, 0},
        {"keypad enter is return", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"),
         SlideshowKeyCodes::returnKey, std::nullopt, SlideshowKeyModifiers::numericPad},
        {"a letter by its text", Qt::Key_H, Qt::NoModifier, QStringLiteral("h"), SlideshowKeyCodes::other,
         QStringLiteral("h"), 0},
        {"control with a digit reads the digit", Qt::Key_3, Qt::ControlModifier, controlC, SlideshowKeyCodes::other,
         QStringLiteral("3"), SlideshowKeyModifiers::control},
        {"alt with a letter reads the key", Qt::Key_V, Qt::AltModifier, QStringLiteral("√"), SlideshowKeyCodes::other,
         QStringLiteral("v"), SlideshowKeyModifiers::option},
        {"meta is command", Qt::Key_Right, Qt::MetaModifier | Qt::KeypadModifier, QString(), SlideshowKeyCodes::right,
         std::nullopt, SlideshowKeyModifiers::command | SlideshowKeyModifiers::numericPad},
        {"a digit of another script", 0x0663, Qt::NoModifier, QStringLiteral("\u0663"), SlideshowKeyCodes::other,
         QStringLiteral("\u0663"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KeyTranslation key = translate(c.key, c.modifiers, c.text);
        EXPECT_EQ(key.keyCode, c.code);
        EXPECT_EQ(key.characters, c.characters);
        // The whole bit set is compared, so a modifier reported in excess fails just like a
        // missing one.
        EXPECT_EQ(key.modifiers.bits, c.bits);
    }
}

// Every row resolves the same translated key twice, once for the playback window and once for the
// presenter's catalog window. Where the two differ, the presenter side passes the key on.
TEST(SlideshowKeyCommand, TheTableInBothWindows)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Command playback;
        Command presenter;
    };
    // A passed key is left to the window, in contrast to consume, which swallows it without doing
    // anything.
    const Command pass = Command::of(Kind::pass);
    // Escape closes with any of the modifiers tried here, while arrows with Meta or Control move
    // the show only in the playback window. Return, rotation, flips and the orientation reset are
    // likewise left alone in the catalog window. Caps lock L works because no Shift is reported,
    // whereas a shifted R carries the modifier and passes. Alt+0 arrives with a different
    // character as its text, so the reset depends on the digit being read from the key.
    const std::vector<Case> cases{
        {"return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), Command::of(Kind::toggleOverlay), pass},
        {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), Command::of(Kind::playPause),
         Command::of(Kind::playPause)},
        {"escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), Command::of(Kind::close),
         Command::of(Kind::close)},
        {"meta-escape", Qt::Key_Escape, Qt::MetaModifier, QString(), Command::of(Kind::close),
         Command::of(Kind::close)},
        {"shift-escape", Qt::Key_Escape, Qt::ShiftModifier, QString(), Command::of(Kind::close),
         Command::of(Kind::close)},
        {"right arrow (keypad bit)", Qt::Key_Right, Qt::KeypadModifier, QString(), Command::navigate(Direction::right),
         Command::navigate(Direction::right)},
        {"shift-right", Qt::Key_Right, Qt::ShiftModifier, QString(), Command::navigate(Direction::right),
         Command::navigate(Direction::right)},
        {"meta-right", Qt::Key_Right, Qt::MetaModifier, QString(), Command::navigate(Direction::right), pass},
        {"ctrl-up", Qt::Key_Up, Qt::ControlModifier, QString(), Command::navigate(Direction::up), pass},
        {"1 rates", Qt::Key_1, Qt::NoModifier, QStringLiteral("1"),
         Command::annotate(SlideshowAnnotationAction::setRating(1)),
         Command::annotate(SlideshowAnnotationAction::setRating(1))},
        {"keypad 4 rates like the main row", Qt::Key_4, Qt::KeypadModifier, QStringLiteral("4"),
         Command::annotate(SlideshowAnnotationAction::setRating(4)),
         Command::annotate(SlideshowAnnotationAction::setRating(4))},
        {"an Arabic-Indic 3 rates", 0x0663, Qt::NoModifier, QStringLiteral("\u0663"),
         Command::annotate(SlideshowAnnotationAction::setRating(3)),
         Command::annotate(SlideshowAnnotationAction::setRating(3))},
        {"plain 7 passes", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), pass, pass},
        {"shift-1 passes", Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), pass, pass},
        {"ctrl-3 labels yellow", Qt::Key_3, Qt::ControlModifier, QString(QChar(0x13)),
         Command::annotate(SlideshowAnnotationAction::setLabel(ColorLabel::yellow)),
         Command::annotate(SlideshowAnnotationAction::setLabel(ColorLabel::yellow))},
        {"ctrl-0 clears the label", Qt::Key_0, Qt::ControlModifier, QString(),
         Command::annotate(SlideshowAnnotationAction::setLabel(std::nullopt)),
         Command::annotate(SlideshowAnnotationAction::setLabel(std::nullopt))},
        {"ctrl-9 passes", Qt::Key_9, Qt::ControlModifier, QString(), pass, pass},
        {"ctrl-i passes", Qt::Key_I, Qt::ControlModifier, QString(QChar(0x09)), pass, pass},
        {"i", Qt::Key_I, Qt::NoModifier, QStringLiteral("i"), Command::of(Kind::toggleAutoPlay),
         Command::of(Kind::toggleAutoPlay)},
        {"caps lock L", Qt::Key_L, Qt::NoModifier, QStringLiteral("L"), Command::of(Kind::toggleLoop),
         Command::of(Kind::toggleLoop)},
        {"shifted R passes", Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"), pass, pass},
        {"r", Qt::Key_R, Qt::NoModifier, QStringLiteral("r"), Command::of(Kind::toggleRandom),
         Command::of(Kind::toggleRandom)},
        {"[", Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["), Command::rotate(-90), pass},
        {"]", Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]"), Command::rotate(90), pass},
        {"h", Qt::Key_H, Qt::NoModifier, QStringLiteral("h"), Command::of(Kind::flipHorizontal), pass},
        {"v", Qt::Key_V, Qt::NoModifier, QStringLiteral("v"), Command::of(Kind::flipVertical), pass},
        {"alt-0 resets", Qt::Key_0, Qt::AltModifier, QStringLiteral("º"), Command::of(Kind::resetOrientation), pass},
        {"alt-5 passes", Qt::Key_5, Qt::AltModifier, QString(), pass, pass},
        {"meta-h passes", Qt::Key_H, Qt::MetaModifier, QStringLiteral("h"), pass, pass},
        {"a key without characters", Qt::Key_F5, Qt::NoModifier, QString(), pass, pass},
        {"x", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), pass, pass},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KeyTranslation key = translate(c.key, c.modifiers, c.text);
        // The first flag says that annotation keys are on, and the second selects the presenter's
        // catalog window.
        EXPECT_EQ(Command::resolve(key, true, false), c.playback);
        EXPECT_EQ(Command::resolve(key, true, true), c.presenter);
    }
}

// With annotation keys off, a digit that would rate or label is consumed rather than passed, so it
// cannot set off something else in the window. This holds in both windows.
TEST(SlideshowKeyCommand, DigitsAreSwallowedWhileAnnotationKeysAreOff)
{
    for (const auto &[key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_1, Qt::NoModifier}, {Qt::Key_3, Qt::ControlModifier}, {Qt::Key_0, Qt::KeypadModifier}}) {
        // The text is left empty, so the digit has to be found from the key code, even without
        // Control.
        const KeyTranslation translation = translate(key, modifiers, QString());
        EXPECT_EQ(Command::resolve(translation, false, false), Command::of(Kind::consume));
        EXPECT_EQ(Command::resolve(translation, false, true), Command::of(Kind::consume));
    }
    // A plain 8 is no rating even when annotation keys are on, so there is nothing to swallow and
    // it passes.
    EXPECT_EQ(Command::resolve(translate(Qt::Key_8, Qt::NoModifier, QStringLiteral("8")), false, false),
              Command::of(Kind::pass));
}

// The presses go through the whole path, from the Qt event over the translation and the table to
// the change in the show. They run on one show, so each check relies on the state left by the
// presses before it.
TEST(SlideshowKeyCommand, KeysRunTheirCommandsOnTheShow)
{
    testing::SteppedClock clock;
    testing::RecordingLoader loader;
    SlideshowController::Start start = testing::showStart({3});
    // The flag must be set before the show is made; with it off, the 2 pressed below would be
    // swallowed and no rating set.
    start.annotationKeysEnabled = true;
    auto show = testing::makeShow(std::move(start), clock, loader);
    // The result tells whether the show used the key. Of the presses here, only the x comes back
    // false.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        return show->handleKeyDown(QKeyEvent(QEvent::KeyPress, key, modifiers, text), false);
    };

    // Space depends on autoplay: while it is off the key moves on, here from slide 0 to slide 1,
    // and once it is on the key pauses or resumes.
    EXPECT_TRUE(press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "))); // autoplay off: next
    EXPECT_EQ(show->currentIndex(), 1);
    // The rating lands on item 1, the slide that space has just moved to. Without a title page,
    // slide and item indexes are the same.
    EXPECT_TRUE(press(Qt::Key_2, Qt::NoModifier, QStringLiteral("2")));
    EXPECT_EQ(show->items()[1].rating, 2);
    EXPECT_TRUE(press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    EXPECT_TRUE(show->isOverlayVisible());
    EXPECT_TRUE(press(Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]")));
    EXPECT_EQ(show->items()[1].rotationDegrees, 90);
    // The event has no text, so the 0 comes from the key. The rotation of 90 set just before makes
    // the reset visible.
    EXPECT_TRUE(press(Qt::Key_0, Qt::AltModifier, QString()));
    EXPECT_EQ(show->items()[1].rotationDegrees, 0);
    // Switching autoplay on starts playback at once, which prepares the second meaning of space.
    EXPECT_TRUE(press(Qt::Key_I, Qt::NoModifier, QStringLiteral("i")));
    EXPECT_TRUE(show->isPlaying());
    EXPECT_TRUE(press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "))); // autoplay on: pause
    EXPECT_FALSE(show->isPlaying());
    // The index is still 1: the clock was not advanced, and space paused the show instead of
    // moving it.
    EXPECT_EQ(show->currentIndex(), 1);
    EXPECT_FALSE(press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));

    bool closed = false;
    show->onClose = [&] { closed = true; };
    // Autoplay is still on after the pause, so this resumes playback. Both asserts make sure that
    // playback and preheating are really running before the close; otherwise the checks after it
    // would prove nothing.
    show->togglePlayPause();
    ASSERT_TRUE(show->isPlaying());
    show->preheatNeighbours(2048);
    ASSERT_TRUE(show->isPreheating());
    // Closing has to do more than call onClose: it also stops playback and the preheating of
    // neighbours, so no work goes on for a show that has left the screen.
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::ShiftModifier, QString()));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(show->isPlaying());
    EXPECT_FALSE(show->isPreheating());
}

} // namespace
} // namespace pondlark
