// Main thread only; the save task reaches it through hops to the main thread.
#include "catalog/CatalogSaveLifecycle.h"

#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"

#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <mutex>

namespace pondlark {

// The returned handler stops a write by throwing, so the cancellation unwinds through whatever the
// store is doing at that point. It holds a bare pointer to this task, so the task must outlive
// every copy of the handler.
CatalogSaveCheckpointHandler CatalogSaveTask::checkpoint() const
{
    return [this](CatalogSaveCheckpoint) {
        if (isCancelled())
            throw CancellationError();
    };
}

// At most one save is held at a time. While one is running this returns nothing and drops the
// completion without calling it; a caller that wants to wait for the running save uses
// whenSaveFinishes instead. The random id in each ticket keeps late results of an earlier save
// from matching a later one.
std::optional<CatalogSaveLifecycle::Ticket> CatalogSaveLifecycle::begin(const Uuid &sessionID, Completion completion)
{
    if (operation_)
        return std::nullopt;
    Operation operation{Ticket{Uuid::random(), sessionID}, nullptr, {}};
    if (completion)
        operation.completions.push_back(std::move(completion));
    operation_ = std::move(operation);
    return operation_->ticket;
}

// Between begin and this call the operation has no task. If the operation has ended or been
// replaced by then, nothing could cancel the task later, so it is cancelled here.
void CatalogSaveLifecycle::attachTask(std::shared_ptr<CatalogSaveTask> task, const Ticket &ticket)
{
    if (operation_ && operation_->ticket == ticket) {
        operation_->task = std::move(task);
        return;
    }
    if (task)
        task->cancel();
}

// Both halves matter: the ticket must belong to the running save, and the session the caller has
// now must be the one the save began for.
bool CatalogSaveLifecycle::isCurrent(const Ticket &ticket, const Uuid &sessionID) const
{
    return operation_ && operation_->ticket == ticket && ticket.sessionID == sessionID;
}

// False means that no save is running and the completion was not kept, so it will never be called
// and the caller has to go on by itself.
bool CatalogSaveLifecycle::whenSaveFinishes(Completion completion)
{
    if (!operation_)
        return false;
    if (completion)
        operation_->completions.push_back(std::move(completion));
    return true;
}

bool CatalogSaveLifecycle::end(const Ticket &ticket, const Uuid &currentSessionID,
                               const std::function<bool()> &handleResult)
{
    // A stale ticket or a changed session leaves the operation untouched, and neither the handler
    // nor a completion runs.
    if (!isCurrent(ticket, currentSessionID))
        return false;
    // The operation is taken out before any callback runs, so the handler or a completion may
    // begin the next save, and nothing can add to the completion list while it is being walked.
    Operation taken = std::move(*operation_);
    operation_.reset();
    // Without a handler the save counts as not saved, and the completions are told false.
    const bool saved = handleResult ? handleResult() : false;
    for (const Completion &completion : taken.completions)
        completion(saved);
    return true;
}

namespace {

// The newest progress of a running save, handed to the main thread at most one report at a time:
// a busy store never queues more than one update, and the last one is never lost.
class SaveProgressRelay {
public:
    // True when the caller should post a delivery.
    bool put(PondlarkCatalogWriteProgress progress)
    {
        const std::lock_guard lock(mutex_);
        latest_ = std::move(progress);
        // Of three puts before a take, the first returns true and the others false; the one
        // delivery then posted finds the third value.
        return !std::exchange(posted_, true);
    }
    std::optional<PondlarkCatalogWriteProgress> take()
    {
        const std::lock_guard lock(mutex_);
        // Cleared under the same lock that takes the value: a put that comes later posts a new
        // delivery, so no value is left waiting without one.
        posted_ = false;
        return std::exchange(latest_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<PondlarkCatalogWriteProgress> latest_;
    bool posted_ = false;
};

// What a save's runs share between the pool and the main thread.
struct PackageSaveRun {
    // Used on the main thread only, in deliveries that are dropped once the context is gone,
    // because the lifecycle may be gone with it.
    CatalogSaveLifecycle &lifecycle;
    QPointer<QObject> context;
    CatalogSaveLifecycle::Ticket ticket;
    CatalogPackageSave save;
    std::shared_ptr<CatalogSaveTask> task;
    // Filled on the pool and read on the main thread after the hand-back. The stages follow one
    // another, so it needs no lock.
    CatalogSaveOutcome outcome;

    // Asks for the session anew each time, so a change made while the write ran is noticed.
    bool isCurrent() const { return lifecycle.isCurrent(ticket, save.currentSessionID()); }
    void end()
    {
        lifecycle.end(ticket, save.currentSessionID(), [this] { return save.handleResult(outcome); });
    }
};

// Runs on a pool thread and reports through run.outcome: a summary on success, the cancelled flag,
// or an error text.
void writePackage(PackageSaveRun &run)
{
    CatalogPackageSave &save = run.save;
    PondlarkCatalogStore::PackageSaveOptions &options = save.options;
    const std::shared_ptr<CatalogSaveTask> task = run.task;
    // Wraps the caller's checkpoint instead of replacing it. Cancellation is tested first, so a
    // cancelled save throws before the outer handler is called.
    options.checkpoint = [stopped = task->checkpoint(), outer = std::move(options.checkpoint)](
                             CatalogSaveCheckpoint point) {
        stopped(point);
        if (outer)
            outer(point);
    };
    if (save.progress) {
        auto relay = std::make_shared<SaveProgressRelay>();
        options.progress = [&lifecycle = run.lifecycle, context = run.context, ticket = run.ticket,
                            currentSessionID = save.currentSessionID, report = save.progress,
                            relay](const PondlarkCatalogWriteProgress &value) {
            // A delivery is already on its way and will pick up this newer value.
            if (!relay->put(value))
                return;
            postToMainThread(context, [&lifecycle, ticket, currentSessionID, report, relay](QObject &) {
                const std::optional<PondlarkCatalogWriteProgress> latest = relay->take();
                // The save may have ended, or the session changed, between the post and this
                // delivery; such a report is dropped.
                if (latest && lifecycle.isCurrent(ticket, currentSessionID()))
                    report(*latest);
            });
        };
    }
    // Counts the items handed in, so that the end line has a number even when the write fails and
    // gives no summary.
    const std::int64_t itemCount = std::int64_t(save.content.items.size());
    std::optional<std::chrono::steady_clock::time_point> writeStart;
    if (save.startLogLine) {
        // Captures locals of this function by reference, so it may be called only while
        // savePackage runs below. If the write stops before this hook, writeStart stays empty and
        // neither the thumbnails line nor the end line is logged.
        options.willPrepareThumbnails = [&, outer = std::move(options.willPrepareThumbnails)] {
            appendIndexingLog(*save.startLogLine);
            writeStart = std::chrono::steady_clock::now();
            if (outer)
                outer();
        };
    }

    CatalogSaveOutcome &outcome = run.outcome;
    {
        // Access to the package location is held for the write alone and released at the end of
        // this block, before the logging.
        const SecurityScopedBookmark::ScopedAccess access(save.packageURL.toLocalFile());
        try {
            // A cancel can arrive while the run still waits in the pool's queue; the store is then
            // not entered at all.
            if (task->isCancelled())
                throw CancellationError();
            outcome.summary = PondlarkCatalogStore::savePackage(save.content, save.packageURL, options);
        } catch (const CancellationError &) {
            outcome.cancelled = true;
        } catch (const std::exception &error) {
            outcome.errorDescription = QString::fromUtf8(error.what());
        }
    }
    const std::optional<PondlarkCatalogWriteSummary> &summary = outcome.summary;
    if (writeStart) {
        // Written means not reused: 120 thumbnails with 100 reused in place are logged as
        // written=20.
        if (summary)
            appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=thumbnails reusedInPlace=%1 written=%2 "
                                             "bytesWritten=%3")
                                  .arg(summary->thumbnailsReusedInPlace)
                                  .arg(summary->thumbnailCount - summary->thumbnailsReusedInPlace)
                                  .arg(summary->thumbnailBytesWritten));
        // A cancelled save has no summary either, so it too is logged with failed=true and no
        // thumbnails.
        appendIndexingLog(saveEndLogLine(save.catalogName, secondsSince(*writeStart), itemCount,
                                         options.workerCount, summary ? summary->thumbnailCount : 0, !summary));
    }
    // This time counts from save.startedAt, while the duration in the end line counts from the
    // thumbnails hook, so the two differ.
    if (summary)
        appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=write ms=%1 items=%2")
                              .arg(millisecondsSince(save.startedAt), 0, 'f', 0)
                              .arg(summary->itemCount));
    // The items the write no longer needs go now, off the main thread.
    save.content = {};
}

} // namespace

// A save passes through up to four stages: the write on the pool, a check on the main thread, an
// optional preparation on the pool, and the end on the main thread. Each stage holds the shared
// run, which keeps the task and the outcome alive until the last one is done.
void runCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const CatalogSaveLifecycle::Ticket &ticket,
                           CatalogPackageSave save)
{
    auto run = std::make_shared<PackageSaveRun>(
        PackageSaveRun{lifecycle, context, ticket, std::move(save), std::make_shared<CatalogSaveTask>(), {}});
    // Attached before the pool starts, so that stop can cancel a save that is still queued. With a
    // stale ticket the task is cancelled at once and the write ends at its first check.
    lifecycle.attachTask(run->task, ticket);
    // Every hand-back below is dropped with the context: the window that asked is gone, and its
    // lifecycle too.
    startOnPool(*QThreadPool::globalInstance(), [run] {
        writePackage(*run);
        postToMainThread(run->context, [run](QObject &) {
            if (!run->isCurrent())
                return;
            std::function<void(const PondlarkCatalogWriteSummary &)> prepare;
            // prepareOffMainThread is itself called here, on the main thread; only the function it
            // returns runs on the pool, and it may return none.
            if (run->outcome.summary && run->save.prepareOffMainThread)
                prepare = run->save.prepareOffMainThread();
            // Failed and cancelled saves come this way too, so the handler still sees their
            // outcome.
            if (!prepare) {
                run->end();
                return;
            }
            startOnPool(*QThreadPool::globalInstance(), [run, prepare = std::move(prepare)] {
                prepare(*run->outcome.summary);
                // The save may have been stopped during the preparation; end checks the ticket and
                // session again before it calls the handler.
                postToMainThread(run->context, [run](QObject &) { run->end(); });
            });
        });
    });
}

std::optional<CatalogSaveLifecycle::Ticket>
startCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const Uuid &sessionID,
                        PondlarkCatalogDocument content, const QUrl &packageURL,
                        PondlarkCatalogStore::PackageSaveOptions options, std::function<Uuid()> currentSessionID,
                        std::function<bool(CatalogSaveOutcome &)> handleResult,
                        CatalogSaveLifecycle::Completion completion)
{
    const std::optional<CatalogSaveLifecycle::Ticket> ticket = lifecycle.begin(sessionID, std::move(completion));
    // Another save is running: nothing is started, and the completion given here is not called.
    if (!ticket)
        return std::nullopt;
    CatalogPackageSave save;
    save.content = std::move(content);
    save.packageURL = packageURL;
    save.options = std::move(options);
    save.currentSessionID = std::move(currentSessionID);
    save.handleResult = std::move(handleResult);
    runCatalogPackageSave(lifecycle, context, *ticket, std::move(save));
    return ticket;
}

// Seconds are rounded to one decimal, so 12.34 is logged as duration=12.3s.
QString saveEndLogLine(const QString &catalogName, double seconds, std::int64_t items, int workers,
                       std::int64_t thumbnails, bool failed)
{
    return QStringLiteral("END   save catalog=") + quotedLogValue(catalogName) + QStringLiteral(" duration=") +
           QString::number(seconds, 'f', 1) + QStringLiteral("s items=") + QString::number(items) +
           QStringLiteral(" workers=") + QString::number(workers) + QStringLiteral(" thumbnails=") +
           QString::number(thumbnails) + QStringLiteral(" failed=") +
           (failed ? QStringLiteral("true") : QStringLiteral("false"));
}

// Does not wait for the worker. The task is only told to cancel, and whatever it still hands back
// fails isCurrent, so the result handler is not called; the completions hear false right away.
void CatalogSaveLifecycle::stop()
{
    if (!operation_)
        return;
    Operation taken = std::move(*operation_);
    operation_.reset();
    // Still null when stop comes between begin and attachTask.
    if (taken.task)
        taken.task->cancel();
    for (const Completion &completion : taken.completions)
        completion(false);
}

// The two kinds of file are treated differently: an item missing from the thumbnail map keeps the
// thumbnail it has, while one missing from the presentation map loses its asset location and role.
void applySavedFileLocations(std::vector<BrowserItem> &items,
                             const std::unordered_map<Uuid, QString> &thumbnailFilePathByItemID,
                             const std::unordered_map<Uuid, QString> &presentationAssetFilePathByItemID,
                             const std::unordered_map<Uuid, PresentationAssetRole> &presentationAssetRoleByItemID)
{
    for (BrowserItem &item : items) {
        if (!thumbnailFilePathByItemID.empty()) {
            if (const auto found = thumbnailFilePathByItemID.find(item.id); found != thumbnailFilePathByItemID.end()) {
                // The bytes in memory and the byte range belong to the earlier source, so they are
                // cleared together with the change to the saved file.
                item.thumbnailData.reset();
                item.thumbnailFileURL = QUrl::fromLocalFile(found->second);
                item.thumbnailByteRange.reset();
            }
        }
        if (!presentationAssetFilePathByItemID.empty()) {
            if (const auto found = presentationAssetFilePathByItemID.find(item.id);
                found != presentationAssetFilePathByItemID.end()) {
                item.presentationAssetFileURL = QUrl::fromLocalFile(found->second);
                const auto role = presentationAssetRoleByItemID.find(item.id);
                // An asset without a recorded role clears the old role instead of keeping one that
                // belonged to another file.
                item.presentationAssetRole = role == presentationAssetRoleByItemID.end()
                                                 ? std::nullopt
                                                 : std::optional<PresentationAssetRole>(role->second);
                // Skips the reset below, which would wipe the location just set.
                continue;
            }
        }
        item.presentationAssetFileURL.reset();
        item.presentationAssetRole.reset();
    }
}

// An item with no file of its own is left out, even without a thumbnail, as there is nothing to
// make a preview from.
bool itemNeedsCatalogPreview(const BrowserItem &item)
{
    return !item.thumbnailData && !item.thumbnailFileURL && item.fileURL;
}

// Returns copies in the order given, so later changes to the source list do not reach them.
std::vector<BrowserItem> itemsNeedingCatalogPreview(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> needing;
    for (const BrowserItem &item : items) {
        if (itemNeedsCatalogPreview(item))
            needing.push_back(item);
    }
    return needing;
}

} // namespace pondlark
