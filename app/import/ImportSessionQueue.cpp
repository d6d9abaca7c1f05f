// The lanes of the import queue: enqueue, finish and promotion, stops by owner.
#include "import/ImportSessionQueue.h"

#include <algorithm>
#include <vector>

namespace pondlark {

// Lanes are held in a map keyed by session ID, and a lane stays there only while it has an active
// job. A job enters through enqueue, which starts or parks it, and leaves through finish, which
// promotes the next one. cancelJobs merely asks a running job to stop; its lane moves on when
// finish is called for it. Callbacks may re-enter the queue, so they are copied before the call.
QString ImportSessionQueue::queuedStatusText()
{
    return QStringLiteral("Import queued; it starts when the current import in this catalog finishes");
}

ImportSessionQueue &ImportSessionQueue::shared()
{
    static ImportSessionQueue queue;
    return queue;
}

ImportSessionQueue::Job ImportSessionQueue::makeJob(const Uuid &jobID, const Uuid &ownerID, const Uuid &sessionID,
                                                    std::function<std::optional<Uuid>()> currentSessionID,
                                                    std::function<void()> startRun,
                                                    std::shared_ptr<ImportCancellation> cancellation,
                                                    std::function<void()> cancelRunTask)
{
    Job job;
    job.id = jobID;
    job.ownerID = ownerID;
    // The session is compared when the turn comes, not when the job is queued. The lambda holds a
    // plain pointer to this queue, so the queue must outlive the job; an empty currentSessionID
    // counts as a mismatch.
    job.start = [this, jobID, sessionID, currentSessionID = std::move(currentSessionID),
                 startRun = std::move(startRun)] {
        if (currentSessionID && currentSessionID() == sessionID)
            startRun();
        else
            finish(jobID);
    };
    job.cancel = [cancellation = std::move(cancellation), cancelRunTask = std::move(cancelRunTask)] {
        if (cancellation)
            cancellation->stop();
        if (cancelRunTask)
            cancelRunTask();
    };
    return job;
}

void ImportSessionQueue::enqueue(Job job, const Uuid &sessionID, const std::function<void(const QString &)> &showStatus)
{
    // Read before the job is moved into the lane, because isQueued needs it afterwards.
    const Uuid jobID = job.id;
    Lane &lane = lanes_[sessionID];
    if (!lane.active) {
        lane.active = std::move(job);
        // Called on a copy: the run may finish at once, which ends this lane.
        const std::function<void()> start = lane.active->start;
        if (start)
            start();
    } else {
        lane.pending.push_back(std::move(job));
    }
    if (isQueued(jobID) && showStatus)
        showStatus(queuedStatusText());
}

void ImportSessionQueue::finish(const Uuid &jobID)
{
    // Only active jobs are matched, so calling this with the ID of a waiting job does nothing.
    const auto found = std::find_if(lanes_.begin(), lanes_.end(), [&](const auto &entry) {
        return entry.second.active && entry.second.active->id == jobID;
    });
    if (found == lanes_.end())
        return;
    Lane &lane = found->second;
    lane.active.reset();
    if (lane.pending.empty()) {
        lanes_.erase(found);
        return;
    }
    // With A active and B, C waiting, finish(A) makes B active. If B's start calls finish(B) at
    // once, the nested call promotes C.
    lane.active = std::move(lane.pending.front());
    lane.pending.pop_front();
    // The lane is stored before the promoted job starts, so a start that finishes at once (its
    // window shows another catalog now) finds it consistent.
    const std::function<void()> start = lane.active->start;
    if (start)
        start();
}

void ImportSessionQueue::cancelJobs(const Uuid &ownerID)
{
    // The keys are copied because a cancel may finish its job, which erases the lane and would
    // break an iterator over the map.
    std::vector<Uuid> sessions;
    sessions.reserve(lanes_.size());
    for (const auto &entry : lanes_)
        sessions.push_back(entry.first);
    for (const Uuid &session : sessions) {
        const auto found = lanes_.find(session);
        if (found == lanes_.end())
            continue;
        Lane &lane = found->second;
        // Waiting jobs go first, so a cancel that finishes at once cannot promote another job of
        // the same owner.
        std::erase_if(lane.pending, [&](const Job &job) { return job.ownerID == ownerID; });
        if (lane.active && lane.active->ownerID == ownerID && !lane.active->cancellationRequested) {
            lane.active->cancellationRequested = true;
            const std::function<void()> cancel = lane.active->cancel;
            if (cancel)
                cancel();
        }
    }
}

bool ImportSessionQueue::hasJobs(const Uuid &ownerID) const
{
    return std::any_of(lanes_.begin(), lanes_.end(), [&](const auto &entry) {
        const Lane &lane = entry.second;
        return (lane.active && lane.active->ownerID == ownerID) ||
               std::any_of(lane.pending.begin(), lane.pending.end(),
                           [&](const Job &job) { return job.ownerID == ownerID; });
    });
}

bool ImportSessionQueue::isQueued(const Uuid &jobID) const
{
    return std::any_of(lanes_.begin(), lanes_.end(), [&](const auto &entry) {
        return std::any_of(entry.second.pending.begin(), entry.second.pending.end(),
                           [&](const Job &job) { return job.id == jobID; });
    });
}

} // namespace pondlark
