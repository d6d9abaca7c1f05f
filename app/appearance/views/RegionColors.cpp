// Region colours that follow the appearance.
#include "appearance/views/RegionColors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pondlark {

void applyRegionColors(QWidget &widget, const AppPaletteColor &background, const AppPaletteColor *text)
{
    // The application's palette decides the appearance. The widget's own Window colour may be one
    // set here earlier, so it cannot be relied on to tell.
    const QPalette base = QApplication::palette();
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background.resolve(base));
    if (text) {
        const QColor color = text->resolve(base);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, color);
    }
    // setPalette can send the widget another PaletteChange; skipping an equal palette ends that
    // round. The attribute test still lets a first call through when the colours already match.
    if (palette != widget.palette() || !widget.testAttribute(Qt::WA_SetPalette))
        widget.setPalette(palette);
}

bool isPaletteChange(const QEvent &event)
{
    return event.type() == QEvent::PaletteChange || event.type() == QEvent::ApplicationPaletteChange;
}

} // namespace pondlark
