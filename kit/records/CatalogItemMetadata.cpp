// JSON form of item metadata, the metadata_json text.
#include "records/CatalogItemMetadata.h"

#include "records/CatalogISO8601.h"
#include "records/CatalogMetadataExtensions.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// The direct form of toJSON for records without nested records: each known key's writer, in the
// byte order of the keys, merged with the unknown fields as the sorted object of toJSON is.
class FlatWriter {
public:
    explicit FlatWriter(std::string &out) : out_(out) {}

    bool ok = true;

    void key(std::string_view key)
    {
        if (!first_)
            out_.push_back(',');
        first_ = false;
        json::appendText(out_, key, false);
        out_.push_back(':');
    }
    void string(std::string_view key, const std::optional<std::string> &value)
    {
        if (value) {
            this->key(key);
            json::appendText(out_, *value, false);
        }
    }
    void integer(std::string_view key, const std::optional<std::int64_t> &value)
    {
        if (value) {
            this->key(key);
            out_ += CatalogDecimal::fromInteger(*value).text();
        }
    }
    void representableDouble(std::string_view key, const std::optional<double> &value)
    {
        if (!value)
            return;
        if (const auto decimal = CatalogDecimal::fromDouble(*value)) {
            this->key(key);
            out_ += decimal->text();
        }
    }
    void date(std::string_view key, const std::optional<CatalogTime> &value)
    {
        if (!value)
            return;
        const std::optional<std::string> text =
            std::isfinite(*value) ? CatalogISO8601::string(*value) : std::nullopt;
        if (!text) {
            ok = false;
            return;
        }
        this->key(key);
        json::appendText(out_, *text, false);
    }
    void strings(std::string_view key, const std::vector<std::string> &values)
    {
        this->key(key);
        out_.push_back('[');
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (index != 0)
                out_.push_back(',');
            json::appendText(out_, values[index], false);
        }
        out_.push_back(']');
    }
    template <class Record> void nested(const std::optional<Record> &record)
    {
        if (record)
            ok = false;
    }
    void value(std::string_view key, const CatalogJSONValue &value)
    {
        this->key(key);
        json::appendText(out_, value, false);
    }

private:
    std::string &out_;
    bool first_ = true;
};

using M = CatalogItemMetadata;

struct FlatField {
    std::string_view key;
    void (*write)(const CatalogItemMetadata &, std::string_view, FlatWriter &);
};

// Each field as toJSON sets it.
template <auto field, auto how>
void writeFlat(const CatalogItemMetadata &metadata, std::string_view key, FlatWriter &writer)
{
    (writer.*how)(key, metadata.*field);
}

template <auto field>
void writeNested(const CatalogItemMetadata &metadata, std::string_view, FlatWriter &writer)
{
    writer.nested(metadata.*field);
}

void writeLoadedAt(const CatalogItemMetadata &metadata, std::string_view key, FlatWriter &writer)
{
    writer.date(key, std::optional<CatalogTime>(metadata.loadedAt));
}

const std::array<FlatField, 41> &flatFields()
{
    static const std::array<FlatField, 41> fields = [] {
        std::array<FlatField, 41> unsorted{
            FlatField{"sourcePath", &writeFlat<&M::sourcePath, &FlatWriter::string>},
            FlatField{"loadedAt", &writeLoadedAt},
            FlatField{"fileSizeBytes", &writeFlat<&M::fileSizeBytes, &FlatWriter::integer>},
            FlatField{"createdAt", &writeFlat<&M::createdAt, &FlatWriter::date>},
            FlatField{"modifiedAt", &writeFlat<&M::modifiedAt, &FlatWriter::date>},
            FlatField{"pixelWidth", &writeFlat<&M::pixelWidth, &FlatWriter::integer>},
            FlatField{"pixelHeight", &writeFlat<&M::pixelHeight, &FlatWriter::integer>},
            FlatField{"colorSpace", &writeFlat<&M::colorSpace, &FlatWriter::string>},
            FlatField{"cameraMake", &writeFlat<&M::cameraMake, &FlatWriter::string>},
            FlatField{"cameraModel", &writeFlat<&M::cameraModel, &FlatWriter::string>},
            FlatField{"lens", &writeFlat<&M::lens, &FlatWriter::string>},
            FlatField{"focalLengthMillimeters",
                      &writeFlat<&M::focalLengthMillimeters, &FlatWriter::representableDouble>},
            FlatField{"aperture", &writeFlat<&M::aperture, &FlatWriter::representableDouble>},
            FlatField{"shutterSpeed", &writeFlat<&M::shutterSpeed, &FlatWriter::string>},
            FlatField{"iso", &writeFlat<&M::iso, &FlatWriter::integer>},
            FlatField{"captureDate", &writeFlat<&M::captureDate, &FlatWriter::date>},
            FlatField{"gpsLatitude", &writeFlat<&M::gpsLatitude, &FlatWriter::representableDouble>},
            FlatField{"gpsLongitude", &writeFlat<&M::gpsLongitude, &FlatWriter::representableDouble>},
            FlatField{"title", &writeFlat<&M::title, &FlatWriter::string>},
            FlatField{"headline", &writeFlat<&M::headline, &FlatWriter::string>},
            FlatField{"caption", &writeFlat<&M::caption, &FlatWriter::string>},
            FlatField{"creator", &writeFlat<&M::creator, &FlatWriter::string>},
            FlatField{"copyright", &writeFlat<&M::copyright, &FlatWriter::string>},
            FlatField{"location", &writeFlat<&M::location, &FlatWriter::string>},
            FlatField{"city", &writeFlat<&M::city, &FlatWriter::string>},
            FlatField{"state", &writeFlat<&M::state, &FlatWriter::string>},
            FlatField{"country", &writeFlat<&M::country, &FlatWriter::string>},
            FlatField{"keywords", &writeFlat<&M::keywords, &FlatWriter::strings>},
            FlatField{"credit", &writeFlat<&M::credit, &FlatWriter::string>},
            FlatField{"digitalSourceType", &writeFlat<&M::digitalSourceType, &FlatWriter::string>},
            FlatField{"software", &writeFlat<&M::software, &FlatWriter::string>},
            FlatField{"userComment", &writeFlat<&M::userComment, &FlatWriter::string>},
            FlatField{"makerNote", &writeFlat<&M::makerNote, &FlatWriter::string>},
            FlatField{"exportTransformation", &writeFlat<&M::exportTransformation, &FlatWriter::string>},
            FlatField{"aiOriginAssessment", &writeNested<&M::aiOriginAssessment>},
            FlatField{"aiGenerator", &writeFlat<&M::aiGenerator, &FlatWriter::string>},
            FlatField{"aiGenerationID", &writeFlat<&M::aiGenerationID, &FlatWriter::string>},
            FlatField{"aiPrompt", &writeFlat<&M::aiPrompt, &FlatWriter::string>},
            FlatField{"aiMetadataSource", &writeFlat<&M::aiMetadataSource, &FlatWriter::string>},
            FlatField{"provenanceImport", &writeNested<&M::provenanceImport>},
            FlatField{"familyReview", &writeNested<&M::familyReview>},
        };
        std::sort(unsorted.begin(), unsorted.end(),
                  [](const FlatField &left, const FlatField &right) { return left.key < right.key; });
        return unsorted;
    }();
    return fields;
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

bool CatalogItemMetadata::appendFlatJSONText(std::string &out) const
{
    FlatWriter writer(out);
    out.push_back('{');
    const std::array<FlatField, 41> &fields = flatFields();
    auto field = fields.begin();
    auto unknown = unknownFields.begin();
    while (writer.ok && (field != fields.end() || unknown != unknownFields.end())) {
        if (unknown != unknownFields.end() &&
            (field == fields.end() || std::string_view(unknown->first) < field->key)) {
            writer.value(unknown->first, unknown->second);
            ++unknown;
            continue;
        }
        // An unknown entry under a known key gives way to the record's own value.
        if (unknown != unknownFields.end() && std::string_view(unknown->first) == field->key)
            ++unknown;
        field->write(*this, field->key, writer);
        ++field;
    }
    out.push_back('}');
    return writer.ok;
}

CatalogItemMetadata CatalogItemMetadata::fromJSONText(std::string_view text)
{
    return fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

} // namespace pondlark
