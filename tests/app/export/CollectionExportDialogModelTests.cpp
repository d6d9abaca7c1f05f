// The collection export dialog model: its first settings and the request made from them, only
// the newest check shown, when Export is allowed, and a run's progress, end, cancel and failure,
// with late progress dropped once the run has ended.
#include "export/CollectionExportDialogModel.h"

#include "platform/CancellationError.h"
#include "support/Gate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <memory>

namespace pondlark {
namespace {

using testing::waitUntil;

// The id equals the name, so a test can tell from a request which source was chosen.
CollectionExportSource sourceNamed(const QString &name, std::int64_t unresolved = 0)
{
    CollectionExportSource source;
    source.id = name;
    source.name = name;
    source.unresolvedEntryCount = unresolved;
    return source;
}

// A plan of ready files followed by blocked ones, for whatever the request asks.
CollectionExportPreflight planFor(const CollectionExportRequest &request, int ready, int blocked = 0)
{
    // The plan carries the request it was made for, which lets a test see which check produced the
    // plan on show.
    CollectionExportPreflight plan{request, {}};
    for (int index = 0; index < ready + blocked; ++index) {
        CollectionExportFile file;
        file.id = Uuid::random();
        file.originalName = QStringLiteral("IMG_%1.JPG").arg(index);
        file.exportedName = file.originalName;
        file.bytes = 1000;
        // A file with an issue is blocked and one without is ready. With ready 2 and blocked 1,
        // IMG_0 and IMG_1 are ready and IMG_2 is blocked.
        if (index >= ready)
            file.issue = QStringLiteral("No original file location");
        plan.files.push_back(file);
    }
    return plan;
}

CollectionExportEngine engineWith(int ready, int blocked = 0)
{
    // Only validate is filled in; a test that starts an export sets run itself. The counts are
    // captured by value because the lambda outlives this call.
    CollectionExportEngine engine;
    engine.validate = [ready, blocked](const CollectionExportRequest &request, std::stop_token) {
        return planFor(request, ready, blocked);
    };
    return engine;
}

// Opens the gate and lets held jobs end even when an assertion fails first.
std::shared_ptr<void> opensAtEnd(testing::Gate &gate)
{
    // A shared_ptr calls its deleter even for a null pointer, which makes it a scope guard. Keep
    // the result in a variable declared after the gate and the model: it is then destroyed first,
    // while all that the jobs refer to still exists. The gate must open before the wait, or a held
    // job would never finish.
    return std::shared_ptr<void>(nullptr, [&gate](void *) {
        gate.open();
        QThreadPool::globalInstance()->waitForDone();
    });
}

TEST(CollectionExportDialogModel, FirstSettingsAndTheRequestMadeFromThem)
{
    CollectionExportDialogModel model(
        {sourceNamed(QStringLiteral("Trip/2024: Day 1")), sourceNamed("Harbour")}, QStringLiteral("/out"),
        engineWith(1));
    // The slash and the colon, which cannot stand in a file name everywhere, each become a hyphen.
    // The source's id keeps them.
    EXPECT_EQ(model.name(), QStringLiteral("Trip-2024- Day 1"));
    EXPECT_EQ(model.message(), QStringLiteral("Checking originals…"));
    // The message already speaks of checking although no check runs until recheck is called.
    // Without a plan there is nothing to export.
    EXPECT_FALSE(model.checking() || model.running() || model.zip() || model.rename() ||
                 model.convertsImages());
    EXPECT_FALSE(model.canExport());

    CollectionExportRequest request = model.currentRequest();
    EXPECT_EQ(request.source.id, QStringLiteral("Trip/2024: Day 1"));
    EXPECT_EQ(request.destination, QStringLiteral("/out"));
    EXPECT_EQ(request.start, 1);
    EXPECT_EQ(request.padding, 3);
    // The template and the conversion are absent, not empty, while their switches are off.
    EXPECT_FALSE(request.templateText.has_value());
    EXPECT_FALSE(request.conversion.has_value());

    model.setSourceIndex(1);
    model.setSourceIndex(5); // not a source: ignored
    model.setRename(true);
    model.setConvertsImages(true);
    model.setZip(true);
    // Padding is held between 1 and 12, so 40 becomes 12 here and 0 becomes 1 below.
    model.setPadding(40);
    request = model.currentRequest();
    EXPECT_EQ(request.source.id, QStringLiteral("Harbour"));
    EXPECT_EQ(request.name, QStringLiteral("Trip-2024- Day 1")) << "another source keeps the first name";
    EXPECT_EQ(request.templateText, QStringLiteral("{number}-{original}"));
    EXPECT_EQ(request.conversion,
              (ExportImageConversion{ExportImageConversion::Format::jpeg, 2048, 0.9, true, std::nullopt}));
    EXPECT_TRUE(request.zip);
    EXPECT_EQ(request.padding, 12);
    model.setPadding(0);
    EXPECT_EQ(model.padding(), 1);
}

TEST(CollectionExportDialogModel, OnlyTheNewestCheckShowsAndAFailureShowsItsText)
{
    testing::Gate firstHeld;
    // Atomic because the checks run on pool threads.
    std::atomic<int> checks = 0;
    CollectionExportEngine engine;
    engine.validate = [&](const CollectionExportRequest &request, std::stop_token) {
        ++checks;
        // The first keystroke's check arrives after the last one's; told apart by the name, since
        // the pool may start the jobs in any order.
        if (request.name == u"a")
            firstHeld.wait();
        if (request.name == u"bad")
            throw CollectionExportFailure(QStringLiteral(
                "An export already exists at this destination. Choose another name or folder."));
        // The number of ready files is the length of the name, so "abc" gives 3 and the message
        // alone shows which check it came from.
        return planFor(request, int(request.name.size()));
    };
    CollectionExportDialogModel model({sourceNamed("Trip")}, QStringLiteral("/out"), engine);
    const auto gate = opensAtEnd(firstHeld);
    for (const char *typed : {"a", "ab", "abc"}) {
        model.setName(QString::fromLatin1(typed));
        model.recheck();
        EXPECT_TRUE(model.checking());
        EXPECT_EQ(model.message(), QStringLiteral("Checking originals…"));
    }
    // The check for "a" is still held at the gate here, so the plan can only come from a later
    // one.
    ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); }));
    EXPECT_EQ(model.plan()->request.name, QStringLiteral("abc"));
    EXPECT_EQ(model.message(), QStringLiteral("Ready to export 3 original files."));
    // Now the oldest check finishes last. All three have run after the settling, and the plan must
    // still be the one for "abc".
    firstHeld.open();
    testing::settleBackgroundWork();
    EXPECT_EQ(checks.load(), 3);
    EXPECT_EQ(model.plan()->request.name, QStringLiteral("abc"));
    EXPECT_TRUE(model.canExport());

    model.setName(QStringLiteral("bad"));
    model.recheck();
    // The old plan goes as soon as a new check starts, not when that check ends, so a plan for
    // other settings cannot be exported meanwhile.
    EXPECT_FALSE(model.plan().has_value());
    // A failed check leaves no plan to wait for, so the wait is for the end of checking.
    ASSERT_TRUE(waitUntil([&] { return !model.checking(); }));
    EXPECT_EQ(model.message(),
              QStringLiteral("An export already exists at this destination. Choose another name or folder."));
    EXPECT_FALSE(model.plan().has_value());
    EXPECT_FALSE(model.canExport());
}

TEST(CollectionExportDialogModel, WhenExportIsAllowed)
{
    struct Row {
        const char *name;
        int ready, blocked;
        std::int64_t unresolved;
        bool withoutSkip, withSkip;
    };
    // Skipping needs at least one ready file: with 0 ready and 2 blocked, consent changes nothing.
    // An unresolved entry needs consent just as a blocked file does, though it is counted on the
    // source and not in the plan.
    const Row rows[] = {
        {"all ready", 3, 0, 0, true, true},
        {"blocked files", 3, 2, 0, false, true},
        {"only entries without an item", 3, 0, 1, false, true},
        {"no ready file", 0, 2, 0, false, false},
        {"nothing at all", 0, 0, 0, false, false},
    };
    for (const Row &row : rows) {
        CollectionExportDialogModel model({sourceNamed("Trip", row.unresolved)}, QStringLiteral("/out"),
                                          engineWith(row.ready, row.blocked));
        model.recheck();
        // The model has no plan yet, so Export stays off whatever the row holds.
        EXPECT_FALSE(model.canExport()) << row.name << ": while checking";
        ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); })) << row.name;
        EXPECT_EQ(model.canExport(), row.withoutSkip) << row.name;
        model.setSkip(true);
        EXPECT_EQ(model.canExport(), row.withSkip) << row.name;
        // Any change checks again and takes the consent back.
        model.setPadding(4);
        model.recheck();
        EXPECT_FALSE(model.skip()) << row.name;
        ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); })) << row.name;
        EXPECT_EQ(model.canExport(), row.withoutSkip) << row.name;
    }
}

TEST(CollectionExportDialogModel, ARunReportsProgressEndsAndDropsLateProgress)
{
    testing::Gate held;
    std::function<void(const QString &)> lateProgress;
    CollectionExportEngine engine = engineWith(12);
    engine.run = [&](const CollectionExportPreflight &plan, bool skip,
                     const std::function<void(const QString &)> &progress, std::stop_token) {
        EXPECT_FALSE(skip);
        // A copy, since the parameter is a reference that need not outlive the run. It is called
        // again after the run has ended.
        lateProgress = progress;
        progress(QStringLiteral("Copying 1 of 12: ") + plan.files[0].exportedName);
        // Holds the run open so that the first progress text and the running state can be
        // observed.
        held.wait();
        progress(QStringLiteral("Writing catalog and previews…"));
        return QStringLiteral("/out/Trip");
    };
    CollectionExportDialogModel model({sourceNamed("Trip")}, QStringLiteral("/out"), engine);
    const auto gate = opensAtEnd(held);
    model.recheck();
    ASSERT_TRUE(waitUntil([&] { return model.canExport(); }));
    model.startExport();
    EXPECT_TRUE(model.running());
    // A second export cannot start while one runs.
    EXPECT_FALSE(model.canExport());
    EXPECT_EQ(model.message(), QStringLiteral("Preparing export…"));
    ASSERT_TRUE(waitUntil([&] { return model.message() == u"Copying 1 of 12: IMG_0.JPG"; }));
    model.recheck(); // ignored while running
    EXPECT_TRUE(model.plan().has_value());
    EXPECT_FALSE(model.checking());
    held.open();
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }));
    EXPECT_EQ(model.result(), QStringLiteral("/out/Trip"));
    EXPECT_EQ(model.message(), QStringLiteral("Exported 12 original files and their catalog."));
    // The plan was ready and unblocked, yet a finished export is not offered again.
    EXPECT_FALSE(model.canExport());

    // The settling gives a late message the time to arrive, so the unchanged text below shows that
    // it was dropped and not merely slow.
    lateProgress(QStringLiteral("Creating ZIP…"));
    testing::settleBackgroundWork();
    EXPECT_EQ(model.message(), QStringLiteral("Exported 12 original files and their catalog."));
}

TEST(CollectionExportDialogModel, ACancelledOrFailedRunKeepsThePlanForAnotherTry)
{
    std::atomic<int> runs = 0;
    // Two ready files and one blocked, so a run can only start with consent, and the engine checks
    // that it was passed on.
    CollectionExportEngine engine = engineWith(2, 1);
    engine.run = [&](const CollectionExportPreflight &, bool skip,
                     const std::function<void(const QString &)> &, std::stop_token stop) -> QString {
        EXPECT_TRUE(skip);
        // The first run ends by cancellation and the second by a failure, so both ends are tried
        // on the same model and plan.
        if (++runs == 1) {
            testing::Gate never;
            // Nobody opens this gate; the wait ends only when the stop is requested.
            never.wait(stop);
            throw CancellationError();
        }
        throw CollectionExportFailure(QStringLiteral("Destination already exists."));
    };
    CollectionExportDialogModel model({sourceNamed("Trip")}, QStringLiteral("/out"), engine);
    bool closed = false;
    model.setClose([&] { closed = true; });
    model.recheck();
    ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); }));
    model.startExport(); // refused: the blocked file needs the consent
    EXPECT_FALSE(model.running());
    model.setSkip(true);
    model.startExport();
    ASSERT_TRUE(model.running());
    model.cancelOrClose(); // a cancel, the window stays
    EXPECT_FALSE(closed);
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }));
    EXPECT_EQ(model.message(), QStringLiteral("Export cancelled. Temporary files removed."));
    // The plan and the consent both survive the cancel, so the next startExport works without
    // another check.
    EXPECT_TRUE(model.plan().has_value());
    EXPECT_FALSE(model.result().has_value());
    EXPECT_TRUE(model.skip());
    ASSERT_TRUE(model.canExport());

    model.startExport();
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }));
    // The failure's own text is shown as it is.
    EXPECT_EQ(model.message(), QStringLiteral("Destination already exists."));
    EXPECT_TRUE(model.canExport());
    // With nothing running, the same call closes the window instead of cancelling.
    model.cancelOrClose();
    EXPECT_TRUE(closed);
}

TEST(CollectionExportDialogModel, CancelDuringACheckStopsItAndCloses)
{
    std::atomic<bool> stopped = false;
    CollectionExportEngine engine;
    engine.validate = [&](const CollectionExportRequest &request, std::stop_token stop) {
        testing::Gate never;
        never.wait(stop);
        // Records that the wait ended because of a stop, which is read only after the background
        // work has settled.
        stopped = stop.stop_requested();
        return planFor(request, 1);
    };
    CollectionExportDialogModel model({sourceNamed("Trip")}, QStringLiteral("/out"), engine);
    bool closed = false;
    model.setClose([&] { closed = true; });
    model.recheck();
    // Unlike a cancel during an export, this closes at once and does not wait for the check to
    // end.
    model.cancelOrClose();
    EXPECT_TRUE(closed);
    testing::settleBackgroundWork();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(model.plan().has_value()) << "the stopped check's plan is dropped";

    // A model dropped with its check running is never written to (the sanitizers watch).
    auto dropped = std::make_unique<CollectionExportDialogModel>(std::vector{sourceNamed("Trip")},
                                                                 QStringLiteral("/out"), engine);
    dropped->recheck();
    // The check may not have started or may be waiting at its gate. Destroying the model has to
    // stop it, or the settling below would not finish.
    dropped.reset();
    // The engine refers to a local of this test, so its jobs must end before the test returns.
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
