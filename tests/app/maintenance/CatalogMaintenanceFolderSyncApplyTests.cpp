// A reviewed folder sync answered through the window's controllers: the apply after the fresh
// scan, its log line, status and folder list, Undo, Redo and Undo again on the window's undo
// manager, a stale or cancelled review, a file gone during the review, and a sync with nothing
// to do.
#include "app/document/DocumentControllerFixture.h"

#include "browser/BrowserScans.h"
#include "browser/BrowserSelection.h"
#include "browser/BrowserViewFilters.h"
#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/SHA256.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "support/LogTail.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using testing::LogTail;

QString pathOf(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// Missing parent folders are created first, so a test can name a nested file directly. The
// temporary stream is destroyed at the end of its statement, which closes the file, so the bytes
// are out before a scan starts.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

QString sha(const std::string &bytes)
{
    return sha256Hex(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Builds a record without touching the disk: the hash comes from the bytes passed in, not from the
// file at the path. A test can therefore make a record for a file that does not exist, or give an
// old path the content of a file that now lies elsewhere.
BrowserItem recordAt(const fs::path &path, const std::string &bytes)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QString::fromStdString(path.filename().string());
    item.subtitle = pathOf(path.parent_path());
    item.fileURL = QUrl::fromLocalFile(pathOf(path));
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.originalContentSHA256 = sha(bytes);
    return item;
}

// A window driven without a user interface: review() starts a sync and hands back the recorded
// request, apply() answers it, and waitForIdle() lets the apply finish. The callbacks capture
// this, so the object has to stay where it was built.
struct SyncedWindow {
    MainWindowControllers controllers;
    UndoManager undoManager;
    // Grows by one for each review opened. A reference into it, such as the one review() returns,
    // holds only until the next request is pushed, since the vector may then move its elements.
    std::vector<FolderSyncReviewRequest> requests;

    SyncedWindow()
    {
        // The window's undo steps are registered on this manager, which lets a test read the
        // action names and call undo and redo itself.
        controllers.undo().undoManager = &undoManager;
        folderSync().setReviewOpener([this](FolderSyncReviewRequest request) { requests.push_back(std::move(request)); });
        // The runner returns an empty result at once, so no thumbnail work runs beside the sync.
        controllers.document().saving().setPreviewBuildRunner(
            [](const std::vector<BrowserItem> &, int, int, QThread::Priority, std::stop_token,
               const ThumbnailPreviewBuilder::Progress &) { return ThumbnailPreviewBuildResult{}; });
    }
    CatalogMaintenanceFolderSync &folderSync() { return controllers.maintenance().folderSync(); }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    WindowStatusModel &status() { return controllers.status(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }

    // Starts a sync and blocks until its review is handed over. The count is taken before the
    // start, so that a request left from an earlier sync does not end the wait.
    FolderSyncReviewRequest &review(const fs::path &folder)
    {
        const std::size_t before = requests.size();
        folderSync().syncFolder(pathOf(folder));
        EXPECT_TRUE(testing::waitUntil([&] { return requests.size() > before; }));
        return requests.back();
    }
    // Answers the review as its window would: the selection is resolved against the request's
    // input and the generation current at this moment. If that yields nothing, onApply is not
    // called. With no selection given, the default choices apply.
    void apply(FolderSyncReviewRequest &request, FolderSyncReviewSelection selection = {})
    {
        std::optional<FolderSyncReviewResolution> resolution =
            selection.resolution(request.input, request.currentGeneration());
        ASSERT_TRUE(resolution);
        request.onApply(std::move(*resolution));
    }
    // The window stays busy while a review is open and while an apply runs, so this is called
    // after the review has been answered.
    bool waitForIdle()
    {
        return testing::waitUntil([&] { return !status().isWorking(); });
    }
};

class CatalogMaintenanceFolderSyncApply : public testing::DocumentControllerTest {};

TEST_F(CatalogMaintenanceFolderSyncApply, AppliesTheReviewedChoicesAsOneUndoStepThatRestoresTheCatalogExactly)
{
    SyncedWindow window;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "kept.jpg", "K");
    writeFile(folder / "Sub" / "moved.jpg", "M");
    writeFile(folder / "Sub" / "n1.jpg", "N1");
    writeFile(folder / "Sub" / "n2.jpg", "N2");
    // The records and files are paired to give each kind of result: kept.jpg is in place, the
    // old.jpg record has the hash of "M" and so matches Sub/moved.jpg, gone.jpg has no file with
    // its content, and n1.jpg and n2.jpg have no record.
    const std::vector<BrowserItem> before = {recordAt(folder / "kept.jpg", "K"), recordAt(folder / "old.jpg", "M"),
                                             recordAt(folder / "gone.jpg", "G")};
    window.session().setItems(before);
    const QStringList foldersBefore = window.session().catalogFolderLibrary();

    FolderSyncReviewRequest &request = window.review(folder);
    ASSERT_EQ(request.input.plan.moves.size(), 1u);
    ASSERT_EQ(request.input.plan.missing.size(), 1u);
    LogTail log;
    // With these choices the two new files are imported and the move is relinked, but the missing
    // record is not marked offline. The default selection does mark it, as the next test shows.
    window.apply(request, {{}, true, false, true});
    // Read before waiting: onApply returns while the fresh check of the folder is still to come,
    // and this text is shown only until it finishes.
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Validating reviewed sync..."));
    ASSERT_TRUE(window.waitForIdle());

    // A reference to the session's own list, so it follows later changes. The copy named synced is
    // taken further down, before Undo, to have something to compare Redo with.
    const std::vector<BrowserItem> &items = window.session().items();
    // Three records and two imports make five. The old records keep places 0 to 2, with the
    // relinked one still at 1, and the imports follow from place 3.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].fileURL, QUrl::fromLocalFile(pathOf(folder / "Sub" / "moved.jpg")));
    // gone.jpg has no file, yet keeps its status because marking was turned off. That is also why
    // the log line says markedOffline=0.
    EXPECT_EQ(items[2].originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(items[3].fileURL, QUrl::fromLocalFile(pathOf(folder / "Sub" / "n1.jpg")));
    EXPECT_EQ(items[3].originalContentSHA256, sha("N1"));
    EXPECT_TRUE(window.session().catalogFolderLibrary().contains(pathOf(folder / "Sub")));
    EXPECT_TRUE(window.status().statusText().startsWith(
        QStringLiteral("Synced Trips; imported 2 items")))
        << window.status().statusText().toStdString();
    EXPECT_TRUE(window.status().statusText().contains(
        QStringLiteral("; relinked 1; retained missing 0; changed 0; needs review 0")));
    const QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC APPLY"));
    // Checked with ASSERT because the lines below index the list, which must not be done when it
    // is empty.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" imported=2 relinked=1 markedOffline=0 foldersAdded=")));
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" skippedChanged=0 skippedVanished=0 appearedAfterReview=0 skippedRecordChanged=0")));
    const std::vector<BrowserItem> synced = items;

    // The relink, the imports and the other record changes share one step, so a single undo() has
    // to bring back all three records and remove both imports.
    ASSERT_EQ(window.undoManager.undoActionName(), QStringLiteral("Safe Folder Sync"));
    window.undoManager.undo();
    EXPECT_EQ(window.session().items(), before);
    // List equality is followed by a stricter look at each pair of records, using the comparison
    // that the undo code itself provides.
    for (std::size_t index = 0; index < before.size(); ++index)
        EXPECT_TRUE(FolderSyncUndo::isSameRecord(window.session().items()[index], before[index]));
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Safe Sync undo: 2 existing records updated; 2 additions removed; 0 additions restored; "
                             "original files unchanged"));
    ASSERT_EQ(window.undoManager.redoActionName(), QStringLiteral("Safe Folder Sync"));
    // Redo must give the same five records as the first apply, and a second Undo must again end at
    // the three from before, so the step can be walked both ways repeatedly.
    window.undoManager.redo();
    EXPECT_EQ(window.session().items(), synced);
    window.undoManager.undo();
    EXPECT_EQ(window.session().items(), before);
    // Undo restores the records but not the folder list: the folders that the apply added stay, so
    // the list still differs from the one read at the start.
    EXPECT_NE(window.session().catalogFolderLibrary(), foldersBefore);
    // Relinking and undoing change the catalog only. The file stays at its new place even though
    // the restored record points at old.jpg again.
    EXPECT_TRUE(fs::exists(folder / "Sub" / "moved.jpg"));
    EXPECT_FALSE(fs::exists(folder / "old.jpg"));
}

TEST_F(CatalogMaintenanceFolderSyncApply, AMarkedMissingRecordEntersTheMissingSetAndAnEmptyCatalogShowsTheFolder)
{
    SyncedWindow window;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "a.jpg", "A");
    FolderSyncReviewRequest &request = window.review(folder);
    window.apply(request);
    ASSERT_TRUE(window.waitForIdle());
    EXPECT_EQ(window.session().items().size(), 1u);
    // The catalog was empty before this sync, so the browser is switched to the synced folder.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::folder, pathOf(folder)));

    const fs::path second = directory / "More";
    writeFile(second / "b.jpg", "B");
    // The record from Trips stays at place 0 and lies outside the folder synced next. The record
    // at place 1 belongs to More but has no file, so it is the one to be found missing.
    window.session().setItems({window.session().items()[0], recordAt(second / "gone.jpg", "G")});
    // The id is copied because the apply changes the session's items.
    const Uuid gone = window.session().items()[1].id;
    // This second review may move the recorded requests, so the earlier reference is not used
    // after this point.
    FolderSyncReviewRequest &next = window.review(second);
    window.apply(next);
    ASSERT_TRUE(window.waitForIdle());
    // The two results have to agree: the browser's set of missing originals holds the id, and the
    // record itself is offline.
    EXPECT_TRUE(window.browser().scans().missingOriginalFileItemIDs().contains(gone));
    EXPECT_EQ(window.session().items()[1].originalStatus, BrowserItemOriginalStatus::offline);
}

TEST_F(CatalogMaintenanceFolderSyncApply, AStaleOrCancelledReviewAppliesNothing)
{
    SyncedWindow window;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "a.jpg", "A");
    {
        FolderSyncReviewRequest &request = window.review(folder);
        // Resolved while the run is still current, then kept across the cancel. What is tested is
        // therefore that onApply turns down an answer that was valid when it was made.
        FolderSyncReviewResolution resolution = *FolderSyncReviewSelection{}.resolution(request.input,
                                                                                       request.currentGeneration());
        window.folderSync().cancelFolderSync();
        // Opened after cancelFolderSync(), so its own line is not seen and the first match is the
        // one written by the late onApply, with phase=review.
        LogTail log;
        request.onApply(std::move(resolution));
        EXPECT_EQ(log.matching(QStringLiteral("FOLDER-SYNC CANCEL")).value(0).endsWith(QStringLiteral(" phase=review")),
                  true);
        EXPECT_FALSE(window.folderSync().hasFolderSyncTask());
        EXPECT_TRUE(window.session().items().empty());
    }
    {
        // The same window is synced again, which also shows that the cancelled run does not block
        // a new one.
        FolderSyncReviewRequest &request = window.review(folder);
        LogTail log;
        request.onCancel();
        EXPECT_EQ(window.status().statusText(), QStringLiteral("Sync canceled; catalog unchanged"));
        EXPECT_FALSE(window.status().isWorking());
        EXPECT_EQ(log.matching(QStringLiteral("FOLDER-SYNC CANCEL")).size(), 1);
        EXPECT_TRUE(window.session().items().empty());
        // A cancelled review must not leave an empty step on the undo manager.
        EXPECT_FALSE(window.undoManager.canUndo());
    }
}

TEST_F(CatalogMaintenanceFolderSyncApply, AFileGoneDuringTheReviewIsSkippedToldAndSyncAgainStartsARun)
{
    SyncedWindow window;
    RecordingAlerts alerts;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "a.jpg", "A");
    writeFile(folder / "b.jpg", "B");
    FolderSyncReviewRequest &request = window.review(folder);
    // Removed after the review was handed over and before it is answered, so the plan still lists
    // b.jpg as new and only the scan made by the apply can notice. One of the two files is
    // imported and the other counted as skippedVanished.
    fs::remove(folder / "b.jpg");
    LogTail log;
    window.apply(request);
    ASSERT_TRUE(window.waitForIdle());
    EXPECT_EQ(window.session().items().size(), 1u);
    EXPECT_TRUE(window.status().statusText().endsWith(
        QStringLiteral(". 1 file was removed during review and was skipped. Sync again to pick it up.")))
        << window.status().statusText().toStdString();
    EXPECT_TRUE(log.matching(QStringLiteral("FOLDER-SYNC APPLY")).value(0).contains(QStringLiteral("skippedVanished=1")));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown.back().content.messageText,
              QStringLiteral("Imported 1. 1 file was removed during review and was skipped. Sync again to pick it up."));
    // The first button starts a new sync of the folder at once, so a task exists before its review
    // arrives as the second request.
    alerts->answer(alertFirstButtonReturn);
    EXPECT_TRUE(window.folderSync().hasFolderSyncTask());
    ASSERT_TRUE(testing::waitUntil([&] { return window.requests.size() == 2; }));
    // Answers the second review so that the test does not end with a run still open.
    window.requests.back().onCancel();
}

TEST_F(CatalogMaintenanceFolderSyncApply, ASyncThatChangesNothingLogsNothingAndEmptiesLastImport)
{
    SyncedWindow window;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "a.jpg", "A");
    BrowserItem known = recordAt(folder / "a.jpg", "A");
    window.session().setItems({known});
    // With the folder already in the list and the file already recorded, the sync has neither a
    // folder nor an item to add.
    window.session().commitCatalogFolderLibrary({pathOf(folder)});
    FolderSyncReviewRequest &request = window.review(folder);
    // The first scan reads the saved date; the record takes the fingerprint the first time only.
    window.apply(request);
    ASSERT_TRUE(window.waitForIdle());
    ASSERT_FALSE(window.status().isWorking()) << window.status().statusText().toStdString();
    FolderSyncReviewRequest &again = window.review(folder);
    // Opened after the first apply, so only what the second one logs is counted.
    LogTail log;
    window.apply(again);
    ASSERT_TRUE(window.waitForIdle());
    EXPECT_EQ(log.matching(QStringLiteral("FOLDER-SYNC NOTHING")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("FOLDER-SYNC APPLY")).isEmpty());
    EXPECT_TRUE(window.status().statusText().startsWith(QStringLiteral("Synced Trips; imported 0 items; relinked 0")));
    // A sync that imports nothing still replaces the last import: the set becomes empty and its
    // source names this folder.
    EXPECT_TRUE(window.browser().lastImportMembership().recordedIDs.empty());
    EXPECT_EQ(window.browser().lastImportMembership().source, LastImportMembership::Source::folderSync("Trips"));
}

TEST(FolderSyncSummaryMessage, CountsItemsAndGrantedFolders)
{
    // Both nouns follow their own count, with the singular only for 1, and the part about access
    // is left out when no folder was granted.
    EXPECT_EQ(folderSyncSummaryMessage("T", 1, 1), "Synced T; imported 1 item; saved access to 1 source folder");
    EXPECT_EQ(folderSyncSummaryMessage("T", 3, 0), "Synced T; imported 3 items");
    EXPECT_EQ(folderSyncSummaryMessage("T", 0, 2), "Synced T; imported 0 items; saved access to 2 source folders");
}

} // namespace
} // namespace pondlark
