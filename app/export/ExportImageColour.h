// Originals Qt cannot bring to sRGB by itself: CMYK JPEGs and grey images that carry an ICC
// profile are converted through Little CMS with their own profile.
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
// A grey image converted to sRGB with its grey profile; unchanged when the profile is not grey.
QImage greyToSRGB(const QImage &image, const QByteArray &profile);

} // namespace pondlark
