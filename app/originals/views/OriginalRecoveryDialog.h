// The view of the Recover Missing Originals window: the search controls, the status line, one
// list entry per row with its candidate menu, and Cancel and Apply Selected. The list paints its
// entries with a delegate, with no widget per row, so that a large catalog scrolls smoothly; the
// candidate menu is the delegate's editor while it is open. Texts are shown as plain text.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "originals/OriginalRecoveryDialogModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace pondlark {

// The rows of the model for the list view.
class OriginalRecoveryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OriginalRecoveryListModel(OriginalRecoveryDialogModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    const OriginalRecoveryRow *row(const QModelIndex &index) const;
    OriginalRecoveryDialogModel &model() const { return model_; }

private:
    void refresh();

    OriginalRecoveryDialogModel &model_;
    std::vector<Uuid> shownIDs_;
};

class OriginalRecoveryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OriginalRecoveryRowDelegate(OriginalRecoveryListModel &rows, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Where the parts of an entry lie, for the entry's rectangle.
    struct Layout {
        QRect title;
        QRect locate;
        QRect path;
        QRect notFound;
        QRect picker;
        QRect note;
        int height = 0;
    };
    Layout layout(const QStyleOptionViewItem &option, const OriginalRecoveryRow &row) const;
    // Locate Original… and the candidate menus answer: nothing runs.
    bool enabled() const;

private:

    OriginalRecoveryListModel &rows_;
};

class OriginalRecoveryDialog : public QWidget {
    Q_OBJECT
public:
    explicit OriginalRecoveryDialog(OriginalRecoveryDialogModel &model, QWidget *parent = nullptr);

    QPushButton &searchButton() const { return *search_; }
    QPushButton &recheckButton() const { return *recheck_; }
    QPushButton &cancelButton() const { return *cancel_; }
    QPushButton &applyButton() const { return *apply_; }
    QProgressBar &spinner() const { return *spinner_; }
    QLabel &countLabel() const { return *count_; }
    QLabel &messageLabel() const { return *message_; }
    QListView &list() const { return *list_; }
    OriginalRecoveryRowDelegate &delegate() const { return *delegate_; }

private:
    void refresh();

    OriginalRecoveryDialogModel &model_;
    QPushButton *search_;
    QPushButton *recheck_;
    QProgressBar *spinner_;
    QLabel *count_;
    QLabel *message_;
    QListView *list_;
    OriginalRecoveryListModel *rows_;
    OriginalRecoveryRowDelegate *delegate_;
    QPushButton *cancel_;
    QPushButton *apply_;
};

} // namespace pondlark
