// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pondlark {

QString sha256Hex(QByteArrayView bytes);

} // namespace pondlark
