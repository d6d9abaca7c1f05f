// The toolbar's colours, taken from the window palette's named colours.
#include "appearance/ToolbarChromeColors.h"

#include "appearance/AppPalette.h"

#include <QPalette>

namespace pondlark {

namespace {

ToolbarChromeColors resolved(bool isDark)
{
    // The values fill the struct by position: background, panelBackground, subtleFill,
    // secondaryText, separator. All five are QColor, so reordering the fields without this list
    // would compile and swap colours.
    return {AppPalette::canvas().resolve(isDark), AppPalette::panel().resolve(isDark),
            AppPalette::well().resolve(isDark), AppPalette::secondaryText().resolve(isDark),
            AppPalette::hairline().resolve(isDark)};
}

} // namespace

bool ToolbarChromeColors::isDark(const QPalette &palette)
{
    return AppPalette::isDark(palette);
}

ToolbarChromeColors ToolbarChromeColors::light()
{
    return resolved(false);
}

ToolbarChromeColors ToolbarChromeColors::dark()
{
    return resolved(true);
}

ToolbarChromeColors ToolbarChromeColors::resolve(const QPalette &palette)
{
    // The appearance is decided once, so the five colours cannot mix light and dark.
    return resolved(isDark(palette));
}

} // namespace pondlark
