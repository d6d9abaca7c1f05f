// Metadata read again from an original merged with what the catalog held: texts the file no longer
// carries, review decisions, kept keys, keywords and the user's own AI-origin classification.
#include "metadata/StoredMetadataMerge.h"

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

using Kind = AIOriginAssessment::Kind;
using Observation = AIProvenanceImport::Observation;

// Takes the list by value and moves it in. One generator gives an import a clear answer, two with
// different values give it a contradiction.
AIProvenanceImport importOf(std::vector<Observation> observations)
{
    AIProvenanceImport import;
    import.version = 1;
    import.observations = std::move(observations);
    return import;
}

// The source is the same for each one, so two of these observations differ in their value alone.
Observation generator(std::string value)
{
    Observation observation;
    observation.field = AIProvenanceImport::Field::generator;
    observation.value = std::move(value);
    observation.source = "c2pa";
    return observation;
}

// The child ID is random on each call, so the checks compare the status and not whole decisions.
ImageFamilyReviewDecision decision(ImageFamilyReviewDecision::Status status)
{
    ImageFamilyReviewDecision made;
    made.childID = Uuid::random();
    made.status = status;
    return made;
}

// The user called the item not AI and said why.
AIOriginAssessment classifiedByHand()
{
    // The kind stays unknown while the override says not AI, so a merge that carried over only the
    // kind would lose the user's answer.
    AIOriginAssessment assessment;
    assessment.version = 1;
    assessment.kind = Kind::unknown;
    assessment.manualOverride = Kind::nonAI;
    assessment.evidence.manual = {"Shot it myself"};
    return assessment;
}

TEST(MergeStoredValues, TheCatalogsKnowledgeSurvivesAReRead)
{
    // One merge as three parts: a name for the trace, a function that fills both sides, and a
    // function that sees the result. Both sides start from default values, so a row sets only what
    // its rule depends on.
    struct Case {
        const char *name;
        std::function<void(BrowserItemMetadata &fresh, BrowserItemMetadata &stored)> given;
        std::function<void(const BrowserItemMetadata &merged)> check;
    };
    // The rules differ by field. A fresh caption, title or keyword list wins when it is there,
    // while the review decision goes the other way and the stored one wins. For the AI values it
    // matters whether the fresh side brings an import, an assessment or neither.
    const Case cases[] = {
        {"an absent caption is taken, a fresh one kept",
         [](auto &fresh, auto &stored) {
             stored.caption = QStringLiteral("Harbour");
             stored.title = QStringLiteral("Typed");
             fresh.title = QStringLiteral("Port");
         },
         [](const auto &merged) {
             EXPECT_EQ(merged.caption, QStringLiteral("Harbour"));
             EXPECT_EQ(merged.title, QStringLiteral("Port"));
         }},
        {"the stored review decision wins over a fresh one",
         [](auto &fresh, auto &stored) {
             fresh.familyReview = decision(ImageFamilyReviewDecision::Status::rejected);
             stored.familyReview = decision(ImageFamilyReviewDecision::Status::accepted);
         },
         [](const auto &merged) {
             // Ends only this row's check when it fails, before the optional is read, and the loop
             // goes on with the next row.
             ASSERT_TRUE(merged.familyReview);
             EXPECT_EQ(merged.familyReview->status, ImageFamilyReviewDecision::Status::accepted);
         }},
        {"kept keys of both, the fresh value winning",
         [](auto &fresh, auto &stored) {
             fresh.unknownFields = CatalogJSONObject{{"a", CatalogJSONValue::string("1")}};
             stored.unknownFields =
                 CatalogJSONObject{{"a", CatalogJSONValue::string("2")}, {"b", CatalogJSONValue::string("3")}};
         },
         [](const auto &merged) {
             // Key "a" is on both sides and keeps the fresh "1"; "b" is only in the stored object
             // and is added.
             EXPECT_EQ(merged.unknownFields.get(), (CatalogJSONObject{{"a", CatalogJSONValue::string("1")},
                                                                     {"b", CatalogJSONValue::string("3")}}));
         }},
        {"an import whose observations disagree leaves no generator",
         [](auto &fresh, auto &stored) {
             fresh.provenanceImport = importOf({generator("One"), generator("Other")});
             stored.aiGenerator = QStringLiteral("Stored generator");
         },
         [](const auto &merged) {
             // The stored generator is no fallback here. Once there is an import it decides the
             // field, and two different values leave it empty.
             EXPECT_EQ(merged.aiGenerator, std::nullopt);
             EXPECT_EQ(merged.aiMetadataSource, QStringLiteral("Source-attributed embedded metadata"));
         }},
        {"an import keeps the user's classification and manual evidence, and the fresh fingerprint",
         [](auto &fresh, auto &stored) {
             fresh.provenanceImport = importOf({generator("One")});
             AIOriginAssessment read;
             // The stored assessment has no such print, so finding it in the result shows that the
             // two assessments are combined and neither simply replaces the other.
             read.sourceFingerprint = "fresh-print";
             fresh.aiOriginAssessment = read;
             stored.aiOriginAssessment = classifiedByHand();
         },
         [](const auto &merged) {
             ASSERT_TRUE(merged.aiOriginAssessment);
             EXPECT_EQ(merged.aiOriginAssessment->manualOverride, Kind::nonAI);
             EXPECT_EQ(merged.aiOriginAssessment->evidence.manual, std::vector<std::string>{"Shot it myself"});
             EXPECT_EQ(merged.aiOriginAssessment->sourceFingerprint, "fresh-print");
             // The import's single observation becomes the generator.
             EXPECT_EQ(merged.aiGenerator, QStringLiteral("One"));
         }},
        {"a fresh assessment without an import is combined with the stored one",
         [](auto &fresh, auto &stored) {
             AIOriginAssessment read;
             read.kind = Kind::generated;
             read.evidence.model = {"detector says generated"};
             fresh.aiOriginAssessment = read;
             stored.aiOriginAssessment = classifiedByHand();
         },
         [](const auto &merged) {
             ASSERT_TRUE(merged.aiOriginAssessment);
             EXPECT_EQ(merged.aiOriginAssessment->manualOverride, Kind::nonAI) << "the user's word survives";
             // The fresh kind replaces the stored unknown while the override stays beside it, so
             // the detector's reading and the user's answer are both kept.
             EXPECT_EQ(merged.aiOriginAssessment->kind, Kind::generated);
             EXPECT_EQ(merged.aiOriginAssessment->evidence.manual, std::vector<std::string>{"Shot it myself"});
             EXPECT_EQ(merged.aiOriginAssessment->evidence.model,
                       std::vector<std::string>{"detector says generated"});
         }},
        {"without a fresh assessment or import the stored AI values stay",
         [](auto &, auto &stored) {
             // The fresh side is left at its defaults, hence the unnamed parameter.
             stored.aiOriginAssessment = classifiedByHand();
             stored.aiPrompt = QStringLiteral("a lighthouse");
         },
         [](const auto &merged) {
             // Compares the whole assessment, so no part of it may change on the way.
             EXPECT_EQ(merged.aiOriginAssessment, classifiedByHand());
             EXPECT_EQ(merged.aiPrompt, QStringLiteral("a lighthouse"));
         }},
        {"an empty keyword list takes the stored one",
         [](auto &, auto &stored) { stored.keywords = {QStringLiteral("Beach")}; },
         [](const auto &merged) { EXPECT_EQ(merged.keywords, QStringList{QStringLiteral("Beach")}); }},
        {"an empty keyword list takes the stored one beside an import too",
         [](auto &fresh, auto &stored) {
             // The import governs the AI values only; the keywords follow their own rule.
             fresh.provenanceImport = importOf({generator("One")});
             stored.keywords = {QStringLiteral("Beach")};
         },
         [](const auto &merged) { EXPECT_EQ(merged.keywords, QStringList{QStringLiteral("Beach")}); }},
        {"fresh keywords stay",
         [](auto &fresh, auto &stored) {
             // The lists are not united: "Beach" is dropped because the fresh list is not empty.
             fresh.keywords = {QStringLiteral("Sea")};
             stored.keywords = {QStringLiteral("Beach")};
         },
         [](const auto &merged) { EXPECT_EQ(merged.keywords, QStringList{QStringLiteral("Sea")}); }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Both are made anew for each row, so no value carries over into the next one.
        BrowserItemMetadata fresh;
        BrowserItemMetadata stored;
        each.given(fresh, stored);
        // Merges into the first argument, which is why the check is given fresh; stored only
        // supplies values.
        mergeStoredValues(fresh, stored);
        each.check(fresh);
    }
}

} // namespace
} // namespace pondlark
