// Tinted icon buttons.
#include "window/ToolbarIconButton.h"

#include "appearance/TintedIcon.h"
#include "appearance/ToolbarChromeColors.h"

namespace pondlark {

ToolbarIconButton::ToolbarIconButton(QString symbolName, const QString &helpText, QWidget *parent)
    : QToolButton(parent), symbolName_(std::move(symbolName))
{
    setFixedSize(28, 28);
    setAutoRaise(true);
    // Clicking a command leaves keyboard focus where the user had it, the search field included.
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(symbolPixels, symbolPixels));
    setToolTip(helpText);
    applyColors(ToolbarChromeColors::resolve(palette()));
}

void ToolbarIconButton::applyColors(const ToolbarChromeColors &colors)
{
    setIcon(TintedIcon::make(symbolName_, symbolPixels, colors.secondaryText, colors.subtleFill));
}

} // namespace pondlark
