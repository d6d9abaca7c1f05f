// The image-family decision's JSON form inside item metadata.
#include "records/ImageFamilyReviewDecision.h"
#include "records/ImageFamilySuggestion.h"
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
    // The childID comes in lower case and the keys unsorted. Writing changes both, so the result
    // is compared with a fixed text and not with the input.
    const ImageFamilyReviewDecision decision = decode(
        R"({"childID":"6f9619ff-8b86-d011-b42d-00c04fc964ff","parentID":"0E984725-C51C-4BF4-9960-E1C80E27ABA0",)"
        R"("status":"unrelated","operation":"crop","note":"  ","reviewedAt":"2024-03-05T14:07:09Z",)"
        R"("suggestionEvidence":[{"kind":"visualSimilarity","detail":"0.93"},{"kind":"earlierTimestamp","detail":""}],)"
        R"("suggestionScore":87})");
    EXPECT_EQ(decision.status, ImageFamilyReviewDecision::Status::unrelated);
    // A note of two blanks is kept as it is, neither trimmed nor taken as absent.
    EXPECT_EQ(decision.note, "  ");
    // Seconds since 1970: 19787 days of 86400 give 1709596800, and 14:07:09 adds 50829.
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
    // Here parentID and suggestionEvidence are null while operation, note and suggestionScore are
    // missing; both forms read as absent, and none of the five is written back.
    const ImageFamilyReviewDecision decision = decode(
        R"({"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","status":"deferred","reviewedAt":"2024-03-05T14:07:09Z",)"
        R"("parentID":null,"suggestionEvidence":null})");
    EXPECT_EQ(decision.parentID, std::nullopt);
    EXPECT_EQ(decision.suggestionEvidence, std::nullopt);
    EXPECT_EQ(encode(decision), R"({"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                R"("reviewedAt":"2024-03-05T14:07:09Z","status":"deferred"})");
    ImageFamilyReviewDecision withEmptyList = decision;
    // This makes a list that is present but empty. It must stay apart from an absent one through
    // writing and reading, so an empty list cannot be left out of the JSON.
    withEmptyList.suggestionEvidence.emplace();
    EXPECT_NE(withEmptyList, decision);
    EXPECT_EQ(decode(encode(withEmptyList)), withEmptyList);
}

// Only suggestions that suggested a parent and have a candidate become decisions, in order, each
// taking its best candidate's parent, evidence and score.
TEST(ImageFamilySuggestion, AcceptingSuggestedParents)
{
    using Kind = ImageFamilyEvidence::Kind;
    using Outcome = ImageFamilySuggestion::Outcome;
    // Works for a single digit only: 10 would make the text one character too long for an
    // identifier.
    const auto id = [](int n) { return Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n)).value(); };
    const ImageFamilyCandidate best{id(5), 87, {{Kind::exactPrompt, "same prompt"}, {Kind::earlierTimestamp, ""}}};
    const ImageFamilyCandidate second{id(6), 40, {}};
    // Items 1 and 4 pass. Item 2 is ambiguous, item 3 has no candidate and item 7 has an unknown
    // outcome. Item 4 lists the score of 40 before the 87, which shows that the first candidate is
    // taken as best, without comparing scores.
    const std::vector<ImageFamilySuggestion> suggestions{
        {id(1), {best, second}, Outcome::suggested, {}, 12, false},
        {id(2), {second}, Outcome::ambiguous, {}, 3, false},
        {id(3), {}, Outcome::suggested, {}, 0, true},
        {id(4), {second, best}, Outcome::suggested, {}, 2, false},
        {id(7), {best}, Outcome::unknown, {}, 1, false},
    };
    const auto decisions = acceptedFamilyDecisions(suggestions, 1709647629);
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_EQ(decisions[0].childID, id(1));
    EXPECT_EQ(decisions[0].parentID, id(5));
    EXPECT_EQ(decisions[0].status, ImageFamilyReviewDecision::Status::accepted);
    EXPECT_EQ(decisions[0].operation, std::nullopt);
    EXPECT_EQ(decisions[0].note, std::nullopt);
    EXPECT_EQ(decisions[0].reviewedAt, 1709647629);
    EXPECT_EQ(decisions[0].suggestionEvidence, best.evidence);
    EXPECT_EQ(decisions[0].suggestionScore, 87);
    EXPECT_EQ(decisions[1].childID, id(4));
    EXPECT_EQ(decisions[1].parentID, id(6));
    // The evidence is present but empty, as in the candidate it came from, and not absent.
    EXPECT_EQ(decisions[1].suggestionEvidence, std::vector<ImageFamilyEvidence>{});
    EXPECT_TRUE(acceptedFamilyDecisions({}, 0).empty());

    // The details are joined by a line break, so the empty second detail leaves one at the end.
    EXPECT_EQ(best.explanation(), "same prompt\n");
    EXPECT_EQ(second.explanation(), "");
    EXPECT_EQ(storedText(Outcome::ambiguous), "ambiguous");
    // The lookup is case-sensitive: the capital letter makes it no known outcome.
    EXPECT_EQ(fromStoredText<Outcome>("Suggested"), std::nullopt);
}

} // namespace
} // namespace pondlark
