// Mac OS Roman, the single-byte text encoding of older Macintosh files. Every byte has a
// character, so decoding never fails.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pondlark {

QString decodeMacOSRoman(QByteArrayView bytes);

} // namespace pondlark
