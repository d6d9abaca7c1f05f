// The ranking's own records: the configuration's clamping, feature equality down to one signature
// element, raw texts that match exactly, and the candidate's and outcome's JSON forms.
#include "families/ImageFamilyFeatures.h"
#include "families/ImageFamilyRankingConfiguration.h"
#include "records/ImageFamilySuggestion.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Kind = ImageFamilyEvidence::Kind;
using Outcome = ImageFamilySuggestion::Outcome;

// The records that the family ranking takes in and hands out are checked here without running the
// ranking itself. The configuration limits its numbers on construction, features compare exactly,
// and enumerations are read from stored texts letter by letter. The last test combines these texts
// with JSON, writing a candidate and reading it back, and expects malformed input to raise a
// decoding error.
TEST(ImageFamilyRecords, ConfigurationClampsItsBounds)
{
    struct Case {
        std::int64_t given[3];
        std::int64_t held[3];
    };
    // The comparisons are held within 1 to 512 and the candidates within 1 to 32. The margin is
    // raised to 0 when negative, while 1000 passes through unchanged.
    for (const Case &each : {Case{{0, 0, -5}, {1, 1, 0}}, Case{{1000, 100, 1000}, {512, 32, 1000}},
                             Case{{96, 6, 12}, {96, 6, 12}}}) {
        const ImageFamilyRankingConfiguration configuration(each.given[0], each.given[1], each.given[2]);
        EXPECT_EQ(configuration.maxComparisonsPerItem(), each.held[0]);
        EXPECT_EQ(configuration.maxCandidates(), each.held[1]);
        EXPECT_EQ(configuration.ambiguityMargin(), each.held[2]);
    }
    // Equality looks at the held values, so two configurations built from different numbers can be
    // equal.
    EXPECT_EQ(ImageFamilyRankingConfiguration(0, 0, -5), ImageFamilyRankingConfiguration(1, 1, 0));
}

TEST(ImageFamilyRecords, FeaturesDifferInOneSignatureElementOrLength)
{
    const ImageFamilyFeatures base(Uuid::random(), "dusk.png", "a dusk", "job-1", std::nullopt, 640, 480, 5.0,
                                   std::vector<float>{0.5F, 0.25F, 1.0F});
    ImageFamilyFeatures same = base;
    EXPECT_EQ(same, base);
    ImageFamilyFeatures oneElement = base;
    (*oneElement.visualSignature)[2] = 0.999F;
    // Signatures are compared without a tolerance: 0.999 against 1.0 in one element is enough to
    // differ.
    EXPECT_NE(oneElement, base);
    ImageFamilyFeatures longer = base;
    // The added element is zero and the first three still agree, so a comparison over the common
    // length alone would miss the difference.
    longer.visualSignature->push_back(0);
    EXPECT_NE(longer, base);
    ImageFamilyFeatures none = base;
    none.visualSignature.reset();
    EXPECT_NE(none, base);
}

TEST(ImageFamilyRecords, RawTextsMatchExactly)
{
    EXPECT_EQ(fromStoredText<Kind>("filenameParent"), Kind::filenameParent);
    EXPECT_EQ(fromStoredText<Outcome>("ambiguous"), Outcome::ambiguous);
    // Both enumerations are asked for each text, so a spelling that is wrong in one must not be
    // accepted by the other either. Case and surrounding spaces are not forgiven.
    for (const char *text : {"FilenameParent", "filenameparent", "Ambiguous", "SUGGESTED", " unknown", ""}) {
        EXPECT_EQ(fromStoredText<Kind>(text), std::nullopt) << text;
        EXPECT_EQ(fromStoredText<Outcome>(text), std::nullopt) << text;
    }
}

TEST(ImageFamilyRecords, CandidateAndOutcomeJSONRoundTrip)
{
    ImageFamilyCandidate candidate;
    // The identifier is given in lower case but is written in upper case below, so reading it back
    // must give an equal value from different text.
    candidate.parentID = *Uuid::parse("0e984725-c51c-4bf4-9960-e1c80e27aba0");
    candidate.score = -15;
    candidate.evidence = {{Kind::filenameFamily, "stem"}, {Kind::laterTimestamp, "later"}};
    const std::string text = serializeCatalogJSON(candidate.toJSON(), false);
    // Object keys come out in alphabetical order, while the evidence keeps the order it was given
    // in.
    EXPECT_EQ(text, R"({"evidence":[{"detail":"stem","kind":"filenameFamily"},{"detail":"later","kind":"laterTimestamp"}],)"
                    R"("parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","score":-15})");
    EXPECT_EQ(ImageFamilyCandidate::fromJSON(parseCatalogJSON(text), {}), candidate);

    // Each text breaks one rule: the evidence is absent, the identifier cannot be parsed, the
    // score is a string, or the evidence kind has the wrong case. An absent list is thus an error
    // and not read as an empty one.
    for (const char *broken : {R"({"parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","score":1})",
                               R"({"parentID":"x","score":1,"evidence":[]})",
                               R"({"parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","score":"1","evidence":[]})",
                               R"({"parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","score":1,)"
                               R"("evidence":[{"kind":"Exactprompt","detail":""}]})"})
        EXPECT_THROW(ImageFamilyCandidate::fromJSON(parseCatalogJSON(broken), {}), CatalogDecodingError) << broken;

    const CatalogJSONValue outcome = CatalogJSONValue::string(std::string(storedText(Outcome::unknown)));
    EXPECT_EQ(serializeCatalogJSON(outcome, false), R"("unknown")");
    EXPECT_EQ(json::decodeEnumeration<Outcome>(outcome, {}, "Outcome"), Outcome::unknown);
    // The strict spelling holds for JSON too, but here a mismatch throws where fromStoredText
    // returns nothing.
    EXPECT_THROW(json::decodeEnumeration<Outcome>(CatalogJSONValue::string("Unknown"), {}, "Outcome"),
                 CatalogDecodingError);
}

} // namespace
} // namespace pondlark
