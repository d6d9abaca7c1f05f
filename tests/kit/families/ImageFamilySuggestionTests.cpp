// Scoring pairs and deciding outcomes over small fixtures, and a generated catalog whose item
// order does not change a single suggestion.
#include "ImageFamilyFixtures.h"
#include "families/ImageFamilyCandidateIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace pondlark {
namespace {

using testing::familyID;
using testing::image;
using Kind = ImageFamilyEvidence::Kind;
using Outcome = ImageFamilySuggestion::Outcome;
using Kinds = std::vector<Kind>;

// These texts are compared whole and in order with a suggestion's diagnostics, so a change of
// wording, punctuation or sequence fails the rows below. The expected lists put the specific lines
// first and close with this one, even when no candidate was found.
constexpr const char *hypotheses =
    "Suggestions are hypotheses. Acceptance records your decision, not verified historical ancestry.";
constexpr const char *noDirection = "Evidence does not establish relationship direction.";
constexpr const char *comparable =
    "Several candidates have comparable evidence; choose the immediate parent manually.";
constexpr const char *noCandidate = "No sufficiently supported candidate was found; ancestry remains unknown.";
constexpr const char *notFound = "Recorded parent identifier was not found in this catalog.";

const Uuid child = familyID('5');
// The digits matter: the tie test expects equal scores to be ordered by identifier text, so '1'
// has to sort before '2'.
const Uuid first = familyID('1'), second = familyID('2');

// Takes the features by value and hands back the changed copy, so calls can be nested inside a
// table row without touching another row's fixture.
ImageFamilyFeatures sized(ImageFamilyFeatures features, std::int64_t width, std::int64_t height)
{
    features.pixelWidth = width;
    features.pixelHeight = height;
    return features;
}
ImageFamilyFeatures prompted(ImageFamilyFeatures features, std::string prompt)
{
    features.prompt = std::move(prompt);
    return features;
}
// The trailing underscore is there because signed is a C++ keyword.
ImageFamilyFeatures signed_(ImageFamilyFeatures features, std::vector<float> signature)
{
    features.visualSignature = std::move(signature);
    return features;
}
// Builds numbered words that never repeat, so words(3) gives "word0 word1 word2 " with a trailing
// space. The length of the text in words is therefore exactly count, and so is its number of
// distinct words.
std::string words(std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += "word" + std::to_string(index) + " ";
    return text;
}

// One candidate as it should come back. The kinds are compared as a sequence, so they must be
// listed in the order in which the evidence is reported, not merely contain the same members.
struct Expected {
    std::int64_t score;
    Kinds kinds;
};

// Rows are filled by position, so the order of the fields is part of the table's format. The last
// two may be left out, but a row that sets comparisons must also spell out the configuration, even
// when it repeats the default.
struct Case {
    const char *name;
    std::vector<ImageFamilyFeatures> features; // the child is the one with identifier `child`
    std::vector<Expected> candidates;
    Outcome outcome;
    std::vector<std::string> diagnostics;
    // The second number caps how many candidates are returned and the third is the score margin
    // within which the top candidates count as comparable. The rows with {96, 1, 10} and {96, 6,
    // 9} vary these two.
    ImageFamilyRankingConfiguration configuration = {96, 6, 12};
    std::int64_t comparisons = -1; // -1: as many as candidates
};

// Each row isolates one rule, so scores can be checked by difference. A shared file-name family
// without dates gives 35; an earlier date makes it 40, close signatures 50, and a larger size at
// the same aspect 40. An undated prompt match gives 45 when exact and 25 when only similar.
std::vector<Case> cases()
{
    // The part after the upscale prefix is what ties this name to its parent. Both harbor.png and
    // harbor.jpg qualify as file-name parents, so the extension does not have to match.
    const std::string upscaled = "magnific_upscale-abcdefghijkl-harbor.png";
    // The two vectors point almost the same way, with a cosine of about 0.999, but are not equal,
    // so the rows show that visual similarity does not need identical signatures.
    const std::vector<float> near{1, 0, 0.2F}, close{0.98F, 0.05F, 0.2F};
    // The first candidate has no date but a close signature and scores 70; the second is dated
    // before the child and scores 60. That gap of exactly 10 lets the same images serve on both
    // sides of the margin: 10 makes them comparable, 9 does not.
    std::vector<ImageFamilyFeatures> margin{image(child, upscaled, 10), signed_(image(first, "harbor.png"), near),
                                            image(second, "harbor.jpg", 5)};
    margin[0].visualSignature = close;
    ImageFamilyFeatures recordedChild = image(child, "b.png", 10);
    recordedChild.recordedParentIdentifier = "gen-1";
    ImageFamilyFeatures recordedParent = image(first, "a.png", 20);
    // The leading space is deliberate: the parent must still match the child's "gen-1". With
    // unrelated file names, the recorded identifier is the only link between the two, and the
    // later date lowers the score without removing the candidate.
    recordedParent.recordedIdentifier = " gen-1";
    ImageFamilyFeatures missingParent = image(child, "watercolour_2.png");
    missingParent.recordedParentIdentifier = "gone";
    // Both images share a file-name family and have no dates, which fixes the base score at 35.
    // Only a usable pair of signatures can raise it, to 50, so a row that stays at 35 shows that
    // its signatures were ignored.
    const auto withSignatures = [&](std::vector<float> a, std::vector<float> b) {
        return std::vector<ImageFamilyFeatures>{signed_(image(child, "watercolour_2.png"), std::move(a)),
                                                signed_(image(first, "watercolour_1.png"), std::move(b))};
    };
    const std::vector<std::string> alone{hypotheses};
    const Kinds familyUnknown{Kind::filenameFamily, Kind::unknownChronology};
    // Used for both images, so the signatures are identical and would count as similar if they
    // were accepted. The row expects 35, which means the length alone rules them out.
    std::vector<float> tooLong(2049, 0.5F);
    // A single NaN element is enough to leave a signature out of the score, while the candidate
    // itself stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();

    return {
        {"family, earlier",
         {image(child, "sunset-beach_final_02.png", 10), image(first, "sunset-beach.png", 5)},
         {{40, {Kind::filenameFamily, Kind::earlierTimestamp}}},
         Outcome::ambiguous,
         alone},
        {"file-name parent, earlier",
         {image(child, upscaled, 10), image(first, "harbor.png", 5)},
         {{60, {Kind::filenameParent, Kind::earlierTimestamp}}},
         Outcome::suggested,
         alone},
        {"family, later: 15 is dropped",
         {image(child, "sunset-beach_final_02.png", 10), image(first, "sunset-beach.png", 50)},
         {},
         Outcome::unknown,
         {noCandidate, hypotheses},
         {96, 6, 12},
         1},
        {"similar prompt, equal dates: 25 is kept",
         {prompted(image(child, "a1.png", 7), "red fox jumps high"), prompted(image(first, "b2.png", 7), "Red fox jumps low!")},
         {{25, {Kind::similarPrompt, Kind::equalTimestamp}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"recorded identifier, later: 80 without the direction line",
         {recordedChild, recordedParent},
         {{80, {Kind::recordedParentIdentifier, Kind::laterTimestamp}}},
         Outcome::ambiguous,
         alone},
        {"70 and 60 with margin 10 are comparable",
         margin,
         {{70, {Kind::filenameParent, Kind::unknownChronology, Kind::visualSimilarity}},
          {60, {Kind::filenameParent, Kind::earlierTimestamp}}},
         Outcome::ambiguous,
         {comparable, noDirection, hypotheses},
         {96, 6, 10}},
        {"70 and 60 with margin 9 are not",
         margin,
         {{70, {Kind::filenameParent, Kind::unknownChronology, Kind::visualSimilarity}},
          {60, {Kind::filenameParent, Kind::earlierTimestamp}}},
         Outcome::ambiguous,
         {noDirection, hypotheses},
         {96, 6, 9}},
        {"one candidate returned of two scored",
         margin,
         {{70, {Kind::filenameParent, Kind::unknownChronology, Kind::visualSimilarity}}},
         Outcome::ambiguous,
         {comparable, noDirection, hypotheses},
         {96, 1, 10},
         2},
        {"exact prompt, never also similar",
         {prompted(image(child, "a1.png"), "A quiet harbor at dusk"), prompted(image(first, "b2.png"), "a quiet HARBOR, at dusk")},
         {{45, {Kind::exactPrompt, Kind::unknownChronology}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"identical incomplete prompts are only similar",
         {prompted(image(child, "a1.png"), words(129)), prompted(image(first, "b2.png"), words(129))},
         {{25, {Kind::similarPrompt, Kind::unknownChronology}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"larger at the same aspect",
         {sized(image(child, "watercolour_2.png"), 2000, 1000), sized(image(first, "watercolour_1.png"), 1000, 500)},
         {{40, {Kind::filenameFamily, Kind::unknownChronology, Kind::largerSameAspect}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"same size, same aspect",
         {sized(image(child, "watercolour_2.png"), 1000, 500), sized(image(first, "watercolour_1.png"), 1000, 500)},
         {{35, familyUnknown}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"different aspect",
         {sized(image(child, "watercolour_2.png"), 1000, 1000), sized(image(first, "watercolour_1.png"), 1000, 500)},
         {{35, {Kind::filenameFamily, Kind::unknownChronology, Kind::differentAspect}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"close signatures",
         withSignatures(near, close),
         {{50, {Kind::filenameFamily, Kind::unknownChronology, Kind::visualSimilarity}}},
         Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"signatures of different lengths", withSignatures({1, 0}, {1, 0, 0}), {{35, familyUnknown}}, Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"signatures of 2049 elements", withSignatures(tooLong, tooLong), {{35, familyUnknown}}, Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"a signature with NaN", withSignatures({1, nan}, {1, 0}), {{35, familyUnknown}}, Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"signatures of zeros", withSignatures({0, 0}, {0, 0}), {{35, familyUnknown}}, Outcome::ambiguous,
         {noDirection, hypotheses}},
        {"recorded parent not found comes first",
         {missingParent, image(first, "watercolour_1.png")},
         {{35, familyUnknown}},
         Outcome::ambiguous,
         {notFound, noDirection, hypotheses}},
        {"nothing connects", {image(child, "dusk.png"), image(first, "dawn.png")}, {}, Outcome::unknown,
         {noCandidate, hypotheses}, {96, 6, 12}, 0},
    };
}

// Builds a fresh index per row and asks for the same child each time. Messages carry the row's
// name, since many rows fail on the same source line.
TEST(ImageFamilySuggestion, ScoresOutcomesAndDiagnostics)
{
    for (const Case &each : cases()) {
        const ImageFamilyCandidateIndex index(each.features, each.configuration);
        const ImageFamilySuggestion suggestion = index.suggestion(child, {});
        // Has to be a fatal check: the loop below indexes the suggestion by the expected count and
        // would read past its end if fewer candidates came back. A failure here also ends the
        // test, so later rows are not run.
        ASSERT_EQ(suggestion.candidates.size(), each.candidates.size()) << each.name;
        for (std::size_t at = 0; at < each.candidates.size(); ++at) {
            const ImageFamilyCandidate &candidate = suggestion.candidates[at];
            Kinds kinds;
            for (const ImageFamilyEvidence &evidence : candidate.evidence)
                kinds.push_back(evidence.kind);
            EXPECT_EQ(candidate.score, each.candidates[at].score) << each.name;
            EXPECT_EQ(kinds, each.candidates[at].kinds) << each.name;
        }
        EXPECT_EQ(suggestion.outcome, each.outcome) << each.name;
        EXPECT_EQ(suggestion.diagnostics, each.diagnostics) << each.name;
        // Comparisons count the pairs that were scored, not those returned. A pair dropped for its
        // low score still counts as 1, and two scored pairs with one returned count as 2, which is
        // why such rows set their own number.
        EXPECT_EQ(suggestion.comparisonCount,
                  each.comparisons >= 0 ? each.comparisons : std::int64_t(each.candidates.size()))
            << each.name;
        EXPECT_FALSE(suggestion.searchWasTruncated) << each.name;
        EXPECT_EQ(suggestion.childID, child);
    }
}

// Uses separate fixtures for what the table leaves out: the wording of evidence, the order of
// equal scores, and the answer for a child that is not in the catalog.
TEST(ImageFamilySuggestion, TextsTiesAndAbsentChildren)
{
    // 4 shared of 6 distinct tokens.
    const auto overlap = ImageFamilyCandidateIndex::evidence(
        ImageFamilySignals(prompted(image(child, "a.png"), "alpha bravo charlie delta echo")),
        ImageFamilySignals(prompted(image(first, "b.png"), "alpha bravo charlie delta foxtrot")));
    // The result may be empty, so this must stop the test before the dereferences below.
    ASSERT_TRUE(overlap);
    // 4 of 6 is 66.67 percent, and the text shows 66: the percentage is cut off, not rounded to
    // 67.
    EXPECT_EQ(overlap->evidence.front().detail, "Prompt token overlap: 66%; similarity is not ancestry.");
    // The explanation is the evidence details in their order, joined by a newline with none at the
    // end. The undated pair adds the second line.
    EXPECT_EQ(overlap->explanation(), "Prompt token overlap: 66%; similarity is not ancestry.\n"
                                      "Missing timestamps leave relationship direction unknown.");

    // Equal scores by identifier text, whatever the dates put first.
    const ImageFamilyCandidateIndex tie({image(child, "magnific_upscale-abcdefghijkl-harbor.png", 10),
                                         image(second, "harbor.png", 1), image(first, "harbor.jpg", 2)},
                                        {96, 6, 12});
    // Both candidates score 60 as dated file-name parents. The second one is listed first and has
    // the earlier date, 1 against 2, yet identifier '1' must lead. A gap of 0 is within the margin
    // of 12, so the outcome is ambiguous.
    const ImageFamilySuggestion tied = tie.suggestion(child, {});
    ASSERT_EQ(tied.candidates.size(), 2U);
    EXPECT_EQ(tied.candidates[0].parentID, first);
    EXPECT_EQ(tied.candidates[1].parentID, second);
    EXPECT_EQ(tied.outcome, Outcome::ambiguous);
    EXPECT_EQ(tied.diagnostics, (std::vector<std::string>{comparable, hypotheses}));
    // With nothing in the second argument both candidates came back; naming one of them there
    // leaves a single candidate.
    EXPECT_EQ(tie.suggestion(child, {first}).candidates.size(), 1U);

    // Only the child and the diagnostic are set, and the whole value is compared. The other fields
    // must therefore keep their defaults, and the usual closing line about hypotheses must not
    // appear.
    ImageFamilySuggestion absent;
    absent.childID = familyID('9');
    absent.diagnostics = {"Child is absent from this catalog snapshot."};
    EXPECT_EQ(tie.suggestion(familyID('9'), {}), absent);
    // An index over no images has to work as well and gives the same answer as a catalog that
    // merely lacks the child.
    const ImageFamilyCandidateIndex empty({}, {96, 6, 12});
    EXPECT_EQ(empty.suggestion(familyID('9'), {}), absent);
}

// A catalog of related and unrelated images, with equal and missing dates, upscales and prompts.
std::vector<ImageFamilyFeatures> generatedCatalog(std::size_t count)
{
    // The fixed seed and plain remainders give the same draws with every standard library, which
    // the standard distributions do not promise. The identifiers come from Uuid::random() instead
    // and are not governed by this seed.
    std::mt19937 random(2024);
    const std::vector<std::string> vocabulary{"harbor", "dusk", "lights", "boat", "quiet", "water", "red",
                                              "fox", "mountain", "snow", "city", "night", "neon", "rain"};
    std::vector<ImageFamilyFeatures> features;
    for (std::size_t index = 0; index < count; ++index) {
        // Groups hold about eight images each: 2000 images spread over 250 groups. The count must
        // be at least 8, or the divisor becomes zero.
        const std::size_t group = random() % (count / 8);
        std::string name = "scene" + std::to_string(group) + "-shot_" + std::to_string(random() % 3) + ".png";
        // About a quarter of the images become upscales that point at shot 0 of their own group.
        // In group 17 the name ends in scene17-shot_0.png, so plain images of that name are its
        // file-name parents.
        if (random() % 4 == 0)
            name = "magnific_upscale-abcdefghijkl-scene" + std::to_string(group) + "-shot_0.png";
        ImageFamilyFeatures made = image(Uuid::random(), name);
        // About a fifth stay undated. The rest draw from only 50 values, so equal dates are common
        // and the order cannot lean on them.
        if (random() % 5 != 0)
            made.createdAt = double(random() % 50);
        if (random() % 2 == 0) {
            std::string prompt;
            // The first word depends on the group alone, because its random offset is multiplied
            // by zero: group 17 starts with vocabulary[3], "boat". Later words drift by up to 2, 4
            // and 6 places, so prompts within a group overlap without always being equal.
            for (int word = 0; word < 4; ++word)
                prompt += vocabulary[(group + std::size_t(random() % 3) * std::size_t(word)) % vocabulary.size()] + " ";
            made.prompt = prompt;
        }
        if (random() % 3 == 0) {
            // Widths of 1000 or 2000 with heights of 500 or 1000 give aspects of 1, 2 and 4, and
            // aspect 2 occurs in two sizes.
            made.pixelWidth = 1000 * (1 + std::int64_t(random() % 2));
            made.pixelHeight = 500 * (1 + std::int64_t(random() % 2));
        }
        if (random() % 10 == 0)
            made.recordedIdentifier = "gen-" + std::to_string(group);
        // Identifiers are drawn per group, so several images can carry the one named here, an
        // image can name its own, and some names match no image at all.
        if (random() % 10 == 0)
            made.recordedParentIdentifier = "gen-" + std::to_string(group);
        features.push_back(std::move(made));
    }
    return features;
}

// The first shuffled round records a suggestion for each image and the next two must reproduce it.
// Results are keyed by identifier, since positions change with every shuffle.
TEST(ImageFamilySuggestion, TheSameCatalogInAnyOrderGivesTheSameSuggestions)
{
    std::vector<ImageFamilyFeatures> features = generatedCatalog(2000);
    std::map<Uuid, ImageFamilySuggestion> reference;
    std::mt19937 random(99);
    std::size_t withCandidates = 0;
    for (int round = 0; round < 3; ++round) {
        std::shuffle(features.begin(), features.end(), random);
        const ImageFamilyCandidateIndex index(features, {96, 6, 12});
        for (const ImageFamilyFeatures &each : features) {
            ImageFamilySuggestion suggestion = index.suggestion(each.id, {});
            if (round == 0) {
                // Counted before the suggestion is moved into the map on the next line, after
                // which its candidates can no longer be relied on.
                withCandidates += suggestion.candidates.empty() ? 0 : 1;
                reference.emplace(each.id, std::move(suggestion));
            } else {
                // Compares the whole suggestion, so a different order among equally scored
                // candidates fails as surely as a different score.
                ASSERT_EQ(suggestion, reference.at(each.id));
            }
        }
    }
    // Guards against an empty success: if the generator produced hardly any related images, the
    // comparisons above would pass without testing the ordering.
    EXPECT_GT(withCandidates, 1000U);
}

} // namespace
} // namespace pondlark
