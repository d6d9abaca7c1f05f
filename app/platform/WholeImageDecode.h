// Whether a picture file's image data is all there: the check a recovery makes of a file that an
// overwrite in place may have cut short, where the header, and the tag in it, can be whole while
// the rest of the file is missing.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

// The bytes of a picture file after its first picture, as a structure check finds them: what a
// phone appends after a JPEG's first picture (a second picture, a gain map), or a HEIF file's item
// data after its meta box.
struct PictureTail {
    std::int64_t size = 0;
    QString sha256;
    friend bool operator==(const PictureTail &, const PictureTail &) = default;
};

// Why the JPEG, PNG, TIFF or HEIF file at path is not whole, as a short lower-case reason; none
// when it is, or when it holds any other content. An empty file is not. Whole means that its first
// picture decodes to its end, that it holds every picture and block its structure declares, and,
// where a tail is given, that exactly that tail follows its first picture. Each goes through the
// decoder that shows it, except a JPEG, decoded through libjpeg itself, since Qt's reader fills a
// scan that stops early with grey and reports success; Qt's PNG and TIFF readers, and libheif,
// fail on data that stops early.
std::optional<QString> wholeImageDecodeFailure(const QString &path, const std::optional<PictureTail> &tail = std::nullopt);

// The tail of the whole picture file at path; none when it cannot be read, is not whole by its
// structure, or is of a format whose first picture's end is not known (TIFF, anything else).
std::optional<PictureTail> pictureTailOf(const QString &path);

} // namespace pondlark
