// The whole-item JSON form of older catalogs' item_json column.
#include "records/CatalogItemJSON.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks the JSON form of a whole item in both directions. The tests start from requiredOnly, a
// text with just the required keys, and decode it as it stands or with one key changed by patched.
// The round-trip test instead fills in the decoded struct and encodes that. encode gives text
// rather than a value, so key order, spelling and left-out keys can be compared as strings. The
// keys of requiredOnly must stay in sorted order, because one test expects the very same text
// back.
const char *requiredOnly =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","originalStatus":"Original found",)"
    R"("previewStatus":"Imported original","rotationDegrees":0,"source":{"kind":"folderImport"},)"
    R"("subtitle":"","title":"IMG_0001"})";

// Takes a parsed value so that the result of patched can be decoded without being written to text
// first.
CatalogItemJSON decode(const CatalogJSONValue &value)
{
    return CatalogItemJSON::fromJSON(value, {}, CatalogJSONDecoder::catalog());
}

CatalogItemJSON decode(const std::string &text)
{
    return decode(parseCatalogJSON(text));
}

std::string encode(const CatalogItemJSON &item)
{
    // One encoder both builds the value and writes its text, so the two steps follow the same
    // settings.
    const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
    return encoder.text(item.toJSON(encoder));
}

// The required-keys object with one key replaced (a path into source or thumbnailByteRange
// allowed as "outer.inner") or, for a null value pointer, removed.
CatalogJSONValue patched(const std::string &key, const char *valueText)
{
    CatalogJSONValue value = parseCatalogJSON(requiredOnly);
    // object points into value, so edits through it change what is returned; a dotted key moves it
    // one level down.
    CatalogJSONObject *object = value.asObject();
    std::string leaf = key;
    if (const auto dot = key.find('.'); dot != std::string::npos) {
        const std::string outer = key.substr(0, dot);
        // thumbnailByteRange is not a required key, so a complete range is put in before its inner
        // key is edited. Removing "thumbnailByteRange.lowerBound" then leaves {"upperBound":1},
        // where the missing bound is what is wrong. source is already present and keeps its own
        // content.
        if (!object->contains(outer))
            (*object)[outer] = parseCatalogJSON(R"({"lowerBound":0,"upperBound":1})");
        object = (*object)[outer].asObject();
        leaf = key.substr(dot + 1);
    }
    // A null pointer and the text "null" are different cases: the first erases the key, the second
    // stores a JSON null under it.
    if (valueText)
        (*object)[leaf] = parseCatalogJSON(valueText);
    else
        object->erase(leaf);
    return value;
}

// Absent optional keys decode to nullopt and are left out again on writing, so nothing is added to
// the text on the way through.
TEST(CatalogItemJSON, RequiredKeysAloneDecodeAndReencodeUnchanged)
{
    const CatalogItemJSON item = decode(std::string(requiredOnly));
    EXPECT_EQ(item.source, (CatalogItemJSON::SavedSource{"folderImport", std::nullopt}));
    EXPECT_EQ(item.previewStatus, "Imported original");
    EXPECT_EQ(item.rating, std::nullopt);
    EXPECT_EQ(item.isFlippedHorizontally, std::nullopt);
    EXPECT_EQ(item.keywords, std::nullopt);
    EXPECT_EQ(item.metadata, std::nullopt);
    EXPECT_EQ(encode(item), requiredOnly);

    // An explicit null in an optional field reads the same as an absent key. Required keys do not
    // allow this; see the null title among the malformed records.
    EXPECT_EQ(decode(patched("rating", "null")).rating, std::nullopt);
    EXPECT_EQ(decode(patched("isFlippedVertically", "null")).isFlippedVertically, std::nullopt);
    // The bounds are taken as they stand: 10 to 5 decodes without an error, so code that uses the
    // range cannot assume that lowerBound is the smaller one.
    EXPECT_EQ(decode(patched("thumbnailByteRange", R"({"lowerBound":10,"upperBound":5})")).thumbnailByteRange,
              (CatalogItemJSON::SavedByteRange{10, 5}));
}

// A field missed by either the writer or the reader would come back as nullopt and break the final
// comparison. A new optional field needs a value here to be covered.
TEST(CatalogItemJSON, EveryFieldRoundTrips)
{
    CatalogItemJSON item = decode(std::string(requiredOnly));
    item.subtitle = "Trip";
    item.volumeName = "Photos";
    item.filePath = "/Volumes/Photos/IMG_0001.HEIC";
    item.thumbnailFilePath = "/tmp/thumbs.bin";
    item.thumbnailByteRange = CatalogItemJSON::SavedByteRange{128, 4096};
    item.presentationAssetFilePath = "/tmp/asset.mov";
    item.presentationAssetRole = CatalogPresentationAssetRole::stillImage;
    item.source = {"catalogImport", "Old Catalog"};
    item.rating = 4;
    item.colorLabel = "Red";
    item.labelText = "Select";
    item.keywords = std::vector<std::string>{"a", "b"};
    // An empty list is not an absent one: if people were dropped on writing, it would come back as
    // nullopt.
    item.people = std::vector<std::string>{};
    item.categories = std::vector<std::string>{"c"};
    item.catalogSets = std::vector<std::string>{"Trips/2024"};
    item.catalogSetSortIndexes = std::map<std::string, std::int64_t>{{"Trips/2024", 3}, {"Other", -1}};
    item.hierarchicalKeywords = std::vector<std::string>{"Places|Sydney"};
    item.sidecarPath = "/Volumes/Photos/IMG_0001.xmp";
    item.metadataSyncStatus = "in_sync";
    // The times are whole seconds since 1970, which the text form can hold exactly: 1709647629 is
    // 2024-03-05T14:07:09Z.
    item.sidecarLastReadAt = 1709647629;
    item.sidecarLastWrittenAt = 1709647630;
    item.sidecarModifiedAt = 1709647631;
    item.metadataModifiedAt = 1709647632;
    item.filesystemCreatedAt = 1709647633;
    item.originalContentSHA256 = "ab12";
    item.notes = "note";
    item.filesystemModifiedAt = 1709647634;
    item.rotationDegrees = 270;
    item.isFlippedHorizontally = true;
    item.isFlippedVertically = false;
    // metadata is absent until emplace makes a default record; loadedAt is then set so that the
    // expected text is fixed.
    item.metadata.emplace();
    item.metadata->loadedAt = 1709647629;
    item.metadata->unknownFields = {{"future", parseCatalogJSON("[1.5]")}};

    const std::string text = encode(item);
    EXPECT_NE(text.find(R"("presentationAssetRole":"still_image")"), std::string::npos) << text;
    // The map is written in key order, so Other comes before Trips/2024 whatever the order of
    // insertion.
    EXPECT_NE(text.find(R"("catalogSetSortIndexes":{"Other":-1,"Trips/2024":3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("sidecarLastReadAt":"2024-03-05T14:07:09Z")"), std::string::npos) << text;
    // An unknown metadata key is written beside the known ones and sorted among them, and keywords
    // appears even when it is empty.
    EXPECT_NE(text.find(R"("metadata":{"future":[1.5],"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})"),
              std::string::npos)
        << text;
    EXPECT_EQ(decode(text), item);
}

TEST(CatalogItemJSON, UnknownKeysAreDroppedHereButKeptInsideMetadata)
{
    // sortIndex sits at the item's own level, where nothing keeps it. Below, rating is a field of
    // the item but an unknown key inside metadata, so there it is carried over and written back.
    CatalogJSONValue value = patched("sortIndex", "12");
    (*value.asObject())["metadata"] = parseCatalogJSON(R"({"loadedAt":"2024-03-05T14:07:09Z","rating":5})");
    const std::string text = encode(decode(value));
    EXPECT_EQ(text.find("sortIndex"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("metadata":{"keywords":[],"loadedAt":"2024-03-05T14:07:09Z","rating":5})"),
              std::string::npos)
        << text;
}

TEST(CatalogItemJSON, MalformedRecordsFail)
{
    struct Case {
        const char *key;
        const char *value; // null removes the key
    };
    // No value is converted to fit: 1 is not a flag, true is not a number of degrees and "4" is
    // not a rating. Role names must match exactly, including case.
    const Case cases[] = {
        {"id", nullptr},
        {"title", nullptr},
        {"subtitle", nullptr},
        {"source", nullptr},
        {"previewStatus", nullptr},
        {"originalStatus", nullptr},
        {"rotationDegrees", nullptr},
        {"title", "null"},
        {"source.kind", nullptr},
        {"thumbnailByteRange.lowerBound", nullptr},
        {"thumbnailByteRange.upperBound", nullptr},
        {"id", R"("not-a-uuid")"},
        {"presentationAssetRole", R"("image")"},
        {"presentationAssetRole", R"("Video")"},
        {"source", R"("folderImport")"},
        {"rating", "4.5"},
        {"rating", R"("4")"},
        {"rotationDegrees", "true"},
        {"isFlippedHorizontally", "1"},
        {"keywords", R"("a")"},
        {"catalogSetSortIndexes", R"({"Trips":"1"})"},
        {"catalogSetSortIndexes", "[1]"},
        {"sidecarLastReadAt", R"("yesterday")"},
        {"metadata", R"({"iso":"100"})"},
        {"metadata", "[]"},
    };
    for (const Case &c : cases)
        EXPECT_THROW(decode(patched(c.key, c.value)), CatalogDecodingError)
            << c.key << " = " << (c.value ? c.value : "(removed)");

    // The whole value must be an object with the required keys; an empty object fails as an empty
    // array does.
    EXPECT_THROW(decode(std::string("{}")), CatalogDecodingError);
    EXPECT_THROW(decode(std::string("[]")), CatalogDecodingError);
    // The counterpart to the two bad role names above: the same key with "video" decodes, so it is
    // the spelling that makes them fail.
    EXPECT_EQ(decode(patched("presentationAssetRole", R"("video")")).presentationAssetRole,
              CatalogPresentationAssetRole::video);
}

} // namespace
} // namespace pondlark
