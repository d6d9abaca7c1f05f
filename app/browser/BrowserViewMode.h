// The three presentations of the browser, and which of them the space bar cycles through.
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pondlark {

enum class BrowserViewMode { list, thumbnails, media };

template <> struct StoredTexts<BrowserViewMode> {
    static constexpr std::array<std::pair<BrowserViewMode, std::string_view>, 3> table{
        {{BrowserViewMode::list, "list"},
         {BrowserViewMode::thumbnails, "thumbnails"},
         {BrowserViewMode::media, "media"}}};
};

inline constexpr std::string_view spacebarViewModesSettingsKey = "pondlarkSpacebarViewModes";

// Canonical order, no repeats; unreadable or empty gives thumbnails, media.
std::vector<BrowserViewMode> spacebarModes(const std::optional<QString> &settingsText);
QString encodeSpacebarModes(const std::vector<BrowserViewMode> &modes);
// Excluding the last mode brings back the default list.
QString toggleSpacebarMode(BrowserViewMode mode, bool include, const std::optional<QString> &settingsText);
bool isSoleSpacebarMode(BrowserViewMode mode, const std::optional<QString> &settingsText);
const QString &defaultSpacebarModesText();
// "List", "Grid" or "Media", as menus and settings name the modes.
QString viewModeTitle(BrowserViewMode mode);

} // namespace pondlark
