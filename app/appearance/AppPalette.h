// The named colours the catalog window draws with, each with a light and a dark value. A colour
// takes its dark value when the palette it is drawn with has a dark window colour, so a window
// follows an appearance change without rebuilding its views.
#pragma once

#include "items/ColorLabel.h"

#include <QColor>
#include <QPalette>

namespace pondlark {

struct AppPaletteColor {
    QColor light;
    QColor dark;

    QColor resolve(bool isDark) const { return isDark ? dark : light; }
    // The value for the appearance of the given palette.
    QColor resolve(const QPalette &palette) const;
};

namespace AppPalette {

// Whether the palette's window colour is dark.
bool isDark(const QPalette &palette);

const AppPaletteColor &canvas();
const AppPaletteColor &panel();
const AppPaletteColor &well();
const AppPaletteColor &secondaryText();
const AppPaletteColor &titleText();
const AppPaletteColor &primaryText();
const AppPaletteColor &hairline();
const AppPaletteColor &alertRed();

// The swatch of a colour label, the same in both appearances.
QColor labelSwatch(ColorLabel label);

} // namespace AppPalette

// The window colours by the names the window regions use.
inline const AppPaletteColor &BrowserBackgroundColor() { return AppPalette::canvas(); }
inline const AppPaletteColor &SidebarBackgroundColor() { return AppPalette::panel(); }
inline const AppPaletteColor &PrimaryTextGray() { return AppPalette::titleText(); }
inline const AppPaletteColor &SecondaryTextGray() { return AppPalette::secondaryText(); }
inline const AppPaletteColor &SeparatorGray() { return AppPalette::hairline(); }

} // namespace pondlark
