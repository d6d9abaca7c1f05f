/*
 * Flattens presentation entries into comparable rows and works out how one list of rows becomes
 * another. The diff compares identifiers first: the same order needs only reloads, otherwise
 * deletions and insertions are collected, and a pure reorder is turned into sequential moves.
 * Contents are compared only for rows present in both lists. Repeated identifiers, or a reorder
 * mixed with deletions or insertions, end in a full reload.
 */
#include "presentations/views/PresentationRenderedItemSnapshot.h"

#include <algorithm>
#include <unordered_map>

namespace pondlark {

namespace {

QString sourceLabelOf(const BrowserItem &item)
{
    if (item.source.isIViewCatalog())
        return QStringLiteral("iView: ") + item.source.name;
    return QStringLiteral("Imported file");
}

// Whether a list names one identifier twice.
bool holdsRepeats(const std::vector<Uuid> &ids, std::unordered_map<Uuid, std::int64_t> &positions)
{
    // On false the map holds each id with its offset, ready for the caller's lookups. On true the
    // scan stopped at the first repeat and the map is partial, so it must not be used.
    positions.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (!positions.emplace(ids[i], static_cast<std::int64_t>(i)).second)
            return true;
    return false;
}

std::vector<Uuid> idsOf(const std::vector<PresentationRenderedItemSnapshot> &rows)
{
    std::vector<Uuid> ids;
    ids.reserve(rows.size());
    for (const PresentationRenderedItemSnapshot &row : rows)
        ids.push_back(row.id);
    return ids;
}

} // namespace

PresentationRenderedItemSnapshot PresentationRenderedItemSnapshot::make(const PresentationBrowserItem &entry,
                                                                        bool allowsOriginalFileFallback,
                                                                        double thumbnailSize)
{
    const BrowserItem &item = entry.item;
    PresentationRenderedItemSnapshot row;
    row.id = entry.id();
    row.title = item.title;
    row.sourceLabel = sourceLabelOf(item);
    row.availabilityLabel = item.statusSummaryText();
    row.fileTypeDisplayName = item.kindDisplayName();
    row.rating = item.rating;
    row.colorLabelDisplay = item.colorLabelDisplayName();
    row.pixelSizeText = item.dimensionsText();
    row.displayPath = item.pathText();
    // Only the size stands for the data, so a row carries no image bytes; absent and empty data
    // both give 0.
    row.thumbnailDataCount = item.thumbnailData ? static_cast<std::int64_t>(item.thumbnailData->size()) : 0;
    if (item.thumbnailFileURL)
        row.thumbnailFilePath = item.thumbnailFileURL->path();
    // Both bounds are set together or both stay empty, so a missing range differs from one that
    // starts at 0.
    if (item.thumbnailByteRange) {
        row.thumbnailRangeLowerBound = item.thumbnailByteRange->lowerBound;
        row.thumbnailRangeUpperBound = item.thumbnailByteRange->upperBound;
    }
    if (item.fileURL)
        row.filePath = item.fileURL->path();
    row.previewStatus = item.previewStatus;
    row.originalStatus = item.originalStatus;
    row.rotationDegrees = item.rotationDegrees;
    row.isFlippedHorizontally = item.isFlippedHorizontally;
    row.isFlippedVertically = item.isFlippedVertically;
    row.allowsOriginalFileFallback = allowsOriginalFileFallback;
    row.thumbnailSize = thumbnailSize;
    return row;
}

std::vector<PresentationRenderedItemSnapshot>
makeRenderedSnapshots(const std::vector<PresentationBrowserItem> &entries,
                      const std::unordered_set<Uuid> *originalAccessibleItemIDs, double thumbnailSize)
{
    std::vector<PresentationRenderedItemSnapshot> rows;
    rows.reserve(entries.size());
    // A null set grants no entry the fallback. Membership goes by the catalog item's id, so
    // entries showing the same item get the same answer.
    for (const PresentationBrowserItem &entry : entries)
        rows.push_back(PresentationRenderedItemSnapshot::make(
            entry, originalAccessibleItemIDs && originalAccessibleItemIDs->contains(entry.item.id),
            thumbnailSize));
    return rows;
}

namespace {

// The moves as the steps define them, searching and shifting the working list: quadratic, for
// lists that name an identifier twice.
std::vector<PresentationRenderedItemMove> movesBySearching(const std::vector<Uuid> &oldIDs,
                                                           const std::vector<Uuid> &newIDs)
{
    // For old A B C and new C A B, C is found at 2 and brought to 0. The list is then C A B, the
    // rest matches, and the result is the single move 2 to 0.
    std::vector<Uuid> working = oldIDs;
    std::vector<PresentationRenderedItemMove> result;
    for (std::size_t i = 0; i < newIDs.size(); ++i) {
        if (i >= working.size())
            return {};
        if (working[i] == newIDs[i])
            continue;
        // The rows before i are already in place, so the row sought stands at i or after it.
        const auto found =
            std::find(working.begin() + static_cast<std::ptrdiff_t>(i), working.end(), newIDs[i]);
        if (found == working.end())
            return {};
        const auto j = found - working.begin();
        // Takes the row out at j and puts it in at i: the rows between shift one place right and
        // keep their order, as they do when the move is applied.
        std::rotate(working.begin() + static_cast<std::ptrdiff_t>(i), found, found + 1);
        result.push_back({static_cast<std::int64_t>(j), static_cast<std::int64_t>(i)});
    }
    // Catches an old list with rows left over: A B against A passes the loop without a mismatch
    // but is no reordering.
    if (working != newIDs)
        return {};
    return result;
}

// Counts, over old positions, the rows not yet brought into place (a Fenwick tree).
class UnplacedRows {
public:
    // Slot 0 is unused, and each slot passes its finished total to its parent, which builds the
    // tree in one linear pass. For 4 rows the slots 1 to 4 hold 1, 2, 1, 4.
    explicit UnplacedRows(std::size_t count) : tree_(count + 1, 0)
    {
        for (std::size_t i = 1; i <= count; ++i) {
            tree_[i] += 1;
            if (const std::size_t parent = i + lowestBit(i); parent <= count)
                tree_[parent] += tree_[i];
        }
    }
    // To be called once per position; a second call would take the same row off the counts again.
    void place(std::size_t position)
    {
        for (std::size_t i = position + 1; i < tree_.size(); i += lowestBit(i))
            tree_[i] -= 1;
    }
    // The unplaced rows before the position.
    std::int64_t before(std::size_t position) const
    {
        std::int64_t count = 0;
        // Sums disjoint ranges while clearing the lowest bit: before(3) adds slots 3 and 2, which
        // together cover positions 0 to 2.
        for (std::size_t i = position; i > 0; i -= lowestBit(i))
            count += tree_[i];
        return count;
    }

private:
    // Adding one to the complement negates in unsigned arithmetic, which leaves only the lowest
    // set bit: 6 gives 2.
    static std::size_t lowestBit(std::size_t i) { return i & (~i + 1); }
    std::vector<std::int64_t> tree_;
};

} // namespace

std::vector<PresentationRenderedItemMove>
PresentationRenderedItemDiff::movesBetween(const std::vector<Uuid> &oldIDs, const std::vector<Uuid> &newIDs)
{
    std::unordered_map<Uuid, std::int64_t> oldPositions;
    std::unordered_map<Uuid, std::int64_t> newPositions;
    if (holdsRepeats(oldIDs, oldPositions) || holdsRepeats(newIDs, newPositions))
        return movesBySearching(oldIDs, newIDs);
    // Without repeats, lists of different length can't be reorderings of each other.
    if (oldIDs.size() != newIDs.size())
        return {};
    // The same moves without shifting a list: the working list is always the rows placed so far
    // followed by the old rows not yet placed, in their old order, so a row's place in it is i
    // plus the unplaced rows that stood before it.
    UnplacedRows unplaced(oldIDs.size());
    std::vector<bool> placed(oldIDs.size(), false);
    std::size_t firstUnplaced = 0;
    std::vector<PresentationRenderedItemMove> result;
    for (std::size_t i = 0; i < newIDs.size(); ++i) {
        const auto found = oldPositions.find(newIDs[i]);
        if (found == oldPositions.end())
            return {};
        const auto position = static_cast<std::size_t>(found->second);
        // The index only moves forward, so all these scans together pass over the list once.
        while (firstUnplaced < placed.size() && placed[firstUnplaced])
            ++firstUnplaced;
        // The first unplaced row already stands at i and needs no move. For old A B C and new B C
        // A, B moves from 0 + 1 to 0; C then moves from 1 + 1 to 1, as only A is unplaced before
        // it; A needs none.
        if (position != firstUnplaced)
            result.push_back(
                {static_cast<std::int64_t>(i) + unplaced.before(position), static_cast<std::int64_t>(i)});
        unplaced.place(position);
        placed[position] = true;
    }
    return result;
}

PresentationRenderedItemDiff
PresentationRenderedItemDiff::make(const std::vector<PresentationRenderedItemSnapshot> &oldRows,
                                   const std::vector<PresentationRenderedItemSnapshot> &newRows)
{
    PresentationRenderedItemDiff diff;
    const std::vector<Uuid> oldIDs = idsOf(oldRows);
    const std::vector<Uuid> newIDs = idsOf(newRows);
    if (oldIDs == newIDs) {
        // The same rows in the same order, the common update: only reloads, unless an
        // identifier repeats.
        std::unordered_map<Uuid, std::int64_t> positions;
        if (holdsRepeats(newIDs, positions)) {
            diff.requiresFullReload = true;
            return diff;
        }
        // The identifiers match index by index, so rows can be compared directly without a lookup.
        for (std::size_t i = 0; i < newRows.size(); ++i)
            if (!(oldRows[i] == newRows[i]))
                diff.reloadIndexes.push_back(static_cast<std::int64_t>(i));
        return diff;
    }
    // These maps serve twice: for membership while collecting deletions and insertions, and
    // oldPositions again to find the old row when looking for reloads.
    std::unordered_map<Uuid, std::int64_t> oldPositions;
    std::unordered_map<Uuid, std::int64_t> newPositions;
    if (holdsRepeats(oldIDs, oldPositions) || holdsRepeats(newIDs, newPositions)) {
        diff.requiresFullReload = true;
        return diff;
    }

    // The surviving ids, once in old order and once in new. For old A B C and new A C D both are A
    // C, with 1 deleted and 2 inserted, so nothing has moved.
    std::vector<Uuid> commonOld;
    commonOld.reserve(oldIDs.size());
    for (std::size_t i = 0; i < oldIDs.size(); ++i) {
        if (newPositions.contains(oldIDs[i]))
            commonOld.push_back(oldIDs[i]);
        else
            diff.deletedIndexes.push_back(static_cast<std::int64_t>(i));
    }
    std::vector<Uuid> commonNew;
    commonNew.reserve(newIDs.size());
    for (std::size_t i = 0; i < newIDs.size(); ++i) {
        if (oldPositions.contains(newIDs[i]))
            commonNew.push_back(newIDs[i]);
        else
            diff.insertedIndexes.push_back(static_cast<std::int64_t>(i));
    }

    if (commonOld != commonNew) {
        // A reorder is never told together with insertions or deletions.
        if (!diff.deletedIndexes.empty() || !diff.insertedIndexes.empty()) {
            diff.requiresFullReload = true;
            return diff;
        }
        // With no deletions or insertions and no repeats, both lists hold the same ids, so the
        // linear path applies.
        diff.moves = movesBetween(oldIDs, newIDs);
        // An empty result here would hide a change of order, so it becomes a full reload.
        if (diff.moves.empty()) {
            diff.requiresFullReload = true;
            return diff;
        }
    }

    for (std::size_t i = 0; i < newRows.size(); ++i) {
        const auto old = oldPositions.find(newIDs[i]);
        // An inserted row has no old counterpart to compare with and is already told by
        // insertedIndexes.
        if (old == oldPositions.end())
            continue;
        if (!(oldRows[static_cast<std::size_t>(old->second)] == newRows[i]))
            diff.reloadIndexes.push_back(static_cast<std::int64_t>(i));
    }
    return diff;
}

} // namespace pondlark
