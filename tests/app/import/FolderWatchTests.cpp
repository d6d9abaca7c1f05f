// Watched folders: when a file counts as settled, what a scan sees, the stored configuration, a
// running watch, and the window's control of watches with its waits while the window is busy.
#include "ImportTestSupport.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "import/FolderWatchConfiguration.h"
#include "import/FolderWatchControl.h"
#include "import/FolderWatchService.h"
#include "items/PondlarkError.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = FolderWatchStabilityTracker::Clock;

// Builds time points by hand, so the tracker tests pass time in instead of sleeping. The seconds
// go through a double duration first, because 3.9 would not survive a conversion from whole
// seconds; the cast then cuts to the clock's own ticks.
Clock::time_point at(double seconds)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The tracker keeps its memory between calls: each call hands it a whole scan, the time of that
// scan and the interval. The steps below therefore build on one another and can't be reordered.
TEST(FolderWatchStabilityTracker, ReportsAFileOnceItStayedUnchangedForTheInterval)
{
    FolderWatchStabilityTracker tracker;
    const QString file = QStringLiteral("/w/a.jpg");
    const auto scan = [&](std::int64_t size, double modified) {
        return FolderWatchScan{{file, FolderWatchFileObservation{size, modified}}};
    };
    // Growing while it is copied, then two equal scans 2 s apart.
    EXPECT_TRUE(tracker.settledFiles(scan(10, 1), at(0), 2s).empty());
    // The size went from 10 to 20, so the wait starts over at 2 s. Counted from the first sight at
    // 0 s the interval would already be over, and a half-copied file would be reported.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 2), at(2), 2s).empty());
    // Only 1.9 s have passed since the last change at 2 s.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 2), at(3.9), 2s).empty());
    // 4 - 2 is exactly the interval, so the bound is inclusive: a file settles at 2 s, not only
    // after it.
    EXPECT_EQ(tracker.settledFiles(scan(20, 2), at(4), 2s), std::vector<QString>{file});
    // A reported file stays silent as long as scans keep listing it; otherwise each further poll
    // would hand the same file to the import.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 2), at(6), 2s).empty());
    // Touched after it was reported: not again.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 9), at(8), 2s).empty());
    // The new modification time has now held for 2 s, which would settle a file not yet reported.
    // The earlier report outweighs it.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 9), at(10), 2s).empty());
    // Deleted and copied back: reported again once settled.
    EXPECT_TRUE(tracker.settledFiles({}, at(12), 2s).empty());
    // The empty scan at 12 s made the tracker forget the file, so this counts as a first sight
    // even though size and time equal the last ones it knew.
    EXPECT_TRUE(tracker.settledFiles(scan(20, 9), at(14), 2s).empty());
    // 16 - 14 reaches the interval again, and the report from 4 s no longer holds it back.
    EXPECT_EQ(tracker.settledFiles(scan(20, 9), at(16), 2s), std::vector<QString>{file});
}

// Both scans are identical, so all three files pass the interval in the same call and the order
// within one result can be checked.
TEST(FolderWatchStabilityTracker, FilesSettlingTogetherComeInPathOrder)
{
    FolderWatchStabilityTracker tracker;
    // The order is by character code, where "C" comes before "a"; an order that ignores case would
    // give a, b, C. The file b.jpg has no modification time, and two scans that both lack one
    // count as unchanged.
    const FolderWatchScan scan{{QStringLiteral("/w/b.jpg"), {1, std::nullopt}},
                               {QStringLiteral("/w/a.jpg"), {1, 5.0}},
                               {QStringLiteral("/w/C.jpg"), {1, 5.0}}};
    EXPECT_TRUE(tracker.settledFiles(scan, at(0), 2s).empty());
    EXPECT_EQ(tracker.settledFiles(scan, at(2), 2s),
              (std::vector<QString>{QStringLiteral("/w/C.jpg"), QStringLiteral("/w/a.jpg"), QStringLiteral("/w/b.jpg")}));
}

// Puts two files that should be seen among several that should not, then checks the scan by its
// size first. One extra entry of any kind fails the test.
TEST(FolderWatchService, ScansImportableRegularFilesOutsidePackagesAndHiddenFolders)
{
    const TemporaryDirectory directory;
    const fs::path root = directory / "Watched";
    writeBytes(root / "a.jpg", "abc");
    writeBytes(root / "sub/b.MOV", "12345");
    writeBytes(root / "notes.txt");
    writeBytes(root / ".hidden/c.jpg");
    writeBytes(root / ".d.jpg");
    writeBytes(root / "Viewer.app/Contents/icon.png");
    // This package is also the one given to the scan as its exclusion, as a catalog lying inside
    // its own watched folder would be.
    writeBytes(root / "Photos.plk/thumbnails/t.jpg");
    writeBytes(root / "Library.photoslibrary/x.jpg");
    ::mkfifo((root / "pipe.jpg").c_str(), 0600);
    // The target is an importable file of the same folder, so following the link would list one
    // picture under two paths.
    fs::create_symlink(root / "a.jpg", root / "link.jpg");
    const FolderWatchScan scan =
        FolderWatchService::scanFiles(fileURL(root), ImportPathExclusion(fileURL(root / "Photos.plk")));
    // The two entries are a.jpg and sub/b.MOV. The second shows that subfolders are entered and
    // that an upper-case extension counts.
    ASSERT_EQ(scan.size(), 2U);
    EXPECT_EQ(scan.at(qpath(root / "a.jpg")).size, 3);
    EXPECT_TRUE(scan.at(qpath(root / "a.jpg")).modified);
    EXPECT_EQ(scan.at(qpath(root / "sub/b.MOV")).size, 5);
    // A folder that does not exist gives an empty scan and no error, so a watch can outlast the
    // removal of its folder as far as scanning goes.
    EXPECT_TRUE(FolderWatchService::scanFiles(fileURL(directory / "gone"), ImportPathExclusion(std::nullopt)).empty());
}

// A watch of folder every 100 ms that records its reports and counts its polls by the reads of
// its clock. The count is shared with the watch's thread, which may outlive the service.
struct RecordingWatch {
    // The service is started in the body and not in the initialiser list, because its callback
    // uses lock and reports, which are declared after service and don't exist until the list is
    // done.
    explicit RecordingWatch(const std::filesystem::path &folder)
        : service(fileURL(folder), ImportPathExclusion(std::nullopt), fastOptions(polls))
    {
        service.start([this](const QList<QUrl> &urls) {
            // The test's thread reads reports while the watch may be adding to it, so each access
            // in this struct takes the lock.
            const std::lock_guard guard(lock);
            reports.push_back(urls);
        });
    }
    // Static because the constructor calls it while the members are still being initialised.
    // Without a counter, the options keep their default clock.
    static FolderWatchOptions fastOptions(std::shared_ptr<std::atomic<int>> polls = {})
    {
        FolderWatchOptions options;
        options.interval = 100ms;
        if (polls) {
            // The lambda holds its own share of the counter, so the count stays valid for as long
            // as the options or a copy of them live. It returns real time, so intervals still pass
            // at their normal speed.
            options.now = [polls] {
                ++*polls;
                return FolderWatchService::Clock::now();
            };
        }
        return options;
    }
    bool waitForAReport()
    {
        // The lock is taken anew for each try and released between tries, so waiting never keeps
        // the callback from adding its report.
        return waitUntil([&] {
            const std::lock_guard guard(lock);
            return !reports.empty();
        });
    }
    // Until the watch has reported and then polled once more.
    bool waitForAReportAndAPollAfterIt()
    {
        if (!waitForAReport())
            return false;
        // Read after the report was seen, so a higher count can only come from a later reading of
        // the clock. Taken before the wait, it would be passed by polls made ahead of the report.
        const int reported = *polls;
        return waitUntil([&] { return *polls > reported; });
    }
    // Returns a copy made under the lock, so a test can look through it without holding the lock.
    std::vector<QList<QUrl>> reportsSoFar()
    {
        const std::lock_guard guard(lock);
        return reports;
    }

    // Must stay declared ahead of service: members are initialised in this order, and the
    // service's options take a share of this counter.
    std::shared_ptr<std::atomic<int>> polls = std::make_shared<std::atomic<int>>(0);
    FolderWatchService service;
    std::mutex lock;
    std::vector<QList<QUrl>> reports;
};

// Both files exist before the watch starts, so they settle in the same poll and arrive as one
// report.
TEST(FolderWatchService, ReportsSettledFilesAndNothingAfterAStop)
{
    const TemporaryDirectory directory;
    writeBytes(directory / "w/a.jpg", "abc");
    writeBytes(directory / "w/b.jpg", "abc");
    RecordingWatch watch(directory / "w");
    ASSERT_TRUE(watch.waitForAReport());
    // c.jpg is written only after this call, so its name in a report of this watch would prove
    // that it went on after the stop.
    watch.service.stop();
    EXPECT_FALSE(watch.service.isWatching());
    writeBytes(directory / "w/c.jpg", "abc");
    // A watch started after the stop reports c.jpg and polls again: by then the stopped watch,
    // which has polled at the same pace for longer, would have reported it too.
    RecordingWatch later(directory / "w");
    ASSERT_TRUE(later.waitForAReportAndAPollAfterIt());
    const std::vector<QList<QUrl>> reports = watch.reportsSoFar();
    // Exactly one report also shows that a.jpg and b.jpg were not reported again by polls between
    // the report and the stop.
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], (QList<QUrl>{fileURL(directory / "w/a.jpg"), fileURL(directory / "w/b.jpg")}));
}

// A watch thread outlives its service's stop; the ones still running when the program ends are
// stopped and waited for, so none touches what the program has torn down.
TEST(FolderWatchService, EveryRunningWatchCanBeEndedAndWaitedFor)
{
    const TemporaryDirectory directory;
    writeBytes(directory / "w/a.jpg", "abc");
    RecordingWatch watch(directory / "w");
    ASSERT_TRUE(watch.waitForAReport());
    // Called on the class and not on the watch: it ends each running watch without knowing its
    // owner. True means that all ended within the given time.
    EXPECT_TRUE(FolderWatchService::stopAllAndWait(pondlark::testing::eventTimeout));
    writeBytes(directory / "w/b.jpg", "abc");
    {
        // As above, a watch that reports b.jpg and polls again marks the time the ended one had.
        RecordingWatch later(directory / "w");
        ASSERT_TRUE(later.waitForAReportAndAPollAfterIt());
        // Has to come before the closing brace, so that the thread of this second watch has ended
        // when its lock and its reports are destroyed.
        EXPECT_TRUE(FolderWatchService::stopAllAndWait(pondlark::testing::eventTimeout));
    }
    EXPECT_EQ(watch.reportsSoFar().size(), 1U);
    // Stopping a service whose watch was already ended from outside is allowed.
    watch.service.stop();
    // With nothing left running the answer is true even for a wait of no length, so a program
    // without watches loses no time here.
    EXPECT_TRUE(FolderWatchService::stopAllAndWait(0ms));

    // The folder holds a.jpg and b.jpg at this point, so an empty scan can only come from the stop
    // requested beforehand.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(
        FolderWatchService::scanFiles(fileURL(directory / "w"), ImportPathExclusion(std::nullopt), stopped.get_token())
            .empty());
}

// Covers the stored form from three sides: the key made from the catalog's path, what decoding
// refuses, and saving and loading through a settings file.
TEST(FolderWatchConfiguration, KeysDecodingAndRoundTrips)
{
    EXPECT_EQ(FolderWatchConfiguration::key(QUrl::fromLocalFile(QStringLiteral("/Users/Shared/Photos.plk"))),
              QStringLiteral("folderWatch./Users/Shared/Photos.plk"));
    // Both fields are required: a missing "enabled" is refused and not read as false.
    EXPECT_EQ(FolderWatchConfiguration::decoded(R"({"folderPaths":["/a"]})"), std::nullopt);
    // One entry that is not a string refuses the whole configuration; the good path beside it is
    // not kept.
    EXPECT_EQ(FolderWatchConfiguration::decoded(R"({"folderPaths":["/a",3],"enabled":true})"), std::nullopt);
    EXPECT_EQ(FolderWatchConfiguration::decoded("not json"), std::nullopt);
    EXPECT_EQ(FolderWatchConfiguration::decoded(R"({"folderPaths":["/a"],"enabled":true})"),
              (FolderWatchConfiguration{{QStringLiteral("/a")}, true}));
    // The folder list survives being switched off, so turning a watch off in this form loses no
    // paths.
    const FolderWatchConfiguration off{{QStringLiteral("/a")}, false};
    EXPECT_EQ(FolderWatchConfiguration::decoded(off.encoded()), off);

    // Catalog paths that differ only by "/" against "\" or an escape keep apart.
    const TemporaryDirectory directory;
    UserDefaults defaults(qpath(directory / "settings.ini"));
    const std::vector<QString> catalogs{QStringLiteral("/Shared/a/b.plk"), QStringLiteral("/Shared/a\\b.plk"),
                                        QStringLiteral("/Shared/a%5Cb.plk"), QStringLiteral("/Shared/ä b.plk")};
    // All four are saved before any is loaded. If two catalogs shared a key, the later save would
    // replace the earlier one, and the number in the folder's name would show which: catalog 1
    // would load /Folder/2, for instance.
    for (int index = 0; index < int(catalogs.size()); ++index)
        FolderWatchConfiguration::save(QUrl::fromLocalFile(catalogs[index]), defaults,
                                       {QStringLiteral("/Folder/%1").arg(index)}, true);
    defaults.synchronize();
    // A second object over the same file, opened after the synchronize, so the values are not
    // taken from the first object's members.
    UserDefaults reread(qpath(directory / "settings.ini"));
    for (int index = 0; index < int(catalogs.size()); ++index)
        EXPECT_EQ(FolderWatchConfiguration::load(QUrl::fromLocalFile(catalogs[index]), reread),
                  (FolderWatchConfiguration{{QStringLiteral("/Folder/%1").arg(index)}, true}))
            << catalogs[index].toStdString();
    // A catalog without an entry loads as the default configuration, so callers get no separate
    // "not found" answer.
    EXPECT_EQ(FolderWatchConfiguration::load(QUrl::fromLocalFile(QStringLiteral("/Other.plk")), reread),
              FolderWatchConfiguration{});
}

// Plays the window that the control asks before each decision. Tests set the public fields to
// steer the answers, and read imports and sessionLookups to see what the control did.
class FakeWatchWindow : public FolderWatchHost {
public:
    explicit FakeWatchWindow(const fs::path &settingsFile) : settings(qpath(settingsFile)) {}
    UserDefaults settings;
    CatalogDocumentSession session;
    CatalogDocumentSession other;
    // Points at the catalog the window shows. Setting it to &other is how a test opens another
    // catalog.
    CatalogDocumentSession *shown = &session;
    WindowStatusModel statusModel;
    QStringList folders;
    bool saving = false;
    bool importOwnsBusy = false;
    std::vector<QList<QUrl>> imports;
    // Makes a retry visible that imports nothing: the control looks up the session on each try, so
    // a growing count proves that it came back.
    int sessionLookups = 0;

    CatalogDocumentSession *currentSession() override
    {
        ++sessionLookups;
        return shown;
    }
    QStringList catalogFolderPaths() const override { return folders; }
    bool isSavingCatalog() const override { return saving; }
    bool importOwnsBusyStatus() const override { return importOwnsBusy; }
    WindowStatusModel &status() override { return statusModel; }
    // Only records the request, so a test sees exactly which files were handed over, and in how
    // many calls.
    void importMedia(const QList<QUrl> &urls) override { imports.push_back(urls); }
    UserDefaults &defaults() override { return settings; }
};

class FolderWatchControlTest : public ::testing::Test {
protected:
    // Declared first because the window's settings file, the folder and the catalog are all paths
    // inside it.
    TemporaryDirectory directory;
    FakeWatchWindow window{directory / "settings.ini"};
    QString folder = qpath(directory / "Trips");
    QUrl catalog = fileURL(directory / "Photos.plk");
};

TEST_F(FolderWatchControlTest, OnlyFoldersOfASavedCatalogCanBeWatched)
{
    fs::create_directories(directory / "Trips");
    window.folders = {folder};
    FolderWatchControl control(window);
    // The folder exists and belongs to the catalog, but the session has no saved location yet, so
    // there is no path to store a configuration under. The control refuses and says so in the
    // status.
    control.toggleFolderWatch(folder);
    EXPECT_EQ(window.statusModel.statusText(), QStringLiteral("Watch is available for existing catalog folders only"));
    EXPECT_TRUE(control.watchedFolderPaths().isEmpty());
    window.session.setSavedCatalogURL(catalog);
    // Checks that the refused call stored nothing. This has to follow the line above, as the
    // catalog's path is needed to look the entry up.
    EXPECT_EQ(FolderWatchConfiguration::load(catalog, window.settings), FolderWatchConfiguration{});
    // Folders are told apart by letter case here; the decomposed spelling of a name is the same folder.
    control.toggleFolderWatch(qpath(directory / "TRIPS"));
    EXPECT_TRUE(control.watchedFolderPaths().isEmpty());
    window.folders = {qpath(directory / "Caf\u00e9")};
    // The catalog lists the name with the single character é, while the call spells it as e plus a
    // combining accent. The watched set and the stored entry both take the composed form. Neither
    // folder exists on disk, so turning a watch on does not depend on that.
    control.toggleFolderWatch(qpath(directory / "Cafe\u0301"));
    const QString composed = qpath(directory / "Caf\u00e9");
    EXPECT_EQ(control.watchedFolderPaths(), QSet<QString>{composed});
    EXPECT_EQ(FolderWatchConfiguration::load(catalog, window.settings), (FolderWatchConfiguration{{composed}, true}));
}

TEST_F(FolderWatchControlTest, TheLastFolderTurnedOffStoresNothingWatched)
{
    fs::create_directories(directory / "Trips");
    window.folders = {folder};
    window.session.setSavedCatalogURL(catalog);
    FolderWatchControl control(window);
    // The trailing slash is dropped before comparing, otherwise the path would match no folder of
    // the catalog.
    control.toggleFolderWatch(folder + QStringLiteral("/"));
    EXPECT_TRUE(control.isFolderWatched(folder));
    // A restart must bring back what was stored; here it finds the folder still turned on.
    control.restartFolderWatches();
    EXPECT_TRUE(control.isFolderWatched(folder));
    control.toggleFolderWatch(folder);
    EXPECT_FALSE(control.isFolderWatched(folder));
    // Turning off the last folder writes an empty list together with enabled false, so the restart
    // below finds nothing to bring back.
    EXPECT_EQ(FolderWatchConfiguration::load(catalog, window.settings), (FolderWatchConfiguration{{}, false}));
    control.restartFolderWatches();
    EXPECT_TRUE(control.watchedFolderPaths().isEmpty());
}

TEST_F(FolderWatchControlTest, SettledFilesWaitForASaveAndAreDroppedForAnotherCatalog)
{
    fs::create_directories(directory / "Trips");
    window.folders = {folder};
    window.session.setSavedCatalogURL(catalog);
    FolderWatchControl control(window);
    control.toggleFolderWatch(folder);
    const QList<QUrl> files{fileURL(directory / "Trips/a.jpg")};

    // A save holds them; the window is asked again every 2 s, and they go in once it ends.
    window.saving = true;
    // Calls the control directly, as a running watch would after a poll, so the test depends on no
    // real file; a.jpg is never created.
    control.handleSettledFiles(files, window.session.id(), folder);
    EXPECT_TRUE(window.imports.empty());
    // Taken after the first call has done its own lookup, so the wait below ends only on a further
    // try.
    const int asked = window.sessionLookups;
    ASSERT_TRUE(waitUntil([&] { return window.sessionLookups > asked; }));
    EXPECT_TRUE(window.imports.empty()) << "asked again while the save runs";
    window.saving = false;
    ASSERT_TRUE(waitUntil([&] { return !window.imports.empty(); }));
    EXPECT_EQ(window.imports, std::vector<QList<QUrl>>{files});

    // A running import does not make the window busy: queued behind it at once.
    window.statusModel.setIsWorking(true);
    // The status stays on "working" from here to the end. With the import as owner of that state
    // the files go in at once; the same state without it makes them wait.
    window.importOwnsBusy = true;
    control.handleSettledFiles(files, window.session.id(), folder);
    EXPECT_EQ(window.imports.size(), 2U);

    // Another catalog opened while they wait: dropped.
    window.importOwnsBusy = false;
    // The window now counts as busy, so these files are held. The catalog is swapped right after
    // the call and before the retry comes.
    control.handleSettledFiles(files, window.session.id(), folder);
    window.shown = &window.other;
    // The window's catalog is what the next try asks for first.
    const int lookups = window.sessionLookups;
    ASSERT_TRUE(waitUntil([&] { return window.sessionLookups > lookups; }));
    // Still the two imports from before: the retry compared the session id it was given with the
    // catalog now shown and let the files go.
    EXPECT_EQ(window.imports.size(), 2U);
}

// The one control test in which a real watch delivers the files: from the toggle through polling
// and settling to the window's importMedia, with nothing called by hand.
TEST_F(FolderWatchControlTest, AWatchedFolderFeedsTheImport)
{
    writeBytes(directory / "Trips/a.jpg", "abc");
    window.folders = {folder};
    window.session.setSavedCatalogURL(catalog);
    FolderWatchOptions fast;
    // Shortens the wait for settling to 100 ms; the interval applies to the watches this control
    // starts.
    fast.interval = 100ms;
    FolderWatchControl control(window, fast);
    control.toggleFolderWatch(folder);
    ASSERT_TRUE(waitUntil([&] { return !window.imports.empty(); }));
    EXPECT_EQ(window.imports[0], QList<QUrl>{fileURL(directory / "Trips/a.jpg")});
}

} // namespace
