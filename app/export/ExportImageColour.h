// Originals Qt cannot bring to sRGB by itself: CMYK JPEGs and TIFFs and grey images that carry an
// ICC profile are converted through Little CMS with their own profile.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace pondlark {

// A CMYK (or YCCK) JPEG decoded at most maxPixelSize on its longest side and converted to sRGB
// with the profile; none when it cannot be decoded or the profile is not a CMYK one. The
// orientation tag is not applied.
std::optional<QImage> decodeCMYKJPEGToSRGB(const QString &path, const QByteArray &profile, int maxPixelSize);
// What the first page of a TIFF that stores CMYK inks says of itself (its header is read, its
// pixels are not); none for any other file. Qt reads such a page as if it might be transparent.
struct CMYKTIFFHeader {
    // An extra sample holds alpha.
    bool hasAlpha = false;
};
std::optional<CMYKTIFFHeader> cmykTIFFHeader(const QString &path);
// The first page of a CMYK TIFF (8 or 16 bits a sample, in strips) read with libtiff, at most
// maxPixelSize on its longest side and converted to sRGB with the profile; none when it cannot be
// read, is beyond pixelBudget or the reader's allocation limit, or the profile is not a CMYK one.
// The orientation tag is not applied.
std::optional<QImage> decodeCMYKTIFFToSRGB(const QString &path, const QByteArray &profile, int maxPixelSize,
                                           qint64 pixelBudget);
// A grey image converted to sRGB with its grey profile; unchanged when the profile is not grey.
QImage greyToSRGB(const QImage &image, const QByteArray &profile);

} // namespace pondlark
