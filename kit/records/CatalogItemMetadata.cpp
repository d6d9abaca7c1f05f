// JSON form of item metadata, the metadata_json text.
#include "records/CatalogItemMetadata.h"

#include "records/CatalogMetadataExtensions.h"

#include <array>
#include <string_view>

namespace pondlark {

namespace {

// A double with no JSON number in this coder (NaN, an infinity, or beyond the decimal range) is
// left out: one damaged EXIF or GPS value must not make every later save of the catalog fail.
void setRepresentableDouble(JSONObjectWriter &writer, std::string_view key,
                            const std::optional<double> &value)
{
    if (!value)
        return;
    if (auto decimal = CatalogDecimal::fromDouble(*value))
        writer.set(key, CatalogJSONValue::number(std::move(*decimal)));
}

template <class Record>
void setNested(JSONObjectWriter &writer, std::string_view key, const std::optional<Record> &record)
{
    if (record)
        writer.set(key, record->toJSON(writer.encoder(), writer.pathTo(key)));
}

} // namespace

const std::set<std::string, std::less<>> &CatalogItemMetadata::knownKeys()
{
    static const std::set<std::string, std::less<>> keys = [] {
        static constexpr std::array<std::string_view, 41> names{"sourcePath",
                                                                "loadedAt",
                                                                "fileSizeBytes",
                                                                "createdAt",
                                                                "modifiedAt",
                                                                "pixelWidth",
                                                                "pixelHeight",
                                                                "colorSpace",
                                                                "cameraMake",
                                                                "cameraModel",
                                                                "lens",
                                                                "focalLengthMillimeters",
                                                                "aperture",
                                                                "shutterSpeed",
                                                                "iso",
                                                                "captureDate",
                                                                "gpsLatitude",
                                                                "gpsLongitude",
                                                                "title",
                                                                "headline",
                                                                "caption",
                                                                "creator",
                                                                "copyright",
                                                                "location",
                                                                "city",
                                                                "state",
                                                                "country",
                                                                "keywords",
                                                                "credit",
                                                                "digitalSourceType",
                                                                "software",
                                                                "userComment",
                                                                "makerNote",
                                                                "exportTransformation",
                                                                "aiOriginAssessment",
                                                                "aiGenerator",
                                                                "aiGenerationID",
                                                                "aiPrompt",
                                                                "aiMetadataSource",
                                                                "provenanceImport",
                                                                "familyReview"};
        return std::set<std::string, std::less<>>(names.begin(), names.end());
    }();
    return keys;
}

CatalogJSONValue CatalogItemMetadata::toJSON(const CatalogJSONEncoder &encoder,
                                             const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setString("sourcePath", sourcePath);
    writer.setDate("loadedAt", loadedAt);
    writer.setInteger("fileSizeBytes", fileSizeBytes);
    writer.setDate("createdAt", createdAt);
    writer.setDate("modifiedAt", modifiedAt);
    writer.setInteger("pixelWidth", pixelWidth);
    writer.setInteger("pixelHeight", pixelHeight);
    writer.setString("colorSpace", colorSpace);
    writer.setString("cameraMake", cameraMake);
    writer.setString("cameraModel", cameraModel);
    writer.setString("lens", lens);
    setRepresentableDouble(writer, "focalLengthMillimeters", focalLengthMillimeters);
    setRepresentableDouble(writer, "aperture", aperture);
    writer.setString("shutterSpeed", shutterSpeed);
    writer.setInteger("iso", iso);
    writer.setDate("captureDate", captureDate);
    setRepresentableDouble(writer, "gpsLatitude", gpsLatitude);
    setRepresentableDouble(writer, "gpsLongitude", gpsLongitude);
    writer.setString("title", title);
    writer.setString("headline", headline);
    writer.setString("caption", caption);
    writer.setString("creator", creator);
    writer.setString("copyright", copyright);
    writer.setString("location", location);
    writer.setString("city", city);
    writer.setString("state", state);
    writer.setString("country", country);
    writer.setStringArray("keywords", keywords);
    writer.setString("credit", credit);
    writer.setString("digitalSourceType", digitalSourceType);
    writer.setString("software", software);
    writer.setString("userComment", userComment);
    writer.setString("makerNote", makerNote);
    writer.setString("exportTransformation", exportTransformation);
    setNested(writer, "aiOriginAssessment", aiOriginAssessment);
    writer.setString("aiGenerator", aiGenerator);
    writer.setString("aiGenerationID", aiGenerationID);
    writer.setString("aiPrompt", aiPrompt);
    writer.setString("aiMetadataSource", aiMetadataSource);
    setNested(writer, "provenanceImport", provenanceImport);
    setNested(writer, "familyReview", familyReview);
    CatalogMetadataExtensions::encodeUnknownFields(unknownFields, writer, knownKeys());
    return writer.finish();
}

CatalogItemMetadata CatalogItemMetadata::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                  const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogItemMetadata metadata;
    metadata.sourcePath = reader.optionalString("sourcePath");
    metadata.loadedAt = reader.optionalDate("loadedAt").value_or(catalogNow());
    metadata.fileSizeBytes = reader.optionalInteger("fileSizeBytes");
    metadata.createdAt = reader.optionalDate("createdAt");
    metadata.modifiedAt = reader.optionalDate("modifiedAt");
    metadata.pixelWidth = reader.optionalInteger("pixelWidth");
    metadata.pixelHeight = reader.optionalInteger("pixelHeight");
    metadata.colorSpace = reader.optionalString("colorSpace");
    metadata.cameraMake = reader.optionalString("cameraMake");
    metadata.cameraModel = reader.optionalString("cameraModel");
    metadata.lens = reader.optionalString("lens");
    metadata.focalLengthMillimeters = reader.optionalDouble("focalLengthMillimeters");
    metadata.aperture = reader.optionalDouble("aperture");
    metadata.shutterSpeed = reader.optionalString("shutterSpeed");
    metadata.iso = reader.optionalInteger("iso");
    metadata.captureDate = reader.optionalDate("captureDate");
    metadata.gpsLatitude = reader.optionalDouble("gpsLatitude");
    metadata.gpsLongitude = reader.optionalDouble("gpsLongitude");
    metadata.title = reader.optionalString("title");
    metadata.headline = reader.optionalString("headline");
    metadata.caption = reader.optionalString("caption");
    metadata.creator = reader.optionalString("creator");
    metadata.copyright = reader.optionalString("copyright");
    metadata.location = reader.optionalString("location");
    metadata.city = reader.optionalString("city");
    metadata.state = reader.optionalString("state");
    metadata.country = reader.optionalString("country");
    metadata.keywords = reader.optionalStringArray("keywords").value_or(std::vector<std::string>{});
    metadata.credit = reader.optionalString("credit");
    metadata.digitalSourceType = reader.optionalString("digitalSourceType");
    metadata.software = reader.optionalString("software");
    metadata.userComment = reader.optionalString("userComment");
    metadata.makerNote = reader.optionalString("makerNote");
    metadata.exportTransformation = reader.optionalString("exportTransformation");
    metadata.aiOriginAssessment = reader.optionalNested("aiOriginAssessment", AIOriginAssessment::fromJSON);
    metadata.aiGenerator = reader.optionalString("aiGenerator");
    metadata.aiGenerationID = reader.optionalString("aiGenerationID");
    metadata.aiPrompt = reader.optionalString("aiPrompt");
    metadata.aiMetadataSource = reader.optionalString("aiMetadataSource");
    metadata.provenanceImport = reader.optionalNested("provenanceImport", AIProvenanceImport::fromJSON);
    metadata.familyReview = reader.optionalNested("familyReview", ImageFamilyReviewDecision::fromJSON);
    metadata.unknownFields = CatalogMetadataExtensions::decodeUnknownFields(reader, knownKeys());
    return metadata;
}

std::string CatalogItemMetadata::jsonText() const
{
    const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
    return encoder.text(toJSON(encoder));
}

CatalogItemMetadata CatalogItemMetadata::fromJSONText(std::string_view text)
{
    return fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

} // namespace pondlark
