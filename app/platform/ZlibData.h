// The zlib streams and checksums of PNG chunks, for the readers and the writer of their metadata.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace pondlark {

inline constexpr qsizetype zlibMaximumInflatedBytes = 1'048'576;

// One zlib stream decoded into at most 1 MiB; absent on any error or trailing bytes.
std::optional<QByteArray> inflateZlibData(QByteArrayView data);

// One zlib stream at the default level; empty only when zlib fails.
QByteArray deflateZlibData(QByteArrayView data);

// The CRC-32 of first followed by second, as a PNG chunk stores it over its type and data.
std::uint32_t crc32Of(QByteArrayView first, QByteArrayView second = {});

} // namespace pondlark
