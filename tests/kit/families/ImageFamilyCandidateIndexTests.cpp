// The index over one run: chronological positions, the keys images are filed under, the windows
// around a child and the bound on what is gathered.
#include "ImageFamilyFixtures.h"
#include "families/ImageFamilyCandidateIndex.h"
#include "families/ImageFamilyReviewValidator.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::familyID;
using testing::image;
using Positions = std::vector<std::int32_t>;

// The index sorts images by date, derives their signals and files their positions under text keys,
// from which the candidates for a child are gathered. Most tests share this configuration, whose
// first number bounds the comparisons for one child. The tests go from picking the nearest members
// of a list, through sorting and filing, to candidatePositions, which joins these steps. Positions
// refer to the sorted order and not to the order of the input, so tests look them up by identifier
// or rely on dates that settle them.
const ImageFamilyRankingConfiguration application(96, 6, 12);

TEST(ImageFamilyCandidateIndex, NearestMembers)
{
    const Positions members{1, 3, 5, 7, 9};
    struct Case {
        std::int64_t target;
        std::int64_t limit;
        Positions taken;
    };
    // Picking alternates between the nearest member below the target and the nearest at or above
    // it, beginning below. For target 5 that gives 3, 5, 1, 7, so 3 precedes 5 although 5 is the
    // target itself. When one side runs out the other continues, as for 0 and 10, and a limit of
    // zero or less takes nothing.
    for (const Case &each : {Case{5, 3, {3, 5, 1}}, Case{5, 4, {3, 5, 1, 7}}, Case{0, 3, {1, 3, 5}},
                             Case{10, 2, {9, 7}}, Case{5, 0, {}}, Case{5, -1, {}}, Case{4, 9, {3, 5, 1, 7, 9}}})
        EXPECT_EQ(ImageFamilyCandidateIndex::nearestMembers(members, each.target, each.limit), each.taken)
            << each.target << " " << each.limit;
    EXPECT_TRUE(ImageFamilyCandidateIndex::nearestMembers({}, 3, 3).empty());
}

TEST(ImageFamilyCandidateIndex, DuplicateIdentifiersAnywhereFail)
{
    const Uuid a = familyID('A'), b = familyID('B'), c = familyID('C');
    // The repeated identifier stands at the front, apart and at the end, so a check that compared
    // only neighbours of the input would miss the second list.
    for (const std::vector<Uuid> &ids : {std::vector<Uuid>{a, a, b, c}, std::vector<Uuid>{b, a, c, a},
                                         std::vector<Uuid>{b, c, a, a}}) {
        std::vector<ImageFamilyFeatures> features;
        for (const Uuid &id : ids)
            features.push_back(image(id, "x.png"));
        try {
            ImageFamilyCandidateIndex index(features, application);
            ADD_FAILURE() << "no error";
        } catch (const ImageFamilyValidationError &error) {
            // The error has to name the repeated identifier, not merely be of the right kind.
            EXPECT_EQ(error, ImageFamilyValidationError(ImageFamilyValidationError::Kind::duplicateItemID, {a}));
        }
    }
}

TEST(ImageFamilyCandidateIndex, UndatedFirstThenByDateThenByIdentifier)
{
    const ImageFamilyCandidateIndex index({image(familyID('D'), "d.png", 20), image(familyID('C'), "c.png"),
                                           image(familyID('B'), "b.png", 10), image(familyID('A'), "a.png", 20),
                                           image(familyID('E'), "e.png")},
                                          application);
    std::string order;
    // Each file name has a one-letter stem, so the joined stems spell the sorted order: c and e
    // without dates, b at 10, then a and d, which share 20 and are separated by identifier.
    for (const ImageFamilySignals &signal : index.signals())
        order += signal.stem;
    EXPECT_EQ(order, "cebad");
    EXPECT_EQ(index.count(), 5U);
    EXPECT_EQ(index.position(familyID('B')), 2);
    EXPECT_EQ(index.position(familyID('F')), std::nullopt);
}

TEST(ImageFamilyCandidateIndex, KeysImagesAreFiledUnder)
{
    ImageFamilyFeatures prompted = image(familyID('A'), "Sunset-Beach.png");
    prompted.recordedIdentifier = " gen-1 ";
    std::string many;
    // Twenty first letters with two second letters give 40 different tokens. The first 32 in
    // sorted order reach from axz to pyz, so pxz, the 31st, is still filed.
    for (char first = 'a'; first < 'a' + 20; ++first)
        for (char second : {'x', 'y'})
            many += std::string{first, second, 'z'} + " ";
    prompted.prompt = many; // 40 tokens: axz, ayz, bxz, ... tyz
    // Two tokens are too few for the prompt to be filed, and img_1 yields no family name, so this
    // image has neither a prompt, a token nor a name key.
    ImageFamilyFeatures twoTokens = image(familyID('B'), "IMG_1.png");
    twoTokens.prompt = "red fox";
    const ImageFamilyCandidateIndex index({prompted, twoTokens}, application);

    for (const char *key : {"id:gen-1", "stem:sunset-beach", "name:sunset beach", "token:axz", "token:pxz"})
        EXPECT_NE(index.bucket(key), nullptr) << key;
    // The prompt key holds the normalized text, which is why it is read from the signals. Neither
    // image has a date, so identifier A puts the prompted one at position 0.
    EXPECT_NE(index.bucket("prompt:" + index.signals()[0].prompt), nullptr);
    // The 33rd token in order and everything of a two-token prompt are filed nowhere.
    for (const char *key : {"token:qxz", "token:tyz", "id:", "name:", "prompt:red fox", "token:red", "stem:img_1.png"})
        EXPECT_EQ(index.bucket(key), nullptr) << key;
    EXPECT_EQ(*index.bucket("stem:img_1"), Positions{1});
}

TEST(ImageFamilyCandidateIndex, WindowsAndTheBound)
{
    // 30 images of one family, the child among them: a window of 25, the child skipped.
    std::vector<ImageFamilyFeatures> family;
    // The dates equal the serials, so an image's position is its serial as well.
    for (int serial = 0; serial < 30; ++serial)
        family.push_back(image(familyID('A', serial), "sunset-beach_" + std::to_string(serial) + ".png", serial));
    const ImageFamilyCandidateIndex large(family, application);
    const auto gathered = large.candidatePositions(15, {});
    // The window takes 25 of the 30 members and the child uses up one of those places, leaving 24.
    // The five members outside the window are what sets truncated.
    EXPECT_EQ(gathered.positions.size(), 24U);
    EXPECT_TRUE(gathered.truncated);
    // From position 15 the picks run 14, 15, 13, 16. Dropping the child itself leaves 14, 13, 16.
    EXPECT_EQ(gathered.positions.front(), 14);
    EXPECT_EQ(gathered.positions[1], 13);
    EXPECT_EQ(gathered.positions[2], 16);
    // Excluded identifiers are never gathered.
    const auto excluded = large.candidatePositions(15, {familyID('A', 14)});
    EXPECT_EQ(excluded.positions.front(), 13);

    // One candidate reached by its stem, family and prompt is compared once.
    ImageFamilyFeatures child = image(familyID('A'), "magnific_upscale-abcdefghijkl-harbor-lights.png", 9);
    ImageFamilyFeatures parent = image(familyID('B'), "harbor-lights.png", 5);
    child.prompt = parent.prompt = "lights over the harbor";
    child.recordedParentIdentifier = "job";
    parent.recordedIdentifier = "job";
    const ImageFamilyCandidateIndex pair({child, parent}, application);
    // The parent is the older image, so it holds position 0 and the child 1. Being found again
    // under another key neither repeats it nor counts as truncation.
    EXPECT_EQ(pair.candidatePositions(*pair.position(child.id), {}),
              (ImageFamilyCandidateIndex::Gathered{{*pair.position(parent.id)}, false}));

    // With a bound of 2, the third image of an identifier is turned away and truncates.
    std::vector<ImageFamilyFeatures> recorded{image(familyID('0'), "child.png", 9)};
    // The three possible parents share no stem or prompt with the child, so the recorded
    // identifier is what leads to them.
    recorded[0].recordedParentIdentifier = "job";
    for (char digit : {'1', '2', '3'}) {
        recorded.push_back(image(familyID(digit), std::string("p") + digit + ".png", 1));
        recorded.back().recordedIdentifier = "job";
    }
    const ImageFamilyCandidateIndex bounded(recorded, ImageFamilyRankingConfiguration(2, 6, 12));
    const auto turnedAway = bounded.candidatePositions(*bounded.position(familyID('0')), {});
    EXPECT_EQ(turnedAway.positions.size(), 2U);
    EXPECT_TRUE(turnedAway.truncated);

    // A child position outside the index gathers nothing.
    for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{2}, std::int64_t{1} << 40})
        EXPECT_EQ(pair.candidatePositions(position, {}), ImageFamilyCandidateIndex::Gathered{});
}

TEST(ImageFamilyCandidateIndex, AnExactPrefixStemIsLookedUpAsTheEmptyStem)
{
    const ImageFamilyCandidateIndex index(
        {image(familyID('A'), "magnific_upscale-abcdefghijkl-.png", 2), image(familyID('B'), ".png", 1)},
        application);
    // The prefix ends right before the extension, so the name of the parent is empty but present.
    // A file called .png does not answer to it, because a leading dot starts no extension and its
    // stem is .png.
    EXPECT_EQ(index.signals()[1].filenameParent, "");
    EXPECT_EQ(index.signals()[0].stem, ".png");
    const ImageFamilyCandidateIndex empty(
        {image(familyID('A'), "magnific_upscale-abcdefghijkl-.png", 2), image(familyID('B'), "", 1)}, application);
    // A file name that is empty does have the empty stem, so the lookup finds it. It is the older
    // image and therefore at position 0.
    EXPECT_EQ(empty.candidatePositions(1, {}).positions, Positions{0});
}

} // namespace
} // namespace pondlark
