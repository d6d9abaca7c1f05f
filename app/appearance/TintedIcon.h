// Icons drawn from the single-colour SVG symbols in resources/icons/, tinted to a chrome colour:
// one colour while enabled and another while disabled, sharp at every device pixel ratio.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

namespace pondlark {

namespace TintedIcon {

// The symbol named symbolName (for example "sidebar.left") at sidePixels logical pixels square.
// An unknown symbol gives an empty icon rather than failing, so a missing file shows a blank button.
QIcon make(const QString &symbolName, int sidePixels, const QColor &enabled, const QColor &disabled);
// The same with one colour in both states.
QIcon make(const QString &symbolName, int sidePixels, const QColor &color);
// Whether the symbol's file was found and parsed.
bool exists(const QString &symbolName);

// Under a filled-circle symbol about to be drawn into rect: its soft shadow, and white behind the
// mark cut out of the disc, so the mark reads white on any image.
void paintFilledCircleBacking(QPainter &painter, const QRectF &rect);

} // namespace TintedIcon

} // namespace pondlark
