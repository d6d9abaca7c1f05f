// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

QString sha256Hex(QByteArrayView bytes);

struct RegularFileDigest {
    std::int64_t sizeBytes = 0;
    QString sha256Hex;
};

// The digest of a regular file, read in chunks of chunkBytes up to the size the open file reports
// and no further. The file is opened without blocking, so a FIFO or a device put in a file's
// place is refused at once; none too when it cannot be opened or read, or ends early.
std::optional<RegularFileDigest> regularFileSHA256(const QString &path, std::size_t chunkBytes = 1 << 20);

} // namespace pondlark
