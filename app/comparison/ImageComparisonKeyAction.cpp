// The comparison window's key vocabulary.
#include "comparison/ImageComparisonKeyAction.h"

namespace pondlark {

std::optional<ImageComparisonKeyAction> ImageComparisonKeyAction::forKey(const Event &event)
{
    using Kind = ImageComparisonKeyAction::Kind;
    // The keypad flag is left out, so 3 on the keypad rates just like 3 in the digit row.
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event.modifiers & held) || event.focusIsTextInput || event.focusIsControl)
        return std::nullopt;
    const auto action = [](Kind kind, int rating = 0) { return ImageComparisonKeyAction{kind, rating}; };
    switch (event.key) {
    case Qt::Key_Space:
        // Refuses the repeats of a held Space, so one press gives one holdReference.
        if (event.isAutoRepeat)
            return std::nullopt;
        return action(Kind::holdReference);
    case Qt::Key_Escape:
        return action(Kind::close);
    case Qt::Key_Left:
        return action(Kind::previous);
    case Qt::Key_Right:
        return action(Kind::next);
    default:
        break;
    }
    // Stands after Escape and the arrows so that those repeat; ratings, letters and zoom keys
    // below act once per press.
    if (event.isAutoRepeat)
        return std::nullopt;
    // Qt numbers the digit keys consecutively, so Key_3 minus Key_0 is a rating of 3. Digits 6 to
    // 9 fall through to no action.
    if (event.key >= Qt::Key_0 && event.key <= Qt::Key_5)
        return action(Kind::rate, event.key - Qt::Key_0);
    switch (event.key) {
    case Qt::Key_P:
        return action(Kind::pin);
    case Qt::Key_F:
        return action(Kind::fitBoth);
    case Qt::Key_L:
        return action(Kind::toggleLink);
    case Qt::Key_B:
        return action(Kind::toggleBlink);
    // Shift is refused above, so where plus is typed as Shift and equals, the bare equals key
    // zooms in.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return action(Kind::zoomIn);
    case Qt::Key_Minus:
        return action(Kind::zoomOut);
    default:
        return std::nullopt;
    }
}

} // namespace pondlark
