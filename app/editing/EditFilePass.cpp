// The background run of an edit's file work, its progress line and its Stop.
#include "editing/EditFilePass.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/EditContext.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace pondlark {

namespace {

// Runs an edit's work on a pool thread while the window's status is changed only by calls on the
// main thread. start puts a new stop source into the context, the worker posts its counts and at
// last its finish, and endPass clears the working state and applies that finish. The stop source
// also identifies the pass: counts or a finish that arrive for another source are dropped.
std::atomic<EditFilePass::StepHook> stepHook{nullptr};
std::atomic<bool> runsOnPool{true};

// Each item of the progress line's counts is only reported while its pass is the one that runs.
void showProgress(EditContext &edit, const std::shared_ptr<std::stop_source> &stop, const QString &verb,
                  std::size_t done, std::size_t total)
{
    if (edit.filePassStop() != stop)
        return;
    edit.status().setWorkProgressText(
        QStringLiteral("%1: %2 of %3\u2026").arg(verb).arg(qsizetype(done)).arg(qsizetype(total)));
    // A total of zero shows as complete and avoids dividing zero by zero.
    edit.status().setProgressFraction(total == 0 ? 1.0 : double(done) / double(total));
}

void endPass(EditContext &edit, const std::shared_ptr<std::stop_source> &stop, const Uuid &sessionID,
             const EditFilePass::Finish &finish, bool stoppedMidway)
{
    if (edit.filePassStop() != stop)
        return;
    // The pass is cleared before the finish runs, so the finish finds the window idle and may
    // itself start another pass.
    edit.setFilePassStop(nullptr);
    edit.status().setIsWorking(false);
    edit.status().setWorkProgressText(std::nullopt);
    edit.status().setProgressFraction(std::nullopt);
    // A pass whose catalog the window no longer shows has nothing left to apply to.
    if (finish && edit.session() && edit.session()->id() == sessionID)
        finish(edit, stoppedMidway);
    Q_EMIT edit.filePassEnded();
}

} // namespace

bool EditFilePass::Steps::stopRequested()
{
    // The answer is kept only when asked: a Stop that comes after the last question leaves the
    // pass counted as complete.
    if (stop_.stop_requested())
        stopped_ = true;
    return stopped_;
}

void EditFilePass::Steps::done(std::size_t count)
{
    done_ += count;
    const auto now = std::chrono::steady_clock::now();
    // The first call reports at once, later ones only after the interval: files done at 0, 20 and
    // 60 ms report at 0 and 60.
    if (report_ && (done_ == count || now - lastReport_ >= reportInterval)) {
        lastReport_ = now;
        report_(done_);
    }
    if (const StepHook hook = stepHook.load(std::memory_order_relaxed))
        hook(done_);
}

void EditFilePass::start(EditContext &edit, const Texts &texts, std::size_t total, Work work)
{
    if (edit.refusesWhileWorking(texts.activityName) || !edit.session())
        return;
    auto stop = std::make_shared<std::stop_source>();
    const Uuid sessionID = edit.session()->id();
    // On this path the finish has run by the time start returns; there is no progress, no Stop and
    // no filePassEnded.
    if (!runsOnPool.load(std::memory_order_relaxed)) {
        Steps steps(stop->get_token(), {});
        const Finish finish = work(steps);
        if (finish)
            finish(edit, steps.stoppedMidway());
        return;
    }
    // Must precede showProgress, which ignores a source the context does not hold.
    edit.setFilePassStop(stop);
    edit.status().setWorkActivityName(texts.activityName);
    edit.status().setIsWorking(true);
    showProgress(edit, stop, texts.progressVerb, 0, total);
    // Held weakly, so a Stop left in the status after the pass does nothing once the source is
    // gone.
    edit.status().setWorkStop([weak = std::weak_ptr<std::stop_source>(stop)] {
        if (const std::shared_ptr<std::stop_source> running = weak.lock())
            running->request_stop();
    });
    QPointer<EditContext> receiver(&edit);
    (void)QtConcurrent::run([receiver, stop, sessionID, total, verb = texts.progressVerb, work = std::move(work)] {
        Steps steps(stop->get_token(), [receiver, stop, total, verb](std::size_t done) {
            postToMainThread(receiver, [stop, total, verb, done](EditContext &edit) {
                showProgress(edit, stop, verb, done, total);
            });
        });
        Finish finish = work(steps);
        postToMainThread(receiver, [stop, sessionID, finish = std::move(finish),
                                    stopped = steps.stoppedMidway()](EditContext &edit) {
            endPass(edit, stop, sessionID, finish, stopped);
        });
    });
}

QString EditFilePass::stoppedText(std::size_t done, std::size_t total, const QString &summary)
{
    // The summary is filled in last, so that a "%1" within it is not taken for a place marker.
    return QStringLiteral("Stopped after %1 of %2 items. %3").arg(qsizetype(done)).arg(qsizetype(total)).arg(summary);
}

void EditFilePass::setStepHook(StepHook hook)
{
    stepHook.store(hook, std::memory_order_relaxed);
}

void EditFilePass::setRunsOnPool(bool onPool)
{
    runsOnPool.store(onPool, std::memory_order_relaxed);
}

} // namespace pondlark
