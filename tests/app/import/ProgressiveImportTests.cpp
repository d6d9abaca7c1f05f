// The import a user sees, headless: one commit, previews and metadata filling in, the flush and
// finalisation with their status texts and log lines, stops that keep what was added, and the
// window switching to another catalog in the middle.
#include "FakePipelineWindow.h"
#include "ImportMediaFixtures.h"
#include "ImportTestSupport.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>
#include <memory>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

TEST(OrderedImportItemIDs, KeepsFirstOccurrencesWithAPositionInPositionOrder)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // The count is of distinct ids, so b counts once and c counts although it has no position,
    // which makes 3. The list drops c and sorts the rest by position: b at 2, then a at 5.
    const auto [count, ordered] = orderedImportItemIDs({b, a, b, c}, {{a, 5}, {b, 2}});
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ordered, (std::vector<Uuid>{b, a}));
}

TEST(ImportThumbnailPointSize, ReadsTheSettingWithinItsRange)
{
    const TemporaryDirectory directory;
    UserDefaults defaults(qpath(directory / "settings.ini"));
    EXPECT_EQ(importThumbnailPointSize(defaults), 160);
    // Whole numbers are clamped to 120 through 640, so 100 becomes 120 and 800 becomes 640, while
    // 121 and 300 stay. Text that isn't a whole number gives the default: "200.5" reads as 160,
    // not as 200.
    const std::vector<std::pair<QString, int>> cases{
        {QStringLiteral("100"), 120}, {QStringLiteral("800"), 640}, {QStringLiteral("300"), 300},
        {QStringLiteral("121"), 121}, {QStringLiteral("large"), 160}, {QStringLiteral("200.5"), 160}};
    for (const auto &[stored, points] : cases) {
        defaults.setString(QStringLiteral("thumbnailSize"), stored);
        EXPECT_EQ(importThumbnailPointSize(defaults), points) << stored.toStdString();
    }
}

// Each test gets a fresh folder, settings file and window, and drives imports through the window's
// driver on the test's own event loop.
class ProgressiveImportTest : public ::testing::Test {
protected:
    // The tests compare whole status texts, so the locale must be fixed. The default locale
    // belongs to the whole process, which is why it is set back after the suite.
    static void SetUpTestSuite() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    static void TearDownTestSuite() { QLocale::setDefault(QLocale::system()); }

    // Must stay declared before the window: the window's settings path is built from it, and
    // members are destroyed in reverse order, so the folder outlives the window.
    TemporaryDirectory directory;
    FakePipelineWindow window{directory / "settings.ini"};

    // Four originals of four kinds in one folder.
    fs::path makeMediaFolder(const std::string &name = "Card")
    {
        const fs::path root = directory / name;
        makeSmallCameraJPEG(root / "IMG_1.JPG", 1);
        makeSmallCameraJPEG(root / "IMG_2.JPG", 2);
        makeDNGWithPreview(root / "IMG_3.DNG", 3);
        makeSmallPDF(root / "Sheet.pdf");
        // The video maker can report failure, and then the folder holds four files instead of
        // five.
        if (makeSmallMP4(root / "CLIP_1.MP4"))
            hasVideo = true;
        return root;
    }
    // Right only after makeMediaFolder has run, since that is what sets hasVideo.
    std::int64_t mediaCount() const { return hasVideo ? 5 : 4; }

    // Runs one import to its end (the lane's turn passed on).
    void runImport(ImportRunArguments arguments)
    {
        // Taken before the start, so that a second import in the same test waits for its own end
        // and isn't satisfied by the first one's.
        const std::size_t finished = window.finishedJobs.size();
        window.driver.startMediaImport(std::move(arguments));
        // The wait has to run the event loop, because the import's later steps arrive there. A
        // timeout leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return window.finishedJobs.size() > finished; }, std::chrono::seconds(120)));
    }

    bool hasVideo = false;
};

TEST_F(ProgressiveImportTest, DropIntoAnEmptyCatalogCommitsOnceFillsInAndReports)
{
    const fs::path root = makeMediaFolder();
    const QString n = QString::number(mediaCount());
    // A search that would hide every new item, so the view can only show them if the import clears
    // it.
    window.browserModel.filters().setSearchQuery(QStringLiteral("nothing matches this"));
    // Made after the files and before the run, so the counts below cover this import alone.
    const LogCapture log;
    runImport(window.arguments({fileURL(root)}));

    // One commit of every item, and the view switched to the whole catalog.
    ASSERT_EQ(std::int64_t(window.shown->items().size()), mediaCount());
    EXPECT_EQ(window.browserModel.filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_TRUE(window.browserModel.filters().searchQuery().isEmpty());
    EXPECT_EQ(window.browserModel.displayed().displayedSnapshot().items.size(), window.shown->items().size());
    EXPECT_EQ(window.browserModel.lastImportMembership().recordedIDs.size(), window.shown->items().size());
    // Every imported item the view shows stays selected, the first shown of them primary, the
    // anchor and the item the view returns to.
    EXPECT_EQ(window.browserModel.selection().selectedItemIDs().size(), window.shown->items().size());
    // Taken from the displayed order, which the selection follows, and not from the order of the
    // session's items.
    const Uuid firstShown = window.browserModel.displayed().displayedSnapshot().itemIDs.front();
    EXPECT_EQ(window.browserModel.selection().selectedItemID(), firstShown);
    EXPECT_EQ(window.browserModel.selection().selectionAnchorItemID(), firstShown);
    EXPECT_EQ(window.browserModel.selection().browserReturnItemID(), firstShown);
    EXPECT_TRUE(window.shown->hasUnsavedChanges());
    EXPECT_FALSE(window.statusModel.isWorking());
    ASSERT_EQ(window.completions.size(), 1U);
    EXPECT_EQ(std::int64_t(window.completions[0].size()), mediaCount());
    ASSERT_EQ(window.indexed.size(), 1U);

    // Metadata merged into the items, the camera's keywords among it; fingerprints recorded.
    for (const BrowserItem &item : window.shown->items()) {
        // Stops the test here, since the lines below dereference the metadata.
        ASSERT_TRUE(item.metadata) << item.title.toStdString();
        EXPECT_TRUE(item.originalContentSHA256) << item.title.toStdString();
        if (item.title == u"IMG_1.JPG") {
            EXPECT_EQ(item.metadata->keywords, (QStringList{QStringLiteral("harbour"), QStringLiteral("boats")}));
            EXPECT_EQ(item.metadata->cameraMake, QStringLiteral("Pondlark Optics"));
        }
    }
    // With metadata on every item and nothing left in the overlay, the merge has moved the values
    // and not just shown them through it.
    EXPECT_TRUE(window.shown->metadataOverlay().empty());
    // The grid's first requests, made from the merged items, find the previews the import made.
    for (const BrowserItem &item : window.shown->items()) {
        if (!item.title.endsWith(u".JPG"))
            continue;
        // The request is built from the item after the merge, as the grid would build it. If the
        // import had cached its preview under a request that differs from this one, the lookup
        // would miss and the preview would be made twice. The 160 is the default point size, since
        // this test stores no other.
        EXPECT_TRUE(ThumbnailImageLoader::shared().cachedImage(
            ThumbnailPreviewBuilder::previewRequest(item, thumbnailPixelSizeBucket(160)), false))
            << item.title.toStdString();
    }

    // What the user read, in order.
    EXPECT_NE(std::find(window.workProgressTexts.begin(), window.workProgressTexts.end(),
                        QStringLiteral("Adding ") + n + QStringLiteral(" items...")),
              window.workProgressTexts.end());
    // Later texts replace this one in the status model, so it is looked up in the window's record
    // of all of them. Only the final text can be read from the model itself.
    EXPECT_NE(std::find(window.statusTexts.begin(), window.statusTexts.end(),
                        QStringLiteral("Importing ") + n + QStringLiteral(" new items: previews and metadata running...")),
              window.statusTexts.end());
    // A recorded entry may hold no text, so each is tested before it is read.
    EXPECT_TRUE(std::any_of(window.previewProgressTexts.begin(), window.previewProgressTexts.end(), [](const auto &text) {
        return text && text->startsWith(QStringLiteral("Building Previews ")) && text->contains(u'/');
    }));
    const QString finalText = window.statusModel.statusText();
    // Several items but one dropped folder, hence the singular "1 source folder". The check stops
    // at "previews " and leaves the numbers after it open.
    EXPECT_TRUE(finalText.startsWith(QStringLiteral("Imported ") + n + QStringLiteral(" items; saved access to 1 source folder; previews ")))
        << finalText.toStdString();
    EXPECT_TRUE(finalText.endsWith(QStringLiteral("; fingerprints recorded for ") + n + QStringLiteral(" of ") + n +
                                   QStringLiteral(" originals")))
        << finalText.toStdString();
    ASSERT_EQ(window.grants.size(), 1U);
    EXPECT_EQ(window.grants[0].folderPath, qpath(root));

    // Every stage's pair of lines and the import's own lines, once each.
    for (const char *stage : {"enumerate", "import", "previews+enrich", "fingerprint"}) {
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("START ") + QLatin1String(stage) + u' ').size(), 1) << stage;
        // END is padded with three spaces to the width of "START ", so a prefix written with one
        // space would match nothing.
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("END   ") + QLatin1String(stage) + u' ').size(), 1) << stage;
    }
    for (const char *tag : {"IMPORT-COMMIT ", "IMPORT-FIRST-TURN ", "IMPORT-WORKERS ", "IMPORT-ENRICH ",
                            "IMPORT-OVERLAY ", "IMPORT-FINALIZE ", "DISPLAYED-APPEND "})
        EXPECT_EQ(log.linesStartingWith(QLatin1String(tag)).size(), 1) << tag;
    // A lower bound of 4 holds whether or not the video could be made.
    EXPECT_GE(log.linesStartingWith(QStringLiteral("IMPORT-PREP ")).size(), 4);
    EXPECT_GE(log.linesStartingWith(QStringLiteral("IMPORT-PROGRESS processed=")).size(), 1);
    // The closing space matters: without it, "items=5" would also accept "items=50".
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT "))[0].startsWith(
        QStringLiteral("IMPORT-COMMIT items=") + n + u' '));
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT "))[0].endsWith(QStringLiteral(" catalogItems=") + n));
    // Section 1 is the second word of the line: "IMPORT-OVERLAY merged=5 ..." gives "merged=5".
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-OVERLAY "))[0].section(u' ', 1, 1),
              QStringLiteral("merged=") + n);
    const QString previewsEnd = log.linesStartingWith(QStringLiteral("END   previews+enrich"))[0];
    EXPECT_TRUE(previewsEnd.endsWith(QStringLiteral(" cancelled=false updated=") + n)) << previewsEnd.toStdString();
    const QString importEnd = log.linesStartingWith(QStringLiteral("END   import"))[0];
    EXPECT_TRUE(importEnd.endsWith(QStringLiteral(" items=1 workers=1 indexed=") + n +
                                   QStringLiteral(" reused=0 skipped=0 cancelled=false updated=0")))
        << importEnd.toStdString();
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-STOPPED")).isEmpty());
    // Nothing touched the items while the merge ran.
    // ItemsChangedDuringTheMergeTakeTheMetadataInPlace covers the other outcome, seeded=false.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-FINALIZE "))[0].endsWith(QStringLiteral(" seeded=true")));
}

TEST_F(ProgressiveImportTest, ACatalogWithItemsKeepsItsViewAndADamagedFileStillImports)
{
    const fs::path root = directory / "Mixed";
    makeSmallCameraJPEG(root / "good.jpg", 1);
    writeBytes(root / "damaged.jpg", std::string("\xFF\xD8\xFF\xE1\x00\x10") + std::string(300, '\x7F'));
    // One item is enough to make the catalog count as not empty. The search matches that item and
    // neither new file, so it would be cleared if the import treated this like a drop into an
    // empty catalog.
    window.shown->setItems({itemAt(QStringLiteral("/Archive/old.jpg"))});
    window.browserModel.filters().setSearchQuery(QStringLiteral("old"));
    runImport(window.arguments({fileURL(root)}));
    // The old item and both new ones: the damaged file is added like the good one.
    ASSERT_EQ(window.shown->items().size(), 3U);
    EXPECT_EQ(window.browserModel.filters().searchQuery(), QStringLiteral("old"));
    for (const BrowserItem &item : window.shown->items()) {
        if (item.title == u"damaged.jpg") {
            // The file-system values stand in for what could not be read.
            ASSERT_TRUE(item.metadata);
            EXPECT_EQ(item.metadata->sourcePath, qpath(root / "damaged.jpg"));
            // The expected size is read back from disk, so it follows whatever bytes were written
            // above.
            EXPECT_EQ(item.metadata->fileSizeBytes, std::int64_t(fs::file_size(root / "damaged.jpg")));
            EXPECT_FALSE(item.metadata->cameraMake);
        }
    }
    // The search hides the new items, and the status says so.
    EXPECT_TRUE(window.statusModel.statusText().contains(
        QStringLiteral("none of the 2 new items are shown in the current view; Last Import shows all of them")))
        << window.statusModel.statusText().toStdString();
}

TEST_F(ProgressiveImportTest, ALabelDropIntoAnEmptyCatalogShowsThatLabelAndARepeatChangesNothing)
{
    const fs::path root = directory / "Red";
    makeSmallCameraJPEG(root / "a.jpg", 1);
    makeSmallCameraJPEG(root / "b.jpg", 2);
    ImportRunArguments arguments = window.arguments({fileURL(root)});
    arguments.labelText = QStringLiteral("Red");
    arguments.colorLabel = ColorLabel::red;
    // The arguments are copied here. The repeat further down builds a new set, so the two runs
    // share only the window and the files.
    runImport(arguments);
    // An empty catalog normally switches to the whole catalog, but a drop with a label switches to
    // that label instead.
    EXPECT_EQ(window.browserModel.filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::label, QStringLiteral("Red")));
    EXPECT_EQ(window.browserModel.displayed().displayedSnapshot().items.size(), 2U);

    // The same files with the same label: nothing to label, nothing new, straight to the end.
    const LogCapture log;
    ImportRunArguments again = window.arguments({fileURL(root)});
    again.labelText = QStringLiteral("Red");
    again.colorLabel = ColorLabel::red;
    runImport(again);
    EXPECT_TRUE(window.labelsAssigned.empty());
    // A commit line is written even when nothing is added, so the repeat is recognised by items=0
    // and not by a missing line.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT items=0 ")).size() == 1);
    // With no new items, the preview and fingerprint stages aren't started at all, yet the import
    // still logs its end and one finalisation.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("START previews+enrich")).isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("START fingerprint")).isEmpty());
    ASSERT_EQ(log.linesStartingWith(QStringLiteral("END   import")).size(), 1);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("END   import"))[0].endsWith(QStringLiteral(" updated=0")));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-FINALIZE ")).size(), 1);
}

TEST_F(ProgressiveImportTest, KnownFilesDroppedOnACatalogSetAreAddedToIt)
{
    const fs::path root = directory / "Known";
    makeSmallCameraJPEG(root / "a.jpg", 1);
    makeSmallCameraJPEG(root / "b.jpg", 2);
    runImport(window.arguments({fileURL(root)}));
    // Starts after the first import, so that one's commit and stage lines don't count here.
    const LogCapture log;
    ImportRunArguments arguments = window.arguments({fileURL(root)});
    arguments.targetSetPath = QStringLiteral("Trips|Harbour");
    runImport(arguments);
    // Still two items: the files were recognised as known and not added a second time.
    EXPECT_EQ(window.shown->items().size(), 2U);
    for (const BrowserItem &item : window.shown->items())
        EXPECT_TRUE(item.catalogSets.contains(QStringLiteral("Trips|Harbour")));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT items=0 ")).size(), 1);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("START previews+enrich")).isEmpty());
    // Both known items gained the set, so updated is 2. In the label repeat it stays 0, because
    // the items already carried the label.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("END   import"))[0].endsWith(QStringLiteral(" updated=2")));
    EXPECT_EQ(window.statusModel.statusText(), QStringLiteral("Updated 2 items in Trips|Harbour"));
}

TEST_F(ProgressiveImportTest, AFolderWithoutMediaIsAddedOnce)
{
    fs::create_directories(directory / "Empty");
    writeBytes(directory / "Empty/notes.txt");
    const LogCapture log;
    runImport(window.arguments({fileURL(directory / "Empty")}));
    EXPECT_EQ(window.statusModel.statusText(), QStringLiteral("No supported media found; added 1 folder"));
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("END   import"))[0].endsWith(QStringLiteral(" updated=0")));
    // A completion is reported even with no items, as an empty list. This is checked before the
    // second run, which could add another.
    ASSERT_EQ(window.completions.size(), 1U);
    EXPECT_TRUE(window.completions[0].empty());
    runImport(window.arguments({fileURL(directory / "Empty")}));
    // The folder was added by the first run, so this time there is nothing to add and the text
    // changes. The last import's membership is left empty too.
    EXPECT_EQ(window.statusModel.statusText(), QStringLiteral("No supported media found in dropped files"));
    EXPECT_TRUE(window.browserModel.lastImportMembership().recordedIDs.empty());
}

TEST_F(ProgressiveImportTest, AccessIsKeptForTheFirstTwelveFolders)
{
    for (int index = 0; index < 20; ++index)
        makeSmallCameraJPEG(directory / ("Roll" + std::to_string(100 + index)) / "frame.jpg", index, 32, 24);
    QList<QUrl> urls;
    // Starting at 100 keeps the names equally long, so Roll100 to Roll119 sort the same as text
    // and as numbers.
    for (int index = 0; index < 20; ++index)
        urls.append(fileURL(directory / ("Roll" + std::to_string(100 + index))));
    runImport(window.arguments(urls));
    // 20 folders are dropped and 12 are kept, in drop order: the last one, at index 11, is
    // Roll111.
    ASSERT_EQ(window.grants.size(), 12U);
    EXPECT_EQ(window.grants[0].folderPath, qpath(directory / "Roll100"));
    EXPECT_EQ(window.grants[11].folderPath, qpath(directory / "Roll111"));
    EXPECT_TRUE(window.statusModel.statusText().contains(QStringLiteral("; saved access to 12 source folders;")))
        << window.statusModel.statusText().toStdString();
}

TEST_F(ProgressiveImportTest, AStopDuringPreviewsKeepsTheAddedItems)
{
    const fs::path root = directory / "Slow";
    for (int index = 0; index < 3; ++index)
        makeSmallCameraJPEG(root / ("s" + std::to_string(index) + ".jpg"), index, 32, 24);
    // Written by the preview workers and read by the waiting test, hence atomic. The services
    // capture it by reference, so the test may not leave before the job has finished.
    std::atomic<int> generating = 0;
    // Previews that last until the import is stopped.
    const auto stopped = std::make_shared<Gate>();
    ThumbnailPreviewServices services;
    // Holds its own share of the gate, so the gate lives as long as the services do. Returning
    // false means no preview was made, which is why the stop line says previewReady=0.
    services.generate = [&generating, stopped](const ThumbnailImageRequest &,
                                               const ThumbnailCancellationTest &) {
        ++generating;
        stopped->wait();
        return false;
    };
    window.services = services;
    auto cancellation = std::make_shared<ImportCancellation>();
    const LogCapture log;
    const std::size_t finished = window.finishedJobs.size();
    // Started directly and not through runImport, because the stop has to come while the import is
    // still running.
    window.driver.startMediaImport(window.arguments({fileURL(root)}, cancellation));
    // A preview in progress means the commit is already done, so the stop finds three items to
    // keep.
    ASSERT_TRUE(waitUntil([&] { return generating.load() > 0; }));
    // Stop first, then open the gate. The other way round, the workers could run through the
    // remaining previews before the stop was seen.
    cancellation->stop();
    stopped->open();
    ASSERT_TRUE(waitUntil([&] { return window.finishedJobs.size() > finished; }));
    EXPECT_EQ(window.shown->items().size(), 3U);
    // Compares the whole list, so it also fails if the line is written twice.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-STOPPED")),
              QStringList{QStringLiteral("IMPORT-STOPPED taskCancelled=true sessionChanged=false committed=3 previewReady=0")});
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("START fingerprint")).isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("END   import"))[0].contains(QStringLiteral(" cancelled=true ")));
    EXPECT_TRUE(window.statusModel.statusText().endsWith(QStringLiteral(" (stopped early; items already added are kept)")))
        << window.statusModel.statusText().toStdString();
    // A stopped import keeps its items but doesn't report a completion.
    EXPECT_TRUE(window.completions.empty());
}

TEST_F(ProgressiveImportTest, AStopDuringFingerprintsEndsThemCancelled)
{
    // A sparse video of some gigabytes: nothing to decode, much to hash, no disk used.
    const fs::path big = directory / "Long/long.mov";
    fs::create_directories(big.parent_path());
    { std::ofstream(big, std::ios::binary) << ""; }
    // The shift gives 6 GiB, or 6,442,450,944 bytes, which doesn't fit a 32-bit int, so the 6 is
    // widened before it is shifted.
    fs::resize_file(big, std::uintmax_t(6) << 30);
    auto cancellation = std::make_shared<ImportCancellation>();
    const LogCapture log;
    const std::size_t finished = window.finishedJobs.size();
    window.driver.startMediaImport(window.arguments({fileURL(big.parent_path())}, cancellation));
    // The log line is the sign that hashing has begun. A stop sent earlier could end the import
    // before this stage and leave no fingerprint lines to check.
    ASSERT_TRUE(waitUntil([&] { return !log.linesStartingWith(QStringLiteral("START fingerprint")).isEmpty(); }));
    cancellation->stop();
    ASSERT_TRUE(waitUntil([&] { return window.finishedJobs.size() > finished; }));
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   fingerprint"));
    ASSERT_EQ(ends.size(), 1);
    // The stage still writes its END line when it is stopped, and the item added before it stays
    // in the catalog.
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral(" cancelled=true"))) << ends[0].toStdString();
    EXPECT_EQ(window.shown->items().size(), 1U);
}

TEST_F(ProgressiveImportTest, ACatalogOpenedDuringTheMergeKeepsTheOldCatalogsMetadata)
{
    const fs::path root = directory / "Switch";
    makeSmallCameraJPEG(root / "a.jpg", 1);
    makeSmallCameraJPEG(root / "b.jpg", 2);
    // Kept because window.shown points to the other session after the switch, while the metadata
    // is expected in this one.
    CatalogDocumentSession *before = window.shown;
    // Queued while the merge runs in the background, so it lands before the merge's result.
    window.onGrants = [this] {
        // The queued call runs on a later turn of the event loop, after this callback has
        // returned. Calling it directly would swap the session in the middle of the import's own
        // step.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { window.showOtherSession(); },
                                  Qt::QueuedConnection);
    };
    const LogCapture log;
    runImport(window.arguments({fileURL(root)}));
    // Checks the premise: if the switch hadn't happened, the expectations on the old session would
    // prove nothing.
    ASSERT_NE(window.shown, before);
    ASSERT_EQ(before->items().size(), 2U);
    for (const BrowserItem &item : before->items())
        EXPECT_TRUE(item.metadata) << item.title.toStdString();
    // The old session took the metadata after it left the window, so it must be marked as changed
    // or the values would be lost when it closes.
    EXPECT_TRUE(before->hasUnsavedChanges());
    EXPECT_TRUE(window.shown->items().empty());
    // The import ends without its END line, fingerprints or final status, since these belong to a
    // catalog no longer shown. The job itself still finishes, or runImport would have timed out.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("END   import")).isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("START fingerprint")).isEmpty());
    EXPECT_FALSE(window.statusModel.statusText().startsWith(QStringLiteral("Imported")));
}

TEST_F(ProgressiveImportTest, ItemsChangedDuringTheMergeTakeTheMetadataInPlace)
{
    const fs::path root = directory / "InPlace";
    makeSmallCameraJPEG(root / "a.jpg", 1);
    makeSmallCameraJPEG(root / "b.jpg", 2);
    window.onGrants = [this] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                // Changes an item after the merge has started from the older values. If the
                // merge's result then simply replaced the items, this rating would be lost.
                window.shown->changeItems([](std::vector<BrowserItem> &items) { items[0].rating = 4; });
            },
            Qt::QueuedConnection);
    };
    const LogCapture log;
    runImport(window.arguments({fileURL(root)}));
    ASSERT_EQ(window.shown->items().size(), 2U);
    // Both have to hold: the edit made meanwhile survives, and each item still receives its
    // metadata.
    EXPECT_EQ(window.shown->items()[0].rating, 4);
    for (const BrowserItem &item : window.shown->items())
        EXPECT_TRUE(item.metadata) << item.title.toStdString();
    ASSERT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-FINALIZE ")).size(), 1);
    // The counterpart of seeded=true in the undisturbed import; here the items changed while the
    // merge ran.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-FINALIZE "))[0].endsWith(QStringLiteral(" seeded=false")));
}

} // namespace

namespace {

TEST_F(ProgressiveImportTest, OnlySlowPreviewsThatFailedAreTriedAgain)
{
    const fs::path root = directory / "SlowOnes";
    makeSmallCameraJPEG(root / "a_fast.jpg", 1, 32, 24);
    makeSmallCameraJPEG(root / "b_slow_made.jpg", 2, 32, 24);
    makeSmallCameraJPEG(root / "c_slow_failed.jpg", 3, 32, 24);
    // The builder's clock jumps six seconds while the two slow ones are made; the failed one is
    // made at its second attempt.
    auto clock = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Counts only the calls for the file that fails. The services share it and the clock through
    // pointers, so both stay valid while a worker may use them.
    auto attempts = std::make_shared<std::atomic<int>>(0);
    ThumbnailPreviewServices services;
    services.uptimeNanoseconds = [clock] { return clock->load(); };
    services.generate = [clock, attempts](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &) {
        const QString path = request.filePath.value_or(QString());
        // The comparison is case-sensitive, so the capital S of the folder "SlowOnes" doesn't
        // match. A folder name with "slow" in lower case would turn a_fast.jpg into a slow one
        // too.
        if (path.contains(u"slow"))
            *clock += 6'000'000'000ULL;
        // c_slow_failed.jpg matches both tests, so it also moves the clock by 6,000,000,000 ns, or
        // 6 seconds. Its first call counts 1, and 1 > 1 is false; its second counts 2 and
        // succeeds.
        if (path.contains(u"failed"))
            return ++*attempts > 1;
        return true;
    };
    window.services = services;
    // One preview worker, so the clock's jumps fall inside the slow items only.
    window.settings.setString(QStringLiteral("indexingPerformance"), QStringLiteral("quiet"));
    const LogCapture log;
    runImport(window.arguments({fileURL(root)}));
    // Just one retry: b_slow_made.jpg was slow but has its preview, and a_fast.jpg was neither
    // slow nor failed.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-RETRY-SLOW")), QStringList{QStringLiteral("IMPORT-RETRY-SLOW items=1")});
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   previews+enrich"));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].contains(QStringLiteral(" indexed=3 reused=0 skipped=0 cancelled=false"))) << ends[0].toStdString();
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-ENRICH "))[0].endsWith(QStringLiteral(" slowRetried=1")));
    // The second attempt replaces the first one's result, so the failure no longer shows in the
    // totals.
    EXPECT_TRUE(window.statusModel.statusText().contains(QStringLiteral("; previews 3 ready, 0 failed")))
        << window.statusModel.statusText().toStdString();
}

} // namespace

namespace {

TEST_F(ProgressiveImportTest, ADropIntoACatalogOf100000ItemsKeepsItsView)
{
    const fs::path root = directory / "Card100k";
    makeSmallCameraJPEG(root / "a.jpg", 1, 32, 24);
    makeSmallCameraJPEG(root / "b.jpg", 2, 32, 24);
    std::vector<BrowserItem> existing;
    existing.reserve(100'000);
    // The index divided by 500 gives folders 0 to 199 with 500 items each. Folder 7 holds
    // IMG_3500.JPG to IMG_3999.JPG. These paths are only text; no such files are created.
    for (int index = 0; index < 100'000; ++index)
        existing.push_back(itemAt(QStringLiteral("/Volumes/Archive/%1/IMG_%2.JPG").arg(index / 500).arg(index)));
    window.shown->setItems(std::move(existing));
    // The new files lie in the temporary folder, outside this one, so the view can't show them as
    // long as it is kept.
    window.browserModel.filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Volumes/Archive/7")));
    const LogCapture log;
    runImport(window.arguments({fileURL(root)}));
    // The 100,000 items already there and the two new ones; the commit line must give the same
    // total.
    EXPECT_EQ(window.shown->items().size(), 100'002U);
    EXPECT_EQ(window.browserModel.filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Volumes/Archive/7")));
    ASSERT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT ")).size(), 1);
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-COMMIT "))[0].endsWith(QStringLiteral(" catalogItems=100002")));
    EXPECT_TRUE(window.statusModel.statusText().contains(
        QStringLiteral("none of the 2 new items are shown in the current view; Last Import shows all of them")))
        << window.statusModel.statusText().toStdString();
}

} // namespace
