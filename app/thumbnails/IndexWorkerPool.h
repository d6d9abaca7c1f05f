// The index-worker job runner: independent jobs of one kind on a bounded number of workers, fed
// one job at a time, each result handed back to the calling thread as soon as its job is done.
#pragma once

#include "platform/ThreadPriority.h"
#include "platform/UtilityPriority.h"

#include <QString>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace pondlark {

// The workers of one run and the work they do; results come back in the order jobs finish.
template <typename Job, typename Result> class IndexWorkerPool {
public:
    IndexWorkerPool(int limit, QThread::Priority priority, std::function<Result(Job)> work)
        : work_(std::move(work)), priority_(priority)
    {
        threads_.setObjectName(QStringLiteral("quelbrook.pondlark.index-workers"));
        threads_.setMaxThreadCount(limit);
        threads_.setThreadPriority(priority);
    }
    ~IndexWorkerPool() { threads_.waitForDone(); }
    IndexWorkerPool(const IndexWorkerPool &) = delete;
    IndexWorkerPool &operator=(const IndexWorkerPool &) = delete;

    void run(Job job)
    {
        startOnPool(threads_, [this, job = std::move(job)]() mutable {
            // The pool's threads belong to this run alone, so lowering them lasts only as long
            // as the run.
            ThreadPriority::lowerCurrentThread(priority_);
            Result result = work_(std::move(job));
            {
                const std::lock_guard lock(mutex_);
                finished_.push_back(std::move(result));
            }
            resultReady_.notify_one();
        });
    }

    // Blocks until some job has finished.
    Result nextResult()
    {
        std::unique_lock lock(mutex_);
        resultReady_.wait(lock, [this] { return !finished_.empty(); });
        Result result = std::move(finished_.front());
        finished_.pop_front();
        return result;
    }

private:
    std::function<Result(Job)> work_;
    QThread::Priority priority_;
    std::mutex mutex_;
    std::condition_variable resultReady_;
    std::deque<Result> finished_;
    // A pool of its own rather than the shared pool: the run's worker count (from the
    // indexing-performance setting) and its lowered priority hold for its threads alone.
    // Declared last so that its threads are gone before the state they use.
    QThreadPool threads_;
};

// Runs on the calling (background) thread, which alone calls nextJob, isCancelled and onResult,
// one at a time, so they may share the caller's state without a lock; work runs on the run's own
// threads, at most max(1, workerCount) at once. A job that frees a slot is replaced only after
// its result has been handled. Each answer of none from nextJob gives up one slot for the rest
// of the run; once isCancelled answers true no job is taken, and the jobs in flight still finish
// and reach onResult. Returns when nothing is in flight. Below normal priority the run's
// threads lower their own nice value, which is what the Linux scheduler heeds.
template <typename Job, typename Result>
void runIndexWorkerJobs(const std::function<std::optional<Job>()> &nextJob, int workerCount,
                        QThread::Priority priority, std::function<Result(Job)> work,
                        const std::function<void(Result &)> &onResult,
                        const std::function<bool()> &isCancelled)
{
    const int limit = std::max(1, workerCount);
    IndexWorkerPool<Job, Result> pool(limit, priority, std::move(work));
    int inFlight = 0;
    while (inFlight < limit && !isCancelled()) {
        std::optional<Job> job = nextJob();
        if (!job)
            break;
        pool.run(std::move(*job));
        ++inFlight;
    }
    while (inFlight > 0) {
        {
            Result result = pool.nextResult();
            onResult(result);
        }
        if (isCancelled()) {
            --inFlight;
            continue;
        }
        if (std::optional<Job> job = nextJob())
            pool.run(std::move(*job));
        else
            --inFlight;
    }
}

} // namespace pondlark
