// The metadata_json form of item metadata: keys, defaults, strictness and carry-over.
#include "CatalogMetadataFixtures.h"
#include "records/CatalogItemMetadata.h"
#include "support/CatalogPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pondlark {
namespace {

using testing::fullMetadata;
using testing::march5;

CatalogItemMetadata loadedOn(CatalogTime time)
{
    CatalogItemMetadata metadata;
    metadata.loadedAt = time;
    return metadata;
}

std::set<std::string, std::less<>> keysOf(const CatalogJSONValue &value)
{
    std::set<std::string, std::less<>> keys;
    for (const auto &entry : *value.asObject())
        keys.insert(entry.first);
    return keys;
}

TEST(CatalogItemMetadata, FullRecordRoundTripsThroughItsText)
{
    const CatalogItemMetadata metadata = fullMetadata();
    const std::string text = metadata.jsonText();
    EXPECT_NE(text.find(R"("sourcePath":"/Volumes/Photos/2024/IMG_0001.HEIC")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("loadedAt":"2024-03-05T14:07:09Z")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("fileSizeBytes":9000000000,"focalLengthMillimeters":24.5,"gpsLatitude":-33.8688)"),
              std::string::npos)
        << text;
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(text), metadata);

    auto expectedKeys = CatalogItemMetadata::knownKeys();
    EXPECT_EQ(expectedKeys.size(), 41u);
    expectedKeys.insert("rating");
    EXPECT_EQ(keysOf(metadata.toJSON(CatalogJSONEncoder::catalog())), expectedKeys);
}

TEST(CatalogItemMetadata, EmptyObjectTakesTheDefaults)
{
    const CatalogTime before = catalogNow();
    const CatalogItemMetadata metadata = CatalogItemMetadata::fromJSONText("{}");
    const CatalogTime after = catalogNow();
    EXPECT_GE(metadata.loadedAt, before);
    EXPECT_LE(metadata.loadedAt, after);

    CatalogItemMetadata expected;
    expected.loadedAt = metadata.loadedAt;
    EXPECT_EQ(metadata, expected);
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(
                  R"({"keywords":null,"title":null,"loadedAt":"2024-03-05T14:07:09Z"})"),
              loadedOn(march5));

    EXPECT_EQ(loadedOn(march5).jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})");
}

TEST(CatalogItemMetadata, UnknownKeysCarryOverButNeverShadowFields)
{
    const CatalogItemMetadata read =
        CatalogItemMetadata::fromJSONText(R"({"loadedAt":"2024-03-05T14:07:09Z","rating":5,"Title":"x"})");
    EXPECT_EQ(read.unknownFields,
              (CatalogJSONObject{{"rating", parseCatalogJSON("5")}, {"Title", parseCatalogJSON(R"("x")")}}));
    EXPECT_EQ(read.jsonText(), R"({"Title":"x","keywords":[],"loadedAt":"2024-03-05T14:07:09Z","rating":5})");

    CatalogItemMetadata shadowed = loadedOn(march5);
    shadowed.unknownFields = {{"title", parseCatalogJSON(R"("shadow")")},
                              {"keywords", parseCatalogJSON("7")}};
    EXPECT_EQ(shadowed.jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})");
    shadowed.title = "Own";
    EXPECT_EQ(shadowed.jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z","title":"Own"})");
    EXPECT_TRUE(CatalogItemMetadata::fromJSONText(shadowed.jsonText()).unknownFields.empty());

    CatalogItemMetadata other = read;
    other.unknownFields.at("rating") = parseCatalogJSON("4");
    EXPECT_NE(other, read);
}

TEST(CatalogItemMetadata, WrongTypesAndBadNestedRecordsFailTheWholeRecord)
{
    const char *cases[] = {
        "[]",
        R"({"fileSizeBytes":"1024"})",
        R"({"iso":100.5})",
        R"({"pixelWidth":true})",
        R"({"fileSizeBytes":9223372036854775808})",
        R"({"title":{}})",
        R"({"gpsLatitude":"51.5"})",
        R"({"keywords":"travel"})",
        R"({"keywords":["a",1]})",
        R"({"loadedAt":1709647629})",
        R"({"captureDate":"yesterday"})",
        R"({"aiOriginAssessment":"generated"})",
        R"({"aiOriginAssessment":{"kind":"robot"}})",
        R"({"aiOriginAssessment":{"validationStatus":"maybe"}})",
        R"({"aiOriginAssessment":{"manualOverride":1}})",
        R"({"aiOriginAssessment":{"version":"2"}})",
        R"({"aiOriginAssessment":{"evidence":{"signed":"c2pa"}}})",
        R"({"provenanceImport":{"observations":[],"diagnostics":[]}})",
        R"({"provenanceImport":{"version":1,"diagnostics":[]}})",
        R"({"provenanceImport":{"version":1,"observations":null,"diagnostics":[]}})",
        R"({"provenanceImport":{"version":1,"observations":[]}})",
        R"({"provenanceImport":{"version":1,"diagnostics":[],"observations":[{"field":"colour","value":"v","source":"s","basis":"embedded"}]}})",
        R"({"provenanceImport":{"version":1,"diagnostics":[],"observations":[{"field":"seed","source":"s","basis":"embedded"}]}})",
        R"({"provenanceImport":{"version":1,"diagnostics":[],"observations":[{"field":"seed","value":"v","source":"s"}]}})",
        R"({"provenanceImport":{"version":1,"diagnostics":[],"observations":[{"field":"seed","value":"v","source":"s","basis":"embedded","scope":"everywhere"}]}})",
        R"({"familyReview":{"status":"accepted","reviewedAt":"2024-03-05T14:07:09Z"}})",
        R"({"familyReview":{"childID":"not-a-uuid","status":"accepted","reviewedAt":"2024-03-05T14:07:09Z"}})",
        R"({"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"maybe","reviewedAt":"2024-03-05T14:07:09Z"}})",
        R"({"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"accepted"}})",
        R"({"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"accepted","reviewedAt":"2024-03-05T14:07:09Z","suggestionScore":1.5}})",
        R"({"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"accepted","reviewedAt":"2024-03-05T14:07:09Z","suggestionEvidence":[{"kind":"hunch","detail":"d"}]}})",
        R"({"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"accepted","reviewedAt":"2024-03-05T14:07:09Z","suggestionEvidence":[{"kind":"exactPrompt"}]}})",
    };
    for (const char *text : cases)
        EXPECT_THROW(CatalogItemMetadata::fromJSONText(text), CatalogDecodingError) << text;

    EXPECT_EQ(CatalogItemMetadata::fromJSONText(R"({"iso":100})").iso, 100);
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(R"({"iso":100.0})").iso, 100);
}

TEST(CatalogItemMetadata, TimesKeepOnlyWholeSeconds)
{
    CatalogItemMetadata written = loadedOn(march5);
    written.captureDate = march5 + 0.75;
    const CatalogItemMetadata read = CatalogItemMetadata::fromJSONText(written.jsonText());
    EXPECT_EQ(read.captureDate, march5);
    EXPECT_NE(read, written);
}

TEST(CatalogItemMetadata, NumbersWithoutAJSONFormAreLeftOut)
{
    CatalogItemMetadata metadata = loadedOn(march5);
    metadata.gpsLatitude = std::numeric_limits<double>::quiet_NaN();
    metadata.gpsLongitude = std::numeric_limits<double>::infinity();
    metadata.aperture = -std::numeric_limits<double>::infinity();
    metadata.focalLengthMillimeters = 1e-200; // finite, but beyond the decimal range the reader accepts
    metadata.title = "kept";

    std::string text;
    ASSERT_NO_THROW(text = metadata.jsonText());
    EXPECT_EQ(text, R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z","title":"kept"})");
    const CatalogItemMetadata read = CatalogItemMetadata::fromJSONText(text);
    EXPECT_EQ(read.gpsLatitude, std::nullopt);
    EXPECT_EQ(read.focalLengthMillimeters, std::nullopt);
    EXPECT_EQ(read.title, "kept");
}

} // namespace
} // namespace pondlark
