// What a key asks of a comparison, and the one mapping from the facts of a key press to it.
#pragma once

#include <Qt>

#include <optional>

namespace pondlark {

struct ImageComparisonKeyAction {
    enum class Kind { rate, previous, next, pin, fitBoth, toggleLink, toggleBlink, holdReference, close, zoomIn, zoomOut };

    Kind kind = Kind::close;
    // The stars of a rate action, 0...5; 0 for the others.
    int rating = 0;

    // The facts of one key press that decide its action.
    struct Event {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        // The focus is in a line edit, text edit, spin box or editable combo box.
        bool focusIsTextInput = false;
        // The focus is on a button, combo box, slider or another control.
        bool focusIsControl = false;
        bool isAutoRepeat = false;
    };

    // None with Shift, Control, Alt or Meta held (the keypad flag counts as none of them), or
    // while the focus is in a text input or on a control. Space, Escape and the arrows go by key;
    // digits and letters by the key too, never by the text it types, so a layout or Caps Lock
    // changes nothing. A held key repeats only Escape and the arrows.
    static std::optional<ImageComparisonKeyAction> forKey(const Event &event);

    friend bool operator==(const ImageComparisonKeyAction &, const ImageComparisonKeyAction &) = default;
};

} // namespace pondlark
