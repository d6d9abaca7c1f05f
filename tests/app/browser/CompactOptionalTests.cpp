// The compact optional fields of items and their metadata: an empty text stays apart from an
// absent one, copies stay independent, and stored records convert both ways exactly as before.
#include "browser/CatalogRecordConversions.h"
#include "browser/CompactOptional.h"

#include "records/CatalogJSON.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pondlark {
namespace {

// Checks that an optional field keeps "absent" and "present but empty" apart, both in memory and
// through conversion. The first two tests exercise the optional types alone: comparison, ordering,
// assignment from std::optional and the independence of copies. The last runs a table of metadata
// variants through the window's record and back, comparing objects as well as JSON text, so a
// field that is lost or turns from empty to absent shows up.
TEST(CompactOptionalTests, EmptyTextIsPresentAndDistinctFromAbsent)
{
    OptionalText absent;
    OptionalText empty = QString();
    OptionalText alsoEmpty = QStringLiteral("");
    OptionalText text = QStringLiteral("x");
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    // A null QString and an empty literal count as the same present text, because Qt's own
    // comparison does not tell them apart.
    EXPECT_EQ(empty, alsoEmpty);
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(absent == QString());
    EXPECT_TRUE(empty == QString());
    EXPECT_EQ(std::optional<QString>(empty), std::optional<QString>(QString()));
    EXPECT_EQ(std::optional<QString>(absent), std::nullopt);
    // Absent sorts before a present value, even the empty text, as std::optional orders it.
    EXPECT_TRUE(absent < empty);
    EXPECT_FALSE(empty < absent);
    EXPECT_TRUE(empty < text);
    EXPECT_EQ(absent.value_or(QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);

    text = std::optional<QString>();
    EXPECT_FALSE(text.has_value());
    // With no arguments this stores a default text, so the field turns from absent to present and
    // empty.
    text.emplace();
    EXPECT_TRUE(text.has_value());
}

TEST(CompactOptionalTests, OutOfLineValuesCopyIndependently)
{
    OutOfLineOptional<QByteArray> bytes = QByteArray("ab");
    OutOfLineOptional<QByteArray> copy = bytes;
    // The write must reach only the copy's own value: copy becomes "abc" while bytes still reads
    // "ab".
    copy->append('c');
    EXPECT_EQ(*bytes, QByteArray("ab"));
    EXPECT_NE(bytes, copy);
    EXPECT_EQ(OutOfLineOptional<QByteArray>(QByteArray()), QByteArray());
    EXPECT_NE(OutOfLineOptional<QByteArray>(QByteArray()), std::nullopt);
}

// Stored metadata goes to the window's record and back unchanged, with texts absent, empty and
// set, and the rare records and unknown keys present or not.
TEST(CompactOptionalTests, StoredMetadataConvertsBothWaysUnchanged)
{
    // Each case pairs a name, printed when a check fails, with a change made to an otherwise fresh
    // record.
    const std::vector<std::pair<const char *, std::function<void(CatalogItemMetadata &)>>> cases{
        {"nothing", [](CatalogItemMetadata &) {}},
        {"empty texts",
         [](CatalogItemMetadata &m) {
             m.title = "";
             m.caption = "";
             m.sourcePath = "";
             m.aiPrompt = "";
         }},
        {"texts",
         [](CatalogItemMetadata &m) {
             m.title = "Été";
             m.cameraMake = "FUJIFILM";
             m.makerNote = "n";
         }},
        {"rare records",
         [](CatalogItemMetadata &m) {
             AIOriginAssessment assessment;
             assessment.kind = AIOriginAssessment::Kind::edited;
             assessment.evidence.filename = {"gen.png"};
             m.aiOriginAssessment = assessment;
             // These two records hold only defaults, yet must come back as present.
             m.provenanceImport = AIProvenanceImport{};
             m.familyReview = ImageFamilyReviewDecision{};
         }},
        {"unknown keys",
         [](CatalogItemMetadata &m) {
             m.unknownFields = {{"later", parseCatalogJSON(R"({"a":[1.5,null]})")}};
         }},
    };
    for (const auto &[name, change] : cases) {
        CatalogItemMetadata stored;
        stored.loadedAt = 1'700'000'000;
        change(stored);
        const BrowserItemMetadata converted = browserItemMetadata(stored);
        EXPECT_EQ(catalogItemMetadata(converted), stored) << name;
        EXPECT_EQ(converted.jsonText(), stored.jsonText()) << name;
        // Parsing the stored JSON directly must give the same record as converting the stored
        // object.
        EXPECT_EQ(BrowserItemMetadata::fromJSONText(stored.jsonText()), converted) << name;
        const BrowserItemMetadata copy = converted;
        EXPECT_EQ(copy, converted) << name;
    }
}

} // namespace
} // namespace pondlark
