// The family review model over the event loop: features of still images, rankings that deliver
// only when they are still wanted, the review order, and decisions written into items.
#include "app/items/EditMetadata.h"
#include "comparison/ImageFamilyReviewModel.h"
#include "families/ImageFamilyReviewValidator.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// Each item gets a random id, so two items of the same path still differ. An empty path leaves the
// file URL unset, which makes the title the source of the name.
BrowserItem itemAt(const QString &path, std::optional<CatalogTime> created = std::nullopt)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("Title");
    if (!path.isEmpty())
        item.fileURL = QUrl::fromLocalFile(path);
    item.filesystemCreatedAt = created;
    return item;
}

// Being a set, the result holds a repeated id once, so it can be smaller than the list.
std::unordered_set<Uuid> idsOf(const std::vector<BrowserItem> &items)
{
    std::unordered_set<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.insert(item.id);
    return ids;
}

// Ranks and waits for the ranking to deliver.
void rankAndWait(ImageFamilyReviewModel &model, const std::vector<BrowserItem> &items,
                 const std::unordered_set<Uuid> &scope)
{
    // rank() returns while the work is still to be delivered, which is why scanning and its
    // message can be checked straight after it. A failed assertion here leaves just this helper;
    // the calling test goes on.
    model.rank(items, scope);
    ASSERT_TRUE(model.isScanning());
    ASSERT_EQ(model.message(), QStringLiteral("Ranking local catalog records\u2026"));
    ASSERT_TRUE(waitUntil([&] { return !model.isScanning(); }));
}

// Children that each upscale their parent, with parents that are unrelated to each other.
std::vector<BrowserItem> upscaledPairs(int count)
{
    // Each pair puts the parent at an even index and its child right after it. The child's name is
    // the prefix followed by the parent's stem, and its creation time 2 is later than the parent's
    // 1.
    std::vector<BrowserItem> items;
    for (int index = 0; index < count; ++index) {
        const QString stem = QStringLiteral("scene%1").arg(index);
        items.push_back(itemAt(QStringLiteral("/p/") + stem + QStringLiteral(".png"), 1));
        items.push_back(itemAt(QStringLiteral("/p/magnific_upscale-abcdefghijkl-") + stem + QStringLiteral(".png"), 2));
    }
    return items;
}

TEST(ImageFamilyReviewModel, FeaturesOfStillImages)
{
    // Carries three dates to show which one counts: the capture date 10 wins over the metadata's
    // 20 and the file system's 30. The prompt keeps its outer spaces and the name its upper-case
    // extension.
    BrowserItem full = itemAt(QStringLiteral("/Photos/Dusk.PNG"), 30);
    editMetadata(full, [](BrowserItemMetadata &metadata) {
        metadata.aiPrompt = QStringLiteral(" a dusk ");
        metadata.aiGenerationID = QStringLiteral("gen-1");
        metadata.pixelWidth = 640;
        metadata.pixelHeight = 480;
        metadata.createdAt = 20;
        metadata.captureDate = 10;
    });
    // The metadata says its prompt and generation id were read from the file name, so both are
    // left out of the features. Its own creation time 20 still wins over the file system's 30.
    BrowserItem fromName = itemAt(QStringLiteral("/Photos/dawn.jpg"), 30);
    editMetadata(fromName, [](BrowserItemMetadata &metadata) {
        metadata.aiPrompt = QStringLiteral("dawn");
        metadata.aiGenerationID = QStringLiteral("gen-2");
        metadata.aiMetadataSource = QStringLiteral("Filename/path");
        metadata.createdAt = 20;
    });
    // With neither a file nor metadata, the name comes from the title and the date from the file
    // system.
    BrowserItem bare = itemAt(QString(), 30);
    bare.title = QStringLiteral("untitled.heic");
    BrowserItem movie = itemAt(QStringLiteral("/Photos/clip.mov"));
    // The file name in the recorded source path wins over the title, so this one is called Kept
    // Scan.tif. It has no date of any kind.
    BrowserItem sourced = itemAt(QString());
    sourced.title = QStringLiteral("kept.tif");
    editMetadata(sourced, [](BrowserItemMetadata &metadata) { metadata.sourcePath = QStringLiteral("/old/Kept Scan.tif"); });

    const std::vector<ImageFamilyFeatures> features =
        ImageFamilyReviewModel::features({full, fromName, bare, movie, sourced});
    // Four entries for five items, in the order of the items: the movie has no features.
    const std::vector<ImageFamilyFeatures> expected{
        {full.id, "Dusk.PNG", " a dusk ", "gen-1", std::nullopt, 640, 480, 10.0, std::nullopt},
        {fromName.id, "dawn.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 20.0,
         std::nullopt},
        {bare.id, "untitled.heic", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 30.0,
         std::nullopt},
        {sourced.id, "Kept Scan.tif", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
    EXPECT_EQ(features, expected);
}

TEST(ImageFamilyReviewModel, EmptyScopesAndNonImagesGiveNoRows)
{
    ImageFamilyReviewModel model;
    int changes = 0;
    // The signal is counted over all three rankings of the loop below.
    QObject::connect(&model, &ImageFamilyReviewModel::changed, [&] { ++changes; });
    const std::vector<BrowserItem> items{itemAt(QStringLiteral("/p/clip.mov")), itemAt(QStringLiteral("/p/song.mp3"))};
    // An empty scope, a scope of items that are no images, and an id the catalog lacks each end as
    // an ordinary ranking with no rows, not as an error.
    for (const std::unordered_set<Uuid> &scope : {std::unordered_set<Uuid>{}, idsOf(items), {Uuid::random()}}) {
        rankAndWait(model, items, scope);
        EXPECT_TRUE(model.rows().empty());
        EXPECT_EQ(model.message(),
                  QStringLiteral("0 images reviewed; 0 have ranked candidates. Suggestions are not proven ancestry."));
    }
    // Three rankings give six signals, two for each, so the count does not depend on how many
    // items a ranking has.
    EXPECT_EQ(changes, 6);

    // One row still says "images".
    const std::vector<BrowserItem> one{itemAt(QStringLiteral("/p/a.png"))};
    rankAndWait(model, one, idsOf(one));
    EXPECT_EQ(model.message(),
              QStringLiteral("1 images reviewed; 0 have ranked candidates. Suggestions are not proven ancestry."));
    // The features kept from a ranking are those of the items passed to it, so a later check can
    // compare against them.
    EXPECT_EQ(model.rankedFeatures(), ImageFamilyReviewModel::features(one));
}

TEST(ImageFamilyReviewModel, ReviewOrder)
{
    // Items made here have a prompt but no date, so their scores come from name and prompt alone.
    const auto prompted = [](const QString &path, const QString &prompt) {
        BrowserItem item = itemAt(path);
        editMetadata(item, [&](BrowserItemMetadata &metadata) { metadata.aiPrompt = prompt; });
        return item;
    };
    // A family name and the same prompt, undated: 35 + 45 = 80 each.
    const BrowserItem ten = prompted(QStringLiteral("/p/watercolour 10.png"), QStringLiteral("red fox in snow"));
    const BrowserItem two = prompted(QStringLiteral("/p/Watercolour 2.png"), QStringLiteral("blue whale at sea"));
    // A file-name parent dated earlier: 60.
    const BrowserItem sixty = itemAt(QStringLiteral("/p/magnific_upscale-abcdefghijkl-harbor.png"), 2);
    // No candidates; the two names collate alike and keep their catalog order.
    const BrowserItem upper = itemAt(QStringLiteral("/p/B.png"));
    const BrowserItem lower = itemAt(QStringLiteral("/p/b.png"));
    // The last three items are outside the scope passed to rank(). They get no rows but still
    // serve as parents, because candidates come from the whole catalog. Their prompts differ from
    // the children's by case and punctuation and still count as the same.
    const std::vector<BrowserItem> items{
        upper, ten, lower, two, sixty,
        prompted(QStringLiteral("/p/watercolour final.png"), QStringLiteral("Red fox, in snow")),
        prompted(QStringLiteral("/p/watercolour edit.png"), QStringLiteral("blue whale at sea!")),
        itemAt(QStringLiteral("/p/harbor.png"), 1)};
    // Both ways of ranking have to give the same rows in the same order.
    for (const bool parallel : {true, false}) {
        // The switch belongs to the class and not to a model, so it is set before ranking starts
        // and set back after the loop.
        ImageFamilyReviewModel::setRanksInParallel(parallel);
        ImageFamilyReviewModel model;
        rankAndWait(model, items, {ten.id, two.id, sixty.id, upper.id, lower.id});
        std::vector<Uuid> order;
        std::vector<std::int64_t> scores;
        for (const ImageFamilyReviewRow &row : model.rows()) {
            order.push_back(row.id);
            // A row without candidates is noted as -1, which keeps it apart from the real scores
            // here.
            scores.push_back(row.suggestion.candidates.empty() ? -1 : row.suggestion.candidates.front().score);
        }
        // Higher scores come first. The two rows with 80 are ordered by name, with the numbers
        // compared as numbers: 2 comes before 10, although the catalog lists 10 first. Rows
        // without candidates come last.
        EXPECT_EQ(order, (std::vector<Uuid>{two.id, ten.id, sixty.id, upper.id, lower.id}));
        EXPECT_EQ(scores, (std::vector<std::int64_t>{80, 80, 60, -1, -1}));
        EXPECT_EQ(model.rows()[0].name, QStringLiteral("Watercolour 2.png"));
        EXPECT_EQ(model.message(),
                  QStringLiteral("5 images reviewed; 3 have ranked candidates. Suggestions are not proven ancestry."));
    }
    ImageFamilyReviewModel::setRanksInParallel(true);
}

TEST(ImageFamilyReviewModel, OnlyTheLatestRankingDelivers)
{
    ImageFamilyReviewModel model;
    // A long ranking, then at once a short one: the long one's rows never arrive.
    const std::vector<BrowserItem> many = upscaledPairs(20'000);
    const std::vector<BrowserItem> few = upscaledPairs(2);
    model.rank(many, idsOf(many));
    rankAndWait(model, few, idsOf(few));
    // The wait in the helper ends with the short ranking. Settling lets the long one run out too,
    // so that rows delivered late would show up in the checks below.
    settleBackgroundWork();
    // Two pairs, with a row for each parent and each child.
    EXPECT_EQ(model.rows().size(), 4U);
    EXPECT_EQ(model.rankedFeatures(), ImageFamilyReviewModel::features(few));
    const std::vector<ImageFamilyReviewRow> rows = model.rows();
    const QString message = model.message();

    // Cancelling leaves rows, features and message, and stops scanning at once.
    model.rank(many, idsOf(many));
    // The ranking has started but delivered nothing, so the rows and features on show are still
    // those of the short one.
    model.cancel();
    EXPECT_FALSE(model.isScanning());
    settleBackgroundWork();
    EXPECT_EQ(model.rows(), rows);
    EXPECT_EQ(model.rankedFeatures(), ImageFamilyReviewModel::features(few));
    // The message was replaced when the cancelled ranking began, and cancelling does not bring the
    // earlier summary back.
    EXPECT_EQ(model.message(), QStringLiteral("Ranking local catalog records\u2026"));

    // A model gone before its ranking ends is left alone.
    auto gone = std::make_unique<ImageFamilyReviewModel>();
    gone->rank(many, idsOf(many));
    gone.reset();
    settleBackgroundWork();
}

TEST(ImageFamilyReviewModel, DuplicateIdentifiersKeepTheOldRows)
{
    ImageFamilyReviewModel model;
    const std::vector<BrowserItem> few = upscaledPairs(2);
    rankAndWait(model, few, idsOf(few));
    const std::vector<ImageFamilyReviewRow> rows = model.rows();
    std::vector<BrowserItem> twice = few;
    twice.push_back(few[1]);
    // The repeated item gets another file, so the id is all the two share, and that is enough for
    // the error.
    twice.back().fileURL = QUrl::fromLocalFile(QStringLiteral("/p/other.png"));
    // The helper's wait also ends for a ranking that fails, since scanning stops then as well.
    rankAndWait(model, twice, idsOf(twice));
    EXPECT_EQ(model.message(), QStringLiteral("Could not rank this catalog: The catalog contains duplicate item IDs; "
                                              "review cannot identify items safely."));
    EXPECT_EQ(model.rows(), rows);
    EXPECT_EQ(model.rankedFeatures(), ImageFamilyReviewModel::features(few));
}

// After a ranking the catalog's items change one way each; the quick check of the ranked features
// agrees with making them all again, whether an item kept its features or not.
TEST(ImageFamilyReviewModel, RankedFeaturesMatchAsMadeAgain)
{
    // One item for each source of features: a plain file, a file with a prompt, an item named by
    // its title, and a video that has none.
    std::vector<BrowserItem> ranked{itemAt(QStringLiteral("/p/a.png"), 1), itemAt(QStringLiteral("/p/b.png"), 2),
                                    itemAt(QString()), itemAt(QStringLiteral("/p/clip.mov"))};
    ranked[2].title = QStringLiteral("untitled.png");
    editMetadata(ranked[1], [](BrowserItemMetadata &metadata) { metadata.aiPrompt = QStringLiteral("a lake"); });
    ImageFamilyReviewModel model;
    rankAndWait(model, ranked, idsOf(ranked));

    ImageFamilyReviewDecision decision;
    decision.childID = ranked[1].id;
    decision.status = ImageFamilyReviewDecision::Status::deferred;
    // A change matters if it alters a feature or the order of the images. Moving /p/a.png to
    // /q/a.png keeps the name a.png and so still matches, while renaming it to c.png does not.
    // Videos have no features, so adding, renaming or replacing one goes unnoticed until it
    // becomes an image.
    const struct {
        const char *change;
        std::function<void(std::vector<BrowserItem> &)> apply;
        bool matches;
    } cases[] = {
        {"nothing", [](auto &) {}, true},
        {"a decision stored",
         [&](auto &items) { editMetadata(items[1], [&](BrowserItemMetadata &m) { m.familyReview = decision; }); },
         true},
        {"a rating", [](auto &items) { items[0].rating = 4; }, true},
        {"an equal metadata record made anew", [](auto &items) { items[1].metadata = BrowserItemMetadata(*items[1].metadata); },
         true},
        {"a prompt", [](auto &items) { editMetadata(items[1], [](BrowserItemMetadata &m) { m.aiPrompt.reset(); }); },
         false},
        {"the title a name is read from", [](auto &items) { items[2].title = QStringLiteral("renamed.png"); }, false},
        {"a moved original", [](auto &items) { items[0].fileURL = QUrl::fromLocalFile(QStringLiteral("/q/a.png")); },
         true},
        {"a renamed original", [](auto &items) { items[0].fileURL = QUrl::fromLocalFile(QStringLiteral("/p/c.png")); },
         false},
        {"a creation time", [](auto &items) { items[0].filesystemCreatedAt = 5.0; }, false},
        {"an image that became a video",
         [](auto &items) { items[0].fileURL = QUrl::fromLocalFile(QStringLiteral("/p/a.mov")); }, false},
        {"a video that became an image",
         [](auto &items) { items[3].fileURL = QUrl::fromLocalFile(QStringLiteral("/p/clip.png")); }, false},
        {"a video renamed", [](auto &items) { items[3].fileURL = QUrl::fromLocalFile(QStringLiteral("/p/film.mov")); },
         true},
        {"an item replaced by another video", [](auto &items) { items[3] = itemAt(QStringLiteral("/p/other.mov")); },
         true},
        {"two images swapped", [](auto &items) { std::swap(items[0], items[1]); }, false},
        {"an image added", [](auto &items) { items.push_back(itemAt(QStringLiteral("/p/new.png"))); }, false},
        {"a video added", [](auto &items) { items.push_back(itemAt(QStringLiteral("/p/new.mov"))); }, true},
    };
    for (const auto &each : cases) {
        // Every case starts from the ranked items again, so the changes do not add up.
        std::vector<BrowserItem> items = ranked;
        each.apply(items);
        // The full comparison is checked against the table first, so a wrong expectation shows
        // here and not as a fault of the quick check below.
        EXPECT_EQ(ImageFamilyReviewModel::features(items) == model.rankedFeatures(), each.matches) << each.change;
        EXPECT_EQ(model.rankedFeaturesMatch(items), each.matches) << each.change;
    }
}

TEST(ImageFamilyReviewModel, ApplyingDecisions)
{
    using Status = ImageFamilyReviewDecision::Status;
    std::vector<BrowserItem> items{itemAt(QStringLiteral("/p/parent.png")), itemAt(QStringLiteral("/p/child.png")),
                                   itemAt(QStringLiteral("/p/other.png"))};
    // This item already has metadata while the child has none, so the two decisions cover both
    // extending a record and making one.
    editMetadata(items[2], [](BrowserItemMetadata &metadata) { metadata.title = QStringLiteral("Kept"); });
    // Without decisions the items come back equal to what was passed in.
    EXPECT_EQ(ImageFamilyReviewModel::applyingDecisions({}, items), items);

    ImageFamilyReviewDecision accepted;
    accepted.childID = items[1].id;
    accepted.parentID = items[0].id;
    accepted.status = Status::accepted;
    accepted.reviewedAt = 100;
    ImageFamilyReviewDecision unrelated;
    unrelated.childID = items[2].id;
    unrelated.status = Status::unrelated;
    // Taken before the call, as the lower bound for the time written into the new record.
    const double before = catalogNow();
    const std::vector<BrowserItem> updated = ImageFamilyReviewModel::applyingDecisions({accepted, unrelated}, items);
    ASSERT_EQ(updated.size(), 3U);
    EXPECT_EQ(updated[0], items[0]);
    // A new metadata record holds the file's path, the time and the decision alone.
    ASSERT_TRUE(updated[1].metadata);
    // The loading time comes from the clock and cannot be foretold, so it is copied from the
    // result. The comparison then covers every other field, and a field set by mistake would make
    // it fail.
    BrowserItemMetadata made;
    made.sourcePath = QStringLiteral("/p/child.png");
    made.loadedAt = updated[1].metadata->loadedAt;
    made.familyReview = accepted;
    EXPECT_EQ(*updated[1].metadata, made);
    EXPECT_GE(made.loadedAt, before);
    EXPECT_EQ(updated[2].metadata->title, QStringLiteral("Kept"));
    EXPECT_EQ(updated[2].metadata->familyReview, unrelated);
    // Nothing else of an item changes.
    BrowserItem same = updated[1];
    same.metadata = items[1].metadata;
    EXPECT_EQ(same, items[1]);

    // A failing check changes nothing and is passed on as it is.
    ImageFamilyReviewDecision selfParent = accepted;
    selfParent.parentID = accepted.childID;
    try {
        (void)ImageFamilyReviewModel::applyingDecisions({selfParent}, items);
        ADD_FAILURE() << "no error";
    } catch (const ImageFamilyValidationError &error) {
        // The error names its kind and the child concerned, and reaches the caller with both
        // unchanged.
        EXPECT_EQ(error, ImageFamilyValidationError(ImageFamilyValidationError::Kind::selfParent, {accepted.childID}));
    }
}

} // namespace
} // namespace pondlark
