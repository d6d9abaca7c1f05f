// The recovery model over real folders made by each test: which items get rows, the candidates
// and automatic choices, the order of work, and the checks before the apply handler.
#include "originals/OriginalRecoveryDialogModel.h"

#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

using testing::urlPaths;

// Offline is the default because most tests here need items that get a row. The status is only
// what the record claims; whether the file exists depends on what the test wrote at that path.
BrowserItem itemAt(const QString &path, BrowserItemOriginalStatus status = BrowserItemOriginalStatus::offline)
{
    BrowserItem item = testing::itemAt(path);
    item.originalStatus = status;
    return item;
}

// Searches and applies finish in the background, so tests wait here before reading results. A
// timeout is recorded as a failure, but ASSERT_TRUE leaves only this helper and the calling test
// runs on.
void finish(OriginalRecoveryDialogModel &model)
{
    ASSERT_TRUE(testing::waitUntil([&] { return !model.scanning() && !model.applying(); }));
}

// With a root the folder is searched for new candidates. With nullopt the model rechecks what it
// already has, without looking through a folder.
void searchAndWait(OriginalRecoveryDialogModel &model, const std::optional<QUrl> &root)
{
    if (root)
        model.searchFolder(*root);
    else
        model.recheck();
    finish(model);
}

// Rows are found by item id, since several items may share a filename. Callers read the returned
// row before they start another search.
const OriginalRecoveryRow &rowOf(const OriginalRecoveryDialogModel &model, const BrowserItem &item)
{
    for (const OriginalRecoveryRow &row : model.rows()) {
        if (row.id == item.id)
            return row;
    }
    // Static, because the function returns a reference and needs an object that outlives the call.
    // The empty row lets the test go on after the recorded failure.
    static const OriginalRecoveryRow none;
    ADD_FAILURE() << "no row for " << item.title.toStdString();
    return none;
}

TEST(OriginalRecoveryRowBuildingTests, WhichItemsGetRowsAndWhatIsChosen)
{
    testing::TemporaryDirectory directory;
    const QString here = testing::qpath(directory / "here");
    const QString search = testing::qpath(directory / "search");
    // The files under here sit at their recorded paths, while those under search can only be found
    // by name. The folders A and a must be two folders, so the expected candidates need a file
    // system that tells letter case apart.
    for (const char *file : {"here/kept.jpg", "here/offline.jpg", "here/unknown.jpg", "search/a/two.png",
                             "search/b/two.png", "search/one.tif", "search/A/Case.gif", "search/a/Case.gif"})
        testing::writeBytes(directory / file);

    const BrowserItem available = itemAt(here + "/kept.jpg", BrowserItemOriginalStatus::available);
    const BrowserItem offline = itemAt(here + "/offline.jpg", BrowserItemOriginalStatus::offline);
    const BrowserItem unknown = itemAt(here + "/unknown.jpg", BrowserItemOriginalStatus::unknown);
    // Recorded as available although nothing is at that path. It must still get a row, which shows
    // that the model looks at the disk and does not rely on the stored status.
    const BrowserItem goneButAvailable = itemAt("/gone/one.tif", BrowserItemOriginalStatus::available);
    const BrowserItem two = itemAt("/gone/two.png");
    const BrowserItem caseFolders = itemAt("/gone/Case.gif");
    const BrowserItem nothing = itemAt("/gone/nowhere.jpg");

    {
        // The opening message is there before any check has run. Only the recheck can find that
        // the item needs no row.
        OriginalRecoveryDialogModel model({available}, {});
        EXPECT_EQ(model.message(), "Choose a folder to search for unavailable originals.");
        searchAndWait(model, std::nullopt);
        EXPECT_TRUE(model.rows().empty());
        EXPECT_EQ(model.message(), "All originals are available.");
        EXPECT_FALSE(model.canApply());
    }
    {
        // The available item gets no row and isn't counted. The remaining one is counted even
        // though it has no candidate, hence 1 original and 0 with candidates.
        OriginalRecoveryDialogModel model({nothing, available}, {});
        searchAndWait(model, std::nullopt);
        ASSERT_EQ(model.rows().size(), 1u);
        EXPECT_EQ(model.message(),
                  "1 originals to review; candidates for 0. Choose the matching files before applying.");
        EXPECT_EQ(model.rows()[0].oldPath, "/gone/nowhere.jpg");
        EXPECT_EQ(model.rows()[0].filename, "nowhere.jpg");
    }

    // Seven items go in and six rows come out, as only the available item whose file is really
    // there is left out.
    OriginalRecoveryDialogModel model(
        {available, offline, unknown, goneButAvailable, two, caseFolders, nothing}, {});
    searchAndWait(model, QUrl::fromLocalFile(search));
    EXPECT_TRUE(model.hasSearched());
    // Holds a reference to its item, which works because the items are declared earlier in the
    // test and outlive the table.
    struct Case {
        const BrowserItem &item;
        QStringList candidates;
        std::optional<QString> chosen;
    };
    // Listed in the order the items were given, which the rows must keep. A single candidate is
    // chosen automatically; with two the choice stays empty. An offline or unknown item whose file
    // is back at its old path gets that path as its candidate.
    const Case cases[] = {
        {offline, {here + "/offline.jpg"}, here + "/offline.jpg"},
        {unknown, {here + "/unknown.jpg"}, here + "/unknown.jpg"},
        {goneButAvailable, {search + "/one.tif"}, search + "/one.tif"},
        {two, {search + "/a/two.png", search + "/b/two.png"}, std::nullopt},
        {caseFolders, {search + "/A/Case.gif", search + "/a/Case.gif"}, std::nullopt},
        {nothing, {}, std::nullopt},
    };
    // An assertion, not an expectation, because the loop below indexes the rows by the table's
    // size.
    ASSERT_EQ(model.rows().size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case &expected = cases[index];
        const OriginalRecoveryRow &row = model.rows()[index];
        SCOPED_TRACE(expected.item.title.toStdString());
        EXPECT_EQ(row.id, expected.item.id);
        EXPECT_EQ(urlPaths(row.candidates), expected.candidates);
        EXPECT_EQ(row.selectedCandidate ? std::optional(row.selectedCandidate->path()) : std::nullopt,
                  expected.chosen);
    }
    EXPECT_EQ(model.message(),
              "6 originals to review; candidates for 5. Choose the matching files before applying.");
    // Five rows have candidates, but two.png and Case.gif have two each and stay open. That leaves
    // offline.jpg, unknown.jpg and one.tif as the three choices.
    EXPECT_EQ(model.selectedCount(), 3);
    // Rows without a choice don't block applying; some chosen rows are enough.
    EXPECT_TRUE(model.canApply());
}

TEST(OriginalRecoveryRowBuildingTests, CandidatesGoByCodePointsAndExactURLs)
{
    // U+1D11E is above U+FFFF: by UTF-16 units it would come before U+E000.
    const QString high = QString::fromUcs4(U"/r/\U0001D11E/x.jpg");
    // In UTF-16 the other character is stored as the pair D834 DD1E, and D834 is less than E000.
    // Comparing QChar units would therefore swap these two paths.
    const QString privateUse = QString::fromUcs4(U"/r/\uE000/x.jpg");
    // Five URLs go in and four come out. The repeated /r/b/x.jpg is dropped, while /r/B/x.jpg
    // stays because it differs in letter case, and it sorts first since B is 0x42 and b is 0x62.
    const std::vector<QUrl> ordered = OriginalRecoveryDialogModel::orderedCandidates(
        {QUrl::fromLocalFile(high), QUrl::fromLocalFile("/r/b/x.jpg"), QUrl::fromLocalFile(privateUse),
         QUrl::fromLocalFile("/r/B/x.jpg"), QUrl::fromLocalFile("/r/b/x.jpg")});
    EXPECT_EQ(urlPaths(ordered), (QStringList{"/r/B/x.jpg", "/r/b/x.jpg", privateUse, high}));
}

TEST(OriginalRecoveryRowBuildingTests, OneFileIsChosenForTwoItemsOnlyWhenTheyRecordedTheSamePath)
{
    testing::TemporaryDirectory directory;
    const QString search = testing::qpath(directory / "search");
    testing::writeBytes(directory / "search" / "IMG_0001.JPG");
    const QString found = search + "/IMG_0001.JPG";

    // Two cameras' files of one name: the user picks.
    const BrowserItem first = itemAt("/cam1/IMG_0001.JPG");
    const BrowserItem second = itemAt("/cam2/IMG_0001.JPG");
    OriginalRecoveryDialogModel cameras({first, second}, {});
    searchAndWait(cameras, QUrl::fromLocalFile(search));
    ASSERT_EQ(cameras.rows().size(), 2u);
    // Each row has exactly one candidate, which would normally be chosen. Here both rows would
    // claim the same file for different recorded paths, so neither gets it.
    for (const OriginalRecoveryRow &row : cameras.rows()) {
        EXPECT_EQ(urlPaths(row.candidates), QStringList{found});
        EXPECT_FALSE(row.selectedCandidate);
    }
    // A choice the user made is not undone by a later search.
    cameras.setSelectedCandidate(first.id, QUrl::fromLocalFile(found));
    // The second search finds the same shared file. The first row keeps the user's choice, and the
    // other row is still not given the file.
    searchAndWait(cameras, QUrl::fromLocalFile(search));
    EXPECT_EQ(rowOf(cameras, first).selectedCandidate, QUrl::fromLocalFile(found));
    EXPECT_FALSE(rowOf(cameras, second).selectedCandidate);

    // One original imported twice: both rows take it.
    const BrowserItem once = itemAt("/cam1/IMG_0001.JPG");
    // Same path as the item before but a new id, so these are two records of one original and not
    // two originals competing for a file.
    const BrowserItem again = itemAt("/cam1/IMG_0001.JPG");
    OriginalRecoveryDialogModel twice({once, again}, {});
    searchAndWait(twice, QUrl::fromLocalFile(search));
    ASSERT_EQ(twice.rows().size(), 2u);
    for (const OriginalRecoveryRow &row : twice.rows())
        EXPECT_EQ(row.selectedCandidate, QUrl::fromLocalFile(found));
}

TEST(OriginalRecoveryDialogModelTests, RecheckAndSearchesKeepWhatStillHolds)
{
    testing::TemporaryDirectory directory;
    const QString first = testing::qpath(directory / "first");
    const QString second = testing::qpath(directory / "second");
    // The first folder has a.jpg once and b.jpg twice, so a is chosen automatically and b needs a
    // choice. The second folder has each name once.
    for (const char *file :
         {"first/a.jpg", "first/x/b.jpg", "first/y/b.jpg", "second/a.jpg", "second/x/b.jpg"})
        testing::writeBytes(directory / file);
    const BrowserItem a = itemAt("/gone/a.jpg");
    const BrowserItem b = itemAt("/gone/b.jpg");
    OriginalRecoveryDialogModel model({a, b}, {});
    searchAndWait(model, QUrl::fromLocalFile(first));
    // Picks the second of the two candidates, so that a choice which survives can't be confused
    // with a fallback to the first in the list.
    model.setSelectedCandidate(b.id, QUrl::fromLocalFile(first + "/y/b.jpg"));

    // Recheck: the vanished candidate goes, the chosen one stays chosen.
    std::filesystem::remove(directory / "first" / "x" / "b.jpg");
    // The recheck tests the candidates already found and drops x/b.jpg, which was just removed.
    // What is left for b is the file the user had chosen.
    searchAndWait(model, std::nullopt);
    EXPECT_EQ(urlPaths(rowOf(model, a).candidates), QStringList{first + "/a.jpg"});
    EXPECT_EQ(rowOf(model, a).selectedCandidate, QUrl::fromLocalFile(first + "/a.jpg"));
    EXPECT_EQ(urlPaths(rowOf(model, b).candidates), QStringList{first + "/y/b.jpg"});
    EXPECT_EQ(rowOf(model, b).selectedCandidate, QUrl::fromLocalFile(first + "/y/b.jpg"));
    EXPECT_TRUE(model.hasSearched());

    // A second folder replaces the candidates; the earlier choice is not found again.
    searchAndWait(model, QUrl::fromLocalFile(second));
    EXPECT_EQ(urlPaths(rowOf(model, b).candidates), QStringList{second + "/x/b.jpg"});
    // The old choice lies in the first folder and is not among the new candidates, so it is
    // dropped. The one file now found is chosen as on a first search.
    EXPECT_EQ(rowOf(model, b).selectedCandidate, QUrl::fromLocalFile(second + "/x/b.jpg"));
    // Clearing a choice is not remembered as a refusal: the next search finds a single candidate
    // for b and chooses it again.
    model.setSelectedCandidate(b.id, std::nullopt);
    searchAndWait(model, QUrl::fromLocalFile(second));
    EXPECT_EQ(rowOf(model, a).selectedCandidate, QUrl::fromLocalFile(second + "/a.jpg"));
    EXPECT_EQ(rowOf(model, b).selectedCandidate, QUrl::fromLocalFile(second + "/x/b.jpg"));

    // Located by hand: the only candidate and the choice, kept by a Recheck while readable.
    testing::writeBytes(directory / "elsewhere" / "renamed.jpg");
    // The name differs from a.jpg, so a search by name would not offer this file. It can only come
    // from the file chooser.
    const QUrl located = QUrl::fromLocalFile(testing::qpath(directory / "elsewhere" / "renamed.jpg"));
    QString asked;
    // Stands in for the file panel and answers at once, within the call, so the results can be
    // checked without waiting.
    model.setFileChooser([&](const QString &message, OriginalRecoveryDialogModel::Answer answer) {
        asked = message;
        answer(located);
    });
    model.locateOriginal(a.id);
    EXPECT_EQ(asked, "Choose the original file for a.jpg.");
    EXPECT_EQ(model.message(), "Selected an original for a.jpg.");
    EXPECT_EQ(rowOf(model, a).candidates, std::vector<QUrl>{located});
    searchAndWait(model, std::nullopt);
    EXPECT_EQ(rowOf(model, a).candidates, std::vector<QUrl>{located});
    EXPECT_EQ(rowOf(model, a).selectedCandidate, located);

    // A cancelled panel and an unknown row change nothing.
    const std::vector<OriginalRecoveryRow> before = model.rows();
    model.setFileChooser(
        [](const QString &, OriginalRecoveryDialogModel::Answer answer) { answer(std::nullopt); });
    model.locateOriginal(a.id);
    model.locateOriginal(Uuid::random());
    // Whole rows are compared, so a changed candidate or choice in any row would show, not only in
    // the row that was asked about.
    EXPECT_EQ(model.rows(), before);
}

TEST(OriginalRecoveryDialogModelTests, ApplyChecksEveryChosenFileAndShowsTheHandlersAnswer)
{
    testing::TemporaryDirectory directory;
    const QString search = testing::qpath(directory / "search");
    testing::writeBytes(directory / "search" / "a.jpg");
    testing::writeBytes(directory / "search" / "b.jpg");
    const BrowserItem a = itemAt("/gone/a.jpg");
    const BrowserItem b = itemAt("/gone/b.jpg");
    int calls = 0;
    // The handler returns this by reference to the test's variable, so the test can change the
    // reply between applies. A text is a refusal to show to the user; nullopt means the links were
    // applied.
    std::optional<QString> answer =
        QStringLiteral("Wait for the current operation to finish, then apply these links.");
    OriginalRecoveryDialogModel::Selection handed;
    OriginalRecoveryDialogModel model({a, b}, [&](const OriginalRecoveryDialogModel::Selection &selection) {
        ++calls;
        handed = selection;
        return answer;
    });
    int closed = 0;
    model.setClose([&] { ++closed; });
    searchAndWait(model, QUrl::fromLocalFile(search));
    ASSERT_EQ(model.selectedCount(), 2);

    // Removed after it was chosen and without a recheck, so the model still holds it as a choice.
    // Only the check made while applying can notice.
    std::filesystem::remove(directory / "search" / "b.jpg");
    model.applySelected();
    // Applying is already true when the call returns, because the files are checked in the
    // background. While it is true canApply is false, so a second apply isn't offered.
    EXPECT_TRUE(model.applying());
    EXPECT_FALSE(model.canApply());
    finish(model);
    // One missing file holds back the whole selection. The handler isn't called for a.jpg either,
    // so no partial set of links is made.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(model.message(), "A selected file is no longer available or readable. No links were changed. "
                               "Recheck and choose again.");

    // Without a choice, b is left out of the selection, and the missing file no longer stands in
    // the way of a.
    model.setSelectedCandidate(b.id, std::nullopt);
    model.applySelected();
    finish(model);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed,
              (OriginalRecoveryDialogModel::Selection{{a.id, QUrl::fromLocalFile(search + "/a.jpg")}}));
    EXPECT_EQ(model.message(), *answer);
    EXPECT_EQ(closed, 0);
    // A refusal leaves the dialog open with its choices intact, so the same selection can be
    // applied again.
    EXPECT_TRUE(model.canApply());

    // The handler now returns nullopt, which closes the dialog. The close count goes from 0 to 1
    // on this second call.
    answer.reset();
    model.applySelected();
    finish(model);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(closed, 1);
}

TEST(OriginalRecoveryDialogModelTests, LateResultsAreDropped)
{
    testing::TemporaryDirectory directory;
    const QString first = testing::qpath(directory / "first");
    const QString second = testing::qpath(directory / "second");
    testing::writeBytes(directory / "first" / "a.jpg");
    testing::writeBytes(directory / "second" / "a.jpg");
    const BrowserItem a = itemAt("/gone/a.jpg");

    // A search started during another: only the later one shows.
    OriginalRecoveryDialogModel model({a}, [](const auto &) { return std::nullopt; });
    model.searchFolder(QUrl::fromLocalFile(first));
    model.searchFolder(QUrl::fromLocalFile(second));
    // The message names the second folder as soon as its search starts, without waiting for the
    // first to end.
    EXPECT_EQ(model.message(), "Searching " + second + "…");
    finish(model);
    // The wait above ends when the current search is done, but the replaced one may still be
    // running. Letting all the work settle gives its result the chance to arrive and be ignored.
    testing::settleBackgroundWork();
    EXPECT_EQ(urlPaths(model.rows().at(0).candidates), QStringList{second + "/a.jpg"});

    // Closed during a search or an apply: nothing changes afterwards.
    int calls = 0;
    OriginalRecoveryDialogModel closing({a}, [&](const auto &) {
        ++calls;
        return std::nullopt;
    });
    closing.searchFolder(QUrl::fromLocalFile(first));
    closing.cancel();
    testing::settleBackgroundWork();
    EXPECT_TRUE(closing.rows().empty());
    // The late result is dropped whole, including the step that would end the scan, so the model
    // stays as it was at the moment of closing.
    EXPECT_TRUE(closing.scanning());
    EXPECT_EQ(closing.message(), "Searching " + first + "…");

    model.applySelected();
    model.cancel();
    testing::settleBackgroundWork();
    EXPECT_EQ(calls, 0);
    // As with the search, closing freezes the state: the finished check no longer resets applying.
    EXPECT_TRUE(model.applying());

    // A folder panel that answers after the close starts nothing.
    OriginalRecoveryDialogModel late({a}, {});
    // Keeps the panel's callback so that the test can call it after the model was cancelled, as a
    // panel that is still open might do.
    OriginalRecoveryDialogModel::Answer pending;
    late.setFolderChooser([&](OriginalRecoveryDialogModel::Answer answer) { pending = std::move(answer); });
    late.chooseSearchFolder();
    late.cancel();
    pending(QUrl::fromLocalFile(first));
    EXPECT_FALSE(late.hasSearched());
    EXPECT_FALSE(late.scanning());
}

} // namespace
} // namespace pondlark
