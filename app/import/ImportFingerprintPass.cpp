// The hashing runs on a pool thread that blocks in the worker run; everything that touches the
// window or the session hops back to the main thread, guarded by the host object.
#include "import/ImportFingerprintPass.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "import/ImportStageLog.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>

namespace pondlark {
namespace {

// Fingerprints the originals of an import in the background and brings the results back to the
// window that started it. fingerprintImportedOriginals picks the candidates, starts the hashing on
// a pool thread and returns at once with a stop action. Batches are posted to the main thread,
// where applyFingerprintBatch writes them into the session; a last post logs the end, settles the
// status line and calls done. The window may close or show another session meanwhile, so the
// guard, the session id and the job id are tested again when results arrive, not just at the
// start.
bool showsSession(ImportFingerprintHost &host, const Uuid &sessionID)
{
    CatalogDocumentSession *session = host.currentSession();
    return session && session->id() == sessionID;
}

} // namespace

// The session is looked up anew for each batch, since it may have changed between the post and
// this call; a batch for another session is dropped whole.
void applyFingerprintBatch(ImportFingerprintHost &host, const OriginalFingerprintBatch &batch, const Uuid &sessionID)
{
    CatalogDocumentSession *session = host.currentSession();
    if (!session || session->id() != sessionID || batch.empty())
        return;
    host.writeLocally([&] {
        session->setSuppressesItemsCommit(true);
        std::int64_t changed = 0;
        // changeItems announces the change, lets the relink learning note the items and raises the
        // items revision; the commit signal waits until the batch is whole.
        session->changeItems(
            [&](std::vector<BrowserItem> &items) { changed = applyFingerprintObservations(batch, items); });
        session->setSuppressesItemsCommit(false);
        // A batch that changed no item neither marks the catalog as unsaved nor sends the commit
        // signal.
        if (changed > 0) {
            // Set before the signal, so that a directly connected receiver already finds the
            // session marked.
            session->setHasUnsavedChanges(true);
            Q_EMIT session->itemsDidCommit();
        }
    });
}

std::function<void()> fingerprintImportedOriginals(ImportFingerprintHost &host, QObject *hostObject,
                                                   ImportFingerprintPassRequest request,
                                                   std::function<void(const OriginalFingerprintStats &)> done)
{
    // Shared because the pool thread reads the list after this function has returned.
    auto candidates = std::make_shared<std::vector<BrowserItem>>(fingerprintCandidates(request.items));
    const auto count = std::int64_t(candidates->size());
    // Here done runs inside this call, before the caller has the stop action in hand; that action
    // is an empty one, so it can still be called.
    if (count == 0) {
        if (done)
            done({});
        return [] {};
    }
    appendIndexingLog(importStageStartLine(QStringLiteral("fingerprint"), request.catalogName, count,
                                           request.requestedWorkers, QStringLiteral("import")));
    const auto startedAt = std::chrono::steady_clock::now();
    // Becomes null when hostObject is destroyed. The raw hostPointer beside it cannot tell, so any
    // new callback that uses it later must go through the guard first.
    const QPointer<QObject> guard(hostObject);
    ImportFingerprintHost *const hostPointer = &host;
    const Uuid jobID = request.jobID;
    const Uuid sessionID = request.sessionID;

    auto reporter = std::make_shared<OriginalFingerprintProgressReporter>(
        jobID, [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
        [guard, hostPointer] {
            // A gone window or a released status never matches.
            if (guard) {
                if (const std::optional<Uuid> owner = hostPointer->importPreparationOwnerID())
                    return *owner;
            }
            return Uuid::random();
        },
        [guard, hostPointer, sessionID](const FolderSyncProgressUpdate &update) {
            // A running preview build has the progress text to itself, so fingerprint progress
            // stays silent until it ends.
            if (!guard || !showsSession(*hostPointer, sessionID) || hostPointer->hasPreviewBuild())
                return;
            hostPointer->setPreviewBuildProgressText(update.text);
            // The bar is left alone while the status is busy with other work; the text above is
            // set either way.
            if (!hostPointer->status().isWorking())
                hostPointer->status().setProgressFraction(update.fraction);
        },
        OriginalFingerprintProgressReporter::Throttle{0.25, std::nullopt});
    reporter->report(0, count, true);

    // Shared by the pool task and the returned action, so the flag outlives whichever ends first;
    // atomic because they run on different threads.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // The count used for hashing; both log lines give the requested number instead.
    const int workers = fingerprintWorkerCount(request.requestedWorkers, count);
    // mutable lets done be moved on into the final post; in a const lambda the move would become a
    // copy.
    startOnPool(*QThreadPool::globalInstance(), [=, catalogName = request.catalogName,
                                                 requestedWorkers = request.requestedWorkers,
                                                 done = std::move(done)]() mutable {
        const OriginalFingerprintStats stats = OriginalFingerprinting::fingerprintAll(
            *candidates, [stopped] { return stopped->load(); }, workers, 500,
            [](const QUrl &url, const OriginalFingerprinting::IsStopped &isStopped, OriginalFingerprinting::Worker &worker) {
                return OriginalFingerprinting::fingerprint(url, isStopped, worker);
            },
            [reporter](std::int64_t processed, std::int64_t total) {
                reporter->report(processed, total, processed == total);
            },
            [guard, hostPointer, sessionID](OriginalFingerprintBatch batch) {
                // Session edits belong on the main thread, so the batch travels by value and the
                // worker does not touch the session.
                postToMainThread(guard, [hostPointer, sessionID, batch = std::move(batch)](QObject &) {
                    applyFingerprintBatch(*hostPointer, batch, sessionID);
                });
            });
        // Posted without the guard, unlike the batches: the end is logged and done is called even
        // when the window is gone, and only the status part below depends on it.
        postToMainThread([=, done = std::move(done)] {
            const double seconds = secondsSince(startedAt);
            appendIndexingLog(importStageEndLine(QStringLiteral("fingerprint"), catalogName, seconds, count,
                                                 requestedWorkers, stats.recorded, stats.skipped, stats.discarded,
                                                 stats.wasCancelled));
            // An owner of none compares unequal to the job id, so a status that was released or
            // taken by another job is left as it is.
            if (guard && hostPointer->importPreparationOwnerID() == jobID) {
                WindowStatusModel &status = hostPointer->status();
                // Clears what the reporter showed, unless a preview build has taken over the text
                // and the bar.
                if (!hostPointer->hasPreviewBuild()) {
                    hostPointer->setPreviewBuildProgressText(std::nullopt);
                    if (!status.isWorking())
                        status.setProgressFraction(std::nullopt);
                }
                // Adds to the sentence already shown, so it must still be this session's and not
                // that of running work. With 120 candidates the addition reads "; fingerprints
                // recorded for 120 of 120 originals", or after a stop "; fingerprints stopped at
                // 40 of 120" and the note on the rest. The total counts candidates, not all items
                // added.
                if (!status.isWorking() && showsSession(*hostPointer, sessionID)) {
                    const QString recorded = QString::number(stats.recorded);
                    const QString total = QString::number(count);
                    status.setStatusText(status.statusText() +
                                         (stats.wasCancelled
                                              ? QStringLiteral("; fingerprints stopped at ") + recorded +
                                                    QStringLiteral(" of ") + total +
                                                    QStringLiteral(" (the rest are hashed on the next sync)")
                                              : QStringLiteral("; fingerprints recorded for ") + recorded +
                                                    QStringLiteral(" of ") + total + QStringLiteral(" originals")));
                }
            }
            if (done)
                done(stats);
        });
    });
    // Only raises the flag and does not wait: the hashing sees it at its next test, and the final
    // post with done still follows. Calling it again, or after the end, changes nothing.
    return [stopped] { stopped->store(true); };
}

} // namespace pondlark
