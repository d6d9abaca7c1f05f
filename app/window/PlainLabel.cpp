// Plain centred labels.
#include "window/PlainLabel.h"

#include <QLabel>

namespace pondlark::PlainLabel {

// Sets up labels and recolours them by changing a copy of the label's own font or palette and
// setting it back, which leaves the other font attributes and colour roles alone.
QLabel *make(int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel &label, const QColor &color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace pondlark::PlainLabel
