// Putting back what an edit changed, field by field.
#include "editing/ItemEditSnapshots.h"

namespace pondlark {

void ItemEditSnapshots::markChanged(BrowserItem &item, double now)
{
    item.metadataModifiedAt = now;
    // Only inSync moves on; any other status stays as it is, so a second call on the same item
    // changes just the time.
    if (item.metadataSyncStatus == MetadataSyncStatus::inSync)
        item.metadataSyncStatus = MetadataSyncStatus::mirefoldNewer;
}

std::vector<Uuid> ItemEditSnapshots::ids() const
{
    std::vector<Uuid> ids;
    ids.reserve(entries_.size());
    for (const Entry &entry : entries_)
        ids.push_back(entry.id);
    return ids;
}

template <std::size_t N>
void ItemEditSnapshots::putBack(std::size_t position, BrowserItem &item, ItemEditSnapshots &inverse,
                                std::size_t inversePosition) const
{
    // Callers push the inverse's entry first, since its field bits are set here through
    // inversePosition.
    const Entry &entry = entries_[position];
    // This test must come before any indexing by position, because a column ends at the last item
    // whose field changed. With five entries and a rating changed only in the second, the rating
    // column holds two values, and position 4 would lie past its end.
    if (!(entry.fields & bit(N)))
        return;
    const auto &column = std::get<N>(columns_);
    auto &inverseColumn = std::get<N>(inverse.columns_);
    inverseColumn.values.resize(inversePosition + 1);
    // The present value is saved before the write below replaces it; without that the opposite
    // step would have nothing to return to.
    inverseColumn.values[inversePosition] = column.read(item);
    inverse.entries_[inversePosition].fields |= bit(N);
    inverse.changedFields_ |= bit(N);
    if constexpr (N == changeMarkColumn) {
        // The edit's status is still there: nothing wrote the sidecar or read it since.
        if (item.metadataSyncStatus == entry.statusAfterEdit) {
            item.metadataModifiedAt = column.values[position].modifiedAt;
            item.metadataSyncStatus = column.values[position].status;
        }
    } else {
        column.write(item) = column.values[position];
    }
}

ItemEditSnapshots ItemEditSnapshots::restore(std::vector<BrowserItem> &items, double now,
                                             std::vector<std::size_t> &restoredPositions) const
{
    std::unordered_map<Uuid, std::size_t> positionByID;
    positionByID.reserve(entries_.size());
    // If an identifier was recorded twice, the first entry wins and the later one is not put back.
    for (std::size_t position = 0; position < entries_.size(); ++position)
        positionByID.try_emplace(entries_[position].id, position);

    ItemEditSnapshots inverse(entries_.size());
    for (std::size_t itemPosition = 0; itemPosition < items.size() && !positionByID.empty(); ++itemPosition) {
        BrowserItem &item = items[itemPosition];
        const auto found = positionByID.find(item.id);
        if (found == positionByID.end())
            continue;
        const std::size_t position = found->second;
        // An identifier twice in the catalog is restored once, at its first item.
        positionByID.erase(found);
        restoredPositions.push_back(itemPosition);
        const std::size_t inversePosition = inverse.entries_.size();
        inverse.entries_.push_back({item.id, 0, item.metadataSyncStatus});
        // Read before the columns are put back, as that may change it. Say an edit moved inSync to
        // mirefoldNewer: the undo writes inSync again, and comparing that with statusAfterEdit
        // would mark the item changed by mistake.
        const MetadataSyncStatus statusBefore = item.metadataSyncStatus;
        putBackAll(position, item, inverse, inversePosition, std::make_index_sequence<columnCount>{});
        const Entry &entry = entries_[position];
        // The catalog's values differ from the sidecar's again: the item stays marked as changed.
        if ((entry.fields & bit(changeMarkColumn)) && statusBefore != entry.statusAfterEdit)
            markChanged(item, now);
        // Set last, once the status is final, so that the opposite step compares against what this
        // restore left.
        inverse.entries_[inversePosition].statusAfterEdit = item.metadataSyncStatus;
    }
    return inverse;
}

} // namespace pondlark
