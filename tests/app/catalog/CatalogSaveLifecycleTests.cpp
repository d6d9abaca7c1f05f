// One save per window, late results ignored, waiters told once, and the items after a save.
#include "catalog/CatalogSaveLifecycle.h"

#include "app/document/DocumentControllerWindow.h"
#include "catalog/PondlarkCatalogStore.h"
#include "platform/CancellationError.h"
#include "support/Gate.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogSaveLifecycleTests, OneSaveAtATimeAndWaitersToldOnceInOrder)
{
    CatalogSaveLifecycle lifecycle;
    const Uuid session = Uuid::random();
    std::vector<std::string> calls;
    // A false return means the callback was not kept; had it been, its text would show up in the
    // lists compared below.
    EXPECT_FALSE(lifecycle.whenSaveFinishes([&](bool) { calls.push_back("stored while idle"); }));

    const auto ticket =
        lifecycle.begin(session, [&](bool ok) { calls.push_back(ok ? "starter ok" : "starter no"); });
    ASSERT_TRUE(ticket);
    // The running save blocks another even for the same session.
    EXPECT_FALSE(lifecycle.begin(session));
    EXPECT_TRUE(lifecycle.whenSaveFinishes([&](bool ok) { calls.push_back(ok ? "close ok" : "close no"); }));

    // A result for another session is late: nothing happens.
    const auto succeeded = [&] {
        // Logged so the test can see whether and when end() calls it. Its return value is what the
        // waiters are told, hence "starter ok" and "close ok".
        calls.push_back("controller");
        return true;
    };
    // The ticket is right but the session is not, so the callback is not called and the save stays
    // open for the matching end() that follows.
    EXPECT_FALSE(lifecycle.end(*ticket, Uuid::random(), succeeded));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(lifecycle.end(*ticket, session, succeeded));
    // The result is handled first, then the waiters are told in the order they were added: the one
    // given to begin(), then the later one.
    EXPECT_EQ(calls, (std::vector<std::string>{"controller", "starter ok", "close ok"}));
    EXPECT_FALSE(lifecycle.isRunning());
    // A ticket is spent once its save has ended, so a repeated result tells nobody again.
    EXPECT_FALSE(lifecycle.end(*ticket, session, succeeded));
    EXPECT_EQ(calls.size(), 3u);
}

TEST(CatalogSaveLifecycleTests, StaleTasksAreCancelledAndStoppingTellsFalse)
{
    CatalogSaveLifecycle lifecycle;
    const Uuid session = Uuid::random();
    const auto first = lifecycle.begin(session);
    auto task = std::make_shared<CatalogSaveTask>();
    lifecycle.attachTask(task, *first);
    EXPECT_FALSE(task->isCancelled());

    bool told = true;
    // told starts as true, so only a call with false can change it.
    lifecycle.whenSaveFinishes([&](bool ok) { told = ok; });
    lifecycle.stop();
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(told);
    // Cancelling does not interrupt the work by itself: the task's checkpoint throws when it is
    // next reached, and that ends the save.
    EXPECT_THROW(task->checkpoint()(CatalogSaveCheckpoint::installingThumbnail), CancellationError);

    const auto second = lifecycle.begin(session);
    auto late = std::make_shared<CatalogSaveTask>();
    // The first ticket is stale because a second save has begun. A task attached with it is
    // cancelled at once, and the second save stays current.
    lifecycle.attachTask(late, *first);
    EXPECT_TRUE(late->isCancelled());
    EXPECT_TRUE(lifecycle.isCurrent(*second, session));
    EXPECT_FALSE(lifecycle.isCurrent(*first, session));
}

TEST(CatalogSaveLifecycleTests, SavedFileLocations)
{
    // Missing from all three maps passed below: it keeps its thumbnail file but loses its
    // presentation asset and role.
    BrowserItem kept;
    kept.id = Uuid::random();
    kept.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/p/thumbnails/old.jpg"));
    kept.presentationAssetFileURL =
        QUrl::fromLocalFile(QStringLiteral("/p/presentation-assets/images/a.jpg"));
    kept.presentationAssetRole = PresentationAssetRole::stillImage;
    BrowserItem moved;
    moved.id = Uuid::random();
    // In-memory bytes and a byte range both describe where the thumbnail was before the save; the
    // new file location must replace them.
    moved.thumbnailData = QByteArray("bytes");
    moved.thumbnailByteRange = BrowserItemByteRange{1, 2};
    std::vector<BrowserItem> items{kept, moved};

    // The maps are keyed by item id: thumbnail paths, presentation asset paths, then asset roles.
    applySavedFileLocations(items, {{moved.id, QStringLiteral("/p/thumbnails/new.jpg")}},
                            {{moved.id, QStringLiteral("/p/presentation-assets/videos/v.mov")}},
                            {{moved.id, PresentationAssetRole::video}});
    EXPECT_EQ(items[0].thumbnailFileURL, kept.thumbnailFileURL);
    EXPECT_FALSE(items[0].presentationAssetFileURL);
    EXPECT_FALSE(items[0].presentationAssetRole);
    EXPECT_FALSE(items[1].thumbnailData);
    EXPECT_FALSE(items[1].thumbnailByteRange);
    EXPECT_EQ(items[1].thumbnailFileURL->toLocalFile(), QStringLiteral("/p/thumbnails/new.jpg"));
    EXPECT_EQ(items[1].presentationAssetRole, PresentationAssetRole::video);

    // Of these three items only the last qualifies: the first already has thumbnail bytes, the
    // second has no original file to make a preview from.
    BrowserItem inMemory;
    inMemory.thumbnailData = QByteArray("x");
    inMemory.fileURL = QUrl::fromLocalFile(QStringLiteral("/o/a.jpg"));
    BrowserItem noOriginal;
    BrowserItem needing;
    needing.id = Uuid::random();
    needing.fileURL = QUrl::fromLocalFile(QStringLiteral("/o/b.jpg"));
    const auto found = itemsNeedingCatalogPreview({inMemory, noOriginal, needing});
    // Stops the test here on a wrong count, since the next line indexes the first element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, needing.id);
}

} // namespace
} // namespace pondlark

namespace pondlark {
namespace {

using testing::waitUntil;

// Builds three items with fresh ids on each call. The tests below rely on the count, both when
// loading the package and in the write summary.
PondlarkCatalogDocument smallCatalog()
{
    PondlarkCatalogDocument document;
    for (int n = 0; n < 3; ++n) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("item %1").arg(n);
        item.thumbnailData = QByteArray("thumbnail");
        document.items.push_back(item);
    }
    return document;
}

TEST(CatalogPackageSaveRunTests, CallersWaitForTheSaveAndItsResultArrivesOnce)
{
    testing::TemporaryDirectory folder;
    const QUrl package = QUrl::fromLocalFile(QString::fromStdString((folder / "Run.plk").string()));
    CatalogSaveLifecycle lifecycle;
    QObject window;
    const Uuid session = Uuid::random();
    int results = 0;
    std::optional<bool> waited;
    // The result comes back through the main thread's event loop, so nothing is handled until
    // waitUntil runs and a waiter can still be added after the start.
    const auto ticket = startCatalogPackageSave(
        lifecycle, &window, session, smallCatalog(), package, {}, [&] { return session; },
        [&](CatalogSaveOutcome &outcome) {
            ++results;
            return outcome.summary.has_value();
        });
    ASSERT_TRUE(ticket);
    // Refused while the first save runs, so its handler is not the one that reports the result.
    EXPECT_FALSE(startCatalogPackageSave(
        lifecycle, &window, session, smallCatalog(), package, {}, [&] { return session; },
        [](CatalogSaveOutcome &) { return true; }));
    EXPECT_TRUE(lifecycle.whenSaveFinishes([&](bool saved) { waited = saved; }));
    ASSERT_TRUE(waitUntil([&] { return waited.has_value(); }));
    EXPECT_TRUE(*waited);
    EXPECT_EQ(results, 1);
    // Reads the package back from disk, so success means the items were written and not just that
    // true was reported.
    EXPECT_EQ(PondlarkCatalogStore::load(package).items.size(), 3u);
}

TEST(CatalogPackageSaveRunTests, ResultsOfASupersededSaveAreIgnored)
{
    testing::TemporaryDirectory folder;
    const QUrl package = QUrl::fromLocalFile(QString::fromStdString((folder / "Run.plk").string()));
    CatalogSaveLifecycle lifecycle;
    QObject window;
    // The saves read this through a reference when they ask for the window's session, so assigning
    // it later makes the first save out of date. The copy in first keeps the old value.
    Uuid current = Uuid::random();
    const Uuid first = current;
    std::vector<std::string> handled;
    std::optional<bool> firstWaiter;
    // Held at its first checkpoint until the window has moved on.
    testing::Gate release;
    PondlarkCatalogStore::PackageSaveOptions held;
    // Blocks the worker thread that runs the save, not the main thread, so the test can go on to
    // stop it.
    held.checkpoint = [&](CatalogSaveCheckpoint) { release.wait(); };
    ASSERT_TRUE(startCatalogPackageSave(
        lifecycle, &window, first, smallCatalog(), package, held, [&] { return current; },
        [&](CatalogSaveOutcome &) {
            handled.push_back("first");
            return true;
        },
        [&](bool saved) { firstWaiter = saved; }));
    // Another catalog opens in the window: the save is stopped and a new one begins.
    lifecycle.stop();
    // The waiter is told false inside stop(), while the save itself is still held at the gate.
    EXPECT_EQ(firstWaiter, false);
    current = Uuid::random();
    std::optional<bool> secondWaiter;
    // Writes to another package, so the check for Run.plk at the end concerns the stopped save
    // alone.
    const auto second = startCatalogPackageSave(
        lifecycle, &window, current, smallCatalog(),
        QUrl::fromLocalFile(QString::fromStdString((folder / "Other.plk").string())), {},
        [&] { return current; },
        [&](CatalogSaveOutcome &outcome) {
            handled.push_back("second");
            return outcome.summary.has_value();
        },
        [&](bool saved) { secondWaiter = saved; });
    ASSERT_TRUE(second);
    // Opened only after the second save has begun, so the first one ends while another session is
    // current.
    release.open();
    ASSERT_TRUE(waitUntil([&] { return secondWaiter.has_value(); }));
    // The first save's result is posted before its task ends: it has arrived once the pool is idle
    // and the main thread's events are handled.
    testing::settleBackgroundWork();
    EXPECT_EQ(handled, std::vector<std::string>{"second"});
    EXPECT_EQ(firstWaiter, false);
    // The stopped save was cancelled at its next checkpoint and left nothing behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "Run.plk"));
}

} // namespace
} // namespace pondlark

namespace pondlark {
namespace {

// What a window adds to a save: its progress and result on the main thread, its preparation on
// the pool between the write and the result, and the log lines; none of it for a save that was
// superseded.
TEST(CatalogPackageSaveRunTests, AWindowsAdditionsRunInOrderAndOnlyForTheCurrentSave)
{
    testing::TemporaryDirectory folder;
    CatalogSaveLifecycle lifecycle;
    QObject window;
    const QThread *mainThread = QThread::currentThread();
    Uuid current = Uuid::random();
    std::vector<std::string> steps;
    std::atomic<bool> release{false};
    // Counts callbacks reached by the stopped save, possibly from a worker thread, hence atomic.
    // It must still be zero at the end.
    std::atomic<int> superseded{0};

    // Callbacks outlive this call, so its own locals held and prepared are captured by value. The
    // reference captures reach only the test's variables, which last until the test ends.
    const auto windowSave = [&](const std::string &name, bool held) {
        CatalogPackageSave save;
        save.content = smallCatalog();
        save.packageURL = QUrl::fromLocalFile(QString::fromStdString((folder / (name + ".plk")).string()));
        if (held)
            save.options.checkpoint = [&](CatalogSaveCheckpoint) {
                while (!release.load())
                    QThread::msleep(1);
            };
        save.currentSessionID = [&] { return current; };
        save.catalogName = QString::fromStdString(name + ".plk");
        save.startLogLine = QStringLiteral("START save catalog=") + save.catalogName;
        // Shared by the preparation, which fills it on a worker thread, and the result handler,
        // which reads it later. It stays empty if the preparation never runs.
        auto prepared = std::make_shared<std::optional<bool>>();
        // Repeated reports collapse into one entry, because their number depends on the write:
        // three in a row still give a single "progress". A report on the wrong thread gets a
        // different text and fails the comparison.
        save.progress = [&, held](const PondlarkCatalogWriteProgress &) {
            if (held)
                ++superseded;
            else if (steps.empty() || steps.back() != "progress")
                steps.push_back(QThread::currentThread() == mainThread ? "progress" : "progress off main");
        };
        // Works in two stages: this call records "capture" and returns a function, which then
        // receives the write summary. That function stores true only if it runs off the main
        // thread and sees three items.
        save.prepareOffMainThread = [&, held, prepared]() -> std::function<void(const PondlarkCatalogWriteSummary &)> {
            if (held)
                ++superseded;
            steps.push_back("capture");
            return [mainThread, prepared](const PondlarkCatalogWriteSummary &summary) {
                *prepared = QThread::currentThread() != mainThread && summary.itemCount == 3;
            };
        };
        save.handleResult = [&, held, prepared](CatalogSaveOutcome &outcome) {
            if (held)
                ++superseded;
            // An empty optional does not equal true, so a skipped preparation gives "result
            // unprepared", as does a missing summary.
            steps.push_back(*prepared == true && outcome.summary ? "result" : "result unprepared");
            return true;
        };
        return save;
    };

    // A save that another catalog's opening stops, its result arriving after the next save began.
    const auto first = lifecycle.begin(current);
    ASSERT_TRUE(first);
    // This save stays in its checkpoint loop until release is set, so it is still unfinished when
    // it is stopped and the session changes.
    runCatalogPackageSave(lifecycle, &window, *first, windowSave("Stopped", true));
    lifecycle.stop();
    current = Uuid::random();

    testing::LogTail log;
    QEventLoop loop;
    // Only ends a test that would otherwise hang.
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    std::optional<bool> saved;
    const auto second = lifecycle.begin(current, [&](bool ok) {
        saved = ok;
        loop.quit();
    });
    ASSERT_TRUE(second);
    runCatalogPackageSave(lifecycle, &window, *second, windowSave("Current", false));
    // Set before waiting: the held save occupies a pool thread, and its late end should fall while
    // the second save is current.
    release.store(true);
    // A quit() issued before exec() has no effect, so entering the loop after the waiter has run
    // would last until the timer fires.
    if (!saved)
        loop.exec();
    // If the timer ended the loop, saved is still empty and the test fails here.
    ASSERT_EQ(saved, true);
    EXPECT_EQ(steps, (std::vector<std::string>{"progress", "capture", "result"}));
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.filter(QStringLiteral("START save catalog=Current.plk")).size(), 1);
    // The END line puts quotes around the name, unlike the START line supplied above, and pads
    // with spaces to keep the columns aligned.
    EXPECT_EQ(lines.filter(QStringLiteral("END   save catalog=\"Current.plk\"")).size(), 1);

    // Waiting for the pool first lets the stopped save post whatever it still has; handling events
    // then delivers it. Only after both does a zero count prove that its callbacks were skipped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(superseded.load(), 0);
}

} // namespace
} // namespace pondlark
