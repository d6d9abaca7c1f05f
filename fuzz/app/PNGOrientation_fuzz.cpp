// Any bytes as a PNG for the orientation chunk walk: the readers give a value or none and the
// writer a file or its refusal, never a crash; a file it writes is well formed and reads back the
// value it was given. Each input also goes in with its chunk checksums made right, so that the
// mutations reach past the checksum test.
#include "platform/PNGOrientation.h"
#include "platform/ZlibData.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray withChecksumsMended(QByteArray bytes)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > bytes.size() - at - 12)
            break;
        const QByteArrayView typeAndData(bytes.constData() + at + 4, qsizetype(length) + 4);
        qToBigEndian(pondlark::crc32Of(typeAndData), bytes.data() + at + 8 + length);
        at += 12 + qsizetype(length);
    }
    return bytes;
}

void check(const QByteArray &bytes, int value)
{
    using namespace pondlark;
    (void)PNGOrientation::read(bytes);
    const PNGOrientation::Rewritten rewritten = PNGOrientation::withOrientation(bytes, value);
    if (rewritten.bytes.isEmpty())
        return;
    if (PNGOrientation::read(rewritten.bytes) != value)
        __builtin_trap();
    const PNGOrientation::Rewritten again = PNGOrientation::withOrientation(rewritten.bytes, value);
    if (again.damaged || again.bytes.isEmpty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const int value = 1 + int(size % 8);
    check(bytes, value);
    check(withChecksumsMended(bytes), value);
    return 0;
}
