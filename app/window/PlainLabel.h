// Labels of the window regions: plain text (never markup), centred, at a pixel size and weight,
// in a text colour of their own.
#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace pondlark::PlainLabel {

QLabel *make(int pixelSize, QFont::Weight weight, QWidget *parent);
void setTextColor(QLabel &label, const QColor &color);

} // namespace pondlark::PlainLabel
