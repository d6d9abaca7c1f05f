// The AI-origin verdict's JSON form inside item metadata.
#include "records/AIOriginAssessment.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Goes through the catalog's own parser and decoder settings, starting from an empty coding path.
// Together with encode below it lets the tests compare stored text with values in both directions.
AIOriginAssessment decode(const char *text)
{
    return AIOriginAssessment::fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

// Gives compact text with sorted keys, which is what allows whole strings to be compared.
std::string encode(const AIOriginAssessment &assessment)
{
    return serializeCatalogJSON(assessment.toJSON(CatalogJSONEncoder::catalog()), false);
}

// A missing field and an explicit null mean the same, also inside the evidence object. Writing is
// not symmetrical: the five evidence lists and the kind appear even when empty or unknown, while
// an unset version is left out.
TEST(AIOriginAssessment, MissingAndNullReadAsUnknownWithEmptyEvidence)
{
    EXPECT_EQ(decode("{}"), AIOriginAssessment{});
    EXPECT_EQ(decode(R"({"kind":null,"evidence":null,"version":null})"), AIOriginAssessment{});
    EXPECT_EQ(decode(R"({"evidence":{"model":null}})"), AIOriginAssessment{});
    EXPECT_EQ(
        encode(AIOriginAssessment{}),
        R"({"evidence":{"filename":[],"manual":[],"model":[],"signed":[],"unsigned":[]},"kind":"unknown"})");
}

TEST(AIOriginAssessment, EveryFieldRoundTripsUnderItsKey)
{
    // The keys are already sorted at both levels and there is no white space. The final comparison
    // needs that, because encoding would reorder anything else.
    const char *text =
        R"({"detectorVersion":"d3","evidence":{"filename":["f"],"manual":["m"],"model":["x","x"],)"
        R"("signed":["s2","s1"],"unsigned":["u"]},"kind":"edited","manualOverride":"nonAI",)"
        R"("sourceFingerprint":"abc","validationStatus":"rejected","version":3})";
    const AIOriginAssessment assessment = decode(text);
    EXPECT_EQ(assessment.version, 3);
    EXPECT_EQ(assessment.kind, AIOriginAssessment::Kind::edited);
    // The override is kept beside the detected kind and does not replace it: here "edited" and
    // "nonAI" are both stored.
    EXPECT_EQ(assessment.manualOverride, AIOriginAssessment::Kind::nonAI);
    EXPECT_EQ(assessment.validationStatus, AIOriginAssessment::ValidationStatus::rejected);
    // Stored order and repeats are kept as they are.
    EXPECT_EQ(assessment.evidence.signedEvidence, (std::vector<std::string>{"s2", "s1"}));
    EXPECT_EQ(assessment.evidence.unsignedEvidence, std::vector<std::string>{"u"});
    EXPECT_EQ(assessment.evidence.model, (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(encode(assessment), text);
}

} // namespace
} // namespace pondlark
