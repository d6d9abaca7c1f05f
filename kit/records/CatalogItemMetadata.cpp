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
    // The key is set only once a decimal exists, so a refused value leaves no key behind.
    if (auto decimal = CatalogDecimal::fromDouble(*value))
        writer.set(key, CatalogJSONValue::number(std::move(*decimal)));
}

// The nested record gets this writer's encoder and a path extended by the key, so it is encoded
// under the same settings as its parent.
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

    // Turns false when a field cannot be written in this form and never turns true again. Text
    // already appended stays in the output, so the caller has to look at this before using it.
    bool ok = true;

    // Called only when a value is sure to follow, since it puts the comma before the key. An
    // absent field thus leaves no stray comma: iso 200, no keywords call and lens X would give
    // "iso":200,"lens":"X".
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
            // The parameter hides the method of the same name, hence this->.
            this->key(key);
            json::appendText(out_, *value, false);
        }
    }
    void integer(std::string_view key, const std::optional<std::int64_t> &value)
    {
        if (value) {
            this->key(key);
            // CatalogDecimal makes the digits here as it does for doubles, so both kinds of number
            // get their text from one place.
            out_ += CatalogDecimal::fromInteger(*value).text();
        }
    }
    void representableDouble(std::string_view key, const std::optional<double> &value)
    {
        if (!value)
            return;
        // The conversion comes before the key: a key written first would stand without a value if
        // the number were refused. Unlike a refused date, a refused number leaves ok true and the
        // rest of the record is still written.
        if (const auto decimal = CatalogDecimal::fromDouble(*value)) {
            this->key(key);
            out_ += decimal->text();
        }
    }
    void date(std::string_view key, const std::optional<CatalogTime> &value)
    {
        if (!value)
            return;
        // The finite check comes first, so the formatter is never handed a NaN or an infinity. A
        // time that is not finite and one the formatter refuses both end as no text.
        const std::optional<std::string> text =
            std::isfinite(*value) ? CatalogISO8601::string(*value) : std::nullopt;
        if (!text) {
            // A date that cannot be written fails the whole text instead of being dropped, and
            // nothing of this field has been appended yet.
            ok = false;
            return;
        }
        this->key(key);
        json::appendText(out_, *text, false);
    }
    // Takes a plain vector, so there is no absent state: an empty list is written as [] under its
    // key.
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
    // Writes nothing and takes no key: a nested record that is present only marks the text as
    // unfit for this form, and an absent one changes nothing.
    template <class Record> void nested(const std::optional<Record> &record)
    {
        if (record)
            ok = false;
    }
    // Used for the unknown fields, whose values may be of any JSON type, including objects and
    // arrays.
    void value(std::string_view key, const CatalogJSONValue &value)
    {
        this->key(key);
        json::appendText(out_, value, false);
    }

private:
    // A reference, so the string has to outlive the writer; what it held before stays in front.
    std::string &out_;
    bool first_ = true;
};

using M = CatalogItemMetadata;

// Which visitor call a value came by. A reader refuses the kind it cannot take, so a number under
// "title" ends the flat reading.
enum class FlatKind { string, number };

// Each known key with its writer and reader, sorted by key.
struct FlatField {
    // Views a string literal from the table below, so it stays valid for the whole run.
    std::string_view key;
    // Has no result: a failure shows in the writer's ok.
    void (*write)(const CatalogItemMetadata &, std::string_view, FlatWriter &);
    // False means the value does not fit the field, and the whole flat reading is given up, not
    // just this key.
    bool (*read)(CatalogItemMetadata &, FlatKind, std::string_view);
};

// Each field as toJSON sets it.
template <auto field, auto how>
void writeFlat(const CatalogItemMetadata &metadata, std::string_view key, FlatWriter &writer)
{
    (writer.*how)(key, metadata.*field);
}

// The key stays unnamed because nested never writes it; the entry exists so that a record present
// in this field is noticed.
template <auto field>
void writeNested(const CatalogItemMetadata &metadata, std::string_view, FlatWriter &writer)
{
    writer.nested(metadata.*field);
}

// loadedAt is a plain time, not an optional, and is wrapped to suit date. It is therefore either
// written or, when it has no text form, fails the record.
void writeLoadedAt(const CatalogItemMetadata &metadata, std::string_view key, FlatWriter &writer)
{
    writer.date(key, std::optional<CatalogTime>(metadata.loadedAt));
}

// The reading side of the flat form: the nested records have no reader, so a text with one is read
// by fromJSON. Each reader takes a value as JSONObjectReader's typed reads of the parsed value
// would, and gives up where they would fail.
template <auto field> bool readString(CatalogItemMetadata &metadata, FlatKind kind, std::string_view value)
{
    if (kind != FlatKind::string)
        return false;
    // Copies the characters, since the view belongs to the text being read.
    metadata.*field = std::string(value);
    return true;
}

// Gives no date both for a value that is not a string and for a string that does not parse; the
// callers treat the two alike.
std::optional<CatalogTime> flatDate(FlatKind kind, std::string_view value)
{
    if (kind != FlatKind::string)
        return std::nullopt;
    return CatalogISO8601::date(value);
}

// The field is assigned only on success.
template <auto field> bool readDate(CatalogItemMetadata &metadata, FlatKind kind, std::string_view value)
{
    const std::optional<CatalogTime> date = flatDate(kind, value);
    if (date)
        metadata.*field = *date;
    return date.has_value();
}

bool readLoadedAt(CatalogItemMetadata &metadata, FlatKind kind, std::string_view value)
{
    const std::optional<CatalogTime> date = flatDate(kind, value);
    if (date)
        metadata.loadedAt = *date;
    return date.has_value();
}

// The token passes two gates, first as a decimal and then as a 64-bit integer, and failing either
// leaves the field untouched. Going by way of the decimal means the token never passes through a
// double, which could not hold every 64-bit integer exactly.
template <auto field> bool readInteger(CatalogItemMetadata &metadata, FlatKind kind, std::string_view token)
{
    if (kind != FlatKind::number)
        return false;
    const std::optional<CatalogDecimal> decimal = CatalogDecimal::fromText(token);
    const std::optional<std::int64_t> integer = decimal ? decimal->toInt64() : std::nullopt;
    if (integer)
        metadata.*field = *integer;
    return integer.has_value();
}

// Succeeds for any token that reads as a decimal, even when the resulting double has no decimal
// form to be written back in; writesEveryNumber is the test for that.
template <auto field> bool readDouble(CatalogItemMetadata &metadata, FlatKind kind, std::string_view token)
{
    if (kind != FlatKind::number)
        return false;
    const std::optional<CatalogDecimal> decimal = CatalogDecimal::fromText(token);
    if (decimal)
        metadata.*field = decimal->toDouble();
    return decimal.has_value();
}

// The keywords come by beginStrings and element, never as a single value.
bool readNothing(CatalogItemMetadata &, FlatKind, std::string_view)
{
    // Serves the three nested records as well, so a string or number under one of their keys ends
    // the flat reading.
    return false;
}

// The table behind both flat directions: appendFlatJSONText walks it in order, and FlatReader
// searches it and uses an entry's index as a bit number. A new field needs an entry here, a higher
// count wherever 41 stands, its name in knownKeys, and its lines in toJSON and fromJSON. A count
// higher than the entries given would still compile, leaving an entry with an empty key and null
// function pointers.
const std::array<FlatField, 41> &flatFields()
{
    // Built and sorted on the first call; the language makes that initialisation happen once even
    // when threads race to it.
    static const std::array<FlatField, 41> fields = [] {
        std::array<FlatField, 41> unsorted{
            FlatField{"sourcePath", &writeFlat<&M::sourcePath, &FlatWriter::string>,
                      &readString<&M::sourcePath>},
            FlatField{"loadedAt", &writeLoadedAt, &readLoadedAt},
            FlatField{"fileSizeBytes", &writeFlat<&M::fileSizeBytes, &FlatWriter::integer>,
                      &readInteger<&M::fileSizeBytes>},
            FlatField{"createdAt", &writeFlat<&M::createdAt, &FlatWriter::date>, &readDate<&M::createdAt>},
            FlatField{"modifiedAt", &writeFlat<&M::modifiedAt, &FlatWriter::date>, &readDate<&M::modifiedAt>},
            FlatField{"pixelWidth", &writeFlat<&M::pixelWidth, &FlatWriter::integer>,
                      &readInteger<&M::pixelWidth>},
            FlatField{"pixelHeight", &writeFlat<&M::pixelHeight, &FlatWriter::integer>,
                      &readInteger<&M::pixelHeight>},
            FlatField{"colorSpace", &writeFlat<&M::colorSpace, &FlatWriter::string>,
                      &readString<&M::colorSpace>},
            FlatField{"cameraMake", &writeFlat<&M::cameraMake, &FlatWriter::string>,
                      &readString<&M::cameraMake>},
            FlatField{"cameraModel", &writeFlat<&M::cameraModel, &FlatWriter::string>,
                      &readString<&M::cameraModel>},
            FlatField{"lens", &writeFlat<&M::lens, &FlatWriter::string>, &readString<&M::lens>},
            FlatField{"focalLengthMillimeters",
                      &writeFlat<&M::focalLengthMillimeters, &FlatWriter::representableDouble>,
                      &readDouble<&M::focalLengthMillimeters>},
            FlatField{"aperture", &writeFlat<&M::aperture, &FlatWriter::representableDouble>,
                      &readDouble<&M::aperture>},
            FlatField{"shutterSpeed", &writeFlat<&M::shutterSpeed, &FlatWriter::string>,
                      &readString<&M::shutterSpeed>},
            FlatField{"iso", &writeFlat<&M::iso, &FlatWriter::integer>, &readInteger<&M::iso>},
            FlatField{"captureDate", &writeFlat<&M::captureDate, &FlatWriter::date>,
                      &readDate<&M::captureDate>},
            FlatField{"gpsLatitude", &writeFlat<&M::gpsLatitude, &FlatWriter::representableDouble>,
                      &readDouble<&M::gpsLatitude>},
            FlatField{"gpsLongitude", &writeFlat<&M::gpsLongitude, &FlatWriter::representableDouble>,
                      &readDouble<&M::gpsLongitude>},
            FlatField{"title", &writeFlat<&M::title, &FlatWriter::string>, &readString<&M::title>},
            FlatField{"headline", &writeFlat<&M::headline, &FlatWriter::string>, &readString<&M::headline>},
            FlatField{"caption", &writeFlat<&M::caption, &FlatWriter::string>, &readString<&M::caption>},
            FlatField{"creator", &writeFlat<&M::creator, &FlatWriter::string>, &readString<&M::creator>},
            FlatField{"copyright", &writeFlat<&M::copyright, &FlatWriter::string>,
                      &readString<&M::copyright>},
            FlatField{"location", &writeFlat<&M::location, &FlatWriter::string>, &readString<&M::location>},
            FlatField{"city", &writeFlat<&M::city, &FlatWriter::string>, &readString<&M::city>},
            FlatField{"state", &writeFlat<&M::state, &FlatWriter::string>, &readString<&M::state>},
            FlatField{"country", &writeFlat<&M::country, &FlatWriter::string>, &readString<&M::country>},
            FlatField{"keywords", &writeFlat<&M::keywords, &FlatWriter::strings>, &readNothing},
            FlatField{"credit", &writeFlat<&M::credit, &FlatWriter::string>, &readString<&M::credit>},
            FlatField{"digitalSourceType", &writeFlat<&M::digitalSourceType, &FlatWriter::string>,
                      &readString<&M::digitalSourceType>},
            FlatField{"software", &writeFlat<&M::software, &FlatWriter::string>, &readString<&M::software>},
            FlatField{"userComment", &writeFlat<&M::userComment, &FlatWriter::string>,
                      &readString<&M::userComment>},
            FlatField{"makerNote", &writeFlat<&M::makerNote, &FlatWriter::string>,
                      &readString<&M::makerNote>},
            FlatField{"exportTransformation", &writeFlat<&M::exportTransformation, &FlatWriter::string>,
                      &readString<&M::exportTransformation>},
            FlatField{"aiOriginAssessment", &writeNested<&M::aiOriginAssessment>, &readNothing},
            FlatField{"aiGenerator", &writeFlat<&M::aiGenerator, &FlatWriter::string>,
                      &readString<&M::aiGenerator>},
            FlatField{"aiGenerationID", &writeFlat<&M::aiGenerationID, &FlatWriter::string>,
                      &readString<&M::aiGenerationID>},
            FlatField{"aiPrompt", &writeFlat<&M::aiPrompt, &FlatWriter::string>, &readString<&M::aiPrompt>},
            FlatField{"aiMetadataSource", &writeFlat<&M::aiMetadataSource, &FlatWriter::string>,
                      &readString<&M::aiMetadataSource>},
            FlatField{"provenanceImport", &writeNested<&M::provenanceImport>, &readNothing},
            FlatField{"familyReview", &writeNested<&M::familyReview>, &readNothing},
        };
        // Entries may be listed in any order above, since both the binary search and the merge
        // rely only on this sort. Views compare byte by byte, so "aiGenerationID" comes before
        // "aiGenerator": they first differ at i and o.
        std::sort(unsorted.begin(), unsorted.end(),
                  [](const FlatField &left, const FlatField &right) { return left.key < right.key; });
        return unsorted;
    }();
    return fields;
}

// Fills one record from the calls made while a flat text is visited, and answers false where the
// text has to be left to fromJSON. It keeps state about keys already seen, so each text needs a
// fresh reader.
class FlatReader final : public FlatCatalogJSONObjectVisitor {
public:
    CatalogItemMetadata metadata;
    // Set once loadedAt has been read. The field itself starts at 0 and could not tell a missing
    // time from a stored 0.
    bool loaded = false;

    // Keys this record does not know are kept with their values, as fromJSON keeps them.
    bool isGeneral(std::string_view key) override { return !known(key); }
    bool general(std::string_view key, CatalogJSONValue value) override
    {
        // try_emplace keeps the first value and reports false when the key is already there, so a
        // repeated unknown key gives up the flat reading.
        return metadata.unknownFields.try_emplace(std::string(key), std::move(value)).second;
    }
    bool string(std::string_view key, std::string_view value) override
    {
        return take(key, FlatKind::string, value);
    }
    bool number(std::string_view key, std::string_view token) override
    {
        return take(key, FlatKind::number, token);
    }
    // Announces an array of strings, which only "keywords" can take. An empty array brings no
    // element call after it, leaving the list empty but the key marked as seen.
    bool beginStrings(std::string_view key) override
    {
        const std::optional<std::size_t> index = firstSighting(key);
        // The index is tested first, since an unknown or repeated key has none to look up.
        inKeywords_ = index && flatFields()[*index].key == "keywords";
        return inKeywords_;
    }
    bool element(std::string_view value) override
    {
        // An element counts only while the last key seen was "keywords".
        if (!inKeywords_)
            return false;
        metadata.keywords.emplace_back(value);
        return true;
    }

private:
    // Gives the key's index in the sorted table, which serves as its bit number in seen_, or
    // nothing for an unknown key.
    static std::optional<std::size_t> known(std::string_view key)
    {
        const std::array<FlatField, 41> &fields = flatFields();
        const auto found = std::lower_bound(
            fields.begin(), fields.end(), key,
            [](const FlatField &field, std::string_view wanted) { return field.key < wanted; });
        // The search stops at the first key not below the wanted one, which need not be equal:
        // "isoSpeed" stops at "keywords" and is unknown. The end is tested first because a key
        // such as "zoom", above all the known ones, has no entry to compare with.
        if (found == fields.end() || found->key != key)
            return std::nullopt;
        return static_cast<std::size_t>(found - fields.begin());
    }
    // The key's place among the known keys, the first time it comes.
    std::optional<std::size_t> firstSighting(std::string_view key)
    {
        const std::optional<std::size_t> found = known(key);
        // Unknown and repeated keys both come back as nothing; the callers refuse either.
        if (!found)
            return std::nullopt;
        const std::size_t index = *found;
        // With index 3, the first sighting turns a seen_ of 0 into 8; at the second, 8 shifted
        // right by 3 has its low bit set and the key is refused.
        if ((seen_ >> index) & 1)
            return std::nullopt;
        // The 1 has to be 64 bits wide: indexes go up to 40, beyond what a shift of a plain int
        // can hold.
        seen_ |= std::uint64_t{1} << index;
        return index;
    }
    // The shared path for strings and numbers: find the key, refuse a repeat, then let the table's
    // reader convert the value.
    bool take(std::string_view key, FlatKind kind, std::string_view value)
    {
        // Any single value ends the keyword list, so a later element cannot slip into it.
        inKeywords_ = false;
        const std::optional<std::size_t> index = firstSighting(key);
        if (!index)
            return false;
        const FlatField &field = flatFields()[*index];
        if (!field.read(metadata, kind, value))
            return false;
        // Reached only after a successful read, and the earlier value is kept, so the keys that
        // follow loadedAt do not clear it.
        loaded = loaded || field.key == "loadedAt";
        return true;
    }

    // One bit for each known key, by table index. 64 bits are enough for the 41 keys; a table of
    // more than 64 would need a wider store.
    std::uint64_t seen_ = 0;
    bool inKeywords_ = false;
};

} // namespace

// fromJSON and toJSON hand this set to the coding of unknown fields, which is how a key counts as
// the record's own. The names have to match those of flatFields, or the flat and the full form
// would disagree on which keys are unknown.
const std::set<std::string, std::less<>> &CatalogItemMetadata::knownKeys()
{
    // The transparent comparison lets a string_view be looked up without making a std::string.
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

// The full form, which also covers nested records. appendFlatJSONText has to give the same text
// for the records it accepts, so a change to how a field is set here needs the same change in its
// table entry.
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
    // The four doubles go through setRepresentableDouble instead of a direct set, which lets a
    // damaged value drop out without failing the record.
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
    // Comes before finish, so that the unknown fields are part of the finished object; knownKeys
    // tells them from the record's own.
    CatalogMetadataExtensions::encodeUnknownFields(unknownFields, writer, knownKeys());
    return writer.finish();
}

// Reads each known key by its type and then gathers the rest. fromFlatJSONText has to yield the
// same record for the texts it accepts, so the two change together.
CatalogItemMetadata CatalogItemMetadata::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                  const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogItemMetadata metadata;
    metadata.sourcePath = reader.optionalString("sourcePath");
    // The argument of value_or is evaluated in any case, so the clock is read even when the key is
    // present; its result is used only when the key is missing.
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
    // Nested records are decoded by their own fromJSON, passed here as a function.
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
    // The same encoder builds the value and writes the text, so one set of settings governs both.
    return encoder.text(toJSON(encoder));
}

// Merges two sorted sequences, the field table and the unknown fields, so the keys come out in
// order without a sort. An unknown "isoSpeed" is written after the turn of "iso" and before
// "keywords". The merge holds only while unknownFields runs in the same byte order as the table.
// After false, the caller has to cut out back to its former length or discard it.
bool CatalogItemMetadata::appendFlatJSONText(std::string &out) const
{
    FlatWriter writer(out);
    out.push_back('{');
    const std::array<FlatField, 41> &fields = flatFields();
    auto field = fields.begin();
    auto unknown = unknownFields.begin();
    // Runs until both sequences are used up, or stops at the first field that cannot be written.
    while (writer.ok && (field != fields.end() || unknown != unknownFields.end())) {
        // The unknown entry goes first when the table is used up or its key is lower. The end
        // tests come before the comparisons, so neither iterator is read past its end.
        if (unknown != unknownFields.end() &&
            (field == fields.end() || std::string_view(unknown->first) < field->key)) {
            writer.value(unknown->first, unknown->second);
            ++unknown;
            continue;
        }
        // An unknown entry under a known key gives way to the record's own value.
        if (unknown != unknownFields.end() && std::string_view(unknown->first) == field->key)
            ++unknown;
        // Called for absent fields too; the writer then appends nothing, and the table moves on
        // regardless.
        field->write(*this, field->key, writer);
        ++field;
    }
    // Added after a failure as well, so a closing brace does not show that the text is whole; only
    // the result does.
    out.push_back('}');
    return writer.ok;
}

CatalogItemMetadata CatalogItemMetadata::fromJSONText(std::string_view text)
{
    // The empty path stands for the top of the text.
    return fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

bool CatalogItemMetadata::writesEveryNumber() const
{
    // Asks the same question as the two writers, whether fromDouble finds a decimal, of all four
    // double fields; a fifth would have to be added here. An absent number passes, as nothing is
    // lost by leaving it out. Dates are not looked at.
    return std::ranges::all_of(std::array{focalLengthMillimeters, aperture, gpsLatitude, gpsLongitude},
                               [](const std::optional<double> &value) {
                                   return !value || CatalogDecimal::fromDouble(*value).has_value();
                               });
}

std::optional<CatalogItemMetadata> CatalogItemMetadata::fromFlatJSONText(std::string_view text)
{
    FlatReader reader;
    // A refusal part way through drops the half-filled record along with the reader, so no partial
    // result gets out.
    if (!visitFlatCatalogJSONObject(text, reader))
        return std::nullopt;
    // The same default as in fromJSON, applied after the visit because the key may come anywhere
    // in the text.
    if (!reader.loaded)
        reader.metadata.loadedAt = catalogNow();
    // A member of a local object is not moved on return by itself; without std::move the whole
    // record would be copied.
    return std::move(reader.metadata);
}

} // namespace pondlark
