// The space bar's view modes, stored as a JSON array of raw texts.
#include "browser/BrowserViewMode.h"

#include "items/BrowserText.h"
#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <algorithm>

namespace pondlark {

namespace {

const std::vector<BrowserViewMode> defaultModes{BrowserViewMode::thumbnails, BrowserViewMode::media};

// Walks the stored-text table, not the input, which gives table order and drops repeats in one
// pass: {media, list, media} becomes {list, media}.
std::vector<BrowserViewMode> canonical(const std::vector<BrowserViewMode> &modes)
{
    std::vector<BrowserViewMode> result;
    for (const auto &[mode, text] : StoredTexts<BrowserViewMode>::table) {
        if (std::find(modes.begin(), modes.end(), mode) != modes.end())
            result.push_back(mode);
    }
    return result;
}

} // namespace

// Texts that name no mode are skipped, not treated as an error: ["media","x","list"] gives {list,
// media}, while ["x"] leaves nothing and so gives the default.
std::vector<BrowserViewMode> spacebarModes(const std::optional<QString> &settingsText)
{
    if (!settingsText)
        return defaultModes;
    std::vector<BrowserViewMode> modes;
    try {
        for (const std::string &text :
             json::decodeStringArray(parseCatalogJSON(utf8Text(*settingsText)), {})) {
            if (const auto mode = fromStoredText<BrowserViewMode>(text))
                modes.push_back(*mode);
        }
    } catch (const CatalogError &) {
        return defaultModes;
    }
    modes = canonical(modes);
    return modes.empty() ? defaultModes : modes;
}

QString encodeSpacebarModes(const std::vector<BrowserViewMode> &modes)
{
    CatalogJSONValue::Array texts;
    // An empty list is written as the default, so the stored text names at least one mode.
    for (const BrowserViewMode mode : canonical(modes.empty() ? defaultModes : modes))
        texts.push_back(CatalogJSONValue::string(std::string(storedText(mode))));
    return qtText(serializeCatalogJSON(CatalogJSONValue::array(std::move(texts)), false));
}

QString toggleSpacebarMode(BrowserViewMode mode, bool include, const std::optional<QString> &settingsText)
{
    std::vector<BrowserViewMode> modes = spacebarModes(settingsText);
    const auto found = std::find(modes.begin(), modes.end(), mode);
    // Appending is enough, since encoding restores table order. Starting from the default,
    // excluding thumbnails stores ["media"]; excluding media after that empties the list, and the
    // default is stored.
    if (include && found == modes.end())
        modes.push_back(mode);
    else if (!include && found != modes.end())
        modes.erase(found);
    return encodeSpacebarModes(modes);
}

// Judges the modes in effect: an unset or unreadable setting stands for two modes, so the answer
// is then false.
bool isSoleSpacebarMode(BrowserViewMode mode, const std::optional<QString> &settingsText)
{
    const std::vector<BrowserViewMode> modes = spacebarModes(settingsText);
    return modes.size() == 1 && modes.front() == mode;
}

const QString &defaultSpacebarModesText()
{
    // Encoded on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QString text = encodeSpacebarModes(defaultModes);
    return text;
}

QString viewModeTitle(BrowserViewMode mode)
{
    switch (mode) {
    case BrowserViewMode::list:
        return QStringLiteral("List");
    case BrowserViewMode::thumbnails:
        return QStringLiteral("Grid");
    case BrowserViewMode::media:
        return QStringLiteral("Media");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace pondlark
