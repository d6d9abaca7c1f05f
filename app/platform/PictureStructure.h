// What a picture file's own structure declares, read from its bytes alone: whether every picture
// and block it declares is there, and where its first picture ends. A file cut short keeps a
// whole header, and a phone's JPEG carries more pictures after its first, so a decode of the first
// picture alone does not tell a whole file from a cut one.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pondlark {

struct PictureStructure {
    // Why the bytes do not hold every picture and block their structure declares, as a short
    // lower-case text; none when they do, or when their format is not one read here (JPEG, PNG,
    // classic TIFF and HEIF are).
    std::optional<QString> failure;
    // Just past the first picture: a JPEG's first end-of-image marker, a PNG's IEND chunk, a HEIF
    // file's meta box (the data of its items follows it). None on a failure, for a TIFF file, whose
    // pages' data and directories interleave, and for formats not read here.
    std::optional<qint64> firstPictureEnd;
    friend bool operator==(const PictureStructure &, const PictureStructure &) = default;

    // Every length, offset and count is checked against the bytes before use; the work is linear
    // in their size whatever they say.
    static PictureStructure of(QByteArrayView bytes);
};

} // namespace pondlark
