// The review's values over small inputs: the summary's grouping, labels and evidence, the counts
// line, the resolution the choices make and the REVIEW line.
#include "originals/FolderSyncReview.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks what the user reads and decides in a folder sync review. FolderSyncReviewSummary::build
// turns an input (plan, scan, items) into grouped files and labelled rows; a
// FolderSyncReviewSelection then narrows that input to a resolution, and also shapes the counts
// line and the REVIEW log line. inputFor and itemAt make inputs for build and resolution, while
// countsSummary fills a summary directly, so the text tests do not depend on build. The generation
// ties a resolution to its input: another id gives none.
QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Without a digest the record has no saved byte fingerprint, and the evidence shown for a change
// then differs.
BrowserItem itemAt(const QString &path, std::optional<QString> digest = std::nullopt)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = url(path).fileName();
    item.fileURL = url(path);
    item.originalContentSHA256 = digest;
    return item;
}

// Each path goes into both the plan's additions and the imported items, in the same order, as
// resolution() filters the two lists separately. The folder is always /Photos, so a path outside
// it gets a full path as its label.
FolderSyncReviewInput inputFor(const QStringList &additions)
{
    FolderSyncReviewInput input;
    input.folderPath = QStringLiteral("/Photos");
    input.folderName = QStringLiteral("Photos");
    input.generation = Uuid::random();
    for (const QString &path : additions) {
        input.plan.additions.push_back(url(path));
        input.importedItems.push_back(itemAt(path));
    }
    return input;
}

TEST(FolderSyncReviewSummary, GroupsNewFilesRootFirstThenByCodePointWithNamesInNaturalOrder)
{
    // The paths are given out of order, so the expected order has to come from build. After the
    // root, full folder paths compare by code point: /Elsewhere before /Photos/..., then '2'
    // before 'B' before 'a'. An order that ignored case would put a before B.
    const FolderSyncReviewInput input =
        inputFor({"/Photos/a/x.jpg", "/Photos/img10.jpg", "/Photos/B/y.jpg", "/Photos/img2.jpg",
                  "/Photos/2024/Trip/z.jpg", "/Elsewhere/w.jpg"});
    const FolderSyncReviewSummary summary = FolderSyncReviewSummary::build(input);
    // ASSERT, not EXPECT: the loop below indexes the groups and must not run past a shorter list.
    ASSERT_EQ(summary.newFileGroups.size(), 5u);
    const std::vector<std::pair<QString, QString>> expected = {{"/Photos", "Photos"},
                                                               {"/Elsewhere", "/Elsewhere"},
                                                               {"/Photos/2024/Trip", "2024/Trip"},
                                                               {"/Photos/B", "B"},
                                                               {"/Photos/a", "a"}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(summary.newFileGroups[index].folderPath, expected[index].first);
        EXPECT_EQ(summary.newFileGroups[index].displayPath, expected[index].second);
    }
    // Natural order reads the digits as numbers, 2 before 10; plain text order would put img10.jpg
    // first.
    EXPECT_EQ(summary.newFileGroups[0].fileNames, QStringList({"img2.jpg", "img10.jpg"}));
    EXPECT_EQ(summary.newFileCount, 6);
    EXPECT_TRUE(FolderSyncReviewSummary::build(inputFor({})).newFileGroups.empty());
}

TEST(FolderSyncReviewSummary, RecordsGetTheirEvidenceAndLabelsAndAnAmbiguousRecordIsListedOnce)
{
    FolderSyncReviewInput input = inputFor({});
    const BrowserItem moved = itemAt("/Photos/old.jpg", QString(64, u'a'));
    const BrowserItem gone = itemAt("/Photos/gone.jpg");
    const BrowserItem changedWithDigest = itemAt("/Photos/c1.jpg", QString(64, u'b'));
    const BrowserItem changedWithout = itemAt("/Photos/c2.jpg");
    BrowserItem untitled = itemAt("/Photos/u.jpg");
    // With no file to show, the row falls back to the record's title.
    untitled.fileURL = std::nullopt;
    untitled.title = QStringLiteral("Untitled");
    const BrowserItem ambiguousByBytes = itemAt("/Photos/amb.jpg", QString(64, u'c'));
    const Uuid unknown = Uuid::random();
    input.items = {moved, gone, changedWithDigest, changedWithout, untitled, ambiguousByBytes};
    input.plan.moves.emplace(moved.id, url("/Photos/new/old.jpg"));
    // Three missing ids, but two of them are ambiguous as well and are listed only there, which
    // leaves one missing row. unknown belongs to no item.
    input.plan.missing = {gone.id, ambiguousByBytes.id, unknown};
    input.plan.ambiguous = {ambiguousByBytes.id, unknown};
    // Candidates are given for one of the two ambiguous records, and this decides the wording:
    // with them the evidence is equal bytes, without them only the filename.
    input.plan.ambiguityCandidates[ambiguousByBytes.id] = {url("/Photos/x/amb.jpg"), url("/Photos/y/amb.jpg")};
    input.plan.changed = {changedWithDigest.id, changedWithout.id, untitled.id};

    const FolderSyncReviewSummary summary = FolderSyncReviewSummary::build(input);
    ASSERT_EQ(summary.moves.size(), 1u);
    EXPECT_EQ(summary.moves[0], (FolderSyncReviewSummary::Move{moved.id, "/Photos/old.jpg", "/Photos/new/old.jpg"}));
    ASSERT_EQ(summary.missing.size(), 1u);
    EXPECT_EQ(summary.missing[0].detail, "Original not found; record retained.");
    // The ids are random, so the order checked here, c1, c2, Untitled, cannot rest on them.
    ASSERT_EQ(summary.changed.size(), 3u);
    EXPECT_EQ(summary.changed[0].path, "/Photos/c1.jpg");
    // c1 has a saved digest that its bytes can be compared with. c2 has none, so only its
    // modification date can speak for a change.
    EXPECT_EQ(summary.changed[0].detail, "Bytes differ from saved fingerprint; prior evidence retained.");
    EXPECT_EQ(summary.changed[1].detail, "Recorded modification date differs; no old byte fingerprint.");
    EXPECT_EQ(summary.changed[2].path, "Untitled");
    ASSERT_EQ(summary.ambiguous.size(), 2u);
    EXPECT_EQ(summary.ambiguous[0].path, "/Photos/amb.jpg");
    EXPECT_EQ(summary.ambiguous[0].detail, "Equal bytes, ambiguous identity:");
    EXPECT_EQ(summary.ambiguous[0].candidates, QStringList({"/Photos/x/amb.jpg", "/Photos/y/amb.jpg"}));
    // No item carries this id, so neither a path nor a title exists and the id itself, in
    // capitals, names the row.
    EXPECT_EQ(summary.ambiguous[1].path, QString::fromLatin1(unknown.uuidString()).toUpper());
    EXPECT_EQ(summary.ambiguous[1].detail, "Filename evidence only; identity unverified:");
    EXPECT_TRUE(summary.ambiguous[1].candidates.isEmpty());
}

TEST(FolderSyncReviewSummary, FoldersToAddCompareExactlyAfterNFCAndUnreadableFoldersKeepTheScansOrder)
{
    FolderSyncReviewInput input = inputFor({});
    input.folderPath = QStringLiteral("/Volumes/Photos");
    // The same name in two encodings: one code point for the accented letter, or a plain e
    // followed by a combining accent. Compared as they stand they differ, and the folder would be
    // added a second time.
    const QString composed = QStringLiteral("/Volumes/Photos/Caf\u00e9");
    const QString decomposed = QStringLiteral("/Volumes/Photos/Cafe\u0301");
    input.scan.folderPaths = {"/Volumes/Photos", "/Volumes/Photos/Trip", "/volumes/photos/trip", decomposed,
                              "/Volumes/Photos/img10", "/Volumes/Photos/img2"};
    // The trailing newline is trimmed, so Trip counts as present, and the blank entry matches no
    // folder. Of six scanned folders Trip and the accented one drop out, leaving four.
    input.existingFolderPaths = {"  ", "/Volumes/Photos/Trip\n", composed};
    input.scan.unreadableFolders = {url("/Volumes/Photos/z"), url("/Volumes/Photos/a")};
    const FolderSyncReviewSummary summary = FolderSyncReviewSummary::build(input);
    // /volumes/photos/trip stays because case counts in the comparison. It comes last, since 'V'
    // sorts before 'v', while img2 precedes img10 by natural order.
    EXPECT_EQ(summary.foldersToAdd, QStringList({"/Volumes/Photos", "/Volumes/Photos/img2", "/Volumes/Photos/img10",
                                                 "/volumes/photos/trip"}));
    // z stays before a: this list is not sorted.
    EXPECT_EQ(summary.unreadableFolders, QStringList({"/Volumes/Photos/z", "/Volumes/Photos/a"}));
}

// Builds a summary from bare numbers. The moves and record rows are default values, as the texts
// only need how many there are. With no groups, newFiles has to be 0, or the total would count
// files that no group holds.
FolderSyncReviewSummary countsSummary(int newFiles, int groups, int moves, int missing, int changed, int ambiguous,
                                      int folders, QStringList unreadable)
{
    FolderSyncReviewSummary summary;
    summary.newFileCount = newFiles;
    for (int group = 0; group < groups; ++group) {
        FolderSyncReviewSummary::NewFileGroup entry;
        entry.folderPath = QStringLiteral("/P/g%1").arg(group);
        // Shares the files out evenly, the first groups taking the remainder: 5 files in 2 groups
        // give 3 in g0 and 2 in g1. The expected texts rest on this split. With no groups the
        // outer loop does not run, so nothing is divided by zero.
        for (int file = 0; file < newFiles / groups + (group < newFiles % groups ? 1 : 0); ++file)
            entry.fileNames.append(QStringLiteral("f%1.jpg").arg(file));
        summary.newFileGroups.push_back(entry);
    }
    summary.moves.resize(std::size_t(moves));
    summary.missing.resize(std::size_t(missing));
    summary.changed.resize(std::size_t(changed));
    summary.ambiguous.resize(std::size_t(ambiguous));
    for (int folder = 0; folder < folders; ++folder)
        summary.foldersToAdd.append(QStringLiteral("/P/%1").arg(folder));
    summary.unreadableFolders = std::move(unreadable);
    return summary;
}

TEST(FolderSyncReviewCounts, TheLineFollowsTheSelection)
{
    struct Case {
        FolderSyncReviewSummary summary;
        FolderSyncReviewSelection selection;
        QString expected;
    };
    // After the excluded folders come the switches for relinking, marking missing and adding
    // folders. Skipping g0 leaves out its 3 files, hence "2 of 5". A default selection excludes
    // nothing and has all three switches on.
    FolderSyncReviewSelection skipping{{"/P/g0"}, false, false, false};
    FolderSyncReviewSelection allSkipped{{"/P/g0", "/P/g1"}, true, true, true};
    const std::vector<Case> cases = {
        {countsSummary(5, 2, 2, 1, 0, 1, 3, {}), {},
         "Import 5 new files; relink 2; mark 1 missing; 0 changed and 1 unresolved retained; add 3 folders"},
        {countsSummary(5, 2, 0, 0, 2, 0, 1, {}), skipping,
         "Import 2 of 5 new files (1 folder skipped); relink skipped; missing marks skipped; 2 changed and 0 "
         "unresolved retained; folders not added"},
        {countsSummary(5, 2, 0, 0, 0, 0, 0, {}), allSkipped,
         "Import 0 of 5 new files (2 folders skipped); relink 0; mark 0 missing; 0 changed and 0 unresolved "
         "retained; add 0 folders"},
        {countsSummary(0, 0, 0, 0, 0, 0, 1, {"/P/A"}), {},
         "Import 0 new files; relink 0; mark 0 missing; 0 changed and 0 unresolved retained; add 1 folder; 1 folder "
         "could not be read and was left as it is (A)"},
        {countsSummary(1, 1, 0, 0, 0, 0, 1, {"/P/A", "/P/B", "/P/C"}), {},
         "Import 1 new file; relink 0; mark 0 missing; 0 changed and 0 unresolved retained; add 1 folder; 3 folders "
         "could not be read and were left as they are (A, B, C)"},
        {countsSummary(1, 1, 0, 0, 0, 0, 1, {"/P/A", "/P/B", "/P/C", "/P/D"}), {},
         "Import 1 new file; relink 0; mark 0 missing; 0 changed and 0 unresolved retained; add 1 folder; 4 folders "
         "could not be read and were left as they are (A, B, C, \u2026)"},
        {[] {
             // countsSummary takes no unreadable names, so a lambda called on the spot adds them.
             // The backslash is doubled, so the name holds the visible text \xff and not a raw
             // byte.
             FolderSyncReviewSummary summary = countsSummary(0, 0, 0, 0, 0, 0, 0, {"/P/A"});
             summary.unreadableNames = {"/P/IMG_\\xff.jpg"};
             return summary;
         }(),
         {},
         "Import 0 new files; relink 0; mark 0 missing; 0 changed and 0 unresolved retained; add 0 folders; 1 folder "
         "could not be read and was left as it is (A); 1 name is not valid text and was not synced (IMG_\\xff.jpg)"},
        {[] {
             FolderSyncReviewSummary summary = countsSummary(0, 0, 0, 0, 0, 0, 0, {});
             // Four names show three and an ellipsis, like the folders above. The one in /P/Q
             // appears as its last part only, without Q.
             summary.unreadableNames = {"/P/a\\xff", "/P/b\\xff", "/P/Q/c\\xff", "/P/d\\xff"};
             return summary;
         }(),
         {},
         "Import 0 new files; relink 0; mark 0 missing; 0 changed and 0 unresolved retained; add 0 folders; 4 names "
         "are not valid text and were not synced (a\\xff, b\\xff, c\\xff, \u2026)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderSyncReviewCountsText(c.summary, c.selection), c.expected);
}

TEST(FolderSyncReviewResolution, ExclusionsAndSwitchesNarrowThePlanAndAStaleReviewGivesNone)
{
    // The third path reaches /Photos/c.jpg by a detour. Its folder is the root once standardized
    // but not as written, which is why the item and the plan's url part ways below.
    FolderSyncReviewInput input = inputFor({"/Photos/a.jpg", "/Photos/Sub/b.jpg", "/Photos/./Sub/../c.jpg"});
    // An item without a file is in no folder, so no exclusion can remove it.
    BrowserItem noFile;
    noFile.id = Uuid::random();
    input.importedItems.push_back(noFile);
    const Uuid moved = Uuid::random();
    const Uuid gone = Uuid::random();
    const Uuid ambiguous = Uuid::random();
    input.plan.moves.emplace(moved, url("/Photos/Sub/m.jpg"));
    input.plan.missing = {gone, ambiguous};
    input.plan.ambiguous = {ambiguous};
    input.plan.baselines.emplace(Uuid::random(), QString(64, u'1'));

    // The default selection has to give the plan back untouched, including the baselines.
    const auto unchanged = FolderSyncReviewSelection{}.resolution(input, input.generation);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->plan, input.plan);
    EXPECT_EQ(unchanged->importedItems, input.importedItems);
    EXPECT_TRUE(unchanged->recordScannedFolders);

    // Excludes the root itself and not what lies beneath it: Sub/b.jpg stays. With the switches
    // off, moves and missing marks are emptied.
    const FolderSyncReviewSelection selection{{"/Photos"}, false, false, false};
    const auto narrowed = selection.resolution(input, input.generation);
    ASSERT_TRUE(narrowed);
    // The item's URL is standardized for the test, the plan's as it stands (it is already).
    EXPECT_EQ(narrowed->plan.additions, (std::vector<QUrl>{url("/Photos/Sub/b.jpg"), url("/Photos/./Sub/../c.jpg")}));
    ASSERT_EQ(narrowed->importedItems.size(), 2u);
    EXPECT_EQ(narrowed->importedItems[0].fileURL, url("/Photos/Sub/b.jpg"));
    EXPECT_EQ(narrowed->importedItems[1].id, noFile.id);
    EXPECT_TRUE(narrowed->plan.moves.empty());
    EXPECT_TRUE(narrowed->plan.missing.empty());
    // The ambiguous id was also in missing and is cleared there only. Ambiguous records and
    // baselines have no switch of their own, so both pass through whole.
    EXPECT_EQ(narrowed->plan.ambiguous, input.plan.ambiguous);
    EXPECT_EQ(narrowed->plan.baselines, input.plan.baselines);
    EXPECT_FALSE(narrowed->recordScannedFolders);

    // A random id cannot match the input's generation, so the choices made for an older review are
    // not applied to a newer plan, whatever the selection holds.
    EXPECT_FALSE(FolderSyncReviewSelection{}.resolution(input, Uuid::random()));
    EXPECT_FALSE(selection.resolution(input, Uuid::random()));
}

TEST(FolderSyncReviewLine, CountsIncludedAndSkippedFilesAndTheSwitches)
{
    // g0 holds 3 files and g1 holds 2, so excluding g1 gives 3 included and 2 skipped. newGroups
    // stays 2, as it counts the excluded group too.
    const FolderSyncReviewSummary summary = countsSummary(5, 2, 0, 0, 0, 0, 0, {});
    // Double quotes in the folder path become single ones, because the value itself stands in
    // double quotes and would otherwise seem to end early.
    EXPECT_EQ(folderSyncReviewLine("/P \"x\"", summary, {{"/P/g1"}, true, false, true}),
              "FOLDER-SYNC REVIEW folder=\"/P 'x'\" newGroups=2 newFilesIncluded=3 newFilesSkipped=2 relinkMoved=true "
              "markMissingOffline=false addScannedFolders=true");
}

} // namespace
} // namespace pondlark
