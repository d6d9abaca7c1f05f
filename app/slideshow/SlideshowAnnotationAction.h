// What a rating or label key pressed during playback asks of the item shown.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

struct SlideshowAnnotationAction {
    enum class Kind { setRating, setLabel, clearLabel };
    Kind kind = Kind::setRating;
    std::int64_t rating = 0; // setRating: 0 to 5
    QString label;           // setLabel
    friend bool operator==(const SlideshowAnnotationAction &, const SlideshowAnnotationAction &) = default;
};

} // namespace pondlark
