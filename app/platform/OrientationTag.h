// The one layer that reads and writes the EXIF orientation tag of an image file, beside the
// property reader whose Exiv2 set-up it shares. JPEG and TIFF are written through the metadata
// library; PNG through our own chunk writer (PNGOrientation), since the library moves a PNG's eXIf
// chunk into a text chunk that few readers take; HEIF files, which the library cannot write and
// which decoders turn by their own properties, through our box code (HEIFOrientation).
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace pondlark::OrientationTag {

enum class WriteFailure { unreadable, unsupportedType, writeFailed };

struct WriteError {
    WriteFailure failure = WriteFailure::writeFailed;
    QString message;
};

// The file's orientation value: Exif.Image.Orientation, else Xmp.tiff.Orientation, else 1; for a
// PNG the value its decoders apply (PNGOrientation); for a HEIF file, its primary image's mirror
// and rotation. None when the file cannot be opened as an
// image. Never decodes pixels.
std::optional<int> read(const QString &path);

// Sets the orientation value in the file at path, which the caller created as a byte copy of an
// original: the Exif tag always, the XMP one only where the file already carries it (a PNG's
// chunks other than its Exif are copied as they are); for a HEIF file its primary image's mirror
// and rotation and an Exif item's tag. Content that is not JPEG, TIFF, PNG or HEIF is refused
// untouched (unsupportedType).
std::optional<WriteError> writeInCopy(const QString &path, int exifValue);

enum class Check {
    // The tag and the header's pixel size, never the pixels.
    header,
    // As header, and a HEIF file, whose decoder applies its orientation, decoded whole by the
    // decoder that shows it. Other files are turned after decoding, so their header suffices.
    decoding,
};

// Whether the file at path, read back, carries the value and a decodable header: none when it
// passes, else a short lower-case reason. A PNG is read back as its decoders read it.
std::optional<QString> verify(const QString &path, int exifValue, Check check = Check::header);

// As verify with Check::decoding, and from a HEIF file that passes, the thumbnail its decode
// makes at thumbnailPixelSize (checkHEIFDecoding), so that the picture is decoded once. Other
// files, whose check decodes nothing, leave thumbnail empty, and so does a file that fails.
std::optional<QString> verify(const QString &path, int exifValue, int thumbnailPixelSize,
                              std::optional<QImage> &thumbnail);

// Whether the file's picture can be shown mirrored: the HEIF decoder mirrors only image data of
// 8 bits, so a HEIF file whose primary image is deeper decodes to nothing once it carries a
// mirror. Any other file can (and one that cannot be read says so elsewhere).
bool canShowMirrored(const QString &path);

// How many images the file holds (the pages of a TIFF), 0 when it cannot be read as an image. A
// written copy must hold as many as its original.
int imageCount(const QString &path);

// The file names whose orientation tag is written: ".jpg", ".jpeg", ".jpe", ".tif", ".tiff",
// ".png", ".heic" and ".heif" in any letter case.
bool isWritableExtension(const QString &lowercasedExtension);

} // namespace pondlark::OrientationTag
