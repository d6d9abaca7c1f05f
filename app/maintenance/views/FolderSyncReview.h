// The "Review Safe Sync" window: its model (the summary built in the background, the user's
// choices, apply and cancel, each run exactly once), the view, and the presenter that owns the
// window from its opening until it closes. Main thread only.
#pragma once

#include "originals/FolderSyncReview.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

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

class FolderSyncReviewSheet : public QWidget {
    Q_OBJECT

public:
    explicit FolderSyncReviewSheet(std::shared_ptr<FolderSyncReviewSheetModel> model, QWidget *parent = nullptr);

    QTreeWidget *list() const { return list_; }
    QLabel *summaryLabel() const { return summary_; }
    QPushButton *applyButton() const { return applyButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    // The tooltip over a point of the list's viewport where it is not the row's own: the
    // checkbox of a new-files folder row says what it does.
    std::optional<QString> toolTipAt(const QPoint &viewportPosition) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildList();
    QTreeWidgetItem *addSection(const QString &title, std::int64_t count, const QString &detail);

    std::shared_ptr<FolderSyncReviewSheetModel> model_;
    QLabel *summary_ = nullptr;
    QLabel *empty_ = nullptr;
    QLabel *preparing_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QPushButton *applyButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    bool listBuilt_ = false;
};

// One review window; the process keeps each presenter while its window is open.
class FolderSyncReviewPresenter : public QObject {
    Q_OBJECT

public:
    explicit FolderSyncReviewPresenter(std::shared_ptr<FolderSyncReviewSheetModel> model);
    ~FolderSyncReviewPresenter() override;

    // Makes a presenter over the model, enters it in openPresenters and shows it.
    static FolderSyncReviewPresenter &open(std::shared_ptr<FolderSyncReviewSheetModel> model);
    static std::unordered_map<Uuid, FolderSyncReviewPresenter *> &openPresenters();

    const Uuid &id() const { return id_; }
    void show();
    QWidget *window() const { return window_; }
    FolderSyncReviewSheet *sheet() const { return sheet_; }
    void windowWillClose();

private:
    Uuid id_;
    std::shared_ptr<FolderSyncReviewSheetModel> model_;
    QWidget *window_ = nullptr;
    FolderSyncReviewSheet *sheet_ = nullptr;
};

} // namespace pondlark
