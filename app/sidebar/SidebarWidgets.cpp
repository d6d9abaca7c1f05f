// The caption text of the sidebar's widgets.
#include "sidebar/SidebarWidgets.h"

#include "appearance/AppPalette.h"

#include <QLabel>

namespace pondlark {

// Plain text format makes markup in the text show as typed. The secondary colour is resolved once,
// from the palette the new label has here, and stored as its WindowText colour.
QLabel *makeSidebarCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppPalette::secondaryText().resolve(palette));
    label->setPalette(palette);
    return label;
}

} // namespace pondlark
