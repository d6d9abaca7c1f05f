// The collection grid's seven colours, each with a light and a dark value; a colour takes its
// dark value when the palette it is drawn with has a dark window colour, so the grid recolours
// on an appearance change without reconfiguring its tiles.
#pragma once

#include "appearance/AppPalette.h"

namespace pondlark::MediaGridPalette {

// Grid and scroll area background.
inline const AppPaletteColor &background() { return AppPalette::canvas(); }
// Behind each thumbnail.
inline const AppPaletteColor &imageWell() { return AppPalette::well(); }
// Metadata and status lines, placeholder symbols.
inline const AppPaletteColor &secondaryText() { return AppPalette::secondaryText(); }
// The name line of an unselected tile.
inline const AppPaletteColor &titleText() { return AppPalette::titleText(); }
// The name line of a selected tile, the image border of the primary selection.
inline const AppPaletteColor &strongText() { return AppPalette::primaryText(); }
// The image border of an unselected tile.
inline const AppPaletteColor &imageBorder() { return AppPalette::hairline(); }
// The missing-original frame, status line and badge.
inline const AppPaletteColor &missingOriginal() { return AppPalette::alertRed(); }

} // namespace pondlark::MediaGridPalette
