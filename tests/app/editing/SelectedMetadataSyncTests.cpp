// Sync Selected: the review of the selection, the copy of each field group, the staleness
// refusal and the one undoable step.
#include "app/editing/EditFixture.h"
#include "editing/SelectedMetadataSyncCommands.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using SelectedMetadataSync::Fields;
using SelectedMetadataSync::KeywordMode;
using testing::EditFixture;

class SyncWindow : public EditFixture {
public:
    SyncWindow() : EditFixture(3) {}

    // Builds the review from the selection as it is now, and gives nothing when the selection
    // can't be synced.
    std::optional<SelectedMetadataSync::Review> review()
    {
        return SelectedMetadataSyncCommands::buildReview(browser(), session());
    }
    // Item 0 is the source, 1 and 2 the destinations.
    bool sync(const Fields &fields)
    {
        // The first index becomes the active item, and so the source.
        select({0, 1, 2});
        const std::optional<SelectedMetadataSync::Review> built = review();
        EXPECT_TRUE(built);
        // The expectation above doesn't end the function, so the review is tested again before it
        // is dereferenced.
        return built && edit().sidecars().applySelectedMetadataSync(*built, fields);
    }
};

// Sets every group, so a test changes just the ones it names. Keywords are added unless the test
// asks for replace.
Fields only(bool orientation, bool rating, bool keywords, bool notes, KeywordMode mode = KeywordMode::add)
{
    Fields fields;
    fields.orientation = orientation;
    fields.rating = rating;
    fields.keywords = keywords;
    fields.notes = notes;
    fields.keywordMode = mode;
    return fields;
}

TEST(SelectedMetadataSync, AReviewNeedsTheActiveItemAndAnotherSelectedItemOfTheCatalog)
{
    SyncWindow window;
    window.select({0});
    EXPECT_FALSE(window.review());
    // The active item and the selected set are separate values, so they can be made to disagree:
    // items 1 and 2 are selected while item 0 is active.
    window.browser().selection().setSelectedItemIDs({window.item(1).id, window.item(2).id});
    window.browser().selection().setSelectedItemID(window.item(0).id);
    EXPECT_FALSE(window.review()) << "the active item is not selected";
    window.browser().selection().setSelectedItemIDs({window.item(0).id, window.item(1).id, Uuid::random()});
    EXPECT_FALSE(window.review()) << "a selected item is gone";
    // The order counts: item 2 is named first and is the source, though it stands after item 0 in
    // the catalog.
    window.select({2, 0});
    const auto review = window.review();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->sourceID, window.item(2).id);
    EXPECT_EQ(review->destinationIDs, std::vector<Uuid>{window.item(0).id});
    EXPECT_EQ(review->sourcePath, QStringLiteral("/Photos/IMG_2.jpg"));
}

TEST(SelectedMetadataSync, KeywordsAreAddedIgnoringCaseOrReplacedWithFileMetadataToo)
{
    SyncWindow window;
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.keywords = {QStringLiteral("Sky"), QStringLiteral("sea")}; });
    window.changeWithoutUndo(1, [](BrowserItem &item) {
        item.keywords = {QStringLiteral("sky"), QStringLiteral("Tree")};
        BrowserItemMetadata metadata;
        metadata.keywords = {QStringLiteral("embedded")};
        item.metadata = metadata;
    });
    ASSERT_TRUE(window.sync(only(false, false, true, false)));
    // "Sky" matches the "sky" already there, and the destination's spelling stays. "sea" is new
    // and goes to the end.
    const QStringList added{QStringLiteral("sky"), QStringLiteral("Tree"), QStringLiteral("sea")};
    EXPECT_EQ(window.item(1).keywords, added);
    // The file metadata takes the same final list, so "embedded" is gone even though the mode is
    // add.
    EXPECT_EQ(window.item(1).metadata->keywords, added);
    EXPECT_EQ(window.statusText(), QStringLiteral("Synced selected fields to 2 images"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Sync Selected"));

    // An empty source tells the modes apart: replace empties the destination, while add would
    // leave its three keywords.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.keywords.clear(); });
    ASSERT_TRUE(window.sync(only(false, false, true, false, KeywordMode::replace)));
    EXPECT_TRUE(window.item(1).keywords.isEmpty());
    EXPECT_TRUE(window.item(1).metadata->keywords.isEmpty());

    // The item's own keywords and those in its file metadata come back together in one step.
    window.undo.undo();
    EXPECT_EQ(window.item(1).keywords, added);
    EXPECT_EQ(window.item(1).metadata->keywords, added);
    window.undo.redo();
    EXPECT_TRUE(window.item(1).keywords.isEmpty());
}

TEST(SelectedMetadataSync, BlankNotesClearAndOtherNotesAreCopiedAsTyped)
{
    SyncWindow window;
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.notes = QStringLiteral("keep?"); });
    // Notes of spaces alone count as blank, so the destination ends with no notes at all and not
    // with the spaces.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.notes = QStringLiteral("   "); });
    ASSERT_TRUE(window.sync(only(false, false, false, true)));
    EXPECT_FALSE(window.item(1).notes);
    // Once there is a word, the spaces around it are copied too; trimming only decides whether the
    // notes are blank.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.notes = QStringLiteral("  word  "); });
    ASSERT_TRUE(window.sync(only(false, false, false, true)));
    EXPECT_EQ(window.item(2).notes, QStringLiteral("  word  "));
}

TEST(SelectedMetadataSync, RatingMarksTheSidecarStateAndOrientationNeverDoes)
{
    SyncWindow window;
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.rating = 5;
        item.rotationDegrees = 90;
        item.isFlippedVertically = true;
    });
    // Item 2 begins with a failed write, to show below that a new rating doesn't cover up that
    // state.
    window.changeWithoutUndo(2, [](BrowserItem &item) { item.metadataSyncStatus = MetadataSyncStatus::writeFailed; });

    ASSERT_TRUE(window.sync(only(true, false, false, false)));
    EXPECT_EQ(window.item(1).rotationDegrees, 90);
    EXPECT_TRUE(window.item(1).isFlippedVertically);
    // The orientation was copied, but it leaves both the modification time and the sidecar state
    // alone, and so does its undo.
    EXPECT_FALSE(window.item(1).metadataModifiedAt);
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::inSync);
    window.undo.undo();
    EXPECT_EQ(window.item(1).rotationDegrees, 0);
    EXPECT_FALSE(window.item(1).metadataModifiedAt);
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::inSync);

    ASSERT_TRUE(window.sync(only(false, true, false, false)));
    EXPECT_EQ(window.item(1).rating, 5);
    // The rating moves an item that was in sync to newer in the catalog. The failed write of item
    // 2 keeps its mark, but both items get a modification time.
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(window.item(2).metadataSyncStatus, MetadataSyncStatus::writeFailed);
    EXPECT_TRUE(window.item(1).metadataModifiedAt);
    EXPECT_TRUE(window.item(2).metadataModifiedAt);
}

TEST(SelectedMetadataSync, AStaleReviewOrNoChosenFieldIsRefusedAndNothingEqualRegistersNothing)
{
    SyncWindow window;
    window.select({0, 1});
    const auto review = window.review();
    ASSERT_TRUE(review);
    // The review is still good here; the refusal comes from having no field chosen.
    EXPECT_FALSE(window.edit().sidecars().applySelectedMetadataSync(*review, Fields{}));
    // Item 2 is neither source nor destination, yet its change makes the review stale: it holds
    // for the catalog as a whole and not only for its own items.
    window.changeWithoutUndo(2, [](BrowserItem &item) { item.rating = 1; });
    const auto revision = window.session().itemsRevision();
    EXPECT_FALSE(
        window.edit().sidecars().applySelectedMetadataSync(*review, only(false, true, false, false)));
    EXPECT_EQ(window.statusText(), QStringLiteral("Selection or catalog changed. Reopen Sync Selected to review again."));
    EXPECT_EQ(window.session().itemsRevision(), revision);

    const auto fresh = window.review();
    ASSERT_TRUE(fresh);
    // The same two items are selected, but item 1 is now the active one, so source and destination
    // have changed places.
    window.select({1, 0});
    EXPECT_FALSE(window.edit().sidecars().applySelectedMetadataSync(*fresh, only(false, true, false, false)))
        << "selection moved";

    // Every destination already holds the source's rating: applied, nothing to undo.
    const auto equal = window.review();
    ASSERT_TRUE(equal);
    // Items 0 and 1 both have no rating, so nothing is written. The call still succeeds, as the
    // destinations hold what was asked for.
    EXPECT_TRUE(window.edit().sidecars().applySelectedMetadataSync(*equal, only(false, true, false, false)));
    EXPECT_FALSE(window.undo.canUndo());
    // Being applied uses a review up, even when it changed no item.
    EXPECT_FALSE(window.edit().sidecars().applySelectedMetadataSync(*equal, only(false, true, false, false)))
        << "a second apply of one review";
}

TEST(SelectedMetadataSync, UndoAfterTheCatalogWasReplacedDoesNothing)
{
    SyncWindow window;
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.rating = 3; });
    ASSERT_TRUE(window.sync(only(false, true, false, false)));
    // Keeps the first session alive and in reach after the browser has moved to the other one.
    const std::shared_ptr<CatalogDocumentSession> first = window.controllers.document().session();
    auto other = std::make_shared<CatalogDocumentSession>();
    window.browser().setSession(*other);
    window.undo.undo();
    // The rating that the sync wrote is still there: the undo step belongs to the first session
    // and does nothing while another is shown.
    EXPECT_EQ(first->items()[1].rating, 3);
    EXPECT_FALSE(window.undo.canRedo());
    // The other session ends before the window does, and setSession takes only a reference, so the
    // browser must be back on the first one by then.
    window.browser().setSession(*first);
}

} // namespace
} // namespace pondlark
