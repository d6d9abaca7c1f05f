// The image-family decision's JSON form inside item metadata.
#include "records/ImageFamilyReviewDecision.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

ImageFamilyReviewDecision decode(const std::string &text)
{
    return ImageFamilyReviewDecision::fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

std::string encode(const ImageFamilyReviewDecision &decision)
{
    return serializeCatalogJSON(decision.toJSON(CatalogJSONEncoder::catalog()), false);
}

TEST(ImageFamilyReviewDecision, RoundTripsWithUpperCaseIdentifiers)
{
    const ImageFamilyReviewDecision decision = decode(
        R"({"childID":"6f9619ff-8b86-d011-b42d-00c04fc964ff","parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0",)"
        R"("status":"unrelated","operation":"crop","note":"  ","reviewedAt":"2024-03-05T14:07:09Z",)"
        R"("suggestionEvidence":[{"kind":"visualSimilarity","detail":"0.93"},{"kind":"earlierTimestamp","detail":""}],)"
        R"("suggestionScore":87})");
    EXPECT_EQ(decision.status, ImageFamilyReviewDecision::Status::unrelated);
    EXPECT_EQ(decision.note, "  ");
    EXPECT_EQ(decision.reviewedAt, 1709647629);
    ASSERT_TRUE(decision.suggestionEvidence);
    EXPECT_EQ(decision.suggestionEvidence->at(0).kind, ImageFamilyEvidence::Kind::visualSimilarity);
    EXPECT_EQ(encode(decision),
              R"({"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","note":"  ","operation":"crop",)"
              R"("parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","reviewedAt":"2024-03-05T14:07:09Z",)"
              R"("status":"unrelated","suggestionEvidence":[{"detail":"0.93","kind":"visualSimilarity"},)"
              R"({"detail":"","kind":"earlierTimestamp"}],"suggestionScore":87})");
    EXPECT_EQ(decode(encode(decision)), decision);
}

TEST(ImageFamilyReviewDecision, AbsentOptionalsAreLeftOut)
{
    const ImageFamilyReviewDecision decision = decode(
        R"({"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"deferred","reviewedAt":"2024-03-05T14:07:09Z",)"
        R"("parentID":null,"suggestionEvidence":null})");
    EXPECT_EQ(decision.parentID, std::nullopt);
    EXPECT_EQ(decision.suggestionEvidence, std::nullopt);
    EXPECT_EQ(encode(decision), R"({"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                R"("reviewedAt":"2024-03-05T14:07:09Z","status":"deferred"})");
    ImageFamilyReviewDecision withEmptyList = decision;
    withEmptyList.suggestionEvidence.emplace();
    EXPECT_NE(withEmptyList, decision);
    EXPECT_EQ(decode(encode(withEmptyList)), withEmptyList);
}

} // namespace
} // namespace pondlark
