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

// Checks how a metadata record becomes JSON text and is read back. The earlier tests use jsonText
// and fromJSONText, the general pair, whose reader throws CatalogDecodingError on input it cannot
// accept. The last two hold the direct pair, appendFlatJSONText and fromFlatJSONText, against it.
// The direct pair may decline a record or text, but where it answers it must agree with the
// general one. Since a text without loadedAt takes the current time, loadedOn gives records a
// fixed one so that whole texts can be compared.
CatalogItemMetadata loadedOn(CatalogTime time)
{
    CatalogItemMetadata metadata;
    metadata.loadedAt = time;
    return metadata;
}

// Gathers the top-level keys only. value must be an object, as the result of asObject is
// dereferenced unchecked.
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
    // 9000000000 does not fit in 32 bits, so this also shows that the file size keeps its full
    // width.
    EXPECT_NE(text.find(R"("fileSizeBytes":9000000000,"focalLengthMillimeters":24.5,"gpsLatitude":-33.8688)"),
              std::string::npos)
        << text;
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(text), metadata);

    // auto makes a copy, so the insert below does not touch the known set. Its 41 names and the
    // fixture's one unknown key, rating, must be exactly what is written. A field added to the
    // record therefore needs a new count here and a value in fullMetadata, or its key is missing
    // from the output.
    auto expectedKeys = CatalogItemMetadata::knownKeys();
    EXPECT_EQ(expectedKeys.size(), 41u);
    expectedKeys.insert("rating");
    EXPECT_EQ(keysOf(metadata.toJSON(CatalogJSONEncoder::catalog())), expectedKeys);
}

TEST(CatalogItemMetadata, EmptyObjectTakesTheDefaults)
{
    // loadedAt is the one default here that is not a constant, so it can only be bracketed by two
    // readings of the clock; the expected record then takes it over.
    const CatalogTime before = catalogNow();
    const CatalogItemMetadata metadata = CatalogItemMetadata::fromJSONText("{}");
    const CatalogTime after = catalogNow();
    EXPECT_GE(metadata.loadedAt, before);
    EXPECT_LE(metadata.loadedAt, after);

    CatalogItemMetadata expected;
    expected.loadedAt = metadata.loadedAt;
    EXPECT_EQ(metadata, expected);
    // A null list or text counts as absent, so keywords becomes an empty list and title stays
    // nullopt.
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(
                  R"({"keywords":null,"title":null,"loadedAt":"2024-03-05T14:07:09Z"})"),
              loadedOn(march5));

    // The smallest text a record gives: keywords is written even when empty, while absent optional
    // fields leave no key.
    EXPECT_EQ(loadedOn(march5).jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})");
}

TEST(CatalogItemMetadata, UnknownKeysCarryOverButNeverShadowFields)
{
    const CatalogItemMetadata read =
        CatalogItemMetadata::fromJSONText(R"({"loadedAt":"2024-03-05T14:07:09Z","rating":5,"Title":"x"})");
    // Keys are matched with their case, so "Title" is an unknown key and does not fill title.
    EXPECT_EQ(read.unknownFields,
              (CatalogJSONObject{{"rating", parseCatalogJSON("5")}, {"Title", parseCatalogJSON(R"("x")")}}));
    // Unknown and known keys are sorted together by byte, which puts the capital T before the
    // lower-case keys.
    EXPECT_EQ(read.jsonText(), R"({"Title":"x","keywords":[],"loadedAt":"2024-03-05T14:07:09Z","rating":5})");

    // The title field is absent here, yet the unknown "title" is still not written. If it were,
    // the next reading would take "shadow" for the field's own value.
    CatalogItemMetadata shadowed = loadedOn(march5);
    shadowed.unknownFields = {{"title", parseCatalogJSON(R"("shadow")")},
                              {"keywords", parseCatalogJSON("7")}};
    EXPECT_EQ(shadowed.jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})");
    shadowed.title = "Own";
    EXPECT_EQ(shadowed.jsonText(), R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z","title":"Own"})");
    EXPECT_TRUE(CatalogItemMetadata::fromJSONText(shadowed.jsonText()).unknownFields.empty());

    // Unknown fields count in comparisons: a rating of 4 instead of 5 makes the records differ.
    CatalogItemMetadata other = read;
    other.unknownFields.at("rating") = parseCatalogJSON("4");
    EXPECT_NE(other, read);
}

TEST(CatalogItemMetadata, WrongTypesAndBadNestedRecordsFailTheWholeRecord)
{
    // Well-formed JSON that does not fit the record. 9223372036854775808 is one above the largest
    // 64-bit signed integer. A bad name or missing key deep inside a nested record fails
    // everything, rather than dropping only that nested part. Null is no way out there either:
    // null observations fail, although null keywords are accepted.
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
    // What counts is the value and not its spelling: 100.0 is a whole number and is accepted,
    // while 100.5 above is not.
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(R"({"iso":100.0})").iso, 100);
}

TEST(CatalogItemMetadata, TimesKeepOnlyWholeSeconds)
{
    CatalogItemMetadata written = loadedOn(march5);
    // The fraction is cut off, not rounded: 0.75 would round up to the next second, but march5
    // itself comes back.
    written.captureDate = march5 + 0.75;
    const CatalogItemMetadata read = CatalogItemMetadata::fromJSONText(written.jsonText());
    EXPECT_EQ(read.captureDate, march5);
    // As a result, a record whose times have fractions does not equal its own reading from text.
    EXPECT_NE(read, written);
}

TEST(CatalogItemMetadata, NumbersWithoutAJSONFormAreLeftOut)
{
    // JSON has no spelling for NaN or the infinities. Such a field loses its key, and the rest of
    // the record is still written.
    CatalogItemMetadata metadata = loadedOn(march5);
    metadata.gpsLatitude = std::numeric_limits<double>::quiet_NaN();
    metadata.gpsLongitude = std::numeric_limits<double>::infinity();
    metadata.aperture = -std::numeric_limits<double>::infinity();
    metadata.focalLengthMillimeters = 1e-200; // finite, but beyond the decimal range the reader accepts
    metadata.title = "kept";

    std::string text;
    // text is declared outside the macro because the checks below need it after the statement has
    // run.
    ASSERT_NO_THROW(text = metadata.jsonText());
    EXPECT_EQ(text, R"({"keywords":[],"loadedAt":"2024-03-05T14:07:09Z","title":"kept"})");
    const CatalogItemMetadata read = CatalogItemMetadata::fromJSONText(text);
    // The loss is silent: on reading, a dropped number looks the same as one that was never set.
    EXPECT_EQ(read.gpsLatitude, std::nullopt);
    EXPECT_EQ(read.focalLengthMillimeters, std::nullopt);
    EXPECT_EQ(read.title, "kept");
}

// The text written field by field is the text of the JSON value, for every kind of value a
// record without nested records holds; records it cannot write say so, and jsonText decides.
TEST(CatalogItemMetadata, FlatTextIsTheTextOfTheJSONValue)
{
    // fullMetadata has all three nested records set, and any one of them would make the direct
    // writer decline.
    const auto flat = [] {
        CatalogItemMetadata metadata = fullMetadata();
        metadata.aiOriginAssessment.reset();
        metadata.provenanceImport.reset();
        metadata.familyReview.reset();
        return metadata;
    };
    // Each case changes its own copy of the flat record, so the cases do not affect one another.
    const auto with = [&](auto change) {
        CatalogItemMetadata metadata = flat();
        change(metadata);
        return metadata;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char *, CatalogItemMetadata>> cases{
        {"only the required keys", loadedOn(march5)},
        {"every flat field and an unknown key", flat()},
        {"unknown keys before, between and after the known ones, and one shadowing a field",
         with([](CatalogItemMetadata &m) {
             // These replace the fixture's unknown fields. The empty key and AAA sort before the
             // known keys, isoish falls among them with iso as its prefix, and the last key comes
             // after them and needs escapes itself. title is set as a field, so the unknown one
             // must give way.
             m.unknownFields = {{"AAA", parseCatalogJSON(R"([1,"two",{"b":null,"a":[true,false]}])")},
                                {"isoish", parseCatalogJSON("-0.50e3")},
                                {"title", parseCatalogJSON(R"("not the title")")},
                                {"zz\n\"key/", parseCatalogJSON(R"({"x":"\u0001\/"})")},
                                {"", parseCatalogJSON("{}")}};
         })},
        {"an unknown key under an absent field", with([](CatalogItemMetadata &m) {
             // An unknown key named like a field stays out even when that field is absent, so the
             // direct writer cannot simply fill the gap with it.
             m.title.reset();
             m.unknownFields = {{"title", parseCatalogJSON("1")}, {"keywords", parseCatalogJSON("2")}};
         })},
        {"texts that need escapes", with([](CatalogItemMetadata &m) {
             // The zero is added as a char because a literal turned into a std::string ends at its
             // first zero. The characters after it cover a control character, 0x7F and letters of
             // several bytes.
             m.caption = std::string("quote \" backslash \\ slash / tab \t nul ") + '\0' + " \x1f \x7f é 🌊";
             m.title = "";
             m.keywords = {"", "a\"b", "\n"};
         })},
        {"no keywords", with([](CatalogItemMetadata &m) { m.keywords.clear(); })},
        {"numbers at their limits", with([](CatalogItemMetadata &m) {
             m.fileSizeBytes = std::numeric_limits<std::int64_t>::max();
             m.iso = std::numeric_limits<std::int64_t>::min();
             m.pixelWidth = 0;
             m.aperture = -0.0;
             m.focalLengthMillimeters = 1e300;
             // The smallest positive double, far below the 1e-200 that the general writer leaves
             // out. Both writers must treat it alike.
             m.gpsLatitude = 5e-324;
             // The sum is 0.30000000000000004, which needs 17 digits to be read back as the same
             // double.
             m.gpsLongitude = 0.1 + 0.2;
         })},
        {"numbers without a JSON form", with([&](CatalogItemMetadata &m) {
             m.aperture = nan;
             m.gpsLatitude = infinity;
             m.gpsLongitude = -infinity;
         })},
        {"times with fractions and before 1970", with([](CatalogItemMetadata &m) {
             m.loadedAt = march5 + 0.75;
             // Before 1970, cutting and rounding down part ways: -86400.25 cut towards zero is
             // 1969-12-31T00:00:00Z, rounded down it is 1969-12-30T23:59:59Z. Both writers must
             // choose the same.
             m.createdAt = -86400.25;
             m.captureDate = 0;
         })},
    };
    for (const auto &[name, metadata] : cases) {
        SCOPED_TRACE(name);
        // The text starts with content to show that the writer appends and leaves what is already
        // there alone.
        std::string text = "kept ";
        ASSERT_TRUE(metadata.appendFlatJSONText(text));
        EXPECT_EQ(text, "kept " + metadata.jsonText());
    }

    // A NaN coordinate merely loses its key, but a NaN time makes the direct writer decline the
    // record. 1e12 seconds lies beyond the year 30000, which four digits cannot express.
    const std::vector<std::pair<const char *, CatalogItemMetadata>> unwritable{
        {"nested records", fullMetadata()},
        {"a family review alone",
         with([](CatalogItemMetadata &m) { m.familyReview = fullMetadata().familyReview; })},
        {"a time that is no number", with([&](CatalogItemMetadata &m) { m.modifiedAt = nan; })},
        {"a time past the year 9999", with([](CatalogItemMetadata &m) { m.loadedAt = 1e12; })},
    };
    for (const auto &[name, metadata] : unwritable) {
        SCOPED_TRACE(name);
        std::string text;
        // Only the result is checked. What text holds after a refusal is left open, so a caller
        // should not count on it being unchanged.
        EXPECT_FALSE(metadata.appendFlatJSONText(text));
    }
}

// A flat text is read directly exactly as the parsed value would be read; any other text is left
// to that general path.
TEST(CatalogItemMetadata, FlatTextsReadAsTheirParsedValues)
{
    CatalogItemMetadata written = fullMetadata();
    written.aiOriginAssessment.reset();
    written.provenanceImport.reset();
    written.familyReview.reset();
    // Nearly every text carries this key: without it each reader would take the current time, and
    // the two results could differ.
    const std::string loaded = R"("loadedAt":"2024-03-05T14:07:09Z")";
    // The flag says whether the direct reader takes the text. Declined texts are of two kinds:
    // good records such as one with a null title or a family review, and faulty ones such as an
    // iso of 1.5. An empty result does not tell them apart, so the general reader has to decide.
    // Whole numbers may have an exponent, as 1e3 for 1000 and 12E+1 for 120. A repeated key is
    // declined, whether known or unknown.
    const std::vector<std::pair<std::string, bool>> texts{
        {written.jsonText(), true},
        {" {\n \"title\" : \"a\\u00e9\\n\\/\" , " + loaded + R"( , "keywords" : [ "x" , "y\"" , "" ] } )",
         true},
        {"{" + loaded +
             R"(,"aperture":2.80,"fileSizeBytes":1e3,"iso":-0,"gpsLatitude":1E-5,"pixelWidth":12E+1})",
         true},
        {"{" + loaded + R"(,"keywords":[],"gpsLongitude":-1234567890123456789012345678901234567.5})", true},
        {R"({"loadedAt":"2024-03-05T14:07:09.25+01:00","createdAt":"2024-03-05T14:07:09Z"})", true},
        {"{" + loaded + R"(,"title":null})", false},
        {"{" + loaded + R"(,"rating":5,"zz":null,"AA":{"b":[1,{"c":"\u00e9"}],"a":-0.0},"keywords ":[1]})",
         true},
        {"{" + loaded + R"(,"rating":5,"rating":6})", false},
        {"{" + loaded + R"(,"rating":01})", false},
        {"{" + loaded + R"(,"rating":[})", false},
        {"{" + loaded + R"(,"title":"a","title":"b"})", false},
        {"{" + loaded + R"(,"keywords":["a"],"keywords":[]})", false},
        {"{" + loaded +
             R"(,"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
             R"("reviewedAt":"2024-03-05T14:07:09Z","status":"accepted"}})",
         false},
        {"\xEF\xBB\xBF{" + loaded + "}", false},
        {"{" + loaded + R"(,"keywords":["a",1]})", false},
        {"{" + loaded + R"(,"keywords":"a"})", false},
        {"{" + loaded + R"(,"title":true})", false},
        {"{" + loaded + R"(,"title":7})", false},
        {"{" + loaded + R"(,"iso":"7"})", false},
        {"{" + loaded + R"(,"iso":1.5})", false},
        {"{" + loaded + R"(,"iso":99999999999999999999})", false},
        {"{" + loaded + R"(,"iso":01})", false},
        {"{" + loaded + R"(,"aperture":1e400})", false},
        {R"({"loadedAt":"5 March 2024"})", false},
        {R"({"loadedAt":1700000000})", false},
        {"[{" + loaded + "}]", false},
        {"{" + loaded + "} {}", false},
        {"{" + loaded + "}]", false},
        {"{" + loaded, false},
        {"{" + loaded + ",\"title\":\"\xFF\"}", false},
    };
    for (const auto &[text, flat] : texts) {
        SCOPED_TRACE(text);
        const std::optional<CatalogItemMetadata> direct = CatalogItemMetadata::fromFlatJSONText(text);
        EXPECT_EQ(direct.has_value(), flat);
        // The general reader is compared only where the direct one answered, since it may throw on
        // a declined text.
        if (direct) {
            EXPECT_EQ(*direct, CatalogItemMetadata::fromJSONText(text));
        }
    }

    // Without loadedAt the direct reader must also fall back to the current time, which is again
    // bracketed by the clock.
    const CatalogTime before = catalogNow();
    const std::optional<CatalogItemMetadata> empty =
        CatalogItemMetadata::fromFlatJSONText(R"({"keywords":[]})");
    ASSERT_TRUE(empty);
    EXPECT_GE(empty->loadedAt, before);
    EXPECT_LE(empty->loadedAt, catalogNow());
    // Apart from the time, the record must hold nothing but defaults.
    EXPECT_EQ(*empty, loadedOn(empty->loadedAt));
}

} // namespace
} // namespace pondlark
