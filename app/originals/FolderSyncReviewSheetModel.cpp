/*
 * Holds the state behind a review sheet: it has the summary built in the background, keeps the
 * user's selection and ends the review through one of two callbacks. start() hands a copy of the
 * input to a pool thread, and the watcher's handler stores the result and emits changed(), as do
 * the edits to the selection. finished_ is shared by apply(), cancel() and windowWillClose(), so
 * the first of them to end the review decides its outcome.
 */
#include "originals/FolderSyncReviewSheetModel.h"

#include "diagnostics/ApplicationLog.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace pondlark {

FolderSyncReviewSheetModel::FolderSyncReviewSheetModel(
    FolderSyncReviewInput input, std::function<Uuid()> currentGeneration,
    std::function<void(FolderSyncReviewResolution)> onApply, std::function<void()> onCancel)
    : input_(std::move(input)), currentGeneration_(std::move(currentGeneration)),
      onApply_(std::move(onApply)), onCancel_(std::move(onCancel))
{
}

FolderSyncReviewSheetModel::~FolderSyncReviewSheetModel()
{
    // Reaches a build that has not begun; one already running goes on with its own copy of the
    // input.
    if (task_)
        task_->request_stop();
}

void FolderSyncReviewSheetModel::start()
{
    // task_ is not reset after a stop, so a cancelled review does not start building again.
    if (summary_ || task_)
        return;
    task_.emplace();
    auto input = std::make_shared<const FolderSyncReviewInput>(input_);
    // A watcher the model owns, not a continuation with the model as its context: the sheet may
    // close, and the model go, while the summary is still built, and such a continuation asserts
    // that its context still lives when the build ends.
    using Watcher = QFutureWatcher<std::optional<FolderSyncReviewSummary>>;
    auto *watcher = new Watcher(this);
    // Connected before setFuture, so that a build that ends at once is still noticed.
    connect(watcher, &Watcher::finished, this, [this, watcher] {
        std::optional<FolderSyncReviewSummary> summary = watcher->result();
        watcher->deleteLater();
        if (!summary)
            return;
        summary_ = std::move(summary);
        Q_EMIT changed();
    });
    watcher->setFuture(
        QtConcurrent::run([input, token = task_->get_token()]() -> std::optional<FolderSyncReviewSummary> {
            if (token.stop_requested())
                return std::nullopt;
            return FolderSyncReviewSummary::build(*input);
        }));
}

QString FolderSyncReviewSheetModel::summaryLine() const
{
    if (!summary_)
        return QStringLiteral("Preparing review\u2026");
    return folderSyncReviewCountsText(*summary_, selection_);
}

bool FolderSyncReviewSheetModel::canSkipAll() const
{
    // Compares sizes alone, so the excluded set must hold nothing but folders of the summary's
    // groups. With 3 groups and 3 exclusions nothing is left to skip.
    return summary_ && qsizetype(summary_->newFileGroups.size()) != selection_.excludedNewFileFolders.size();
}

void FolderSyncReviewSheetModel::setFolderIncluded(const QString &folderPath, bool included)
{
    if (included)
        selection_.excludedNewFileFolders.remove(folderPath);
    else
        selection_.excludedNewFileFolders.insert(folderPath);
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::setAllFoldersIncluded(bool included)
{
    if (!summary_)
        return;
    selection_.excludedNewFileFolders.clear();
    if (!included) {
        for (const FolderSyncReviewSummary::NewFileGroup &group : summary_->newFileGroups)
            selection_.excludedNewFileFolders.insert(group.folderPath);
    }
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::toggleExpanded(const QString &folderPath)
{
    // remove() tells whether the path was there, which makes this a toggle.
    if (!expandedFolders_.remove(folderPath))
        expandedFolders_.insert(folderPath);
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::setRelinkMoved(bool on)
{
    selection_.relinkMoved = on;
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::setMarkMissingOffline(bool on)
{
    selection_.markMissingOffline = on;
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::setAddScannedFolders(bool on)
{
    selection_.addScannedFolders = on;
    Q_EMIT changed();
}

void FolderSyncReviewSheetModel::apply()
{
    if (finished_ || !canApply())
        return;
    // Set before the signal and close(), so that a windowWillClose() they bring about does not
    // cancel as well.
    finished_ = true;
    isApplying_ = true;
    Q_EMIT changed();
    if (summary_)
        appendIndexingLog(folderSyncReviewLine(input_.folderPath, *summary_, selection_));
    // A review whose run was stopped or replaced meanwhile never applies its old plan.
    std::optional<FolderSyncReviewResolution> resolution =
        selection_.resolution(input_, currentGeneration_ ? currentGeneration_() : Uuid::random());
    // Without a generation source a random id was compared, so the resolution is empty and the
    // review ends as cancelled.
    close();
    if (!resolution) {
        if (onCancel_)
            onCancel_();
    } else if (onApply_) {
        onApply_(std::move(*resolution));
    }
}

void FolderSyncReviewSheetModel::cancel()
{
    if (finished_)
        return;
    finishCancel();
}

// Does not test finished_ itself; both callers do so first, which keeps onCancel_ from running
// twice.
void FolderSyncReviewSheetModel::finishCancel()
{
    finished_ = true;
    if (task_)
        task_->request_stop();
    close();
    if (onCancel_)
        onCancel_();
}

void FolderSyncReviewSheetModel::windowWillClose()
{
    if (!finished_)
        finishCancel();
    // The window is going, so later calls of close() do nothing.
    close = [] {};
}

} // namespace pondlark
