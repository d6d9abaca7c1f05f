// Copying chosen metadata from the active image to the other selected images: the choice of
// fields and how copied keywords are applied.
#pragma once

#include "records/StoredText.h"

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

namespace SelectedMetadataSync {

// Add keeps the destination's keywords and adds the source's; replace keeps only the source's,
// an empty list included.
enum class KeywordMode { add, replace };
inline constexpr std::array<KeywordMode, 2> allKeywordModes{KeywordMode::add, KeywordMode::replace};

struct Fields {
    // Rotation and both flips.
    bool orientation = false;
    bool rating = false;
    bool keywords = false;
    KeywordMode keywordMode = KeywordMode::add;
    // Replaces the destination's notes; an empty source note clears them.
    bool notes = false;

    // The four switches alone decide; the keyword mode chooses nothing by itself.
    bool choosesAnything() const { return orientation || rating || keywords || notes; }

    friend bool operator==(const Fields &, const Fields &) = default;
};

} // namespace SelectedMetadataSync

template <> struct StoredTexts<SelectedMetadataSync::KeywordMode> {
    static constexpr std::array<std::pair<SelectedMetadataSync::KeywordMode, std::string_view>, 2> table{
        {{SelectedMetadataSync::KeywordMode::add, "Add"}, {SelectedMetadataSync::KeywordMode::replace, "Replace"}}};
};

} // namespace pondlark
