/*
 * Turns a whole catalog snapshot into indented JSON text and back. Encoding builds a JSON value in
 * toJSON and prints it recursively, with object members in key order; decoding parses the text and
 * lets fromJSON fill the snapshot field by field. Most top-level keys may be missing and then get
 * a fallback, but the items are required. Dates with a fraction are refused on the raw text,
 * before the date reader sees them. Coding paths are passed down to nested records in both
 * directions, so that an error can name its place.
 */
#include "legacy/PondlarkCatalogSnapshot.h"

#include "presentations/PresentationRecordConversions.h"
#include "records/CatalogJSON.h"

#include <array>

namespace pondlark {

namespace {

// The document's own dates and those of its items are whole seconds; a fraction means the file
// came from somewhere else, and the general date reader would take it.
constexpr std::array<std::string_view, 6> itemDateKeys{"sidecarLastReadAt",   "sidecarLastWrittenAt",
                                                       "sidecarModifiedAt",   "metadataModifiedAt",
                                                       "filesystemCreatedAt", "filesystemModifiedAt"};

// Judges the raw string: "2020-01-02T03:04:05.5Z" is refused for its dot, and the same text
// without ".5" passes. A missing key or a value that is not a string also passes here and is left
// to the decoding that follows.
void refuseFractionalDate(const JSONObjectReader &reader, std::string_view key)
{
    const CatalogJSONValue *value = reader.find(key);
    if (!value)
        return;
    const std::string *text = value->asString();
    if (text && text->find('.') != std::string::npos)
        throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, reader.pathTo(key),
                                   "Expected date string to be ISO8601-formatted.");
}

// Starts a new line with two spaces for each level, so depth 2 gives four spaces.
void appendIndent(std::string &out, std::size_t depth)
{
    out.push_back('\n');
    out.append(depth * 2, ' ');
}

// Depth is the level of the line the value starts on. The caller has already placed the cursor, so
// the opening bracket gets no indent; members go one level deeper and the closing bracket returns
// to depth. An object "a" holding the list of 1 at depth 0 prints its key after two spaces, the 1
// after four and the list's closing bracket after two.
void appendPretty(std::string &out, const CatalogJSONValue &value, std::size_t depth, bool escapeSlashes)
{
    if (const auto *array = value.asArray()) {
        // Without this case an empty list would be printed with a line break between its brackets.
        if (array->empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        for (std::size_t index = 0; index < array->size(); ++index) {
            if (index > 0)
                out.push_back(',');
            appendIndent(out, depth + 1);
            appendPretty(out, (*array)[index], depth + 1, escapeSlashes);
        }
        appendIndent(out, depth);
        out.push_back(']');
        return;
    }
    if (const auto *object = value.asObject()) {
        if (object->empty()) {
            out += "{}";
            return;
        }
        out.push_back('{');
        bool first = true;
        // The object's map is ordered by key bytes, which is the order the file promises.
        for (const auto &[key, member] : *object) {
            if (!first)
                out.push_back(',');
            first = false;
            appendIndent(out, depth + 1);
            // Keys go through the same serializer as string values, so quotes and control
            // characters in a key are escaped and slashes follow the same setting.
            out += serializeCatalogJSON(CatalogJSONValue::string(key), escapeSlashes);
            out += " : ";
            appendPretty(out, member, depth + 1, escapeSlashes);
        }
        appendIndent(out, depth);
        out.push_back('}');
        return;
    }
    // Strings, numbers and the other plain values have no inner layout and are printed in one
    // piece.
    out += serializeCatalogJSON(value, escapeSlashes);
}

} // namespace

// The text ends with the value's last character; no line break is added after it.
std::string prettyCatalogJSON(const CatalogJSONValue &value, bool escapeSlashes)
{
    std::string out;
    appendPretty(out, value, 0, escapeSlashes);
    return out;
}

// The order of the calls does not show in the file, because the printer walks members by key. A
// key added here needs its counterpart in fromJSON, or its value is lost on the next reading.
CatalogJSONValue PondlarkCatalogSnapshot::toJSON() const
{
    // One encoder serves the document and its nested records, which keeps their dates in one form.
    const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
    JSONObjectWriter writer(encoder);
    writer.setInteger("schemaVersion", schemaVersion);
    writer.set("smartSets", json::encodeEach(smartSets, writer.pathTo("smartSets"),
                                             [](const CatalogSmartSet &set, const JSONCodingPath &path) {
                                                 return set.toJSON(path);
                                             }));
    writer.setDate("savedAt", savedAt);
    writer.set("slideshowSettings", slideshowSettings.toJSON(encoder, writer.pathTo("slideshowSettings")));
    writer.set("savedSlideshows", json::encodeEach(savedSlideshows, writer.pathTo("savedSlideshows"),
                                                   [&](const CatalogSlideshow &slideshow, const JSONCodingPath &path) {
                                                       return slideshow.toJSON(encoder, path);
                                                   }));
    writer.set("originalFolderAccessGrants",
               json::encodeEach(originalFolderAccessGrants, writer.pathTo("originalFolderAccessGrants"),
                                [&](const CatalogFolderAccessGrant &grant, const JSONCodingPath &path) {
                                    return grant.toJSON(encoder, path);
                                }));
    writer.setStringArray("catalogSets", catalogSets);
    writer.setStringArray("catalogFolders", catalogFolders);
    writer.set("items", json::encodeEach(items, writer.pathTo("items"),
                                         [&](const SavedBrowserItem &item, const JSONCodingPath &path) {
                                             return item.toJSON(encoder, path);
                                         }));
    return writer.finish();
}

// Builds a fresh snapshot and returns it only when every part has decoded; an exception on the way
// leaves the caller with nothing half filled.
PondlarkCatalogSnapshot PondlarkCatalogSnapshot::fromJSON(const CatalogJSONValue &value)
{
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    const JSONObjectReader reader(value, {}, decoder);
    PondlarkCatalogSnapshot snapshot;
    // A document without a version counts as version 1. The number is only recorded here; no
    // branch below depends on it.
    snapshot.schemaVersion = reader.optionalInteger("schemaVersion").value_or(1);
    if (const CatalogJSONValue *sets = reader.find("smartSets"))
        snapshot.smartSets = json::decodeEach(*sets, reader.pathTo("smartSets"),
                                              [](const CatalogJSONValue &set, const JSONCodingPath &path) {
                                                  return CatalogSmartSet::fromJSON(set, path);
                                              });
    // Has to come before the date is read, since the reader would accept the fraction.
    refuseFractionalDate(reader, "savedAt");
    // Without a stored date the moment of reading is used, so two readings of such a file can
    // differ in this field.
    snapshot.savedAt = reader.optionalDate("savedAt").value_or(catalogNow());
    // Presentations and their settings are read by the window records' strict rules (every
    // settings key required) and kept as they stand.
    snapshot.slideshowSettings =
        reader
            .optionalNested("slideshowSettings",
                            [](const CatalogJSONValue &settings, const JSONCodingPath &path,
                               const CatalogJSONDecoder &settingsDecoder) {
                                return catalogSlideshowSettings(SlideshowSettings::fromJSON(settings, path, settingsDecoder),
                                                                TwinInterval::asStored);
                            })
            .value_or(CatalogSlideshowSettings{});
    // A missing key leaves the list as the snapshot was constructed; a key that is present must
    // decode in full.
    if (const CatalogJSONValue *slideshows = reader.find("savedSlideshows"))
        snapshot.savedSlideshows =
            json::decodeEach(*slideshows, reader.pathTo("savedSlideshows"),
                             [&](const CatalogJSONValue &slideshow, const JSONCodingPath &path) {
                                 return catalogSlideshow(SavedSlideshow::fromJSON(slideshow, path, decoder),
                                                         TwinInterval::asStored);
                             });
    if (const CatalogJSONValue *grants = reader.find("originalFolderAccessGrants"))
        snapshot.originalFolderAccessGrants =
            json::decodeEach(*grants, reader.pathTo("originalFolderAccessGrants"),
                             [&](const CatalogJSONValue &grant, const JSONCodingPath &path) {
                                 return CatalogFolderAccessGrant::fromJSON(grant, path, decoder);
                             });
    snapshot.catalogSets = reader.optionalStringArray("catalogSets").value_or(std::vector<std::string>{});
    snapshot.catalogFolders = reader.optionalStringArray("catalogFolders").value_or(std::vector<std::string>{});
    // The one key with no fallback: a document without items is not taken for an empty catalog.
    snapshot.items = json::decodeEach(reader.require("items"), reader.pathTo("items"),
                                      [&](const CatalogJSONValue &item, const JSONCodingPath &path) {
                                          // The record's own decoder reads the dates itself, so a
                                          // second reader over the same value checks the six date
                                          // keys first, with the item's path in the error.
                                          const JSONObjectReader itemReader(item, path, decoder);
                                          for (const std::string_view key : itemDateKeys)
                                              refuseFractionalDate(itemReader, key);
                                          return SavedBrowserItem::fromJSON(item, path, decoder);
                                      });
    return snapshot;
}

// Members are printed in key order, so equal JSON values give the same bytes.
std::string PondlarkCatalogSnapshot::encoded() const
{
    return prettyCatalogJSON(toJSON());
}

// The text is parsed completely before any field is looked at, so a syntax error is reported ahead
// of a missing or mistyped key.
PondlarkCatalogSnapshot PondlarkCatalogSnapshot::decoded(std::string_view text)
{
    return fromJSON(parseCatalogJSON(text));
}

} // namespace pondlark
