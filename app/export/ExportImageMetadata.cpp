// Exiv2 0.27: text values in UTF-8, with the IPTC character set declared as UTF-8.
#include "export/ExportImageMetadata.h"

#include "export/ExportImageConversion.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace pondlark {

namespace {

// Gathered once by carriedValues and then used in two ways: written into an encoded file by
// withExportMetadata, or turned into an XMP packet for HEIC.
struct CarriedValues {
    Exiv2::IptcData iptc;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
};

// The only Exif fields taken from the original. Its other Exif entries, such as camera data or a
// position, are not copied, and neither is its XMP.
const char *const exifKeptKeys[] = {"Exif.Image.Artist", "Exif.Image.Copyright", "Exif.Image.ImageDescription"};

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Starts from the original's IPTC and the kept Exif fields, then lets the overrides replace what
// they name. The original is read inside a try so that damaged metadata does not stop the export.
CarriedValues carriedValues(const QString &sourcePath, const QVariantMap &overrides)
{
    CarriedValues values;
    try {
        auto source = Exiv2::ImageFactory::open(std::string(QFile::encodeName(sourcePath).constData()));
        if (source.get()) {
            source->readMetadata();
            values.iptc = source->iptcData();
            for (const char *key : exifKeptKeys) {
                const auto found = source->exifData().findKey(Exiv2::ExifKey(key));
                if (found != source->exifData().end())
                    values.exif[key] = found->toString();
            }
        }
    } catch (const Exiv2::AnyError &) {
        // An original whose metadata cannot be read passes on only the catalog's values.
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string key = utf8(it.key());
        if (key.starts_with("Xmp.")) {
            values.xmp[key] = utf8(it.value().toString());
            continue;
        }
        // A key without the "Xmp." prefix has to be a full IPTC key in Exiv2's form, such as
        // Iptc.Application2.Keywords.
        const Exiv2::IptcKey iptcKey(key);
        // IPTC fields can repeat, so every old value goes before the new ones are added. The
        // search starts afresh after each erase, which invalidates the iterator. Old keywords "a"
        // and "b" with the override list "c" leave just "c"; an empty list leaves none.
        for (auto found = values.iptc.findKey(iptcKey); found != values.iptc.end(); found = values.iptc.findKey(iptcKey))
            values.iptc.erase(found);
        const QStringList parts = it.value().typeId() == QMetaType::QStringList ? it.value().toStringList()
                                                                                  : QStringList{it.value().toString()};
        for (const QString &part : parts) {
            Exiv2::Iptcdatum datum(iptcKey);
            datum.setValue(utf8(part));
            values.iptc.add(datum);
        }
    }
    // Without any IPTC value the declaration is left out too, so it does not create an IPTC block
    // by itself.
    if (!values.iptc.empty())
        values.iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
    // The pixels have already been turned upright. A viewer that found another orientation here
    // would turn them a second time.
    values.exif["Exif.Image.Orientation"] = uint16_t(1);
    return values;
}

} // namespace

QByteArray withExportMetadata(const QString &sourcePath, const QByteArray &encoded, const QVariantMap &overrides)
{
    CarriedValues values = carriedValues(sourcePath, overrides);
    try {
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
        if (!image.get())
            throw CollectionExportFailure(QStringLiteral("Could not finish converted image."));
        image->setIptcData(values.iptc);
        image->setExifData(values.exif);
        image->setXmpData(values.xmp);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        // Asked after writeMetadata, which changes the length of the file held in memory.
        const long size = io.size();
        // The mapped bytes belong to the image's io object; QByteArray copies them before that
        // object goes away.
        return QByteArray(reinterpret_cast<const char *>(io.mmap()), qsizetype(size));
    } catch (const Exiv2::AnyError &) {
        throw CollectionExportFailure(QStringLiteral("Could not finish converted image."));
    }
}

// Empty when there is no profile and also when the file cannot be read, so a missing profile is
// not an error for decodeOriginal.
QByteArray embeddedICCProfile(const QString &sourcePath)
{
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(sourcePath).constData()));
        if (!image.get())
            return {};
        image->readMetadata();
        if (!image->iccProfileDefined())
            return {};
        const Exiv2::DataBuf *profile = image->iccProfile();
        // A deep copy, since the profile buffer is owned by the Exiv2 image that ends with this
        // function.
        return QByteArray(reinterpret_cast<const char *>(profile->pData_), qsizetype(profile->size_));
    } catch (const Exiv2::AnyError &) {
        return {};
    }
}

QByteArray exportXMPPacket(const QString &sourcePath, const QVariantMap &overrides)
{
    CarriedValues values = carriedValues(sourcePath, overrides);
    // HEIC keeps the IPTC meaning in the XMP namespaces that mirror it.
    for (const auto &datum : values.iptc) {
        // Assigning to an XMP bag in Exiv2 adds an item, so the keywords "sea" and "sun" become
        // two subjects and the second does not replace the first.
        if (datum.key() == "Iptc.Application2.Keywords")
            values.xmp["Xmp.dc.subject"] = datum.toString();
        else if (datum.key() == "Iptc.Application2.ObjectName")
            values.xmp["Xmp.dc.title"] = datum.toString();
        else if (datum.key() == "Iptc.Application2.Caption")
            values.xmp["Xmp.dc.description"] = datum.toString();
    }
    values.xmp["Xmp.tiff.Orientation"] = "1";
    std::string packet;
    try {
        // A packet that cannot be built gives an empty result, and encodeHEIC then goes on without
        // XMP, whereas withExportMetadata throws when it fails.
        if (Exiv2::XmpParser::encode(packet, values.xmp) != 0)
            return {};
    } catch (const Exiv2::AnyError &) {
        return {};
    }
    return QByteArray::fromStdString(packet);
}

} // namespace pondlark
