// The review list's rows: each listed image's name and, below it, the decision recorded for it or,
// before one is, its suggestion's outcome.
#pragma once

#include <QAbstractListModel>

#ifndef Q_MOC_RUN
#include "comparison/ImageFamilyReviewModel.h"
#include "records/ImageFamilyReviewDecision.h"

#include <optional>
#include <unordered_map>
#include <vector>
#endif

namespace pondlark {

class FamilyReviewListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FamilyReviewListModel(QObject *parent = nullptr);

    using Decisions = std::unordered_map<Uuid, ImageFamilyReviewDecision::Status>;
    void setRows(const std::vector<const ImageFamilyReviewRow *> &rows, const Decisions &decisions = {});
    // The same rows with these decisions: only a row whose decision changed tells the views.
    void setDecisions(const Decisions &decisions);
    Uuid idAt(int row) const { return rows_.at(std::size_t(row)).id; }
    std::optional<int> rowOf(const Uuid &id) const;

    // The outcome's name with its first letter in capitals: "Suggested", "Ambiguous", "Unknown".
    static QString outcomeTitle(ImageFamilySuggestion::Outcome outcome);
    // "Accepted", "Rejected", "Deferred", "No relationship".
    static QString decisionTitle(ImageFamilyReviewDecision::Status status);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Entry {
        Uuid id;
        QString name;
        ImageFamilySuggestion::Outcome outcome;
        std::optional<ImageFamilyReviewDecision::Status> decision;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    void rowChanged(std::size_t index);

    std::vector<Entry> rows_;
};

} // namespace pondlark
