// The import queue's lanes: one run per catalog session at a time, waiting jobs in order, stops
// by window, and jobs whose window moved on.
#include "import/ImportSessionQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pondlark;

namespace {

// Windows of a test: each shows one session and records what the queue does to its jobs.
struct Window {
    // Identifies the window as the owner of its jobs; cancelJobs and hasJobs go by this id and not
    // by the session.
    Uuid ownerID = Uuid::random();
    // Empty once the window shows no session any more. Jobs read it through a callback, so a
    // change made after the job was queued still counts.
    std::optional<Uuid> showsSession;
    std::vector<QString> statusTexts;
};

// Keeps one list of events for all windows, so the order of starts and stops across windows can be
// compared directly. The jobs hold a pointer to the recorder and a reference to their window, so
// both must stay in place while jobs can still run.
struct Recorder {
    ImportSessionQueue queue;
    std::vector<std::string> events;

    // A job as the import entry builds it, with the run's start and stop recorded.
    Uuid enqueue(Window &window, const std::string &name)
    {
        const Uuid jobID = Uuid::random();
        // The window must show a session at this point, since the value is read without a check.
        // It fixes the job's lane, while the callback below tells what the window shows later.
        const Uuid sessionID = *window.showsSession;
        auto cancellation = std::make_shared<ImportCancellation>();
        cancellations[name] = cancellation;
        ImportSessionQueue::Job job = queue.makeJob(
            jobID, window.ownerID, sessionID, [&window] { return window.showsSession; },
            [this, name] { events.push_back("start " + name); }, cancellation,
            [this, name] { events.push_back("cancel " + name); });
        // The text callback is for a job that has to wait. A job that finds its lane free starts
        // inside this call, and no text is sent.
        queue.enqueue(std::move(job), sessionID,
                      [&window](const QString &text) { window.statusTexts.push_back(text); });
        return jobID;
    }

    // Shares each stop flag with its job, so that a test can still read it after the queue has
    // dropped the job.
    std::map<std::string, std::shared_ptr<ImportCancellation>> cancellations;
};

} // namespace

TEST(ImportSessionQueue, ASecondImportIntoOneCatalogWaitsForTheFirst)
{
    Recorder recorder;
    Window window;
    window.showsSession = Uuid::random();
    const Uuid first = recorder.enqueue(window, "first");
    EXPECT_TRUE(window.statusTexts.empty());
    const Uuid second = recorder.enqueue(window, "second");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start first"}));
    EXPECT_EQ(window.statusTexts, (std::vector<QString>{ImportSessionQueue::queuedStatusText()}));
    EXPECT_EQ(ImportSessionQueue::queuedStatusText(),
              QStringLiteral("Import queued; it starts when the current import in this catalog finishes"));
    EXPECT_FALSE(recorder.queue.isQueued(first));
    EXPECT_TRUE(recorder.queue.isQueued(second));

    // Ending the running job starts the next one within the same call, so no further step is
    // needed to keep a lane moving.
    recorder.queue.finish(first);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start first", "start second"}));
    EXPECT_FALSE(recorder.queue.isQueued(second));
    // A second finish of a job that is over changes nothing.
    recorder.queue.finish(first);
    // The second job is still running. Had the repeated finish ended whatever runs in the lane,
    // this would be false.
    EXPECT_TRUE(recorder.queue.hasJobs(window.ownerID));

    recorder.queue.finish(second);
    EXPECT_FALSE(recorder.queue.hasJobs(window.ownerID));
    EXPECT_FALSE(recorder.queue.isQueued(second));
    // A lane goes away with its last job, so no empty lanes pile up for catalogs that were once
    // imported into.
    EXPECT_TRUE(recorder.queue.lanes().empty());
}

TEST(ImportSessionQueue, CatalogsRunSideBySideAndWindowsOfOneCatalogShareALane)
{
    Recorder recorder;
    Window one, two, sameAsOne;
    one.showsSession = Uuid::random();
    two.showsSession = Uuid::random();
    // Another window with its own owner id but the same session. The session decides the lane, so
    // its job has to wait behind that of the first window.
    sameAsOne.showsSession = one.showsSession;
    const Uuid a = recorder.enqueue(one, "one");
    recorder.enqueue(two, "two");
    const Uuid c = recorder.enqueue(sameAsOne, "same");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start one", "start two"}));
    EXPECT_TRUE(two.statusTexts.empty());
    EXPECT_EQ(sameAsOne.statusTexts.size(), 1u);
    EXPECT_TRUE(recorder.queue.isQueued(c));
    // Three jobs make two lanes, since two of them share a session.
    EXPECT_EQ(recorder.queue.lanes().size(), 2u);
    recorder.queue.finish(a);
    EXPECT_EQ(recorder.events.back(), "start same");
}

TEST(ImportSessionQueue, AStopDropsWaitingJobsAndCancelsTheRunningOneOnce)
{
    Recorder recorder;
    Window stopping, other;
    stopping.showsSession = Uuid::random();
    // Both windows use one lane, so it holds, in order, the running job, "waiting 1", the other
    // window's job and "waiting 2". A stop for one window must take out the jobs on both sides of
    // the other's.
    other.showsSession = stopping.showsSession;
    const Uuid running = recorder.enqueue(stopping, "running");
    const Uuid waiting1 = recorder.enqueue(stopping, "waiting 1");
    recorder.enqueue(other, "other");
    const Uuid waiting2 = recorder.enqueue(stopping, "waiting 2");

    recorder.queue.cancelJobs(stopping.ownerID);
    // Called twice on purpose: the running job must hear of the stop once, so the events still
    // show a single cancel.
    recorder.queue.cancelJobs(stopping.ownerID);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start running", "cancel running"}));
    EXPECT_TRUE(recorder.cancellations["running"]->isStopped());
    // A waiting job has nothing to stop. It leaves the lane without a start, without a cancel and
    // with its flag untouched.
    EXPECT_FALSE(recorder.cancellations["waiting 1"]->isStopped());
    EXPECT_FALSE(recorder.queue.isQueued(waiting1));
    EXPECT_FALSE(recorder.queue.isQueued(waiting2));
    // The running job keeps its lane until its run winds down.
    EXPECT_TRUE(recorder.queue.hasJobs(stopping.ownerID));

    recorder.queue.finish(running);
    // With "waiting 1" gone, the other window's job is next in line, and the stop did not touch
    // it.
    EXPECT_EQ(recorder.events.back(), "start other");
    EXPECT_FALSE(recorder.queue.hasJobs(stopping.ownerID));

    // A window without jobs: nothing changes.
    Window idle;
    recorder.queue.cancelJobs(idle.ownerID);
    // The three events are the start and the cancel of the running job and the start of the other
    // one; a window without jobs adds none.
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST(ImportSessionQueue, APromotedJobOfAWindowThatMovedOnIsSkipped)
{
    Recorder recorder;
    Window first, switching, last;
    first.showsSession = Uuid::random();
    switching.showsSession = first.showsSession;
    last.showsSession = first.showsSession;
    const Uuid firstJob = recorder.enqueue(first, "first");
    recorder.enqueue(switching, "switching");
    const Uuid lastJob = recorder.enqueue(last, "last");
    // The window moves on while its job waits. The session is compared when the job's turn comes,
    // not when it was queued.
    switching.showsSession = Uuid::random();

    recorder.queue.finish(firstJob);
    // A single finish passes over the skipped job and starts the one behind it. If the search
    // ended at the skipped job, the lane would stand still with nothing running to move it on.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start first", "start last"}));
    EXPECT_FALSE(recorder.queue.isQueued(lastJob));

    // Skipped with nothing behind it: the lane goes.
    Window closing;
    closing.showsSession = Uuid::random();
    const Uuid a = recorder.enqueue(closing, "a");
    recorder.enqueue(closing, "b");
    closing.showsSession.reset(); // the window's controller is gone
    // An empty session counts as moved on too, so "b" is skipped and its owner has no jobs left.
    recorder.queue.finish(a);
    EXPECT_FALSE(recorder.queue.hasJobs(closing.ownerID));
    // The lane of the first catalog was still held by its last job; only after this finish can the
    // list of lanes be empty.
    recorder.queue.finish(lastJob);
    EXPECT_TRUE(recorder.queue.lanes().empty());
}

TEST(ImportSessionQueue, TheStopFlagIsSeenOnOtherThreads)
{
    ImportCancellation cancellation;
    EXPECT_FALSE(cancellation.isStopped());
    std::atomic<bool> seen{false};
    std::thread reader([&] {
        // The loop ends only when this thread sees the flag that the other one sets; if the change
        // did not become visible, the join below would not return. It makes no difference whether
        // the thread gets going before or after the stop.
        while (!cancellation.isStopped())
            std::this_thread::yield();
        seen = true;
    });
    cancellation.stop();
    reader.join();
    EXPECT_TRUE(seen.load());
    EXPECT_TRUE(cancellation.isStopped());
}
