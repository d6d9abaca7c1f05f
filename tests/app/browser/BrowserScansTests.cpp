// The long browser commands over files the tests write: exact duplicates, similar images and the
// file-date backfill, each discarded when items were added or removed while it ran.
#include "BrowserCommandsFixture.h"
#include "ScanFixtures.h"

#include "app/comparison/PaintedScenes.h"
#include "support/Gate.h"
#include "support/WaitUntil.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "catalog/PondlarkCatalogStore.h"
#include "search/PackageSideRows.h"

#include <sys/stat.h>

namespace pondlark {
namespace {

using IDs = std::unordered_set<Uuid>;
using testing::writeFile;

// Drives the long browser commands end to end over files written into the test's directory. A test
// puts its items into both the fixture and the session, starts a command on the model's scans,
// reads the status text set at once, then waits until the shared status is idle before checking
// the result text, the filters and the displayed items. Cancellation is provoked by changing the
// session's items between the start and that wait. The similar-image tests add a generator that
// reads numbers from the files, so the expected distances can be worked out by hand.
class BrowserScansTest : public testing::BrowserCommandsTest {
protected:
    // The title names the file as well as the item, so two different items in one test need
    // different titles or the second write replaces the first file. The contents need not be an
    // image, whatever the extension says: the scans under test compare bytes or read a number from
    // them.
    BrowserItem fileItem(const QString &title, const std::string &contents)
    {
        BrowserItem item = testing::titledItem(title);
        item.fileURL = QUrl::fromLocalFile(writeFile(directory / (title.toStdString() + ".jpg"), contents));
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    }
    // Has a file URL, but nothing here creates the "gone" directory, so the path leads nowhere.
    // This differs from a plain titled item, which has no URL at all; the date backfill counts the
    // two cases differently.
    BrowserItem offlineItem(const QString &title)
    {
        BrowserItem item = testing::titledItem(title);
        item.fileURL = QUrl::fromLocalFile(QString::fromStdString((directory / "gone" / title.toStdString()).string()));
        return item;
    }
    // Keeps the fixture's list and the session the same, because expectations name items by their
    // position in the fixture's list. A test that calls setItems on the session directly leaves
    // the fixture's list as it was.
    void useItems(std::vector<BrowserItem> newItems)
    {
        items = std::move(newItems);
        session.setItems(items);
    }
    // Works only after a command has been started: the commands mark the status as working before
    // they return, so the wait cannot slip through ahead of the work. After a refused command it
    // returns at once.
    void waitUntilIdle()
    {
        waitFor([&] { return !status.isWorking(); });
    }
};

TEST_F(BrowserScansTest, DuplicatesAreEqualContentsNotEqualSizes)
{
    // "same photo" and "othr photo" are both 10 bytes long, so the third file shares its size with
    // the copies and is told apart by its contents alone. The one-byte file has a size of its own.
    useItems({fileItem("copy1", "same photo"), fileItem("copy2", "same photo"), fileItem("other", "othr photo"),
              fileItem("unique", "x")});
    model->scans().findExactDuplicates();
    EXPECT_EQ(status.workActivityName(), QStringLiteral("duplicate scanning"));
    EXPECT_EQ(statusText(), "Finding exact duplicate files...");
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 2 exact duplicate files in 1 group");
    EXPECT_EQ(model->filters().duplicateItemIDs(), (IDs{id(0), id(1)}));
    // A group key starts with the file size and a bar, here "10|", and goes on with 64 more
    // characters, 67 in all. Files with equal keys belong to one group.
    EXPECT_EQ(model->filters().duplicateGroupKeyByItemID().at(id(0)).left(3), QStringLiteral("10|"));
    EXPECT_EQ(model->filters().duplicateGroupKeyByItemID().at(id(0)).size(), 3 + 64);
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::duplicates);
    EXPECT_EQ(model->displayed().displayedSnapshot().itemIDs.size(), 2u);
    EXPECT_FALSE(status.workProgressText());

    // The duplicate result is part of the recorded browser state: going back shows all four items,
    // and going forward shows the two copies again although no command is started.
    model->history().goBack();
    EXPECT_EQ(model->displayed().displayedSnapshot().itemIDs.size(), 4u);
    model->history().goForward();
    EXPECT_EQ(model->displayed().displayedSnapshot().itemIDs.size(), 2u) << "forward without rescanning";
}

TEST_F(BrowserScansTest, OfflineItemsAndFIFOsAreSkippedWithoutBlocking)
{
    const auto fifo = directory / "pipe.jpg";
    // Opening a FIFO for reading blocks until some process opens it for writing. Nothing writes to
    // this one, so a scan that simply opened it would hang here instead of failing an expectation.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BrowserItem pipe = testing::titledItem(QStringLiteral("pipe"));
    pipe.fileURL = QUrl::fromLocalFile(QString::fromStdString(fifo.string()));
    // Four of the five items cannot be read: two missing files, the FIFO and the item without a
    // URL. The remaining file has no partner, so no group forms.
    useItems({fileItem("one", "a"), offlineItem("gone1"), offlineItem("gone2"), pipe, testing::titledItem("no url")});
    model->scans().findExactDuplicates();
    waitUntilIdle();
    EXPECT_EQ(statusText(), "No exact duplicate files found; skipped 4 unavailable items");
    // An empty result still switches to the duplicates filter, which then displays nothing, rather
    // than leaving the full catalog on screen.
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::duplicates);
    EXPECT_TRUE(model->displayed().displayedSnapshot().itemIDs.empty());
}

TEST_F(BrowserScansTest, AnAddedItemCancelsAScanAndAMetadataEditDoesNot)
{
    useItems({fileItem("copy1", "same"), fileItem("copy2", "same")});
    model->scans().findExactDuplicates();
    // The edit changes a rating and keeps the same items, so the running scan may finish and its
    // result still applies.
    std::vector<BrowserItem> edited = items;
    edited[0].rating = 5;
    session.setItems(edited);
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 2 exact duplicate files in 1 group");

    // Clears the filter the first scan left behind. Without this the last expectation could not
    // tell whether the cancelled scan had set it. The back stack is measured afterwards, so the
    // reset itself does not count.
    model->filters().showAllItems(QStringLiteral("Showing all items"));
    const std::size_t recorded = model->history().browserStateBackStack.size();
    model->scans().findExactDuplicates();
    // One more item while the scan is running makes its result incomplete. The scan then reports
    // the cancellation and leaves both the history and the filter untouched.
    edited.push_back(testing::titledItem(QStringLiteral("imported")));
    session.setItems(edited);
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Duplicate scan was cancelled because the catalog changed");
    EXPECT_EQ(model->history().browserStateBackStack.size(), recorded);
    EXPECT_FALSE(model->filters().quickFilter());
}

TEST_F(BrowserScansTest, EmptyCatalogRefusesTheScans)
{
    // Each refusal comes synchronously, which is why nothing waits here. The similar-image command
    // gets an ID that no item has and answers as if nothing were selected.
    useItems({});
    model->scans().findExactDuplicates();
    EXPECT_EQ(statusText(), "Open or import files before finding duplicates");
    model->scans().backfillFileDates();
    EXPECT_EQ(statusText(), "Open or import files before backfilling dates");
    model->scans().findSimilarImages(Uuid::random());
    EXPECT_EQ(statusText(), "Select an image before finding similar images");
}

TEST(DuplicateScanTexts, Plurals)
{
    // The arguments are files, groups and skipped items, in that order. Zero files replaces the
    // whole "Showing" clause, and zero skipped items drops the part after the semicolon.
    EXPECT_EQ(duplicateScanStatusText(2, 1, 0), "Showing 2 exact duplicate files in 1 group");
    EXPECT_EQ(duplicateScanStatusText(5, 2, 1), "Showing 5 exact duplicate files in 2 groups; skipped 1 unavailable item");
    EXPECT_EQ(duplicateScanStatusText(0, 0, 0), "No exact duplicate files found");
    EXPECT_EQ(duplicateScanStatusText(0, 0, 2), "No exact duplicate files found; skipped 2 unavailable items");
}

// Uses a generator that turns a file's text into a print: a file holding "0" is nearest to "1",
// then "2", and so on, and text that is not a number gives no print.
class SimilarImagesTest : public BrowserScansTest {
protected:
    void SetUp() override
    {
        BrowserScansTest::SetUp();
        model->scans().setFeaturePrintGenerator(generator);
    }
    // Shared with the model and kept here as well, so a test can read how often it was called or
    // hand the same generator to a second model.
    std::shared_ptr<testing::NumberPrintGenerator> generator = std::make_shared<testing::NumberPrintGenerator>();
};

TEST_F(SimilarImagesTest, RefusalsBeforeTheSearch)
{
    model->selection().selectItem(std::nullopt);
    model->scans().findSimilarToSelection();
    EXPECT_EQ(statusText(), "Select an image before finding similar images");
    // A lone image is a valid reference but has nothing to be compared with. The selection was
    // cleared above, so finding the image selected afterwards shows that the command selects its
    // reference before it refuses.
    useItems({fileItem("only", "1")});
    model->scans().findSimilarImages(id(0));
    EXPECT_EQ(statusText(), "Add more images before finding similar images");
    EXPECT_EQ(model->selection().selectedItemID(), id(0));
}

TEST_F(SimilarImagesTest, ThreeHundredImagesGiveTwoHundredFortyMatches)
{
    // The reference holds 0 and image n holds n, so the distance order is the list order. With the
    // item without a source there are 302 items, of which 301 can be read.
    std::vector<BrowserItem> images{fileItem("reference", "0")};
    for (int index = 1; index <= 300; ++index)
        images.push_back(fileItem(QStringLiteral("img%1").arg(index), std::to_string(index)));
    images.push_back(testing::titledItem(QStringLiteral("no source")));
    useItems(images);
    model->selection().selectItem(id(0));
    model->scans().findSimilarToSelection();
    EXPECT_EQ(statusText(), "Finding images similar to reference...");
    waitUntilIdle();
    // "Checked" leaves the reference out (300) while "indexed" includes it (301), since the
    // reference needs a print too. The matches stop at 240, so images 241 to 300 are compared but
    // not shown.
    EXPECT_EQ(statusText(),
              "Showing 240 nearest visual matches to reference from 300 checked; 301 indexed, 0 reused; skipped 1 "
              "unreadable item");
    EXPECT_EQ(model->filters().visualSimilarItemIDs().size(), 240u);
    // Ranks start at 0 for the nearest match, so the 240th and last one has rank 239.
    EXPECT_EQ(model->filters().visualSimilarityRankByItemID().at(id(1)), 0);
    EXPECT_EQ(model->filters().visualSimilarityRankByItemID().at(id(240)), 239);
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::similar);
    // The cache holds a print for each readable image, including the reference and the 60 images
    // beyond the shown matches. The item without a source leaves no entry.
    EXPECT_EQ(model->scans().visualFeaturePrintCacheByItemID().size(), 301u) << "an unsaved catalog caches in the window";
    const std::vector<Uuid> &shown = model->displayed().displayedSnapshot().itemIDs;
    ASSERT_EQ(shown.size(), 240u);
    EXPECT_EQ(shown.front(), id(1)) << "nearest first";
    EXPECT_EQ(model->selection().selectedItemID(), id(1)) << "the reference is not shown, so the selection moves";
}

TEST_F(SimilarImagesTest, ASecondSearchOnASavedCatalogReusesEveryPrint)
{
    const auto package = directory / "Trip.plk";
    // Prints can be stored only in a catalog that exists on disk, so the package is written and
    // its URL given to the session before the first search.
    testing::writePackage(package, CatalogDocument{});
    session.setSavedCatalogURL(QUrl::fromLocalFile(QString::fromStdString(package.string())));
    useItems({fileItem("reference", "0"), fileItem("near", "1"), fileItem("far", "9")});
    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 2 nearest visual matches to reference from 2 checked; 3 indexed, 0 reused");

    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 2 nearest visual matches to reference from 2 checked; 0 indexed, 3 reused");

    // Another window of the same catalog starts with an empty cache and reads the stored prints.
    CatalogBrowserModel other(status, session, defaults);
    // The same generator serves both models, so an unchanged call count proves that the second one
    // made no print. Both models also share the status, which lets the usual wait work for this
    // one.
    other.scans().setFeaturePrintGenerator(generator);
    const int calls = generator->calls;
    other.scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 2 nearest visual matches to reference from 2 checked; 0 indexed, 3 reused");
    EXPECT_EQ(generator->calls, calls);
}

TEST_F(SimilarImagesTest, ALongSearchCountsItsItemsAndStopsWhenItsWindowGoes)
{
    const auto package = directory / "Long.plk";
    testing::writePackage(package, CatalogDocument{});
    const QUrl packageURL = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    session.setSavedCatalogURL(packageURL);
    std::vector<BrowserItem> images{fileItem("reference", "0")};
    for (int index = 1; index <= 130; ++index)
        images.push_back(fileItem(QStringLiteral("img%1").arg(index), std::to_string(index)));
    useItems(images);
    std::vector<QString> progress;
    // The signal fires for other status changes too, so a text is recorded only when it differs
    // from the last one recorded.
    QObject::connect(&status, &WindowStatusModel::changed, [&] {
        if (status.workProgressText() && (progress.empty() || progress.back() != *status.workProgressText()))
            progress.push_back(*status.workProgressText());
    });
    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_NE(std::find(progress.begin(), progress.end(), QStringLiteral("Finding images similar to reference... 64 of 131")),
              progress.end());

    // Every print but the reference's waits until the window has gone.
    struct HeldGenerator : testing::NumberPrintGenerator {
        // The counter returns its old value: the first call sees 0 and passes, and later calls
        // wait at the gate. It counts calls that have started, while the base class's count goes
        // up only once a call is through the gate. It is atomic because prints are made on
        // background threads.
        std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &input) const override
        {
            if (entered++ > 0)
                gate.wait();
            return NumberPrintGenerator::featurePrint(input);
        }
        mutable std::atomic<int> entered = 0;
        mutable testing::Gate gate;
    };
    auto held = std::make_shared<HeldGenerator>();
    // Empties the window's cache only. The 131 prints stored by the first search stay in the
    // package.
    model->scans().clearVisualFeaturePrintCache();
    model->scans().setFeaturePrintGenerator(held);
    // Writing every file again makes the stored prints out of date. Otherwise all 131 would be
    // reused, the generator would not be called and the wait below would not end.
    for (BrowserItem &item : images)
        writeFile(item.fileURL->toLocalFile().toStdString(), item.title == QStringLiteral("reference") ? "0" : "5");
    model->scans().findSimilarImages(id(0));
    // More than one call has started, so the reference is through and at least one other print is
    // held at the gate when the window goes.
    waitFor([&] { return held->entered > 1; });
    // The model must go before the gate opens, or the search could run to its end. This also
    // requires that destroying the model does not wait for the held prints, which would deadlock
    // here.
    model.reset();
    held->gate.open();
    // Lets the stopped search finish and save its prints before the package is read.
    testing::settleBackgroundWork();
    std::vector<Uuid> ids;
    for (const BrowserItem &item : images)
        ids.push_back(item.id);
    const auto stored = PackageSideRows::readVisualFeaturePrints(ids, packageURL);
    // The row count alone says nothing about the second search, because the first one already
    // stored 131 rows. The fingerprints tell them apart: a row is new when it matches its file as
    // it is now.
    ASSERT_EQ(stored.size(), 131U);
    // The prints made before the stop are saved, the reference's among them.
    int current = 0;
    for (const BrowserItem &item : images) {
        if (QString::fromStdString(stored.at(item.id).sourceFingerprint) ==
            VisualSimilarityScanner::featureInput(item)->sourceFingerprint)
            ++current;
    }
    // At least two new rows: the reference's and that of a call that was already waiting. The last
    // check ties the rows to the generator, so each print made was also saved.
    EXPECT_GE(current, 2);
    EXPECT_LT(current, 131) << "the stop ended the search early";
    EXPECT_EQ(current, held->calls);
}

TEST_F(SimilarImagesTest, ErrorsAndCancellation)
{
    // The reference has no source at all, which is reported differently from a readable file that
    // gives no print, as in the next search.
    useItems({testing::titledItem(QStringLiteral("blank")), fileItem("near", "1")});
    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Could not read an image source for blank");

    useItems({fileItem("unreadable", "not a number"), fileItem("near", "1")});
    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Could not generate a feature print for this image");

    useItems({fileItem("reference", "0"), fileItem("near", "1")});
    model->scans().findSimilarImages(id(0));
    // Removes the other image while the search runs. The empty cache below shows that neither the
    // cancelled search nor the two failed ones left prints behind.
    session.setItems({items[0]});
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Similar image search was cancelled because the catalog changed");
    EXPECT_TRUE(model->scans().visualFeaturePrintCacheByItemID().empty());
}

// The window's own feature prints, as the program makes them: near variants of the reference come
// first, and the prints are kept in the catalog's database.
TEST_F(BrowserScansTest, SimilarImagesByTheProgramsOwnPrints)
{
    const auto package = directory / "Scenes.plk";
    testing::writePackage(package, CatalogDocument{});
    const QUrl packageURL = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    session.setSavedCatalogURL(packageURL);
    // Writes real encoded pictures, unlike fileItem, because the program's own generator has to
    // decode them.
    const auto picture = [&](const QString &title, const QByteArray &bytes, const char *extension) {
        BrowserItem item = testing::titledItem(title);
        const auto path = directory / (title.toStdString() + extension);
        item.fileURL = QUrl::fromLocalFile(writeFile(path, bytes.toStdString()));
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    };
    const QImage sunset = testing::paintedScene('A', 800, 600);
    useItems({picture(QStringLiteral("reference"), testing::encoded(sunset, "png"), ".png"),
              picture(QStringLiteral("city"), testing::encoded(testing::paintedScene('B', 800, 600), "png"), ".png"),
              picture(QStringLiteral("stripes"), testing::encoded(testing::paintedScene('C', 800, 600), "jpeg"), ".jpg"),
              picture(QStringLiteral("reencoded"), testing::encoded(sunset, "jpeg", 60), ".jpg"),
              picture(QStringLiteral("city small"), testing::encoded(testing::paintedScene('B', 400, 300), "png"), ".png"),
              picture(QStringLiteral("brighter"), testing::encoded(testing::brightened(sunset, 1.1), "png"), ".png")});
    model->scans().findSimilarImages(id(0));
    waitUntilIdle();
    EXPECT_EQ(statusText(), "Showing 5 nearest visual matches to reference from 5 checked; 6 indexed, 0 reused");
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::similar);
    const std::vector<Uuid> &shown = model->displayed().displayedSnapshot().itemIDs;
    ASSERT_EQ(shown.size(), 5U);
    // Items 3 and 5 are the reference encoded again as JPEG and the reference made 1.1 times
    // brighter. They must take the first two places, but which of them comes first is left open.
    EXPECT_EQ((IDs{shown[0], shown[1]}), (IDs{id(3), id(5)}));
    std::vector<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    EXPECT_EQ(PackageSideRows::readVisualFeaturePrints(ids, packageURL).size(), 6U);
}

class FileDateBackfillTest : public BrowserScansTest {};

TEST_F(FileDateBackfillTest, ProgressEveryTwoHundredFiftyFilesAndAtTheEnd)
{
    std::vector<BrowserItem> many;
    for (int index = 0; index < 600; ++index)
        many.push_back(fileItem(QStringLiteral("f%1").arg(index), "x"));
    // Replaces one item after its file was written, so the command sees 600 items with 599
    // readable files.
    many[7] = offlineItem(QStringLiteral("gone"));
    useItems(many);
    QStringList progress;
    QObject::connect(&status, &WindowStatusModel::changed, [&] {
        if (status.workProgressText() && (progress.isEmpty() || progress.back() != *status.workProgressText()))
            progress.append(*status.workProgressText());
    });
    model->scans().backfillFileDates();
    EXPECT_EQ(statusText(), "Backfilling file dates...");
    // A second call while the first is running changes the status text only. The first run goes
    // on, as the progress texts below show.
    model->scans().backfillFileDates();
    EXPECT_EQ(statusText(), "Finish the current task before backfilling file dates");
    waitUntilIdle();
    // The count covers items visited, including the offline one, so it reaches 600 and not 599.
    // The last step is reported although 600 is not a multiple of 250.
    EXPECT_EQ(progress, (QStringList{"Backfilling file dates 0 of 600...", "Backfilling file dates 250 of 600...",
                                     "Backfilling file dates 500 of 600...", "Backfilling file dates 600 of 600..."}));
    EXPECT_EQ(statusText(),
              "Backfilled file dates for 599 items; save the catalog to keep them; skipped 1 offline or unreadable item");
    EXPECT_TRUE(session.hasUnsavedChanges());
    EXPECT_TRUE(session.items()[0].filesystemModifiedAt);

    // The second run finds the same dates in the items and says so, instead of claiming new
    // changes. The offline item is skipped again.
    model->scans().backfillFileDates();
    waitUntilIdle();
    EXPECT_EQ(statusText(), "File dates already current for 599 items; skipped 1 offline or unreadable item");
}

TEST_F(FileDateBackfillTest, ReportedDatesReplaceAndAbsentOnesKeep)
{
    BrowserItem file = fileItem("file", "x");
    // A made-up date on a file that exists must give way to the file's real one, while the date on
    // the missing file below must survive because the disk reports nothing to replace it.
    file.filesystemModifiedAt = 1.0;
    BrowserItem gone = offlineItem("gone");
    gone.filesystemCreatedAt = 5.0;
    useItems({file, gone, testing::titledItem(QStringLiteral("no url"))});
    model->scans().backfillFileDates();
    waitUntilIdle();
    // Only the missing file counts as skipped. The item without a URL is left out of the count,
    // whereas the duplicate scan does count such items.
    EXPECT_EQ(statusText(),
              "Backfilled file dates for 1 item; save the catalog to keep them; skipped 1 offline or unreadable item");
    EXPECT_NE(session.items()[0].filesystemModifiedAt, 1.0);
    EXPECT_EQ(session.items()[1].filesystemCreatedAt, 5.0);
}

TEST_F(FileDateBackfillTest, RefusalsAndCancellation)
{
    useItems({testing::titledItem(QStringLiteral("no url"))});
    model->scans().backfillFileDates();
    EXPECT_EQ(statusText(), "No original file paths available for date backfill");

    useItems({fileItem("a", "same"), fileItem("b", "same")});
    // The duplicate scan is still running when the backfill is asked for, so one long command
    // refuses to start during another of a different kind.
    model->scans().findExactDuplicates();
    model->scans().backfillFileDates();
    EXPECT_EQ(statusText(), "Finish the current task before backfilling file dates");
    waitUntilIdle();

    model->scans().backfillFileDates();
    // The fixture's copy of the item has no dates. If the cancelled run still wrote its results,
    // the last expectation would find a date in the session.
    session.setItems({items[0]});
    waitUntilIdle();
    EXPECT_EQ(statusText(), "File date backfill was cancelled because the catalog changed");
    EXPECT_FALSE(session.items()[0].filesystemModifiedAt);
}

} // namespace
} // namespace pondlark
