// The model of the "Review Safe Sync" window: the summary built in the background, the user's
// choices, and apply and cancel, of which exactly one runs. Main thread only.
#pragma once

#include "originals/FolderSyncReview.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>
#include <stop_token>

namespace pondlark {

class FolderSyncReviewSheetModel : public QObject {
    Q_OBJECT

public:
    FolderSyncReviewSheetModel(FolderSyncReviewInput input, std::function<Uuid()> currentGeneration,
                               std::function<void(FolderSyncReviewResolution)> onApply,
                               std::function<void()> onCancel);
    ~FolderSyncReviewSheetModel() override;

    const FolderSyncReviewInput &input() const { return input_; }
    const std::optional<FolderSyncReviewSummary> &summary() const { return summary_; }
    const FolderSyncReviewSelection &selection() const { return selection_; }
    const QSet<QString> &expandedFolders() const { return expandedFolders_; }
    bool isApplying() const { return isApplying_; }
    bool isFinished() const { return finished_; }

    // Builds the summary once, off the main thread; a model gone meanwhile drops it.
    void start();
    bool canApply() const { return summary_ && !isApplying_; }
    QString summaryLine() const;
    bool canImportAll() const { return !selection_.excludedNewFileFolders.isEmpty(); }
    bool canSkipAll() const;

    void setFolderIncluded(const QString &folderPath, bool included);
    void setAllFoldersIncluded(bool included);
    void toggleExpanded(const QString &folderPath);
    void setRelinkMoved(bool on);
    void setMarkMissingOffline(bool on);
    void setAddScannedFolders(bool on);

    void apply();
    void cancel();
    // The window closing for any reason: a cancel unless the review has ended.
    void windowWillClose();

    // Closes the window; a no-op until the presenter installs its own.
    std::function<void()> close = [] {};

Q_SIGNALS:
    void changed();

private:
    void finishCancel();

    FolderSyncReviewInput input_;
    std::function<Uuid()> currentGeneration_;
    std::function<void(FolderSyncReviewResolution)> onApply_;
    std::function<void()> onCancel_;
    std::optional<FolderSyncReviewSummary> summary_;
    FolderSyncReviewSelection selection_;
    QSet<QString> expandedFolders_;
    bool isApplying_ = false;
    bool finished_ = false;
    std::optional<std::stop_source> task_;
};

} // namespace pondlark
