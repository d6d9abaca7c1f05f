// The three metadata readers of a media file and the PNG gate in front of them.
#include "metadata/BrowserItemMetadataLoading.h"

#include "metadata/AIProvenanceImportRules.h"
#include "metadata/EmbeddedProvenancePayloads.h"
#include "metadata/ImagePropertyValues.h"
#include "metadata/SourceAttributedAssessment.h"
#include "metadata/XMPNamespacePrefixes.h"
#include "platform/FileValues.h"
#include "platform/ImageProperties.h"

#include <QFileInfo>
#include <QUrl>

namespace pondlark {

namespace {

namespace keys = ImageProperties;

// Both reads walk the PNG chunks first and reach the image library only when that walk gives no
// reason to stop; otherwise the record holds file values, the size the walk found and a provenance
// import with diagnostics alone. The full read gathers texts from the image properties, the PNG
// scan and the embedded segments, parses them into one import, and fills the record from the
// property dictionaries, with text look-ups for values still absent. The import is applied to the
// record last and then moved into it. The light read ends after the basics and sets no provenance.
bool needsSafetyFallback(const PNGMetadataScan &scan)
{
    return scan.isPNG && (!scan.isComplete || !scan.diagnostics.isEmpty());
}

// Starts each record made here, so path, load time, size and file dates are set whichever way the
// read ends.
BrowserItemMetadata withFileValues(const QString &path)
{
    BrowserItemMetadata metadata;
    metadata.sourcePath = path;
    metadata.loadedAt = catalogNow();
    const FileValues values = readFileValues(path);
    metadata.fileSizeBytes = values.sizeBytes;
    metadata.createdAt = values.createdAt;
    metadata.modifiedAt = values.modifiedAt;
    return metadata;
}

// A missing name gives an invalid QVariant, whose type is not a map, so an absent dictionary and a
// wrongly typed one both read as an empty map. Callers can look up keys in the result without
// checking it first.
QVariantMap dictionary(const QVariantMap &properties, const char *name)
{
    const QVariant value = properties.value(QLatin1String(name));
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QVariant property(const QVariantMap &dictionary, const char *key)
{
    return dictionary.value(QLatin1String(key));
}

// The values the light read shares with the full read.
void fillBasics(BrowserItemMetadata &metadata, const QVariantMap &properties, const QVariantMap &exif,
                const QVariantMap &tiff)
{
    metadata.pixelWidth = integerValue(property(properties, keys::pixelWidth));
    metadata.pixelHeight = integerValue(property(properties, keys::pixelHeight));
    metadata.colorSpace = textValue(property(properties, keys::colorModel));
    metadata.cameraMake = textValue(property(tiff, keys::tiff::make));
    metadata.cameraModel = textValue(property(tiff, keys::tiff::model));
    // The choice between the two dates is made on the text, before parsing: the TIFF date is used
    // only when EXIF gives no text at all.
    auto dateText = textValue(property(exif, keys::exif::dateTimeOriginal));
    if (!dateText)
        dateText = textValue(property(tiff, keys::tiff::dateTime));
    metadata.captureDate = parseMetadataDate(dateText);
    metadata.software = textValue(property(tiff, keys::tiff::software));
}

} // namespace

// Takes the pixel size from the chunk walk instead of the image library, so the file is not
// decoded on this path.
BrowserItemMetadata pngSafetyFallback(const QString &path, const PNGMetadataScan &scan)
{
    BrowserItemMetadata metadata = withFileValues(path);
    metadata.pixelWidth = scan.pixelWidth;
    metadata.pixelHeight = scan.pixelHeight;
    std::vector<std::string> diagnostics;
    for (const QString &diagnostic : scan.diagnostics)
        diagnostics.push_back(diagnostic.toStdString());
    // Added on every fallback, so a walk that broke off without a diagnostic of its own still
    // leaves a reason in the import.
    diagnostics.emplace_back(pngSafetyLimitDiagnostic);
    metadata.provenanceImport = makeAIProvenanceImport({}, std::move(diagnostics));
    metadata.aiOriginAssessment = assessment(*metadata.provenanceImport);
    return metadata;
}

BrowserItemMetadata scanEmbeddedMetadata(const QString &path)
{
    // Has to run before ImageProperties::read, since the return below is what keeps a doubtful PNG
    // away from the library. For a file that is not a PNG the gate stays open, whatever else the
    // scan holds.
    const PNGMetadataScan scan = scanPNGMetadata(path);
    if (needsSafetyFallback(scan))
        return pngSafetyFallback(path, scan);
    const auto properties = ImageProperties::read(path);
    if (!properties)
        throw BrowserItemMetadataError::unreadableImage(QUrl::fromLocalFile(path));

    BrowserItemMetadata metadata = withFileValues(path);
    const QVariantMap exif = dictionary(*properties, keys::exifDictionary);
    const QVariantMap tiff = dictionary(*properties, keys::tiffDictionary);
    const QVariantMap iptc = dictionary(*properties, keys::iptcDictionary);
    const QVariantMap gps = dictionary(*properties, keys::gpsDictionary);

    // The segments serve twice: as payloads for the provenance parser, and as plain texts for the
    // attribute and word look-ups further down.
    const QStringList segments = embeddedTextSegments(path);
    const ImageIOTextPayloads imageIO = imageIOTextPayloads(*properties);
    const auto payloads = assembledPayloads(imageIO.payloads, scan.payloads, segments);
    const QStringList texts = lookupTexts(payloads, scan.payloads, segments);

    AIProvenanceImport import = AIProvenanceParser::parseObservations(payloads, QFileInfo(path).fileName());
    // The gate has already returned for a PNG with diagnostics, so this loop adds something only
    // when the scan says the file is not a PNG.
    for (const QString &diagnostic : scan.diagnostics)
        import.diagnostics.push_back(diagnostic.toStdString());
    for (const QString &diagnostic : imageIO.diagnostics)
        import.diagnostics.push_back(diagnostic.toStdString());

    fillBasics(metadata, *properties, exif, tiff);
    metadata.lens = textValue(property(exif, keys::exif::lensModel));
    metadata.focalLengthMillimeters = doubleValue(property(exif, keys::exif::focalLength));
    metadata.aperture = doubleValue(property(exif, keys::exif::fNumber));
    metadata.shutterSpeed = shutterSpeedText(doubleValue(property(exif, keys::exif::exposureTime)));
    // EXIF allows several values for the ISO speed, hence the reader that takes the first.
    metadata.iso = firstIntegerValue(property(exif, keys::exif::isoSpeedRatings));
    // EXIF keeps a coordinate unsigned and its hemisphere in a separate text: 33.9 with "S" means
    // 33.9 degrees south. Both have to be passed together, or the side of the equator or meridian
    // is lost.
    metadata.gpsLatitude = signedCoordinate(doubleValue(property(gps, keys::gps::latitude)),
                                            textValue(property(gps, keys::gps::latitudeRef)));
    metadata.gpsLongitude = signedCoordinate(doubleValue(property(gps, keys::gps::longitude)),
                                             textValue(property(gps, keys::gps::longitudeRef)));
    metadata.title = textValue(property(iptc, keys::iptc::objectName));
    metadata.headline = textValue(property(iptc, keys::iptc::headline));
    metadata.caption = textValue(property(iptc, keys::iptc::captionAbstract));
    metadata.creator = textValue(property(iptc, keys::iptc::byline));
    metadata.copyright = textValue(property(iptc, keys::iptc::copyrightNotice));
    metadata.location = textValue(property(iptc, keys::iptc::subLocation));
    metadata.city = textValue(property(iptc, keys::iptc::city));
    metadata.state = textValue(property(iptc, keys::iptc::provinceState));
    metadata.country = textValue(property(iptc, keys::iptc::countryPrimaryLocationName));
    metadata.keywords = textList(property(iptc, keys::iptc::keywords));

    metadata.credit = textValue(property(iptc, keys::iptc::credit));
    if (!metadata.credit)
        metadata.credit = xmpAttributeValue(QStringLiteral("photoshop:Credit"), texts);
    // Each literal look-up, then the same name under the prefixes the file binds to the namespace.
    const XMPNamespacePrefixes iptcExtension =
        XMPNamespacePrefixes::boundIn(texts, iptcExtensionNamespace, iptcExtensionPrefix);
    // Five attempts run from the exact attribute to a loose mention, each only while the field is
    // still empty. DigitalSourceType is tried under both prefix forms before
    // DigitalSourceFileType, so a file that carries both gets the former.
    metadata.digitalSourceType = xmpAttributeValue(QStringLiteral("Iptc4xmpExt:DigitalSourceType"), texts);
    if (!metadata.digitalSourceType)
        metadata.digitalSourceType = xmpAttributeValue(iptcExtension, u"DigitalSourceType", texts);
    if (!metadata.digitalSourceType)
        metadata.digitalSourceType =
            xmpAttributeValue(QStringLiteral("Iptc4xmpExt:DigitalSourceFileType"), texts);
    if (!metadata.digitalSourceType)
        metadata.digitalSourceType = xmpAttributeValue(iptcExtension, u"DigitalSourceFileType", texts);
    // These words are searched for in the texts at large and not as an attribute name. The step
    // has to stay behind the precise look-ups, or a mere mention could take the place of an exact
    // value.
    if (!metadata.digitalSourceType)
        metadata.digitalSourceType = firstTextMentioning(
            texts, {"digitalsourcetype", "trainedalgorithmicmedia", "compositesynthetic"});
    // fillBasics has already tried the TIFF value, so this only fills a gap and must come after
    // that call.
    if (!metadata.software)
        metadata.software = firstTextMentioning(texts, {"software"});
    metadata.userComment = textValue(property(exif, keys::exif::userComment));
    if (!metadata.userComment)
        metadata.userComment =
            firstTextMentioning(texts, {"made with openai", "made with google", "usercomment"});
    metadata.makerNote = firstTextMentioning(texts, {"openai--imagegeneration", "makernote"});

    // Runs once the fields above are filled, so it meets the record as the file's own properties
    // and texts left it. The assessment still reads the import, which is why the move into the
    // record comes after both.
    applyAgreedProvenanceValues(metadata, import);
    metadata.aiOriginAssessment = assessment(import);
    metadata.provenanceImport = std::move(import);
    return metadata;
}

BrowserItemMetadata readBasicMetadata(const QString &path)
{
    const PNGMetadataScan scan = scanPNGMetadata(path);
    // The light read needs the same gate, because it hands the file to the same property reader.
    if (needsSafetyFallback(scan))
        return pngSafetyFallback(path, scan);
    BrowserItemMetadata metadata = withFileValues(path);
    const auto properties = ImageProperties::read(path);
    if (!properties)
        return metadata;
    fillBasics(metadata, *properties, dictionary(*properties, keys::exifDictionary),
               dictionary(*properties, keys::tiffDictionary));
    return metadata;
}

} // namespace pondlark
