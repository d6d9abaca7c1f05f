// What a rating or label key pressed during playback asks of the item shown.
#pragma once

#include "items/ColorLabel.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace pondlark {

struct SlideshowAnnotationAction {
    // 0 clears the rating.
    struct SetRating {
        std::int64_t rating = 0;
        friend bool operator==(const SetRating &, const SetRating &) = default;
    };
    // No label clears it.
    struct SetLabel {
        std::optional<ColorLabel> label;
        friend bool operator==(const SetLabel &, const SetLabel &) = default;
    };
    std::variant<SetRating, SetLabel> change;

    static SlideshowAnnotationAction setRating(std::int64_t rating) { return {SetRating{rating}}; }
    static SlideshowAnnotationAction setLabel(std::optional<ColorLabel> label) { return {SetLabel{label}}; }
    friend bool operator==(const SlideshowAnnotationAction &, const SlideshowAnnotationAction &) = default;
};

} // namespace pondlark
