// What a presentation asset made for an item is: a still image or a video.
#pragma once

#include "records/StoredText.h"

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

enum class PresentationAssetRole { stillImage, video };

template <> struct StoredTexts<PresentationAssetRole> {
    static constexpr std::array<std::pair<PresentationAssetRole, std::string_view>, 2> table{
        {{PresentationAssetRole::stillImage, "still_image"}, {PresentationAssetRole::video, "video"}}};
};

} // namespace pondlark
