// The orientation of a HEIF file's primary image, read and written over the file's own boxes:
// decoders turn the picture by the image's mirror (imir) and rotation (irot) properties, which no
// metadata library here writes. Every size, offset and count in the file is checked before use.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace pondlark::HEIFOrientation {

// Whether a file's first bytes are a file type box naming a HEIF brand.
bool looksLikeHEIF(const QByteArray &head);

// The EXIF orientation value (1 to 8) of the primary image's transformations, applied in the
// order the file associates them; 1 when it has none. None when the open file is not a HEIF
// structure this reader can follow.
std::optional<int> read(int descriptor);

// Where the meta box of a whole HEIF file ends: its top-level boxes tile it exactly and every
// item's data lies within it (or within the meta box's own data box). What follows the meta box is
// what the items locate, which a rewrite moves without changing. Otherwise why not, as a short
// lower-case text.
std::variant<qint64, QString> wholeFileMetaEnd(QByteArrayView bytes);

struct Failure {
    // unreadable: the bytes are no HEIF structure; unsupported: a HEIF file whose layout cannot be
    // rewritten (an image sequence that would have to move, an offset field too narrow).
    enum class Kind { unreadable, unsupported, writeFailed };
    Kind kind = Kind::unreadable;
    QString message;
};

// Rewrites the open file (read and write) so that the primary image and its thumbnails carry the
// orientation of exifValue as a mirror then a clockwise turn, the file's other bytes moved but not
// changed, the item locations shifted with them and the orientation of an Exif item about the
// image set to the same value where it has one. On a failure the file may be half rewritten: it is
// meant for a copy the caller throws away.
std::optional<Failure> rewrite(int descriptor, int exifValue);

} // namespace pondlark::HEIFOrientation
