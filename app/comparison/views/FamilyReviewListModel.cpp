/*
 * Holds a copied snapshot of the review rows for a Qt view: setRows replaces it as a whole, and
 * the other methods answer from it.
 */
#include "comparison/views/FamilyReviewListModel.h"

namespace pondlark {

FamilyReviewListModel::FamilyReviewListModel(QObject *parent) : QAbstractListModel(parent) {}

void FamilyReviewListModel::setRows(const std::vector<const ImageFamilyReviewRow *> &rows)
{
    // Copies what is shown, so no row pointer is kept after the call.
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const ImageFamilyReviewRow *row : rows)
        entries.push_back({row->id, row->name, row->suggestion.outcome});
    // An unchanged list returns before the reset, because a reset makes attached views lose their
    // selection and current row.
    if (entries == rows_)
        return;
    beginResetModel();
    rows_ = std::move(entries);
    endResetModel();
}

// Searches from the top and returns the first match, or nothing for an id that is not listed.
std::optional<int> FamilyReviewListModel::rowOf(const Uuid &id) const
{
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index].id == id)
            return int(index);
    }
    return std::nullopt;
}

QString FamilyReviewListModel::outcomeTitle(ImageFamilySuggestion::Outcome outcome)
{
    switch (outcome) {
    case ImageFamilySuggestion::Outcome::suggested:
        return QStringLiteral("Suggested");
    case ImageFamilySuggestion::Outcome::ambiguous:
        return QStringLiteral("Ambiguous");
    case ImageFamilySuggestion::Outcome::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

int FamilyReviewListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FamilyReviewListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Entry &row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString(row.name + QLatin1Char('\n') + outcomeTitle(row.outcome));
    case Qt::ToolTipRole:
        return row.name;
    default:
        return {};
    }
}

} // namespace pondlark
