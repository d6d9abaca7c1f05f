// Whether a picture file's image data is all there: the check a recovery makes of a file that an
// overwrite in place may have cut short, where the header, and the tag in it, can be whole while
// the rest of the file is missing.
#pragma once

#include <QString>

#include <optional>

namespace pondlark {

// Why the JPEG, PNG, TIFF or HEIF file at path does not decode to its end, as a short lower-case
// reason; none when it does, or when it holds any other content. An empty file does not. Each goes
// through the decoder that shows it, except a JPEG, decoded through libjpeg itself, since Qt's
// reader fills a scan that stops early with grey and reports success; Qt's PNG and TIFF readers,
// and libheif, fail on data that stops early.
std::optional<QString> wholeImageDecodeFailure(const QString &path);

} // namespace pondlark
