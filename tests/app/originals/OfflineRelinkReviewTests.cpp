// The review values of the relink window: the exact check of folder-reset mode, its rows and
// message, the counts of the bulk actions and their confirmation texts.
#include "originals/OfflineRelinkReview.h"

#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

// Builds browser items and review rows by hand and checks what the relink helpers derive from
// them. The first test follows one path: items with file URLs become mapped target rows, the rows
// give a summary message, and single rows become review rows with candidates and a selection. The
// second starts from finished review rows, checks three counts over them, then compares dialog
// texts built from an action and a number. The tests share no state, and the files of the first
// live in a temporary directory.
TEST(OfflineRelinkReviewTests, ExactCheckMapsTheOldRootAndCountsWhatReads)
{
    testing::TemporaryDirectory directory;
    const QString oldRoot = testing::qpath(directory / "Old" / "Photos");
    const QString newRoot = testing::qpath(directory / "New" / "Photos");
    std::vector<BrowserItem> snapshot;
    // Ten items split into three groups: 0 to 4 have a file under the new root, 5 and 6 map there
    // without one, and 7 to 9 sit in "Photoshop". That folder name begins with the same letters as
    // the old root "Photos", so a plain string prefix test would wrongly map those three as well.
    for (int i = 0; i < 10; ++i) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("p%1.jpg").arg(i);
        // Seven under the old root, five of them found under the new one.
        const QString folder = i < 7 ? oldRoot + "/2019" : testing::qpath(directory / "Old" / "Photoshop");
        item.fileURL = QUrl::fromLocalFile(folder + "/" + item.title);
        if (i < 5)
            testing::writeBytes(directory / "New" / "Photos" / "2019" / item.title.toStdString());
        snapshot.push_back(item);
    }
    const std::vector<OriginalLocations::Row> rows = exactMappedTargetRows(
        snapshot, QUrl::fromLocalFile(oldRoot), QUrl::fromLocalFile(newRoot), std::nullopt);
    // Asserted rather than expected, because the lines below index rows 0 and 6.
    ASSERT_EQ(rows.size(), 7U);
    // Only the root is swapped; the rest of the path, here "/2019/p0.jpg", is kept.
    EXPECT_EQ(rows[0].target.path(), newRoot + "/2019/p0.jpg");
    // The snapshot size is passed in so that the message can report the leftover: 10 items less 7
    // rows gives 3.
    EXPECT_EQ(exactMappedTargetMessage(rows, snapshot.size()),
              QStringLiteral("5 readable exact-prefix targets; 2 unavailable mapped targets retained. 3 records "
                             "outside the mapping or excluded. Review below, then explicitly Apply. Originals are "
                             "never moved."));
    // A row whose target was found arrives already selected, with that target as its sole
    // candidate.
    const OfflineRelinkReviewRow readable = reviewRow(rows[0]);
    EXPECT_EQ(readable.oldPath, snapshot[0].fileURL->path());
    EXPECT_EQ(readable.confidence, RelinkMatchConfidence::suffix);
    EXPECT_EQ(readable.selected, rows[0].target);
    ASSERT_EQ(readable.candidates.size(), 1U);
    // Row 6 is item 6, which has no file under the new root: it stays in the list but offers
    // nothing to select.
    const OfflineRelinkReviewRow unavailable = reviewRow(rows[6]);
    EXPECT_FALSE(unavailable.selected);
    EXPECT_TRUE(unavailable.candidates.empty());

    // The callback returns false three times and true on the fourth call. Three rows come back, so
    // stopping early keeps the rows made so far instead of dropping them.
    int asked = 0;
    EXPECT_EQ(exactMappedTargetRows(snapshot, QUrl::fromLocalFile(oldRoot), QUrl::fromLocalFile(newRoot), std::nullopt,
                                    [&] { return ++asked > 3; })
                  .size(),
              3U);
}

TEST(OfflineRelinkReviewTests, BulkCountsAndTheirConfirmations)
{
    const auto row = [](RelinkMatchConfidence confidence, int candidates, bool selected, bool evidence = false) {
        OfflineRelinkReviewRow review;
        review.confidence = confidence;
        for (int i = 0; i < candidates; ++i)
            review.candidates.push_back({QUrl::fromLocalFile(QStringLiteral("/n/%1.jpg").arg(i)), 1.0, std::nullopt});
        // The candidate check matters because front() on an empty vector is undefined.
        if (selected && candidates > 0)
            review.selected = review.candidates.front().url;
        if (evidence)
            review.adaptiveEvidence = AdaptiveRelinkEvidence{};
        return review;
    };
    // The first and third rows differ only in being selected, and the fourth and fifth only in
    // confidence, so each pair shows what a count depends on.
    std::vector<OfflineRelinkReviewRow> rows{
        row(RelinkMatchConfidence::basename, 1, true),
        row(RelinkMatchConfidence::basename, 2, true),
        row(RelinkMatchConfidence::basename, 1, false),
        row(RelinkMatchConfidence::confirmedParent, 1, true, true),
        row(RelinkMatchConfidence::mappingConflict, 1, true, true),
        row(RelinkMatchConfidence::basename, 1, true),
    };
    // Skipping takes the last row out of the counts although it is otherwise identical to the
    // first: five rows hold a selection, yet the selected count is 4.
    rows.back().skipped = true;
    EXPECT_EQ(uniqueFilenameMatchCount(rows), 1);
    EXPECT_EQ(selectedReviewCount(rows), 4);
    EXPECT_EQ(confirmedLinkSuggestionCount(rows), 1);

    const auto unique = offlineRelinkConfirmation(OfflineRelinkBulkAction::uniqueFilenameMatches, 1);
    EXPECT_EQ(unique.message, QStringLiteral("Accept All Unique Filename Matches (1)?"));
    EXPECT_EQ(unique.confirmButton, QStringLiteral("Accept 1 Unique Filename Matches"));
    // The new root is left out here, and its line in the text stays with nothing after the label.
    const auto prefix = offlineRelinkConfirmation(OfflineRelinkBulkAction::exactFolderPrefixLinks, 3,
                                                  QUrl::fromLocalFile("/Old"), std::nullopt);
    EXPECT_EQ(prefix.message, QStringLiteral("Apply 3 Exact Folder-Prefix Links?"));
    EXPECT_TRUE(prefix.informativeText.startsWith(QStringLiteral("Old root: /Old\nNew root: \nOnly selected")));
    EXPECT_EQ(prefix.confirmButton, QStringLiteral("Apply 3 Links"));
    EXPECT_EQ(offlineRelinkConfirmation(OfflineRelinkBulkAction::recordedLayoutMatches, 2).confirmButton,
              QStringLiteral("Apply 2 Recorded-Layout Matches"));
    EXPECT_EQ(offlineRelinkConfirmation(OfflineRelinkBulkAction::confirmedLinkSuggestions, 4).message,
              QStringLiteral("Apply 4 Confirmed-Link Suggestions?"));
    EXPECT_EQ(offlineRelinkWindowTitle(false), QStringLiteral("Reset Paths"));
    EXPECT_EQ(offlineRelinkWindowTitle(true), QStringLiteral("Reset Folder Path"));
}

} // namespace
} // namespace pondlark
