/*
 * Turns the review's rows into a flat list of two-line texts and tells attached views as little as
 * possible about each change. setRows copies what it needs out of the rows it is handed, so the
 * pointers need to live only for the call. It either updates entries in place or resets the model,
 * while setDecisions never adds, removes or reorders entries. Both look decisions up by image id
 * and announce an in-place change through rowChanged, after which views read the new text back
 * through data.
 */
#include "comparison/FamilyReviewListModel.h"

#include <algorithm>

namespace pondlark {

namespace {
std::optional<ImageFamilyReviewDecision::Status> decisionOf(const FamilyReviewListModel::Decisions &decisions,
                                                            const Uuid &id)
{
    const auto decided = decisions.find(id);
    return decided == decisions.end() ? std::nullopt : std::optional(decided->second);
}
} // namespace

FamilyReviewListModel::FamilyReviewListModel(QObject *parent) : QAbstractListModel(parent) {}

// Decisions are replaced, not merged: a row whose id is absent from the map goes back to showing
// its outcome.
void FamilyReviewListModel::setRows(const std::vector<const ImageFamilyReviewRow *> &rows,
                                    const Decisions &decisions)
{
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const ImageFamilyReviewRow *row : rows)
        entries.push_back({row->id, row->name, row->suggestion.outcome, decisionOf(decisions, row->id)});
    if (entries == rows_)
        return;
    // The same rows with a decision or outcome changed keep the list's place and selection.
    const bool sameRows = std::equal(entries.cbegin(), entries.cend(), rows_.cbegin(), rows_.cend(),
                                     [](const Entry &a, const Entry &b) { return a.id == b.id; });
    if (sameRows) {
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index] == rows_[index])
                continue;
            // Stored before the signal, since a view may call data from within it.
            rows_[index] = std::move(entries[index]);
            rowChanged(index);
        }
        return;
    }
    // Reached when an id was added, removed or moved: ids A, B becoming B, A reset the model, and
    // views then drop their selection and current row.
    beginResetModel();
    rows_ = std::move(entries);
    endResetModel();
}

void FamilyReviewListModel::setDecisions(const Decisions &decisions)
{
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const std::optional<ImageFamilyReviewDecision::Status> decision = decisionOf(decisions, rows_[index].id);
        if (decision == rows_[index].decision)
            continue;
        rows_[index].decision = decision;
        rowChanged(index);
    }
}

void FamilyReviewListModel::rowChanged(std::size_t index)
{
    // The member function needs this->, as the parameter of the same name hides it.
    const QModelIndex changed = this->index(int(index));
    Q_EMIT dataChanged(changed, changed);
}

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
    // Sits after the switch so that a value outside the enumerators still returns a title.
    return QStringLiteral("Unknown");
}

QString FamilyReviewListModel::decisionTitle(ImageFamilyReviewDecision::Status status)
{
    switch (status) {
    case ImageFamilyReviewDecision::Status::accepted:
        return QStringLiteral("Accepted");
    case ImageFamilyReviewDecision::Status::rejected:
        return QStringLiteral("Rejected");
    case ImageFamilyReviewDecision::Status::deferred:
        return QStringLiteral("Deferred");
    case ImageFamilyReviewDecision::Status::unrelated:
        break;
    }
    return QStringLiteral("No relationship");
}

int FamilyReviewListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has children only under the invalid root index; a row reports none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FamilyReviewListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Entry &row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A recorded decision hides the outcome: a suggested image that was rejected reads
        // "Rejected" on its second line.
        return QString(row.name + QLatin1Char('\n') +
                       (row.decision ? decisionTitle(*row.decision) : outcomeTitle(row.outcome)));
    case Qt::ToolTipRole:
        return row.name;
    default:
        return {};
    }
}

} // namespace pondlark
