// JSON form of the whole-item record of older catalogs. Keys it does not know are dropped.
#include "records/CatalogItemJSON.h"

namespace pondlark {

namespace {

// An absent record leaves its key out altogether. A present one is encoded with the writer's own
// encoder and the path of its key, so Record must offer toJSON(encoder, path), as SavedByteRange
// and the item metadata do.
template <class Record>
void setNested(JSONObjectWriter &writer, std::string_view key, const std::optional<Record> &record)
{
    if (record)
        writer.set(key, record->toJSON(writer.encoder(), writer.pathTo(key)));
}

// Reads an object of set name to integer position. The decoder parameter goes unused; it gives the
// function the same parameters as the fromJSON functions, so that optionalNested can take it in
// fromJSON below.
std::map<std::string, std::int64_t> decodeSortIndexes(const CatalogJSONValue &value,
                                                      const JSONCodingPath &path, const CatalogJSONDecoder &)
{
    std::map<std::string, std::int64_t> indexes;
    for (const auto &[key, index] : json::decodeObject(value, path)) {
        // A fresh copy of the path for each entry, so the key of one entry does not pile up on the
        // path of the next and a decoding error can point at the entry itself.
        JSONCodingPath entryPath = path;
        entryPath.push_back(key);
        indexes.emplace(key, json::decodeInteger(index, entryPath));
    }
    return indexes;
}

// Counterpart of decodeSortIndexes. An empty map becomes an empty object, which stays distinct
// from the absent key that toJSON leaves for a missing map.
CatalogJSONValue encodeSortIndexes(const std::map<std::string, std::int64_t> &indexes)
{
    CatalogJSONObject object;
    for (const auto &[key, index] : indexes)
        object.emplace(key, json::encodeInteger(index));
    return CatalogJSONValue::object(std::move(object));
}

} // namespace

// The kind is a plain text beside the name, a flat shape unlike that of CatalogItemSource::toJSON,
// which uses the kind itself as the key. The two forms cannot be read by each other's fromJSON.
CatalogJSONValue CatalogItemJSON::SavedSource::toJSON(const CatalogJSONEncoder &encoder,
                                                      const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setString("kind", kind);
    writer.setString("name", name);
    return writer.finish();
}

// Any kind text is accepted and kept as it stands; choosing a source from it is not done here.
// CatalogItemSource::fromStoredKind takes just such a pair of a text and an optional name.
CatalogItemJSON::SavedSource CatalogItemJSON::SavedSource::fromJSON(const CatalogJSONValue &value,
                                                                    const JSONCodingPath &path,
                                                                    const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    // The braces fill the members in order of declaration, so kind must stay declared before name.
    return {reader.requiredString("kind"), reader.optionalString("name")};
}

// Both bounds are written unconditionally, as fromJSON requires both. An item without a range has
// no such object at all, because setNested skips it.
CatalogJSONValue CatalogItemJSON::SavedByteRange::toJSON(const CatalogJSONEncoder &encoder,
                                                         const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setInteger("lowerBound", lowerBound);
    writer.setInteger("upperBound", upperBound);
    return writer.finish();
}

// The bounds are taken as stored, even when the lower lies above the upper.
CatalogItemJSON::SavedByteRange CatalogItemJSON::SavedByteRange::fromJSON(const CatalogJSONValue &value,
                                                                          const JSONCodingPath &path,
                                                                          const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    SavedByteRange range;
    // Both bounds are required once the object is present; a range with just one of them is not
    // accepted as half open.
    range.lowerBound = reader.requiredInteger("lowerBound");
    range.upperBound = reader.requiredInteger("upperBound");
    return range;
}

// Writes the same keys that fromJSON reads. A key added or renamed here must change there too,
// because the reader takes up just the keys it names and an unmatched one would be lost on the
// next read.
CatalogJSONValue CatalogItemJSON::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("id", id);
    writer.setString("title", title);
    writer.setString("subtitle", subtitle);
    writer.setString("volumeName", volumeName);
    writer.setString("filePath", filePath);
    writer.setString("thumbnailFilePath", thumbnailFilePath);
    setNested(writer, "thumbnailByteRange", thumbnailByteRange);
    writer.setString("presentationAssetFilePath", presentationAssetFilePath);
    writer.setEnumeration("presentationAssetRole", presentationAssetRole);
    // The source is a required part of the record, so it is set directly and not through
    // setNested, which would allow it to be missing.
    writer.set("source", source.toJSON(encoder, writer.pathTo("source")));
    // The statuses and the color label travel as texts, not enumerations, so a text outside the
    // tables in CatalogEnumerations.h passes through unchanged. The asset role above is the
    // exception and goes through its enumeration.
    writer.setString("previewStatus", previewStatus);
    writer.setString("originalStatus", originalStatus);
    writer.setInteger("rating", rating);
    writer.setString("colorLabel", colorLabel);
    writer.setString("labelText", labelText);
    // Absent and empty lists are kept apart: an absent list writes no key, while an empty one is
    // still passed to the writer. The same holds for the lists and the index map that follow.
    if (keywords)
        writer.setStringArray("keywords", *keywords);
    if (people)
        writer.setStringArray("people", *people);
    if (categories)
        writer.setStringArray("categories", *categories);
    if (catalogSets)
        writer.setStringArray("catalogSets", *catalogSets);
    if (catalogSetSortIndexes)
        writer.set("catalogSetSortIndexes", encodeSortIndexes(*catalogSetSortIndexes));
    if (hierarchicalKeywords)
        writer.setStringArray("hierarchicalKeywords", *hierarchicalKeywords);
    writer.setString("sidecarPath", sidecarPath);
    writer.setString("metadataSyncStatus", metadataSyncStatus);
    writer.setDate("sidecarLastReadAt", sidecarLastReadAt);
    writer.setDate("sidecarLastWrittenAt", sidecarLastWrittenAt);
    writer.setDate("sidecarModifiedAt", sidecarModifiedAt);
    writer.setDate("metadataModifiedAt", metadataModifiedAt);
    writer.setDate("filesystemCreatedAt", filesystemCreatedAt);
    writer.setString("originalContentSHA256", originalContentSHA256);
    writer.setString("notes", notes);
    writer.setDate("filesystemModifiedAt", filesystemModifiedAt);
    writer.setInteger("rotationDegrees", rotationDegrees);
    writer.setBool("isFlippedHorizontally", isFlippedHorizontally);
    writer.setBool("isFlippedVertically", isFlippedVertically);
    setNested(writer, "metadata", metadata);
    return writer.finish();
}

// The record needs id, title, subtitle, source, previewStatus, originalStatus and rotationDegrees;
// the remaining fields may be absent. Absence is kept as such and no default is put in, so a
// caller can tell a missing rating from a rating of 0.
CatalogItemJSON CatalogItemJSON::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                          const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogItemJSON item;
    item.id = reader.requiredUuid("id");
    item.title = reader.requiredString("title");
    item.subtitle = reader.requiredString("subtitle");
    item.volumeName = reader.optionalString("volumeName");
    item.filePath = reader.optionalString("filePath");
    item.thumbnailFilePath = reader.optionalString("thumbnailFilePath");
    // Passes the function itself, to be applied to the value when the key is there; the sort
    // indexes and the metadata are read in the same way.
    item.thumbnailByteRange = reader.optionalNested("thumbnailByteRange", SavedByteRange::fromJSON);
    item.presentationAssetFilePath = reader.optionalString("presentationAssetFilePath");
    // The stored texts of this role are "still_image" and "video", which differ from the
    // enumerator names. The second argument is the type's name as text.
    item.presentationAssetRole = reader.optionalEnumeration<CatalogPresentationAssetRole>(
        "presentationAssetRole", "CatalogPresentationAssetRole");
    // require gives the raw value, so the path of the key is built separately and handed on; with
    // the outer path alone, an error inside the source would point at the item.
    item.source = SavedSource::fromJSON(reader.require("source"), reader.pathTo("source"), decoder);
    // Kept as text without checking it against the known statuses. parseCatalogPreviewStatus and
    // parseCatalogOriginalStatus are the tolerant step that turns such texts into enumerations.
    item.previewStatus = reader.requiredString("previewStatus");
    item.originalStatus = reader.requiredString("originalStatus");
    item.rating = reader.optionalInteger("rating");
    item.colorLabel = reader.optionalString("colorLabel");
    item.labelText = reader.optionalString("labelText");
    item.keywords = reader.optionalStringArray("keywords");
    item.people = reader.optionalStringArray("people");
    item.categories = reader.optionalStringArray("categories");
    item.catalogSets = reader.optionalStringArray("catalogSets");
    // The index map is independent of the catalogSets list: nothing here checks that its names
    // occur in that list, or that each set has an index.
    item.catalogSetSortIndexes = reader.optionalNested("catalogSetSortIndexes", decodeSortIndexes);
    item.hierarchicalKeywords = reader.optionalStringArray("hierarchicalKeywords");
    item.sidecarPath = reader.optionalString("sidecarPath");
    item.metadataSyncStatus = reader.optionalString("metadataSyncStatus");
    item.sidecarLastReadAt = reader.optionalDate("sidecarLastReadAt");
    item.sidecarLastWrittenAt = reader.optionalDate("sidecarLastWrittenAt");
    item.sidecarModifiedAt = reader.optionalDate("sidecarModifiedAt");
    item.metadataModifiedAt = reader.optionalDate("metadataModifiedAt");
    item.filesystemCreatedAt = reader.optionalDate("filesystemCreatedAt");
    item.originalContentSHA256 = reader.optionalString("originalContentSHA256");
    item.notes = reader.optionalString("notes");
    item.filesystemModifiedAt = reader.optionalDate("filesystemModifiedAt");
    // Required, unlike the two flips after it, and taken as stored: no check limits it to quarter
    // turns or to a single full turn.
    item.rotationDegrees = reader.requiredInteger("rotationDegrees");
    item.isFlippedHorizontally = reader.optionalBool("isFlippedHorizontally");
    item.isFlippedVertically = reader.optionalBool("isFlippedVertically");
    item.metadata = reader.optionalNested("metadata", CatalogItemMetadata::fromJSON);
    return item;
}

} // namespace pondlark
