// Image properties through Exiv2 (Exif, IPTC, XMP, GPS), LibRaw (RAW sizes), QImageReader and
// libheif (sizes and colour models Exiv2 does not give). Only this file and XMPPacketMerge.cpp
// include Exiv2.
#include "platform/ImageProperties.h"
#include "platform/ImageThumbnailSource.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

namespace pondlark::ImageProperties {

namespace {

// Gathers an image's properties into a map of dictionaries. read opens the path once as a regular
// file and gives the libraries a name obtained from that open file. Exiv2 goes first: a table of
// mappings names each property, its key and the Conversion that turns the stored value into a
// QVariant. The extension or the MIME type Exiv2 found then picks one further reader, LibRaw,
// libheif or QImageReader, for size and colour model. A reader that fails leaves the earlier
// results in place, and the map is returned if at least one of the two could make sense of the
// file.
enum class Conversion {
    text,
    number,
    integerList,
    coordinate,
    comment,
    textOrList, // one value as text, repeated values as a list
    list,
};

// The prefix of exiv2Key picks the path in addMapped: "Exif." keys go through exifProperty, others
// are looked up among the IPTC data. xmpFallbackKey is tried only when that first lookup gives no
// valid value.
struct PropertyMapping {
    const char *dictionary;
    const char *property;
    const char *exiv2Key;
    const char *xmpFallbackKey; // nullptr when there is none
    Conversion conversion;
};

// Each property the readers look up, and where Exiv2 keeps it.
constexpr std::array<PropertyMapping, 30> propertyMappings{{
    {tiffDictionary, tiff::make, "Exif.Image.Make", nullptr, Conversion::text},
    {tiffDictionary, tiff::model, "Exif.Image.Model", nullptr, Conversion::text},
    {tiffDictionary, tiff::software, "Exif.Image.Software", "Xmp.xmp.CreatorTool", Conversion::text},
    {tiffDictionary, tiff::dateTime, "Exif.Image.DateTime", nullptr, Conversion::text},
    {tiffDictionary, tiff::orientation, "Exif.Image.Orientation", "Xmp.tiff.Orientation", Conversion::number},
    {tiffDictionary, "Artist", "Exif.Image.Artist", nullptr, Conversion::text},
    {tiffDictionary, "Copyright", "Exif.Image.Copyright", nullptr, Conversion::text},
    {tiffDictionary, "ImageDescription", "Exif.Image.ImageDescription", nullptr, Conversion::text},
    {exifDictionary, exif::lensModel, "Exif.Photo.LensModel", nullptr, Conversion::text},
    {exifDictionary, exif::focalLength, "Exif.Photo.FocalLength", nullptr, Conversion::number},
    {exifDictionary, exif::fNumber, "Exif.Photo.FNumber", nullptr, Conversion::number},
    {exifDictionary, exif::exposureTime, "Exif.Photo.ExposureTime", nullptr, Conversion::number},
    {exifDictionary, exif::isoSpeedRatings, "Exif.Photo.ISOSpeedRatings", nullptr, Conversion::integerList},
    {exifDictionary, exif::dateTimeOriginal, "Exif.Photo.DateTimeOriginal", nullptr, Conversion::text},
    {exifDictionary, exif::userComment, "Exif.Photo.UserComment", nullptr, Conversion::comment},
    {gpsDictionary, gps::latitude, "Exif.GPSInfo.GPSLatitude", nullptr, Conversion::coordinate},
    {gpsDictionary, gps::latitudeRef, "Exif.GPSInfo.GPSLatitudeRef", nullptr, Conversion::text},
    {gpsDictionary, gps::longitude, "Exif.GPSInfo.GPSLongitude", nullptr, Conversion::coordinate},
    {gpsDictionary, gps::longitudeRef, "Exif.GPSInfo.GPSLongitudeRef", nullptr, Conversion::text},
    {iptcDictionary, iptc::objectName, "Iptc.Application2.ObjectName", "Xmp.dc.title",
     Conversion::textOrList},
    {iptcDictionary, iptc::headline, "Iptc.Application2.Headline", "Xmp.photoshop.Headline",
     Conversion::textOrList},
    {iptcDictionary, iptc::captionAbstract, "Iptc.Application2.Caption", "Xmp.dc.description",
     Conversion::textOrList},
    {iptcDictionary, iptc::byline, "Iptc.Application2.Byline", "Xmp.dc.creator", Conversion::textOrList},
    {iptcDictionary, iptc::copyrightNotice, "Iptc.Application2.Copyright", "Xmp.dc.rights",
     Conversion::textOrList},
    {iptcDictionary, iptc::city, "Iptc.Application2.City", "Xmp.photoshop.City", Conversion::textOrList},
    {iptcDictionary, iptc::keywords, "Iptc.Application2.Keywords", "Xmp.dc.subject", Conversion::list},
    {iptcDictionary, iptc::credit, "Iptc.Application2.Credit", "Xmp.photoshop.Credit",
     Conversion::textOrList},
    {iptcDictionary, iptc::subLocation, "Iptc.Application2.SubLocation", "Xmp.iptc.Location",
     Conversion::textOrList},
    {iptcDictionary, iptc::provinceState, "Iptc.Application2.ProvinceState", "Xmp.photoshop.State",
     Conversion::textOrList},
    {iptcDictionary, iptc::countryPrimaryLocationName, "Iptc.Application2.CountryName",
     "Xmp.photoshop.Country", Conversion::textOrList},
}};

// Exiv2's XMP toolkit keeps global state, so reads on several threads must take turns in it. The
// mutex is not recursive and is meant to be taken through lockXmpToolkit alone.
std::mutex xmpToolkitMutex;

// Has the signature Exiv2 expects of a lock callback: one call locks and a later one unlocks, so a
// scoped guard cannot be used. The first argument is the pointer registered in initialize, which
// is null.
void lockXmpToolkit(void *, bool lock)
{
    if (lock)
        xmpToolkitMutex.lock();
    else
        xmpToolkitMutex.unlock();
}

// Metadata texts are UTF-8 when they are valid UTF-8, else the Latin-1 of older writers.
QString decodedText(const std::string &bytes)
{
    // fromUtf8 does not fail on bad bytes but puts U+FFFD in their place, so finding that
    // character is the test for invalid UTF-8. A lone byte 0xE9, for instance, fails it and is
    // read again as the Latin-1 "é".
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // ASCII values of Exif end with NUL padding.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

// One component of a value as a finite double. None when the index is past the end or the type is
// not numeric, so callers need not check either first; the index must not be negative.
std::optional<double> numberAt(const Exiv2::Value &value, long index)
{
    if (index >= value.count())
        return std::nullopt;
    switch (value.typeId()) {
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        const Exiv2::Rational ratio = value.toRational(index);
        // In floating point a zero denominator would give infinity or NaN instead of an error. An
        // exposure time of 1/200 becomes 0.005, while 0/0 counts as absent.
        if (ratio.second == 0)
            return std::nullopt;
        return double(ratio.first) / double(ratio.second);
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
        const double number = value.toFloat(index);
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        return double(value.toLong(index));
    default:
        return std::nullopt;
    }
}

// Degrees, minutes and seconds as decimal degrees.
std::optional<double> coordinateOf(const Exiv2::Value &value)
{
    // Each further part is worth a sixtieth of the one before: 48, 30, 36 gives 48 + 30/60 +
    // 36/3600 = 48.51. The result carries no sign for the hemisphere, which is stored separately
    // as latitudeRef or longitudeRef.
    double degrees = 0;
    double scale = 1;
    for (long index = 0; index < std::min(value.count(), 3L); ++index) {
        const auto part = numberAt(value, index);
        // One unusable part voids the whole coordinate, since dropping only that part would give a
        // plausible but wrong position. Fewer than three parts are accepted, as long as there is
        // one.
        if (!part)
            return std::nullopt;
        degrees += *part / scale;
        scale *= 60;
    }
    return value.count() > 0 ? std::optional<double>(degrees) : std::nullopt;
}

// An invalid QVariant means "not there" and sends addMapped on to the XMP fallback. Only the
// number and coordinate cases can return one; an empty text or list is still valid and so ends the
// search.
QVariant exifProperty(const Exiv2::Exifdatum &datum, Conversion conversion)
{
    const Exiv2::Value &value = datum.value();
    switch (conversion) {
    case Conversion::number:
        if (const auto number = numberAt(value, 0))
            return *number;
        return {};
    case Conversion::integerList: {
        QVariantList numbers;
        // Components that are not usable numbers are skipped, so the list can be shorter than
        // count() and its positions need not match the value's. Fractions are cut off towards
        // zero.
        for (long index = 0; index < value.count(); ++index) {
            if (const auto number = numberAt(value, index))
                numbers.append(qint64(*number));
        }
        return numbers;
    }
    case Conversion::coordinate:
        if (const auto degrees = coordinateOf(value))
            return *degrees;
        return {};
    case Conversion::comment:
        // An Exif user comment starts with a character set code. comment() gives the text without
        // it, where toString() could put a charset label in front.
        if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&value))
            return decodedText(comment->comment());
        return decodedText(value.toString());
    default:
        return decodedText(value.toString());
    }
}

QStringList xmpTexts(const Exiv2::Xmpdatum &datum)
{
    QStringList texts;
    const Exiv2::Value &value = datum.value();
    // A language alternative holds translations of one text, so only one is taken: the default, or
    // else the first in the map. Appending them all would make textsProperty turn a single title
    // into a list.
    if (const auto *alternatives = dynamic_cast<const Exiv2::LangAltValue *>(&value)) {
        const auto preferred = alternatives->value_.find("x-default");
        if (preferred != alternatives->value_.end())
            texts.append(decodedText(preferred->second));
        else if (!alternatives->value_.empty())
            texts.append(decodedText(alternatives->value_.begin()->second));
    } else if (const auto *array = dynamic_cast<const Exiv2::XmpArrayValue *>(&value)) {
        for (long index = 0; index < array->count(); ++index)
            texts.append(decodedText(array->toString(index)));
    } else {
        texts.append(decodedText(value.toString()));
    }
    return texts;
}

// Keywords stay a list even when there is just one, so their type does not depend on the count. A
// byline gives a plain text for one name and a list for two. No texts give an invalid QVariant, as
// in exifProperty.
QVariant textsProperty(const QStringList &texts, Conversion conversion)
{
    if (texts.isEmpty())
        return {};
    if (conversion == Conversion::list || texts.size() > 1)
        return QVariant(texts).toList();
    return texts.first();
}

// Adds at most one property. Exiv2 may throw from here; readWithExiv2 catches that, and the
// mappings handled before it remain in the map.
void addMapped(const PropertyMapping &mapping, Exiv2::Image &image, QVariantMap &dictionaries)
{
    QVariant property;
    const std::string_view key(mapping.exiv2Key);
    if (key.starts_with("Exif.")) {
        const Exiv2::ExifData &exif = image.exifData();
        const auto found = exif.findKey(Exiv2::ExifKey(mapping.exiv2Key));
        if (found != exif.end())
            property = exifProperty(*found, mapping.conversion);
    } else {
        QStringList texts;
        // IPTC data sets such as keywords may repeat under the same key, so all of them are
        // walked; findKey would stop at the first.
        for (const Exiv2::Iptcdatum &datum : image.iptcData()) {
            if (datum.key() == key)
                texts.append(decodedText(datum.value().toString()));
        }
        property = textsProperty(texts, mapping.conversion);
    }
    // Values found here come out as texts or lists whatever the conversion: an orientation of 6 is
    // the number 6 from Exif but the text "6" from XMP.
    if (!property.isValid() && mapping.xmpFallbackKey) {
        const Exiv2::XmpData &xmp = image.xmpData();
        const auto found = xmp.findKey(Exiv2::XmpKey(mapping.xmpFallbackKey));
        if (found != xmp.end())
            property = textsProperty(xmpTexts(*found), mapping.conversion);
    }
    if (!property.isValid())
        return;
    // toMap returns a copy, so the changed dictionary has to be inserted again below. A dictionary
    // not yet present starts out empty, and one without any property is never created.
    QVariantMap dictionary = dictionaries.value(QLatin1String(mapping.dictionary)).toMap();
    dictionary.insert(QLatin1String(mapping.property), property);
    dictionaries.insert(QLatin1String(mapping.dictionary), dictionary);
}

// Exiv2 also opens videos, XMP sidecars and PostScript, which are turned away here. Any type not
// named passes.
bool isStillImageMimeType(const std::string &mimeType)
{
    return !(mimeType.starts_with("video/") || mimeType.starts_with("audio/") ||
             mimeType == "application/rdf+xml" || mimeType == "application/postscript");
}

// opened is set only once the metadata has been read. mimeType can be filled in without it, and
// size may be zero.
struct Exiv2Reading {
    bool opened = false;
    QSize size;
    std::string mimeType;
};

Exiv2Reading readWithExiv2(const QString &path, QVariantMap &properties)
{
    Exiv2Reading reading;
    try {
        const QByteArray encodedPath = QFile::encodeName(path);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(encodedPath.constData()));
        if (!image.get())
            return reading;
        // Recorded before readMetadata, which may throw: read still needs the type to send a HEIF
        // file with another extension to libheif.
        reading.mimeType = image->mimeType();
        if (!isStillImageMimeType(reading.mimeType))
            return reading;
        image->readMetadata();
        // Set before the mappings run, so that a failure in one of them does not make the whole
        // file count as unreadable.
        reading.opened = true;
        reading.size = QSize(image->pixelWidth(), image->pixelHeight());
        for (const PropertyMapping &mapping : propertyMappings)
            addMapped(mapping, *image, properties);
    } catch (...) {
        // Damaged or hostile metadata: whatever was gathered before the failure stays, and the
        // other readers may still size the image.
    }
    return reading;
}

std::optional<QSize> rawSize(const QString &path)
{
    try {
        // LibRaw objects are large, so this one lives on the heap and not on a thread's stack.
        // open_file parses the headers without unpacking the sensor data, which is enough for the
        // size.
        auto raw = std::make_unique<LibRaw>();
        const QByteArray encodedPath = QFile::encodeName(path);
        if (raw->open_file(encodedPath.constData()) != LIBRAW_SUCCESS)
            return std::nullopt;
        const QSize size(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
        raw->recycle();
        if (size.width() > 0 && size.height() > 0)
            return size;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QSize> heifSize(const QString &path)
{
    // A C interface without owners: from here on there is no early return, so that the handle and
    // then the context are released on every path.
    heif_context *context = heif_context_alloc();
    if (!context)
        return std::nullopt;
    std::optional<QSize> size;
    const QByteArray encodedPath = QFile::encodeName(path);
    if (heif_context_read_from_file(context, encodedPath.constData(), nullptr).code == heif_error_Ok) {
        heif_image_handle *handle = nullptr;
        if (heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok && handle) {
            // libheif gives the size with the file's own rotation and cropping applied, so width
            // and height can be swapped against the stored picture.
            size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
            heif_image_handle_release(handle);
        }
    }
    heif_context_free(context);
    return size;
}

// Formats not listed count as RGB, including Format_Invalid, which read passes when the format is
// not known.
QString colorModelOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        return QStringLiteral("Gray");
    default:
        return QStringLiteral("RGB");
    }
}

bool isHeifExtension(const QString &extension)
{
    return extension == QLatin1String("heic") || extension == QLatin1String("heif") ||
           extension == QLatin1String("hif") || extension == QLatin1String("avif");
}

} // namespace

void initialize()
{
    // The XMP toolkit's setup is not thread-safe and must come before its use, so concurrent first
    // calls wait here until one has finished it.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Without this, Exiv2 does not read the box-based formats, HEIC, AVIF and CR3 among them.
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
    });
}

// Compares exactly, so the extension must be lower case and without its dot, as read passes it.
bool isRawCameraExtension(const QString &extension)
{
    static const std::array<const char *, 25> extensions{
        "cr2", "cr3", "crw", "dng", "nef", "nrw", "arw", "srf", "sr2", "raf", "orf", "rw2", "rwl",
        "pef", "ptx", "x3f", "mos", "dcr", "kdc", "3fr", "fff", "iiq", "erf", "mef", "raw"};
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const char *candidate) { return extension == QLatin1String(candidate); });
}

std::optional<QVariantMap> read(const QString &path)
{
    initialize();
    // The libraries below open files by name with blocking opens: they are given the name of the
    // regular file opened here, never the path, which could be a FIFO or swapped for one.
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const QString opened = QFile::decodeName(file->reopenablePath());
    QVariantMap properties;
    const Exiv2Reading exiv2 = readWithExiv2(opened, properties);
    bool readable = exiv2.opened;
    std::optional<QSize> size;
    // A zero size from Exiv2 means it found none. size then stays empty, and a readable file may
    // end up without pixel dimensions.
    if (exiv2.size.width() > 0 && exiv2.size.height() > 0)
        size = exiv2.size;
    QString colorModel;

    // Taken from the caller's path, since the name in opened need not carry the extension.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (isRawCameraExtension(extension)) {
        // LibRaw's size replaces the one from Exiv2. If LibRaw fails but Exiv2 read the file,
        // Exiv2's size and metadata are kept.
        if (const auto sized = rawSize(opened)) {
            size = sized;
            readable = true;
        }
        if (readable)
            colorModel = QStringLiteral("RGB");
    } else if (isHeifExtension(extension) || exiv2.mimeType == "image/heic" ||
               exiv2.mimeType == "image/heif" || exiv2.mimeType == "image/avif") {
        // When libheif fails, a file Exiv2 could read is still returned, but without a colour
        // model.
        if (const auto sized = heifSize(opened)) {
            size = sized;
            readable = true;
            colorModel = QStringLiteral("RGB");
        }
    } else {
        QImageReader reader(opened);
        // The content decides the format, so a missing or wrong extension does not keep the file
        // from being read.
        reader.setDecideFormatFromContent(true);
        // A file whose header cannot even be sized counts as unreadable.
        const QSize readerSize = reader.canRead() ? reader.size() : QSize();
        if (readerSize.width() > 0 && readerSize.height() > 0) {
            readable = true;
            // Unlike the two branches above, this one gives way to the size Exiv2 found and only
            // fills a gap.
            if (!size)
                size = readerSize;
            colorModel = colorModelOf(knownImageFormat(reader).value_or(QImage::Format_Invalid));
        }
    }
    // Properties gathered by an Exiv2 read that failed are dropped here unless the second reader
    // could size the file.
    if (!readable)
        return std::nullopt;
    if (size) {
        properties.insert(QLatin1String(pixelWidth), qint64(size->width()));
        properties.insert(QLatin1String(pixelHeight), qint64(size->height()));
    }
    if (!colorModel.isEmpty())
        properties.insert(QLatin1String(ImageProperties::colorModel), colorModel);
    return properties;
}

} // namespace pondlark::ImageProperties
