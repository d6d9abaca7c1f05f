// Chrome greys.
#include "window/ToolbarChromeColors.h"

#include <QPalette>

namespace pondlark {

namespace {

// Makes greys from levels between 0 and 1 and offers two fixed sets of them, one of which resolve
// picks by the lightness of the palette's window colour.
QColor white(double level)
{
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
}

} // namespace

bool ToolbarChromeColors::isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

ToolbarChromeColors ToolbarChromeColors::light()
{
    // The values are matched by position, so dark must list its greys in the same order.
    return {white(1.0), white(0.96), white(0.9), white(0.58), white(0.78)};
}

ToolbarChromeColors ToolbarChromeColors::dark()
{
    return {white(0.075), white(0.125), white(0.205), white(0.62), white(0.30)};
}

ToolbarChromeColors ToolbarChromeColors::resolve(const QPalette &palette)
{
    return isDark(palette) ? dark() : light();
}

} // namespace pondlark
