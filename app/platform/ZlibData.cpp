/*
 * Wraps zlib's one-call functions around Qt byte arrays: the output is allocated uninitialized at
 * its largest allowed size, then cut to the length zlib reports.
 */
#include "platform/ZlibData.h"

#include <zlib.h>

namespace pondlark {

std::optional<QByteArray> inflateZlibData(QByteArrayView data)
{
    QByteArray output(zlibMaximumInflatedBytes, Qt::Uninitialized);
    uLongf outputLength = uLongf(output.size());
    uLong inputLength = uLong(data.size());
    const int status = uncompress2(reinterpret_cast<Bytef *>(output.data()), &outputLength,
                                   reinterpret_cast<const Bytef *>(data.data()), &inputLength);
    // uncompress2 leaves in inputLength the bytes it consumed: a stream of 90 bytes inside 100
    // bytes of data returns Z_OK but fails the comparison. Output beyond the buffer gives another
    // status than Z_OK.
    if (status != Z_OK || inputLength != uLong(data.size()))
        return std::nullopt;
    output.truncate(qsizetype(outputLength));
    return output;
}

QByteArray deflateZlibData(QByteArrayView data)
{
    // compressBound covers the worst case of a single compress2 call, so incompressible data that
    // grows still fits.
    QByteArray output(qsizetype(compressBound(uLong(data.size()))), Qt::Uninitialized);
    uLongf outputLength = uLongf(output.size());
    if (compress2(reinterpret_cast<Bytef *>(output.data()), &outputLength,
                  reinterpret_cast<const Bytef *>(data.data()), uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    output.truncate(qsizetype(outputLength));
    return output;
}

std::uint32_t crc32Of(QByteArrayView first, QByteArrayView second)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(first.data()), uInt(first.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef *>(second.data()), uInt(second.size()));
    return std::uint32_t(crc);
}

} // namespace pondlark
