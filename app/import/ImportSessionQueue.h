// The process-wide queue of import runs: one lane per catalog session, in which one job runs at a
// time and later ones wait in arrival order, while lanes of different sessions run side by side.
// The queue only orders jobs; it knows nothing of files. Main thread only, so it has no lock.
#pragma once

#include "import/ImportCancellation.h"
#include "records/Uuid.h"

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pondlark {

class ImportSessionQueue {
public:
    struct Job {
        Uuid id;
        // The window's controller that queued the job.
        Uuid ownerID;
        // Starts the run when its turn comes; main thread.
        std::function<void()> start;
        // Asks the run to stop; main thread, called at most once.
        std::function<void()> cancel;
        bool cancellationRequested = false;
    };

    struct Lane {
        std::optional<Job> active;
        std::deque<Job> pending;
    };

    // "Import queued; it starts when the current import in this catalog finishes"
    static QString queuedStatusText();

    ImportSessionQueue() = default;
    ImportSessionQueue(const ImportSessionQueue &) = delete;
    ImportSessionQueue &operator=(const ImportSessionQueue &) = delete;

    static ImportSessionQueue &shared();

    // A job whose start runs the import only while its window still shows the session it was
    // queued for (currentSessionID answers none once the window's controller is gone), and passes
    // the turn on otherwise; whose cancel stops the run's flag and then its task.
    Job makeJob(const Uuid &jobID, const Uuid &ownerID, const Uuid &sessionID,
                std::function<std::optional<Uuid>()> currentSessionID, std::function<void()> startRun,
                std::shared_ptr<ImportCancellation> cancellation, std::function<void()> cancelRunTask);

    // Runs the job now when its session's lane is free, else queues it; a queued job's window is
    // shown queuedStatusText() through showStatus.
    void enqueue(Job job, const Uuid &sessionID, const std::function<void(const QString &)> &showStatus = {});
    // Ends the active job with this id and starts the next one of its lane; unknown ids change
    // nothing. Every run calls it exactly once, however it ends.
    void finish(const Uuid &jobID);
    // Drops the owner's waiting jobs without calling anything of them and asks its running jobs
    // to stop, once each; running jobs keep their lanes until they finish.
    void cancelJobs(const Uuid &ownerID);
    bool hasJobs(const Uuid &ownerID) const;
    // Waiting in some lane; the running job does not count.
    bool isQueued(const Uuid &jobID) const;

    const std::map<Uuid, Lane> &lanes() const { return lanes_; }

private:
    std::map<Uuid, Lane> lanes_;
};

} // namespace pondlark
