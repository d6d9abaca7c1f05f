// Which of the two grids the window shows, chosen by the user default "mediaGridEngine".
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pondlark {

class UserDefaults;

enum class MediaGridEngine { legacy, collection };

template <> struct StoredTexts<MediaGridEngine> {
    static constexpr std::array<std::pair<MediaGridEngine, std::string_view>, 2> table{
        {{MediaGridEngine::legacy, "legacy"}, {MediaGridEngine::collection, "collection"}}};
};

inline constexpr std::string_view mediaGridEngineSettingsKey = "mediaGridEngine";

// The engine of a stored text; any other text, also another letter case, makes none.
std::optional<MediaGridEngine> mediaGridEngine(const QString &rawValue);
// What the window shows: the row grid only for "legacy", the collection grid otherwise.
MediaGridEngine chosenMediaGridEngine(const UserDefaults &defaults);

} // namespace pondlark
