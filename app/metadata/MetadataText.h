// Measuring text taken from media files without converting it first.
#pragma once

#include <QStringView>

namespace pondlark {

// The UTF-8 length of the text; the count stops early once it passes `stopAbove`, so an enormous
// value costs no more than the limit it is measured against.
qsizetype utf8Length(QStringView text, qsizetype stopAbove);

} // namespace pondlark
