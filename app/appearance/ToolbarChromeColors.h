// The window chrome's greys as the toolbar draws them, light or dark after the palette the widget
// is drawn with, so that an appearance switch restyles the bar without rebuilding it.
#pragma once

#include <QColor>

class QPalette;

namespace pondlark {

struct ToolbarChromeColors {
    QColor background;
    QColor panelBackground;
    QColor subtleFill;
    QColor secondaryText;
    QColor separator;

    // Dark when the palette's window colour is darker than mid grey.
    static bool isDark(const QPalette &palette);
    static ToolbarChromeColors resolve(const QPalette &palette);
    static ToolbarChromeColors light();
    static ToolbarChromeColors dark();
};

} // namespace pondlark
