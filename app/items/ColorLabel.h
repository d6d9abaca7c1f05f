// The seven colour labels an item can carry; stored as their raw texts, shown by their names.
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pondlark {

enum class ColorLabel { red, orange, yellow, green, blue, purple, grey };

template <> struct StoredTexts<ColorLabel> {
    static constexpr std::array<std::pair<ColorLabel, std::string_view>, 7> table{
        {{ColorLabel::red, "red"},
         {ColorLabel::orange, "orange"},
         {ColorLabel::yellow, "yellow"},
         {ColorLabel::green, "green"},
         {ColorLabel::blue, "blue"},
         {ColorLabel::purple, "purple"},
         {ColorLabel::grey, "grey"}}};
};

inline constexpr std::array<ColorLabel, 7> allColorLabels{
    ColorLabel::red,  ColorLabel::orange, ColorLabel::yellow, ColorLabel::green,
    ColorLabel::blue, ColorLabel::purple, ColorLabel::grey};

// Files and databases say "grey"; the interface says "Gray".
QString displayName(ColorLabel label);

// Lenient reading of a label typed by a user or found in a file: trimmed, any case, "gray" too.
std::optional<ColorLabel> colorLabelFromLabelText(const QString &labelText);

} // namespace pondlark
