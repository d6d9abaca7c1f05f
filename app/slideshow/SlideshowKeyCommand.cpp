// The playback key table.
#include "slideshow/SlideshowKeyCommand.h"

#include "slideshow/SlideshowAnnotationKeys.h"

#include <QKeyEvent>

namespace pondlark {

namespace {

// Return and the keypad's Enter share one code, so the resolver treats them alike. A key without a
// case becomes `other`, which matches no case in `resolve` and is then judged by its characters.
std::uint16_t keyCodeOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return SlideshowKeyCodes::returnKey;
    case Qt::Key_Space:
        return SlideshowKeyCodes::space;
    case Qt::Key_Escape:
        return SlideshowKeyCodes::escape;
    case Qt::Key_Left:
        return SlideshowKeyCodes::left;
    case Qt::Key_Right:
        return SlideshowKeyCodes::right;
    case Qt::Key_Down:
        return SlideshowKeyCodes::down;
    case Qt::Key_Up:
        return SlideshowKeyCodes::up;
    default:
        return SlideshowKeyCodes::other;
    }
}

// Each flag is tested on its own, so combinations add up: Shift with Ctrl gives 1 | 2 = 3. Qt
// flags without a test here are dropped and cannot disturb the exact comparisons in `resolve`.
SlideshowKeyModifiers modifiersOf(Qt::KeyboardModifiers flags)
{
    std::uint8_t bits = 0;
    if (flags & Qt::ShiftModifier)
        bits |= SlideshowKeyModifiers::shift;
    if (flags & Qt::ControlModifier)
        bits |= SlideshowKeyModifiers::control;
    if (flags & Qt::AltModifier)
        bits |= SlideshowKeyModifiers::option;
    if (flags & Qt::MetaModifier)
        bits |= SlideshowKeyModifiers::command;
    if (flags & Qt::KeypadModifier)
        bits |= SlideshowKeyModifiers::numericPad;
    return {bits};
}

// Works on whole code points, so a character stored as a surrogate pair is judged once, not as two
// halves. Empty text counts as not printable, which sends `of` to the key's own character.
bool isPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const char32_t codePoint : text.toUcs4()) {
        if (!QChar::isPrint(codePoint))
            return false;
    }
    return true;
}

// The character a key stands for, from the key code alone; none for keys that are no character.
std::optional<QString> characterOfKey(int key)
{
    // Qt numbers character keys by their Unicode code point and puts keys such as Escape or the
    // arrows above 0x10FFFF, so the range check drops those before the cast. Qt::Key_A is 0x41,
    // which comes out as "a".
    if (key <= 0 || key > 0x10FFFF || !QChar::isPrint(char32_t(key)))
        return std::nullopt;
    const char32_t character = char32_t(key);
    return QString::fromUcs4(&character, 1).toLower();
}

} // namespace

KeyTranslation KeyTranslation::of(const QKeyEvent &event)
{
    KeyTranslation translation;
    translation.keyCode = keyCodeOf(event.key());
    translation.modifiers = modifiersOf(event.modifiers());
    // With Ctrl or Alt held, the event's text may be a control character or a composed one, so the
    // key itself is used instead. Shift and Meta do not rule the text out.
    const bool textIsPlain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const std::optional<QString> ofKey = characterOfKey(event.key());
    // A digit key counts by its key, whatever the layout's text or the modifiers made of it.
    if (ofKey && QChar::isDigit(char32_t(event.key())))
        translation.characters = ofKey;
    else if (textIsPlain && isPrintable(event.text()))
        translation.characters = event.text();
    else
        translation.characters = ofKey;
    return translation;
}

SlideshowKeyCommand SlideshowKeyCommand::resolve(std::uint16_t keyCode, const std::optional<QString> &characters,
                                                 SlideshowKeyModifiers modifiers, bool annotationKeysEnabled,
                                                 bool fromPresenterWindow)
{
    using Kind = SlideshowKeyCommand::Kind;
    // Keypad keys, and arrows on some platforms, carry the keypad flag. Without it, Shift on such
    // a key goes from 17 to 1 and still equals `shift` below.
    const SlideshowKeyModifiers m = modifiers.without(SlideshowKeyModifiers::numericPad);
    // From the presenter window an arrow navigates only bare or with Shift; from elsewhere it
    // navigates under any modifiers.
    const auto arrow = [&](SlideshowMoveDirection direction) {
        if (m.isEmpty() || m.bits == SlideshowKeyModifiers::shift || !fromPresenterWindow)
            return navigate(direction);
        return of(Kind::pass);
    };
    switch (keyCode) {
    case SlideshowKeyCodes::returnKey:
        if (m.isEmpty())
            return of(fromPresenterWindow ? Kind::pass : Kind::toggleOverlay);
        // With a modifier held, Return and Space leave the switch and go on to the character
        // rules.
        break;
    case SlideshowKeyCodes::space:
        if (m.isEmpty())
            return of(Kind::playPause);
        break;
    case SlideshowKeyCodes::escape:
        return of(Kind::close);
    case SlideshowKeyCodes::left:
        return arrow(SlideshowMoveDirection::left);
    case SlideshowKeyCodes::right:
        return arrow(SlideshowMoveDirection::right);
    case SlideshowKeyCodes::down:
        return arrow(SlideshowMoveDirection::down);
    case SlideshowKeyCodes::up:
        return arrow(SlideshowMoveDirection::up);
    default:
        break;
    }

    // Also guards `front()` below, which needs at least one code point.
    if (!characters || characters->isEmpty())
        return of(Kind::pass);
    const char32_t first = characters->toUcs4().front();
    const bool plain = m.isEmpty();
    const bool controlOnly = m.bits == SlideshowKeyModifiers::control;
    if (plain || controlOnly) {
        // Annotation keys are looked up before the letters, so a character claimed there never
        // reaches them. While annotation is disabled the key is still consumed rather than passed
        // on.
        if (const std::optional<SlideshowAnnotationAction> action =
                SlideshowAnnotationKeyMapping::action(first, controlOnly))
            return annotationKeysEnabled ? annotate(*action) : of(Kind::consume);
        if (controlOnly)
            return of(Kind::pass);
        const QString lowered = characters->toLower();
        // Rotating and flipping pass when the key came from the presenter window, while the three
        // toggles act from either.
        const auto catalogKeepsIt = [&](SlideshowKeyCommand command) {
            return fromPresenterWindow ? of(Kind::pass) : command;
        };
        if (lowered == u"i")
            return of(Kind::toggleAutoPlay);
        if (lowered == u"l")
            return of(Kind::toggleLoop);
        if (lowered == u"r")
            return of(Kind::toggleRandom);
        if (lowered == u"[")
            return catalogKeepsIt(rotate(-90));
        if (lowered == u"]")
            return catalogKeepsIt(rotate(90));
        if (lowered == u"h")
            return catalogKeepsIt(of(Kind::flipHorizontal));
        if (lowered == u"v")
            return catalogKeepsIt(of(Kind::flipVertical));
        return of(Kind::pass);
    }
    // Alt with 0 still reads as '0' because `KeyTranslation::of` takes digits from the key. Any
    // further modifier, such as Shift (4 | 1 = 5), fails the comparison and passes.
    if (m.bits == SlideshowKeyModifiers::option && first == U'0')
        return fromPresenterWindow ? of(Kind::pass) : of(Kind::resetOrientation);
    return of(Kind::pass);
}

} // namespace pondlark
