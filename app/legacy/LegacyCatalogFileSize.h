// The size bound of the older catalog files: both readers hold a whole file in memory, so a file
// far larger than any catalog they were made for is refused before a byte of it is read.
#pragma once

#include <QString>

#include <cstdint>

namespace pondlark::LegacyCatalogFileSize {

// Throws CatalogError with the unreadable-catalog text and the file's size when size is above
// limit; returns otherwise.
void refuseLargerThan(const QString &path, std::int64_t size, std::int64_t limit);

} // namespace pondlark::LegacyCatalogFileSize
