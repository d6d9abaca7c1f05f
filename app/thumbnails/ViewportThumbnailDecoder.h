// The bounded decode queue of the thumbnail loader: whenever a worker is free it starts the job
// that matters most on screen (foreground work, then items visible in any view, then items just
// outside, then the rest, oldest first within each tier), and every 33rd admission goes to the
// oldest waiting job whatever its tier, so that nothing waits for ever.
#pragma once

#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailViewportPriority.h"

#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace pondlark {

// Result must be default-constructible: a work function that throws delivers Result{}.
template <typename Result> class ViewportThumbnailDecoder {
public:
    using Work = std::function<Result()>;
    // Called once with the result, on the worker thread that ran the job, outside every lock.
    using Completion = std::function<void(Result)>;

    // A limit of 0 or below acts as 1.
    ViewportThumbnailDecoder(int limit, ThumbnailViewportPriority &viewport)
        : limit_(std::max(1, limit)), viewport_(viewport)
    {
        workers_.setObjectName(QStringLiteral("quelbrook.pondlark.visible-thumbnails"));
        workers_.setMaxThreadCount(limit_);
    }
    ~ViewportThumbnailDecoder() { workers_.waitForDone(); }
    ViewportThumbnailDecoder(const ViewportThumbnailDecoder &) = delete;
    ViewportThumbnailDecoder &operator=(const ViewportThumbnailDecoder &) = delete;

    // Queues one job; key is the request's memory key, rank the decode rank of its priority.
    void decode(QString key, QUuid itemID, int rank, Work work, Completion completion)
    {
        const std::lock_guard guard(lock_);
        if (stopped_) {
            // Still answered on a worker, as a caller may hold a lock its completion takes.
            startOnPool(workers_, [completion = std::move(completion)] {
                if (completion)
                    completion(Result{});
            });
            return;
        }
        pending_.push_back(Job{std::move(key), itemID, rank, std::move(work), std::move(completion)});
        schedule();
    }

    // The same, the result as a future.
    std::future<Result> decode(QString key, QUuid itemID, int rank, Work work)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        decode(std::move(key), itemID, rank, std::move(work),
               [promise](Result result) { promise->set_value(std::move(result)); });
        return future;
    }

    // Raises the rank of the first pending job of the key; running jobs and unknown keys are
    // left alone. The new rank counts at the next choice.
    void promote(const QString &key, int rank)
    {
        const std::lock_guard guard(lock_);
        const auto job = std::find_if(pending_.begin(), pending_.end(),
                                      [&](const Job &candidate) { return candidate.key == key; });
        if (job != pending_.end())
            job->rank = std::max(job->rank, rank);
    }

    // For the end of the process: jobs not yet started, and any queued later, are answered with an
    // empty result without running, and the running ones are waited for, so that no decode is
    // still at work while the process's globals are destroyed.
    void shutdown()
    {
        std::vector<Job> unstarted;
        {
            const std::lock_guard guard(lock_);
            stopped_ = true;
            unstarted.swap(pending_);
        }
        for (Job &job : unstarted) {
            if (job.completion)
                job.completion(Result{});
        }
        workers_.waitForDone();
    }

private:
    struct Job {
        QString key;
        QUuid itemID;
        int rank = 0;
        Work work;
        Completion completion;
    };

    // With lock_ held; the viewport's lock is taken inside it, never the other way round.
    void schedule()
    {
        if (stopped_ || running_ >= limit_ || pending_.empty())
            return;
        const ThumbnailViewportPriority::Snapshot snapshot = viewport_.snapshot();
        const QSet<QUuid> visible(snapshot.visible.begin(), snapshot.visible.end());
        const QSet<QUuid> nearby(snapshot.nearby.begin(), snapshot.nearby.end());
        const auto tier = [&](const Job &job) {
            if (job.rank > 2)
                return 0;
            if (visible.contains(job.itemID))
                return 1;
            if (nearby.contains(job.itemID))
                return 2;
            return 3;
        };
        while (running_ < limit_ && !pending_.empty()) {
            std::size_t chosen = 0;
            if (priorityAdmissions_ > 31) {
                priorityAdmissions_ = 0;
            } else {
                ++priorityAdmissions_;
                int best = tier(pending_[0]);
                for (std::size_t index = 1; index < pending_.size() && best > 0; ++index) {
                    const int candidate = tier(pending_[index]);
                    if (candidate < best) {
                        best = candidate;
                        chosen = index;
                    }
                }
            }
            Job job = std::move(pending_[chosen]);
            pending_.erase(pending_.begin() + std::ptrdiff_t(chosen));
            ++running_;
            auto shared = std::make_shared<Job>(std::move(job));
            startOnPool(workers_, [this, shared] { run(std::move(*shared)); });
        }
    }

    void run(Job job)
    {
        Result result{};
        try {
            result = job.work();
        } catch (...) {
            result = Result{};
        }
        job.work = nullptr;
        if (job.completion)
            job.completion(std::move(result));
        const std::lock_guard guard(lock_);
        --running_;
        schedule();
    }

    std::mutex lock_;
    const int limit_;
    ThumbnailViewportPriority &viewport_;
    std::vector<Job> pending_;
    int running_ = 0;
    int priorityAdmissions_ = 0;
    bool stopped_ = false;
    // A pool of its own rather than the shared pool: the loader's decode count bounds it, and
    // shutdown waits for these decodes alone. Declared last, so that its threads have finished
    // before the state they use goes.
    QThreadPool workers_;
};

} // namespace pondlark
