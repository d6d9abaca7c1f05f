// The colours of a region's own widget, from the application's palette of the moment: set again on
// every palette change, and only where they differ, so that the change they make ends there.
#pragma once

#include "appearance/AppPalette.h"

class QEvent;
class QWidget;

namespace pondlark {

// text: also the colour of its text, labels and buttons.
void applyRegionColors(QWidget &widget, const AppPaletteColor &background, const AppPaletteColor *text = nullptr);
bool isPaletteChange(const QEvent &event);

} // namespace pondlark
