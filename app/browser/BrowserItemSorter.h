// The displayed order of a window's items: by the user's sort key, or by the rank of a similarity
// result or the groups of a duplicates result. Every order ends on the input position, so it is
// total and repeatable; the random key is a shuffle fixed by its seed.
#pragma once

#include "browser/BrowserSortKey.h"
#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

// A text a key compares, with its natural sort key: collating each text once, not once per
// comparison, is what makes a text sort affordable.
struct BrowserSortText {
    std::string key;
    std::string text;
};

// A text key's order worked out once for a whole list: its positions in ascending order (ties by
// position) and each position's dense rank in it (equal texts share a rank, no text ranks last).
// Any subset of the list then sorts by comparing integers, in either direction.
struct BrowserSortTextRanks {
    std::vector<std::uint32_t> rankByPosition;
    std::vector<std::uint32_t> ascendingPositions;

    static BrowserSortTextRanks of(std::span<const std::optional<BrowserSortText>> texts);
};

struct BrowserItemSorter {
    BrowserSortKey sortKey = BrowserSortKey::manual;
    bool sortAscending = true;
    std::uint64_t randomSeed = 0;
    std::unordered_set<Uuid> missingOriginalFileItemIDs;
    std::unordered_map<Uuid, std::int64_t> originalFileSizeByItemID;
    // Present only while the similar-images filter is active and has ranks.
    std::optional<std::unordered_map<Uuid, std::int64_t>> similarityRankByItemID;
    // Present only while the duplicates filter is active and has groups.
    std::optional<std::unordered_map<Uuid, QString>> duplicateGroupKeyByItemID;

    std::vector<BrowserItem> sorted(const std::vector<BrowserItem> &items) const;
    // The same in storage of at least the given capacity.
    std::vector<BrowserItem> sorted(const std::vector<BrowserItem> &items, std::size_t capacity) const;
    // The positions of the items in displayed order; sorted() is this applied to the items.
    std::vector<std::size_t> sortedPositions(const std::vector<BrowserItem> &items) const;
    // The same over items held elsewhere. For a text key, texts (when not empty) hold each item's
    // sortTexts entry, in the items' order, so that texts collated once serve many sorts.
    std::vector<std::size_t>
    sortedPositions(std::span<const BrowserItem *const> items,
                    std::span<const std::optional<BrowserSortText> *const> texts = {}) const;
    // The same for increasing positions into the list that ranks were made of, by this sorter's
    // direction: what sortedPositions gives for those items and the list's texts.
    std::vector<std::size_t> sortedPositions(std::span<const std::size_t> listPositions,
                                             const BrowserSortTextRanks &ranks) const;
    // True when the order is by the sort key and the key compares texts.
    bool sortsByText() const;
    // The collated text value of the sort key for every item, in their order, spread over the
    // physical cores; absent where the item has no value.
    std::vector<std::optional<BrowserSortText>> sortTexts(std::span<const BrowserItem *const> items) const;
    bool areInIncreasingOrder(const BrowserItem &left, std::size_t leftPosition, const BrowserItem &right,
                              std::size_t rightPosition) const;
    // -1 when left comes first in ascending order, 1 when right does, 0 when they tie.
    int compare(const BrowserItem &left, const BrowserItem &right, BrowserSortKey key) const;

    // Nothing for a known missing original; else the size read from disk, else the metadata's.
    std::optional<std::int64_t> originalFileSize(const BrowserItem &item) const;
    std::uint64_t randomHash(const Uuid &id) const;

    // The value of one item that a key compares, computed once per item for a sort.
    struct Value {
        std::optional<std::string> text;
        std::optional<double> date;
        std::optional<std::int64_t> number;
        std::optional<std::uint64_t> unsignedNumber;
    };
    Value value(const BrowserItem &item, BrowserSortKey key) const;
    static int compareValues(const Value &left, const Value &right, BrowserSortKey key);
};

// Puts items[positions[k]] at k for every k, moving each item once; positions is a permutation.
void applyPositions(std::vector<BrowserItem> &items, const std::vector<std::size_t> &positions);

// Sorted naturally, joined with ", ", trimmed; absent when empty.
std::optional<QString> joinedSortText(const QStringList &texts);
int compareOptionalDates(const std::optional<double> &left, const std::optional<double> &right);
int compareOptionalTexts(const std::optional<QString> &left, const std::optional<QString> &right);
// Country, state, city and location joined with "|": at most one path.
QStringList placePath(const BrowserItem &item);
// Width times height, unsigned: each can reach 4,294,967,295 in a file header.
std::optional<std::uint64_t> pixelArea(const std::optional<std::int64_t> &width,
                                       const std::optional<std::int64_t> &height);

} // namespace pondlark
