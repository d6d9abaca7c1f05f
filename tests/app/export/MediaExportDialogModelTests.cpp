// The dialog model's checks and runs: only the newest one's completion is applied, a closed
// window drops them all, and the texts follow each state.
#include "export/MediaExportDialogModel.h"

#include "items/BrowserItem.h"
#include "support/Gate.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <fstream>
#include <memory>

namespace pondlark {
namespace {

using testing::waitUntil;

// The path passes through a narrow string that fromStdString reads as UTF-8; the names made in
// these tests are plain ASCII, so they survive it unchanged.
QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

struct ModelFixture : ::testing::Test {
    testing::TemporaryDirectory folder;
    // Initialised from folder, so it has to stay declared after it: members are built in
    // declaration order.
    std::filesystem::path out = folder.path() / "out";
    std::vector<BrowserItem> items;

    ModelFixture() { std::filesystem::create_directory(out); }
    // Appends items that have a file on disk, then items whose URL points at nothing. Numbering
    // goes on from items.size(), so addItems(8, 2) on an empty fixture gives IMG_0 to IMG_9, with
    // IMG_8 and IMG_9 missing, and a second call would not reuse a name.
    void addItems(int available, int missing = 0)
    {
        for (int index = 0; index < available + missing; ++index) {
            const std::string name = "IMG_" + std::to_string(items.size()) + ".JPG";
            // The temporary stream closes at the end of the statement, so the one-byte file is
            // complete before any check can look at it.
            if (index < available)
                std::ofstream(folder.path() / name) << "x";
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(qPath(folder.path() / name));
            item.title = QString::fromStdString(name);
            items.push_back(item);
        }
    }
};

TEST_F(ModelFixture, EntriesAndTheCheckStates)
{
    addItems(1);
    items[0].rotationDegrees = -90;
    // With no destination, prepare() settles its status at once, which is why this half of the
    // test needs no wait. The rotation of -90 is brought into the positive range, -90 + 360 = 270.
    MediaExportDialogModel without(items, QStringLiteral("the selection"), std::nullopt);
    EXPECT_EQ(without.entries()[0].rotationDegrees, 270);
    EXPECT_EQ(without.summary(), QStringLiteral("1 item: 1 image"));
    without.prepare();
    EXPECT_EQ(without.status(), QStringLiteral("Choose a destination folder."));
    EXPECT_FALSE(without.canExport());

    MediaExportDialogModel model(items, QStringLiteral("the selection"), qPath(out));
    model.prepare();
    // Read straight after prepare() with no gate: the outcome of a check is not applied inside the
    // call itself.
    EXPECT_TRUE(model.checking());
    EXPECT_EQ(model.status(), QStringLiteral("Checking 1 originals…"));
    ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); }));
    EXPECT_FALSE(model.checking());
    EXPECT_EQ(model.status(), QStringLiteral("Ready: 1 file"));
    EXPECT_TRUE(model.canExport());
}

TEST_F(ModelFixture, AnUnwritableDestinationIsNeverReady)
{
    addItems(2);
    MediaExportEngine engine;
    QString probed;
    // A returned text means the destination was refused, and the model shows that text word for
    // word as its status.
    engine.probe = [&](const QString &destination) -> std::optional<QString> {
        probed = destination;
        return QStringLiteral("Cannot write to out: Read-only file system.");
    };
    MediaExportDialogModel model(items, QStringLiteral("the selection"), qPath(out), engine);
    model.prepare();
    // Waits for the check to end and not for a plan, since a refused destination never yields one.
    ASSERT_TRUE(waitUntil([&] { return !model.checking(); }));
    EXPECT_EQ(probed, qPath(out));
    EXPECT_EQ(model.status(), QStringLiteral("Cannot write to out: Read-only file system."));
    EXPECT_FALSE(model.plan().has_value());
    EXPECT_FALSE(model.canExport());
}

TEST_F(ModelFixture, TheSecondCheckWinsAndAReplanClearsSkipAndResult)
{
    addItems(8, 2);
    testing::Gate firstHeld;
    MediaExportEngine engine;
    // The stop token is left unnamed and unused, so a superseded check still runs to its end and
    // delivers a plan. Passing it on could end the first check early, and the late arrival would
    // go untested.
    engine.plan = [&](const auto &entries, const auto &options, const QString &destination, std::stop_token) {
        // The first check (the default naming) is held until the second has been applied, and
        // then arrives late. Told apart by their options: the pool may start either job first.
        if (options.naming != MediaExportNamingStyle::sequenceAndTitle)
            firstHeld.wait();
        return MediaExportPlan::build(entries, options, destination);
    };
    MediaExportDialogModel model(items, QStringLiteral("the selection"), qPath(out), engine);
    // A failed assertion must not leave the held job waiting on a gate that is gone.
    const std::shared_ptr<void> opensTheGate(nullptr, [&](void *) {
        // A shared_ptr calls its deleter even for a null pointer, which makes this a scope guard.
        // It is declared after the gate, engine and model, so it is destroyed first: the gate
        // opens and the pool drains while everything the lambda holds by reference still exists.
        firstHeld.open();
        QThreadPool::globalInstance()->waitForDone();
    });
    model.prepare();
    model.setNaming(MediaExportNamingStyle::sequenceAndTitle);
    model.prepare();
    // The first check is still held here, so the plan that appears can only be the second one's.
    ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); }));
    firstHeld.open();
    testing::settleBackgroundWork();
    // Had the late first check been applied, the plan would carry the default naming instead.
    EXPECT_EQ(model.plan()->options.naming, MediaExportNamingStyle::sequenceAndTitle);
    EXPECT_EQ(model.status(), QStringLiteral("Ready: 8 files · 2 unavailable"));
    // Unavailable originals block the export until the user agrees to skip them, even though 8
    // files are ready.
    EXPECT_FALSE(model.canExport());
    model.setSkipUnavailable(true);
    EXPECT_TRUE(model.canExport());

    const testing::LogTail log;
    model.start();
    EXPECT_EQ(model.status(), QStringLiteral("Starting export of 8 files…"));
    model.prepare(); // ignored while running
    // The ignored call must leave the plan of the running export in place.
    EXPECT_TRUE(model.plan().has_value());
    ASSERT_TRUE(waitUntil([&] { return model.result().has_value(); }));
    EXPECT_EQ(model.status(), QStringLiteral("Export finished."));
    EXPECT_EQ(model.result()->written.size(), 8);
    EXPECT_FALSE(model.canExport());
    // The log's count covers all 10 entries, the 2 skipped ones included, while written gives the
    // 8 files that were copied.
    EXPECT_EQ(log.matching(QStringLiteral("MEDIA-EXPORT START mode=originals count=10")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("MEDIA-EXPORT END mode=originals count=10 written=8")).size(), 1);

    // Once the run is over prepare() works again. It drops the old result and the consent to skip,
    // so unavailable files have to be accepted anew for the new plan.
    model.prepare();
    EXPECT_FALSE(model.result().has_value());
    EXPECT_FALSE(model.skipUnavailable());
}

TEST_F(ModelFixture, StopLimitAndLateProgress)
{
    addItems(10);
    std::function<void(const QString &)> lateProgress;
    MediaExportEngine engine;
    engine.run = [&](const MediaExportPlan &plan, bool skip, const MediaExportRunControl &control) {
        // A copy of the callback is kept so that it can be called after the run has returned.
        lateProgress = control.progress;
        return runMediaExport(plan, skip, control);
    };
    MediaExportDialogModel model(items, QStringLiteral("the selection"), qPath(out), engine);
    model.stop(); // nothing runs
    EXPECT_TRUE(model.status().isEmpty());
    // The run ends itself after 3 of the 10 items. That counts as a cancellation, so the 3 files
    // already written are removed again.
    model.setStopAfterItemsForTesting(3);
    model.prepare();
    ASSERT_TRUE(waitUntil([&] { return model.canExport(); }));
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.result().has_value(); }));
    EXPECT_TRUE(model.result()->cancelled);
    EXPECT_EQ(model.result()->removedOnCancel, 3);
    EXPECT_EQ(model.status(), QStringLiteral("Export stopped."));
    // A progress text that arrives after the end must not replace the final status.
    lateProgress(QStringLiteral("Copying 10 of 10: IMG_9.JPG"));
    testing::settleBackgroundWork();
    EXPECT_EQ(model.status(), QStringLiteral("Export stopped."));
}

TEST_F(ModelFixture, AStopDuringTheRunAndAFailureBeforeWriting)
{
    addItems(2);
    testing::Gate held;
    MediaExportEngine engine;
    engine.run = [&](const MediaExportPlan &plan, bool skip, const MediaExportRunControl &control) {
        // Holds the run before it writes anything, so the stop surely comes first and the stopping
        // state can be read without a race. Only open() ends this wait.
        held.wait();
        return runMediaExport(plan, skip, control);
    };
    MediaExportDialogModel model(items, QStringLiteral("the selection"), qPath(out), engine);
    model.prepare();
    ASSERT_TRUE(waitUntil([&] { return model.canExport(); }));
    model.start();
    model.cancelOrClose(); // while running: a stop, the window stays
    EXPECT_TRUE(model.stopping());
    EXPECT_EQ(model.status(), QStringLiteral("Stopping… removing files written so far"));
    held.open();
    ASSERT_TRUE(waitUntil([&] { return model.result().has_value(); }));
    EXPECT_TRUE(model.result()->cancelled);
    EXPECT_FALSE(model.running() || model.stopping());

    MediaExportEngine failing;
    failing.run = [](const MediaExportPlan &, bool, const MediaExportRunControl &) -> MediaExportResult {
        // The exception must end as a result with one failed line under the general name "Export",
        // not leave the dialog in its running state.
        throw CollectionExportFailure(QStringLiteral("The disk is full."));
    };
    MediaExportDialogModel broken(items, QStringLiteral("the selection"), qPath(out), failing);
    bool closed = false;
    broken.setClose([&] { closed = true; });
    broken.prepare();
    ASSERT_TRUE(waitUntil([&] { return broken.canExport(); }));
    broken.start();
    ASSERT_TRUE(waitUntil([&] { return broken.result().has_value(); }));
    ASSERT_EQ(broken.result()->failed.size(), 1u);
    EXPECT_EQ(broken.result()->failed[0], (MediaExportResultLine{"Export", "The disk is full."}));
    EXPECT_EQ(broken.status(), QStringLiteral("The disk is full."));
    // The same call that only stopped the running export above closes the window here, because
    // nothing runs any more.
    broken.cancelOrClose();
    EXPECT_TRUE(closed);
}

TEST_F(ModelFixture, AClosedWindowDropsItsCheck)
{
    addItems(1);
    testing::Gate held;
    MediaExportEngine engine;
    engine.plan = [&](const auto &entries, const auto &options, const QString &destination, std::stop_token stop) {
        // Waiting with the token lets the job leave on a stop request as well as on open().
        held.wait(stop);
        return MediaExportPlan::build(entries, options, destination, stop);
    };
    auto model = std::make_unique<MediaExportDialogModel>(items, QStringLiteral("the selection"), qPath(out), engine);
    model->prepare();
    // Destroys the model while its check is still held, so any completion arrives after the model
    // is gone.
    model.reset();
    held.open();
    testing::settleBackgroundWork(); // nothing touches the released model (the sanitizers watch)
}

} // namespace
} // namespace pondlark
