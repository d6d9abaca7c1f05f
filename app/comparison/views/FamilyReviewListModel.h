// The review list's rows: each listed image's name and, below it, its suggestion's outcome.
#pragma once

#include <QAbstractListModel>

#ifndef Q_MOC_RUN
#include "comparison/ImageFamilyReviewModel.h"

#include <optional>
#include <vector>
#endif

namespace pondlark {

class FamilyReviewListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FamilyReviewListModel(QObject *parent = nullptr);

    void setRows(const std::vector<const ImageFamilyReviewRow *> &rows);
    Uuid idAt(int row) const { return rows_.at(std::size_t(row)).id; }
    std::optional<int> rowOf(const Uuid &id) const;

    // The outcome's name with its first letter in capitals: "Suggested", "Ambiguous", "Unknown".
    static QString outcomeTitle(ImageFamilySuggestion::Outcome outcome);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Entry {
        Uuid id;
        QString name;
        ImageFamilySuggestion::Outcome outcome;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    std::vector<Entry> rows_;
};

} // namespace pondlark
