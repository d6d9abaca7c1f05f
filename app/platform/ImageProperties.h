// The one layer that reads a still image's properties: Exif, TIFF, GPS and IPTC values (with
// their XMP equivalents), pixel size and colour model, presented as nested dictionaries under
// the property names the metadata readers look up.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace pondlark::ImageProperties {

// Property names. Dictionaries nest under the braced names; texts are QString, numbers qint64 or
// double, repeated values QVariantList.
inline constexpr const char *pixelWidth = "PixelWidth";
inline constexpr const char *pixelHeight = "PixelHeight";
inline constexpr const char *colorModel = "ColorModel";
inline constexpr const char *exifDictionary = "{Exif}";
inline constexpr const char *tiffDictionary = "{TIFF}";
inline constexpr const char *gpsDictionary = "{GPS}";
inline constexpr const char *iptcDictionary = "{IPTC}";

namespace tiff {
inline constexpr const char *make = "Make";
inline constexpr const char *model = "Model";
inline constexpr const char *software = "Software";
inline constexpr const char *dateTime = "DateTime";
// The EXIF orientation value, 1 to 8, as a number.
inline constexpr const char *orientation = "Orientation";
} // namespace tiff
namespace exif {
inline constexpr const char *lensModel = "LensModel";
inline constexpr const char *focalLength = "FocalLength";
inline constexpr const char *fNumber = "FNumber";
inline constexpr const char *exposureTime = "ExposureTime";
inline constexpr const char *isoSpeedRatings = "ISOSpeedRatings";
inline constexpr const char *dateTimeOriginal = "DateTimeOriginal";
inline constexpr const char *userComment = "UserComment";
} // namespace exif
namespace gps {
inline constexpr const char *latitude = "Latitude";
inline constexpr const char *latitudeRef = "LatitudeRef";
inline constexpr const char *longitude = "Longitude";
inline constexpr const char *longitudeRef = "LongitudeRef";
} // namespace gps
namespace iptc {
inline constexpr const char *objectName = "ObjectName";
inline constexpr const char *headline = "Headline";
inline constexpr const char *captionAbstract = "Caption/Abstract";
inline constexpr const char *byline = "Byline";
inline constexpr const char *copyrightNotice = "CopyrightNotice";
inline constexpr const char *subLocation = "SubLocation";
inline constexpr const char *city = "City";
inline constexpr const char *provinceState = "Province/State";
inline constexpr const char *countryPrimaryLocationName = "Country/PrimaryLocationName";
inline constexpr const char *keywords = "Keywords";
inline constexpr const char *credit = "Credit";
} // namespace iptc

// Sets up the metadata library for use from many threads. Call once on the main thread before
// any worker reads properties; read() also makes sure of it.
void initialize();

// The properties of the first image of the file. Absent when no image can be read from it
// (video, audio, documents, damaged or unknown files). Never throws and never decodes pixels.
std::optional<QVariantMap> read(const QString &path);

// The file extensions (lower case, without the dot) of camera RAW formats.
bool isRawCameraExtension(const QString &lowercasedExtension);

} // namespace pondlark::ImageProperties
