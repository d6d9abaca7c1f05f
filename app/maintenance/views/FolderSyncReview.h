// The "Review Safe Sync" window: the view over its model, and the presenter that owns the window
// from its opening until it closes. Main thread only.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "maintenance/views/ReviewWindowPresenter.h"
#include "originals/FolderSyncReviewSheetModel.h"
#endif

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pondlark {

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
class FolderSyncReviewPresenter
    : public ReviewWindowPresenter<FolderSyncReviewPresenter, FolderSyncReviewSheetModel, QWidget> {
public:
    using ReviewWindowPresenter::ReviewWindowPresenter;

    // Shows the window and starts building the summary.
    void show();
    FolderSyncReviewSheet *sheet() const { return sheet_; }
    void windowWillClose();

private:
    FolderSyncReviewSheet *sheet_ = nullptr;
};

} // namespace pondlark
