// A folder sync run through the window's controller, up to the hand-off to a recording review
// opener: the refusals and their alert, the phases shown, the log lines, and stops and stale
// results that leave the catalog as it was.
#include "app/document/DocumentControllerFixture.h"

#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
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

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A window whose review opener records what it is handed, and every progress text shown.
struct SyncWindow {
    MainWindowControllers controllers;
    // This reference and the next are bound to parts of controllers, which therefore has to be
    // declared first.
    CatalogDocumentController &controller = controllers.document();
    WindowStatusModel &status = controllers.status();

    SyncWindow()
    {
        folderSync().setReviewOpener(
            [this](FolderSyncReviewRequest request) { requests.push_back(std::move(request)); });
        // The signal also fires when the progress text is unchanged, so empty texts and repeats of
        // the last one are dropped. What remains is the sequence of phases, including those
        // already replaced when a test looks.
        QObject::connect(&status, &WindowStatusModel::changed, &status, [this] {
            const QString text = status.workProgressText().value_or(QString());
            if (!text.isEmpty() && (progressTexts.isEmpty() || progressTexts.last() != text))
                progressTexts.append(text);
        });
    }
    CatalogMaintenanceFolderSync &folderSync() { return controllers.maintenance().folderSync(); }
    CatalogDocumentSession &session() { return *controller.session(); }
    // The input of the latest review; a test calls it only after waiting for a request.
    FolderSyncReviewInput &input() { return requests.back().input; }
    // Matches the start of a text, for use when the counts at its end do not matter.
    bool showedProgress(const QString &prefix) const
    {
        return std::any_of(progressTexts.cbegin(), progressTexts.cend(),
                           [&](const QString &text) { return text.startsWith(prefix); });
    }
    std::vector<FolderSyncReviewRequest> requests;
    QStringList progressTexts;
};

class CatalogMaintenanceFolderSyncRun : public testing::DocumentControllerTest {};

TEST_F(CatalogMaintenanceFolderSyncRun, RefusesWhileBusyAndAlertsForAPathThatIsNoFolder)
{
    SyncWindow window;
    RecordingAlerts alerts;
    writeFile(directory / "file.jpg", "x");
    struct Case {
        QString path;
        QString status;
        // Where the ABORT line names the folder; none when nothing is logged.
        std::optional<QString> loggedPath;
    };
    // The cases are a path of spaces, a path to a file, and a folder that does not exist. The last
    // is passed with a closing slash and must be logged and shown without it.
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("Folder path is invalid"), QStringLiteral("   ")},
        {pathOf(directory / "file.jpg"),
         QStringLiteral("Folder unavailable; missing files cannot be determined. Catalog unchanged."),
         pathOf(directory / "file.jpg")},
        {pathOf(directory / "missing") + u'/',
         QStringLiteral("Folder unavailable; missing files cannot be determined. Catalog unchanged."),
         pathOf(directory / "missing")},
    };
    for (const Case &test : cases) {
        // A new log and a fresh alert count for each case, so that each refusal is held to exactly
        // one line and one alert.
        LogTail log;
        const std::size_t alertCount = alerts->shown.size();
        window.folderSync().syncFolder(test.path);
        EXPECT_EQ(window.status.statusText(), test.status);
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(
            log.lines().value(0).endsWith(QStringLiteral("FOLDER-SYNC ABORT folder=\"") + *test.loggedPath +
                                          QStringLiteral("\" phase=start status=\"") + test.status + u'"'))
            << log.lines().value(0).toStdString();
        ASSERT_EQ(alerts->shown.size(), alertCount + 1);
        EXPECT_EQ(alerts->shown.back().content.messageText, test.status);
        EXPECT_EQ(alerts->shown.back().content.informativeText,
                  QStringLiteral("Folder: ") + *test.loggedPath);
        EXPECT_EQ(alerts->shown.back().content.buttonTitles,
                  (QStringList{QStringLiteral("Sync Again"), QStringLiteral("OK")}));
        // A refused start leaves no run behind; otherwise the next case would be turned down as
        // already running.
        EXPECT_FALSE(window.folderSync().hasFolderSyncTask());
    }
    // "Sync Again" retries the same path.
    alerts->answer(alertFirstButtonReturn);
    // The three cases gave three alerts. The retry fails on the same missing folder before the
    // call returns, which makes the fourth.
    EXPECT_EQ(alerts->shown.size(), 4u);
    // The second button only closes the alert, so the count stays at four.
    alerts->answer(alertFirstButtonReturn + 1);
    EXPECT_EQ(alerts->shown.size(), 4u);

    // Other work of the window, and a run already going, refuse without a line or an alert.
    LogTail log;
    window.status.setIsWorking(true);
    window.folderSync().syncFolder(pathOf(directory.path()));
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Wait for the current operation to finish before syncing a folder"));
    // Cleared so that the next refusal comes from the run already going and not from this flag.
    window.status.setIsWorking(false);
    // Registers a run by hand, without a scan, under a folder that need not exist. The refusal
    // then names Trips, the folder being synced, and not the one just asked for.
    window.folderSync().setFolderSyncTask(pathOf(directory / "Trips"), [] {});
    window.folderSync().syncFolder(pathOf(directory.path()));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Sync of Trips is already running"));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(alerts->shown.size(), 4u);
    // Ends the run registered by hand, which no scan would ever finish.
    window.folderSync().endFolderSync();
}

TEST_F(CatalogMaintenanceFolderSyncRun, AnEmptyCatalogGetsEveryFileAsAnAdditionAndTheReviewGetsThePlan)
{
    SyncWindow window;
    const fs::path folder = directory / "Trips";
    writeFile(folder / "a.jpg", "A");
    writeFile(folder / "day 2" / "b.png", "B");
    LogTail log;
    window.folderSync().syncFolder(pathOf(folder) + u'/');
    // These values are read before any waiting, so no scan result has been handled yet and both
    // counts are still 0. The path is kept without the closing slash it was given.
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Syncing Trips..."));
    EXPECT_EQ(window.status.workProgressText(),
              QStringLiteral("Scanning Trips\u2026 0 files found (0 hashed)"));
    EXPECT_EQ(window.folderSync().syncingFolderPath(), pathOf(folder));
    ASSERT_TRUE(testing::waitUntil([&] { return !window.requests.empty(); }));

    const FolderSyncReviewInput &input = window.input();
    EXPECT_EQ(input.folderPath, pathOf(folder));
    EXPECT_EQ(input.folderName, QStringLiteral("Trips"));
    // The input carries the generation of its run, and the request can ask for the current one.
    // While they are equal, the review still belongs to the live run.
    EXPECT_EQ(input.generation, window.folderSync().folderSyncGeneration());
    EXPECT_EQ(window.requests.back().currentGeneration(), input.generation);
    // Neither file has a record, so both had to be hashed and both are counted as new.
    EXPECT_EQ(window.requests.back().reasonsText, QStringLiteral("2 hashed: 2 new"));
    ASSERT_EQ(input.plan.additions.size(), 2u);
    ASSERT_EQ(input.importedItems.size(), 2u);
    EXPECT_EQ(input.importedItems[0].fileURL.value(), QUrl::fromLocalFile(pathOf(folder / "a.jpg")));
    // The catalog had nothing to compare, and the two prepared items are only in the review's
    // input: the session stays empty until the review is applied.
    EXPECT_TRUE(input.items.empty());
    EXPECT_TRUE(window.session().items().empty());

    // Taken from the recorded texts, because the status has moved on to a later phase by now.
    EXPECT_TRUE(window.showedProgress(QStringLiteral("Comparing with catalog\u2026 (0 items)")));
    EXPECT_TRUE(window.progressTexts.contains(QStringLiteral("Enriching new files\u2026 0 of 2")));
    EXPECT_TRUE(window.progressTexts.contains(QStringLiteral("Enriching new files\u2026 2 of 2")));
    // Still busy while the review is open.
    EXPECT_TRUE(window.status.isWorking());
    EXPECT_EQ(window.status.workActivityName(), QStringLiteral("folder synchronization"));
    EXPECT_EQ(window.status.workProgressText(), QStringLiteral("Preparing review\u2026"));
    EXPECT_TRUE(window.folderSync().hasFolderSyncTask());

    const QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC"));
    // One START line, one line of counts and one for each of the two new folders. Trips itself
    // counts as a folder beside "day 2", hence folders=2 and newFolders=2.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("FOLDER-SYNC START folder=\"") + pathOf(folder) + u'"'));
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral(" files=2 folders=2 hashed=2 reasons=\"2 hashed: 2 new\" new=2 moved=0 "
                       "missing=0 changed=0 ambiguous=0 newFolders=2")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" path=\"") + pathOf(folder / "day 2") + u'"'));

    // The review was never answered, so the run is ended here, and the window must be free as soon
    // as the call returns.
    window.folderSync().cancelFolderSync();
    EXPECT_FALSE(window.status.isWorking());
}

TEST_F(CatalogMaintenanceFolderSyncRun, ItemsInTheFolderAreComparedAndNothingIsEnrichedWithoutAdditions)
{
    SyncWindow window;
    const fs::path folder = directory / "Caf\u00e9";
    writeFile(folder / "a.jpg", "A");
    // The catalog spells the folder decomposed; an item under a folder differing in letter case
    // is not the folder's.
    BrowserItem inside;
    inside.id = Uuid::random();
    // An e followed by a combining accent, while the folder on disk was made with the single
    // composed letter. The two differ in their bytes, so the record is found only if both
    // spellings are treated as equal.
    inside.fileURL = QUrl::fromLocalFile(pathOf(directory.path()) + QStringLiteral("/Cafe\u0301/a.jpg"));
    inside.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem otherCase = inside;
    otherCase.id = Uuid::random();
    otherCase.fileURL = QUrl::fromLocalFile(pathOf(directory.path()) + QStringLiteral("/CAF\u00c9/b.jpg"));
    window.session().setItems({inside, otherCase});

    window.folderSync().syncFolder(pathOf(folder));
    ASSERT_TRUE(testing::waitUntil([&] { return !window.requests.empty(); }));
    // One item, not two: the record under the folder in capitals is left out of the comparison.
    EXPECT_TRUE(window.progressTexts.contains(QStringLiteral("Comparing with catalog\u2026 (1 item)")))
        << window.progressTexts.join(u'|').toStdString();
    EXPECT_FALSE(window.showedProgress(QStringLiteral("Enriching")));
    const FolderSyncPlan &plan = window.input().plan;
    EXPECT_TRUE(plan.additions.empty());
    // The record was set up without a hash and its file is in place, so the plan holds a baseline
    // for it and neither an addition nor a missing file.
    EXPECT_EQ(plan.baselines.size(), 1u);
    // No b.jpg was written, so the record in the other folder would appear here if letter case
    // were ignored.
    EXPECT_TRUE(plan.missing.empty());
    // The baseline exists only in the plan; the record itself is untouched while the review is
    // open.
    EXPECT_EQ(window.session().items()[0], inside);
    window.folderSync().endFolderSync();
}

TEST_F(CatalogMaintenanceFolderSyncRun, AStopOrAnotherCatalogDuringTheScanDropsItsResult)
{
    // Both ways to make a running scan stale: the user stops it, or the window gets another
    // catalog.
    for (const bool replaceCatalog : {false, true}) {
        SyncWindow window;
        const fs::path folder = directory / (replaceCatalog ? "Replaced" : "Stopped");
        writeFile(folder / "a.jpg", "A");
        // The gates are shared with the hook, which keeps them alive for as long as the scan may
        // still use them.
        auto hashing = std::make_shared<testing::Gate>();
        auto release = std::make_shared<testing::Gate>();
        // Holds the scan in the middle of a file: it reports that hashing has begun, then blocks
        // until the test lets it go. The stop is thus sure to land during the scan.
        window.folderSync().setScanChunkHook([hashing, release](const QUrl &) {
            hashing->open();
            release->wait();
        });
        LogTail log;
        window.folderSync().syncFolder(pathOf(folder));
        ASSERT_TRUE(testing::waitUntil([&] { return hashing->isOpen(); }));
        if (replaceCatalog) {
            window.controller.resetToNewCatalog(QStringLiteral("New catalog"));
        } else {
            window.folderSync().cancelFolderSync();
            EXPECT_EQ(window.status.statusText(), QStringLiteral("Sync canceled; catalog unchanged"));
        }
        // Checked while the scan is still blocked, so the window is free at once and does not wait
        // for the background work to end.
        EXPECT_FALSE(window.status.isWorking());
        EXPECT_FALSE(window.folderSync().syncingFolderPath());
        release->open();
        // Gives the late result time to arrive. Without this, the empty request list below would
        // prove nothing.
        testing::settleBackgroundWork();
        EXPECT_TRUE(window.requests.empty());
        const QString cancel =
            QStringLiteral("FOLDER-SYNC CANCEL folder=\"") + pathOf(folder) + QStringLiteral("\" phase=");
        // The dropped result is logged with phase=scan in both cases. Only a stop by the user
        // writes a phase=stop line, and it comes first because it is logged before the scan is
        // released.
        QStringList expected{cancel + QStringLiteral("scan")};
        if (!replaceCatalog)
            expected.prepend(cancel + QStringLiteral("stop"));
        QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC CANCEL"));
        // Cuts whatever the log puts before the message, so that the lines can be compared whole.
        for (QString &line : lines)
            line = line.mid(line.indexOf(QStringLiteral("FOLDER-SYNC")));
        EXPECT_EQ(lines, expected);
        // The late result must not write over the status that the stop or the new catalog left.
        EXPECT_EQ(window.status.statusText(), replaceCatalog
                                                  ? QStringLiteral("New catalog")
                                                  : QStringLiteral("Sync canceled; catalog unchanged"));
    }
}

TEST_F(CatalogMaintenanceFolderSyncRun, AFolderReplacedDuringTheScanEndsTheRunWithAnErrorAndTheAlert)
{
    SyncWindow window;
    RecordingAlerts alerts;
    const fs::path folder = directory / "Moving";
    writeFile(folder / "a.jpg", "A");
    window.folderSync().setScanChunkHook([folder](const QUrl &) {
        // The hook may be called again. After the swap a.jpg is no longer at this path, so it
        // returns instead of trying to rename a second time onto the folder already moved aside.
        if (!fs::exists(folder / "a.jpg"))
            return;
        // The path ends up naming a different, empty folder. The scan has to notice that this is
        // not the folder it started on, since a path that merely exists is not enough.
        fs::rename(folder, fs::path(folder.string() + "-old"));
        fs::create_directories(folder);
    });
    LogTail log;
    window.folderSync().syncFolder(pathOf(folder));
    // Waits for the task to end and not for a request, because this run must never open a review.
    ASSERT_TRUE(testing::waitUntil([&] { return !window.folderSync().hasFolderSyncTask(); }));
    EXPECT_TRUE(window.requests.empty());
    const QString stopped =
        QStringLiteral("Sync stopped: folder unavailable, scan incomplete, or canceled. Catalog unchanged.");
    EXPECT_EQ(window.status.statusText(), stopped);
    EXPECT_FALSE(window.status.isWorking());
    // The folder is logged as unavailable although a folder exists at that path, which shows that
    // the replacement was not taken for the original.
    EXPECT_EQ(log.matching(QStringLiteral("FOLDER-SYNC ERROR folder=\"") + pathOf(folder) +
                           QStringLiteral("\" phase=scan error=\"unavailable path=") + pathOf(folder) + u'"')
                  .size(),
              1);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, stopped);
}

} // namespace
} // namespace pondlark
