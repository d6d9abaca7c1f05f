// File sizes as people read them in a file manager: decimal units, fewer digits for small units.
#pragma once

#include <QString>

#include <cstdint>

namespace pondlark::ByteCountFormatter {

// "Zero KB", "1 byte", "512 bytes", "2 KB", "1.5 MB", "1.23 GB"; 1 KB is 1000 bytes.
QString fileStyleText(std::int64_t byteCount);

} // namespace pondlark::ByteCountFormatter
