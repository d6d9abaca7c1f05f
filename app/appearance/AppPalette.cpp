// The palette's values.
#include "appearance/AppPalette.h"

namespace pondlark {

namespace {

QColor white(double level)
{
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
}

// The light value comes first, in the order AppPaletteColor declares its members. Swapped
// arguments would still compile and turn the two appearances round.
AppPaletteColor gray(double light, double dark)
{
    return {white(light), white(dark)};
}

} // namespace

QColor AppPaletteColor::resolve(const QPalette &palette) const
{
    return resolve(AppPalette::isDark(palette));
}

namespace AppPalette {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 1, and exactly 0.5 counts as light. The canvas greys fall clearly
    // on either side: 1.0 gives false and 0.075 gives true.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// Function-local statics: made once, on first use, safely from any thread.
const AppPaletteColor &canvas()
{
    static const AppPaletteColor color = gray(1.0, 0.075);
    return color;
}
const AppPaletteColor &panel()
{
    static const AppPaletteColor color = gray(0.96, 0.125);
    return color;
}
const AppPaletteColor &well()
{
    static const AppPaletteColor color = gray(0.9, 0.205);
    return color;
}
const AppPaletteColor &secondaryText()
{
    // The two values lie close together because this grey has to stand out from a white canvas and
    // from a nearly black one.
    static const AppPaletteColor color = gray(0.58, 0.62);
    return color;
}
const AppPaletteColor &titleText()
{
    static const AppPaletteColor color = gray(0.18, 0.82);
    return color;
}
const AppPaletteColor &primaryText()
{
    static const AppPaletteColor color = gray(0.0, 0.94);
    return color;
}
const AppPaletteColor &hairline()
{
    static const AppPaletteColor color = gray(0.78, 0.3);
    return color;
}
const AppPaletteColor &alertRed()
{
    // Built from channel values because gray() can only make colours whose red, green and blue are
    // equal.
    static const AppPaletteColor color{QColor::fromRgbF(0.82f, 0.11f, 0.11f), QColor::fromRgbF(1.0f, 0.31f, 0.28f)};
    return color;
}

QColor labelSwatch(ColorLabel label)
{
    switch (label) {
    case ColorLabel::red:
        return QColor(255, 59, 48);
    case ColorLabel::orange:
        return QColor(255, 149, 0);
    case ColorLabel::yellow:
        return QColor(255, 204, 0);
    case ColorLabel::green:
        return QColor(52, 199, 89);
    case ColorLabel::blue:
        return QColor(0, 122, 255);
    case ColorLabel::purple:
        return QColor(175, 82, 222);
    case ColorLabel::grey:
        return QColor(142, 142, 147);
    }
    // Reached only by a value outside the enumerators, which then gets the grey swatch. With no
    // default case, the compiler can warn when a new label lacks its own.
    return QColor(142, 142, 147);
}

} // namespace AppPalette

} // namespace pondlark
