// One row of the Reset Paths review, painted rather than built from widgets so that tens of
// thousands of rows scroll smoothly: the title with its confidence badge, the recorded path, the
// evidence of a learned folder move, the candidate picker and the warning of several candidates,
// with Skip and (in search mode) Apply. The picker opens as a combo box editor over the row; it
// and the buttons change the model only through its row operations, by the row's id.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

#include "originals/OfflineOriginalsRelinkModel.h"

#include <optional>

class QAbstractItemView;

namespace pondlark {

// The model's rows as a list, reset when the rows are replaced and changed one by one in place.
class OfflineRelinkRowList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OfflineRelinkRowList(OfflineOriginalsRelinkModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    OfflineOriginalsRelinkModel &model() const { return model_; }

private:
    OfflineOriginalsRelinkModel &model_;
};

class OfflineRelinkRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Badge {
        QString label;
        QColor colour;
        friend bool operator==(const Badge &, const Badge &) = default;
    };
    static Badge confidenceLabel(RelinkMatchConfidence confidence);
    // None for a row with fewer than two candidates.
    static std::optional<QString> warning(const OfflineRelinkReviewRow &row);
    static QString candidateLabel(const RelinkCandidate &candidate);
    // The path line: "volume: path", or the path alone.
    static QString pathLine(const OfflineRelinkReviewRow &row);
    static QString evidenceText(const AdaptiveRelinkEvidence &evidence);
    static QString chooseFileLabel() { return QStringLiteral("Choose a file…"); }

    enum class Part { skip, apply, picker };
    // Where a part of the row lies within the row's rectangle; an empty one for Apply in folder-reset mode.
    QRect partRect(Part part, const QRect &rowRect, const OfflineRelinkReviewRow &row) const;

    OfflineRelinkRowView(OfflineOriginalsRelinkModel &model, QAbstractItemView &view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const OfflineRelinkReviewRow *rowAt(const QModelIndex &index) const;
    int lineHeight() const;
    int captionHeight() const;

    OfflineOriginalsRelinkModel &model_;
    QPointer<QAbstractItemView> view_;
};

} // namespace pondlark
