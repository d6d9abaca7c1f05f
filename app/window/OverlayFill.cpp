// Overlays that follow their parent's size.
#include "window/OverlayFill.h"

#include <QEvent>
#include <QWidget>

namespace pondlark {

// Sizes and raises the overlay once at install, then refits it from an event filter on its parent.
// The filter object is the overlay's child, so both go together.
OverlayFill::OverlayFill(QWidget &overlay) : QObject(&overlay), overlay_(overlay) {}

void OverlayFill::install(QWidget &overlay)
{
    QWidget *parent = overlay.parentWidget();
    if (!parent)
        return;
    auto *fill = new OverlayFill(overlay);
    parent->installEventFilter(fill);
    overlay.setGeometry(parent->rect());
    overlay.raise();
}

bool OverlayFill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == overlay_.parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        overlay_.setGeometry(overlay_.parentWidget()->rect());
    // False lets the parent handle the event as usual.
    return false;
}

} // namespace pondlark
