// Sorting a window's items by key, similarity rank or duplicate group, always totally.
#include "browser/BrowserItemSorter.h"

#include "items/ItemSlices.h"
#include "items/BrowserText.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {

// Ascending comparison in which a present value comes before a missing one and two missing ones
// tie: 5 against nothing gives -1. Only < is used on the values, so T needs no other operator.
template <class T> int compareMissingLast(const std::optional<T> &left, const std::optional<T> &right)
{
    if (left && right)
        return *left < *right ? -1 : (*right < *left ? 1 : 0);
    if (left)
        return -1;
    if (right)
        return 1;
    return 0;
}

int compareTexts(const std::optional<std::string> &left, const std::optional<std::string> &right)
{
    if (left && right)
        return text::naturalCompare(*left, *right);
    return compareMissingLast(left, right);
}

// Trims before converting, so a blank text becomes a missing value and is ordered with the items
// that have none.
std::optional<std::string> optionalSortText(const std::optional<QString> &text)
{
    return utf8Text(trimmedOrAbsent(text));
}

enum class ValueKind { none, unsignedNumber, date, number, text };

// Names the one member of Value that a key compares, and must agree with what value() fills. A key
// not listed here counts as text; if value() sets no text for it, all items tie and the input
// order stays.
ValueKind valueKind(BrowserSortKey key)
{
    switch (key) {
    case BrowserSortKey::manual:
        return ValueKind::none;
    case BrowserSortKey::random:
    case BrowserSortKey::dimensions:
        return ValueKind::unsignedNumber;
    case BrowserSortKey::date:
    case BrowserSortKey::captureDate:
    case BrowserSortKey::createdDate:
    case BrowserSortKey::modifiedDate:
        return ValueKind::date;
    case BrowserSortKey::fileSize:
    case BrowserSortKey::pixelWidth:
    case BrowserSortKey::pixelHeight:
    case BrowserSortKey::rating:
        return ValueKind::number;
    default:
        return ValueKind::text;
    }
}

// Builds the number byte by byte, so it is the same on machines of either byte order: bytes 1, 2
// and six zeros give 513. The cast comes before the shift because shifts reach 56 bits.
std::uint64_t littleEndian(const Uuid::Bytes &bytes, std::size_t offset)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}

} // namespace

std::optional<std::uint64_t> pixelArea(const std::optional<std::int64_t> &width,
                                       const std::optional<std::int64_t> &height)
{
    // An unknown side makes the area unknown, whereas a negative side gives a known area of 0: -5
    // by 100 is ordered as the smallest, not as missing.
    if (!width || !height)
        return std::nullopt;
    // A negative size is damage, not a size: it counts as zero. A product beyond 64 bits (only
    // from damaged headers) saturates rather than wrapping into a small area.
    const auto w = static_cast<std::uint64_t>(std::max<std::int64_t>(*width, 0));
    const auto h = static_cast<std::uint64_t>(std::max<std::int64_t>(*height, 0));
    std::uint64_t area = 0;
    if (__builtin_mul_overflow(w, h, &area))
        return std::numeric_limits<std::uint64_t>::max();
    return area;
}

// Sorts a copy first, so the order in which the texts were added has no effect: zoo, ant and ant,
// zoo both become "ant, zoo".
std::optional<QString> joinedSortText(const QStringList &texts)
{
    QStringList sorted = texts;
    sortNaturally(sorted);
    return trimmedOrAbsent(sorted.join(QStringLiteral(", ")));
}

int compareOptionalDates(const std::optional<double> &left, const std::optional<double> &right)
{
    return compareMissingLast(left, right);
}

int compareOptionalTexts(const std::optional<QString> &left, const std::optional<QString> &right)
{
    return compareTexts(optionalSortText(left), optionalSortText(right));
}

QStringList placePath(const BrowserItem &item)
{
    if (!item.metadata)
        return {};
    QStringList parts;
    // Empty levels are left out rather than kept as gaps: France with no state and the city Paris
    // gives France|Paris.
    for (const OptionalText *part :
         {&item.metadata->country, &item.metadata->state, &item.metadata->city, &item.metadata->location}) {
        if (auto trimmed = trimmedOrAbsent(*part))
            parts.push_back(*trimmed);
    }
    if (parts.isEmpty())
        return {};
    return {parts.join(u'|')};
}

std::optional<std::int64_t> BrowserItemSorter::originalFileSize(const BrowserItem &item) const
{
    if (missingOriginalFileItemIDs.contains(item.id))
        return std::nullopt;
    if (const auto found = originalFileSizeByItemID.find(item.id); found != originalFileSizeByItemID.end())
        return found->second;
    if (item.metadata)
        return item.metadata->fileSizeBytes;
    return std::nullopt;
}

// Mixes the seed with both halves of the ID, so one seed gives an item the same value at every
// sort and wherever it stands in the list. The arithmetic is unsigned and wraps modulo 2^64.
// Changing a constant or a shift changes the order that a given seed produces.
std::uint64_t BrowserItemSorter::randomHash(const Uuid &id) const
{
    const std::uint64_t a = littleEndian(id.bytes(), 0);
    const std::uint64_t b = littleEndian(id.bytes(), 8);
    std::uint64_t z =
        (randomSeed ^ (a * 0x9E3779B97F4A7C15ULL) ^ (b * 0xC2B2AE3D27D4EB4FULL)) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Fills at most one member, the one valueKind() names for the key, and leaves the rest absent.
// Manual fills none.
BrowserItemSorter::Value BrowserItemSorter::value(const BrowserItem &item, BrowserSortKey key) const
{
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    // For an item without metadata this yields an empty value of the member's own type, so the
    // cases that use it need no null check.
    const auto fromMetadata = [metadata](auto member) {
        return metadata ? metadata->*member : decltype(metadata->*member){};
    };
    Value value;
    switch (key) {
    case BrowserSortKey::manual:
        break;
    case BrowserSortKey::random:
        value.unsignedNumber = randomHash(item.id);
        break;
    case BrowserSortKey::fileName:
        value.text = utf8Text(item.title);
        break;
    case BrowserSortKey::date:
        value.date = item.sortDate();
        break;
    case BrowserSortKey::captureDate:
        value.date = fromMetadata(&BrowserItemMetadata::captureDate);
        break;
    case BrowserSortKey::createdDate:
        value.date = fromMetadata(&BrowserItemMetadata::createdAt);
        break;
    case BrowserSortKey::modifiedDate:
        value.date = fromMetadata(&BrowserItemMetadata::modifiedAt);
        break;
    case BrowserSortKey::fileSize:
        value.number = originalFileSize(item);
        break;
    case BrowserSortKey::dimensions:
        if (metadata)
            value.unsignedNumber = pixelArea(metadata->pixelWidth, metadata->pixelHeight);
        break;
    case BrowserSortKey::pixelWidth:
        value.number = fromMetadata(&BrowserItemMetadata::pixelWidth);
        break;
    case BrowserSortKey::pixelHeight:
        value.number = fromMetadata(&BrowserItemMetadata::pixelHeight);
        break;
    case BrowserSortKey::rating:
        value.number = item.rating;
        break;
    case BrowserSortKey::label:
        value.text = utf8Text(item.colorLabelDisplayName());
        break;
    case BrowserSortKey::fileType:
        value.text = utf8Text(item.kindDisplayName());
        break;
    case BrowserSortKey::path:
        value.text = utf8Text(item.pathText());
        break;
    case BrowserSortKey::volume:
        value.text = optionalSortText(item.volumeName);
        break;
    case BrowserSortKey::originalStatus:
        value.text = utf8Text(displayText(item.originalStatus));
        break;
    case BrowserSortKey::catalogSet:
        value.text = optionalSortText(joinedSortText(item.catalogSets));
        break;
    case BrowserSortKey::keyword:
        value.text = optionalSortText(joinedSortText(item.keywords));
        break;
    case BrowserSortKey::people:
        value.text = optionalSortText(joinedSortText(item.people));
        break;
    case BrowserSortKey::place:
        value.text = optionalSortText(joinedSortText(placePath(item)));
        break;
    case BrowserSortKey::creator:
        value.text = optionalSortText(fromMetadata(&BrowserItemMetadata::creator));
        break;
    case BrowserSortKey::camera:
        value.text = optionalSortText(item.cameraText());
        break;
    case BrowserSortKey::software:
        value.text = optionalSortText(fromMetadata(&BrowserItemMetadata::software));
        break;
    case BrowserSortKey::aiGenerator:
        value.text = optionalSortText(fromMetadata(&BrowserItemMetadata::aiGenerator));
        break;
    }
    return value;
}

// Both values must come from value() with this same key, since only the member of the key's kind
// is read. Manual always ties, which leaves the decision to the position.
int BrowserItemSorter::compareValues(const Value &left, const Value &right, BrowserSortKey key)
{
    switch (valueKind(key)) {
    case ValueKind::none:
        return 0;
    case ValueKind::unsignedNumber:
        return compareMissingLast(left.unsignedNumber, right.unsignedNumber);
    case ValueKind::date:
        return compareOptionalDates(left.date, right.date);
    case ValueKind::number:
        return compareMissingLast(left.number, right.number);
    case ValueKind::text:
        return compareTexts(left.text, right.text);
    }
    return 0;
}

int BrowserItemSorter::compare(const BrowserItem &left, const BrowserItem &right, BrowserSortKey key) const
{
    return compareValues(value(left, key), value(right, key), key);
}

namespace {

enum class Order { similarity, duplicates, key };

// Similarity ranks win over duplicate groups, and both win over the sort key. An empty map counts
// as no map.
Order orderOf(const BrowserItemSorter &sorter)
{
    if (sorter.similarityRankByItemID && !sorter.similarityRankByItemID->empty())
        return Order::similarity;
    if (sorter.duplicateGroupKeyByItemID && !sorter.duplicateGroupKeyByItemID->empty())
        return Order::duplicates;
    return Order::key;
}

// Call only when orderOf() gave similarity, which proves that the map is present. An item without
// a rank gets the largest value and so comes after the ranked ones.
std::int64_t rankOf(const BrowserItemSorter &sorter, const BrowserItem &item)
{
    const auto found = sorter.similarityRankByItemID->find(item.id);
    return found == sorter.similarityRankByItemID->end() ? std::numeric_limits<std::int64_t>::max()
                                                         : found->second;
}

// Call only for the duplicates order, for the same reason. Items without a group share one empty
// key and therefore stand together.
QString groupKeyOf(const BrowserItemSorter &sorter, const BrowserItem &item)
{
    const auto found = sorter.duplicateGroupKeyByItemID->find(item.id);
    return found == sorter.duplicateGroupKeyByItemID->end() ? QString() : found->second;
}

// The displayed order from a key comparison c of the items at positions i and j.
bool keyOrderLess(const BrowserItemSorter &sorter, int c, bool leftHasValue, bool rightHasValue,
                  std::size_t i, std::size_t j)
{
    // Ties keep list order in both directions, and since two different items never share a
    // position, the unstable std::sort still gives a repeatable result.
    if (c == 0)
        return i < j;
    // Known sizes first in both directions: a missing original is no reason to lead the list.
    if (sorter.sortKey == BrowserSortKey::fileSize && leftHasValue != rightHasValue)
        return leftHasValue;
    // Descending swaps the whole result, missing values included: ratings 3, none, 5 come out as
    // none, 5, 3, while file sizes are caught above and keep the missing ones last.
    return sorter.sortAscending ? c < 0 : c > 0;
}

BrowserSortText keyed(std::string text)
{
    std::string key = text::naturalSortKey(text);
    return {std::move(key), std::move(text)};
}

// Has to order texts as text::naturalCompare does, because areInIncreasingOrder() uses that one
// for the same orders.
int compareKeyed(const BrowserSortText &left, const BrowserSortText &right)
{
    return text::naturalCompareKeyed(left.key, left.text, right.key, right.text);
}

// Sorting small records of one value and a position keeps the sort within the cache; the items
// themselves are read once each, to make the records.
template <class Slot, class Less>
std::vector<std::size_t> positionsInOrder(std::vector<Slot> &slots, Less less)
{
    // std::sort does not keep equal elements in order, so less must itself end on the position.
    std::sort(slots.begin(), slots.end(), less);
    std::vector<std::size_t> positions;
    positions.reserve(slots.size());
    for (const Slot &slot : slots)
        positions.push_back(slot.position);
    return positions;
}

template <class T> struct ValueSlot {
    T value;
    std::size_t position;
};

// Extracts each item's value once, so costly values such as hashes are not recomputed in the
// comparisons. T must be an optional, as its has_value() feeds the rule for missing sizes.
template <class T, class Extract>
std::vector<std::size_t> positionsByValue(std::span<const BrowserItem *const> items, Extract extract,
                                          const auto &compareValue, const BrowserItemSorter &sorter)
{
    std::vector<ValueSlot<T>> slots;
    slots.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        slots.push_back({extract(*items[i]), i});
    return positionsInOrder(slots, [&](const ValueSlot<T> &l, const ValueSlot<T> &r) {
        return keyOrderLess(sorter, compareValue(l.value, r.value), l.value.has_value(), r.value.has_value(),
                            l.position, r.position);
    });
}

// Sorts pointers to the texts, so the strings stay where they are while slots move. Each pointer
// must be non-null and stay valid during the call, and the result has one position per text, so
// texts must match the items one to one.
std::vector<std::size_t> positionsByText(std::span<const std::optional<BrowserSortText> *const> texts,
                                         const BrowserItemSorter &sorter)
{
    using Slot = ValueSlot<const std::optional<BrowserSortText> *>;
    std::vector<Slot> slots;
    slots.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        slots.push_back({texts[i], i});
    return positionsInOrder(slots, [&](const Slot &l, const Slot &r) {
        const std::optional<BrowserSortText> &left = *l.value, &right = *r.value;
        const int c = left && right ? compareKeyed(*left, *right) : (left ? -1 : (right ? 1 : 0));
        return keyOrderLess(sorter, c, left.has_value(), right.has_value(), l.position, r.position);
    });
}

} // namespace

// Decides for one pair what sortedPositions() decides for a list, so a change to either order has
// to be made in both. Similarity and duplicate orders ignore sortAscending. The positions must be
// distinct for the answer to be total.
bool BrowserItemSorter::areInIncreasingOrder(const BrowserItem &left, std::size_t leftPosition,
                                             const BrowserItem &right, std::size_t rightPosition) const
{
    switch (orderOf(*this)) {
    case Order::similarity: {
        const std::int64_t l = rankOf(*this, left), r = rankOf(*this, right);
        if (l != r)
            return l < r;
        return leftPosition < rightPosition;
    }
    case Order::duplicates: {
        const std::pair<QString, QString> texts[] = {{groupKeyOf(*this, left), groupKeyOf(*this, right)},
                                                     {left.title, right.title},
                                                     {left.pathText(), right.pathText()}};
        // The first text that differs decides: group, then title, then path; the position settles
        // full ties.
        for (const auto &[l, r] : texts) {
            if (const int c = text::naturalCompare(utf8Text(l), utf8Text(r)); c != 0)
                return c < 0;
        }
        return leftPosition < rightPosition;
    }
    case Order::key:
        break;
    }
    if (sortKey == BrowserSortKey::manual)
        return leftPosition < rightPosition;
    const Value l = value(left, sortKey), r = value(right, sortKey);
    // Passing the number flags for every key is enough, since keyOrderLess() reads them only for
    // file size, which is a number.
    return keyOrderLess(*this, compareValues(l, r, sortKey), l.number.has_value(), r.number.has_value(),
                        leftPosition, rightPosition);
}

BrowserSortTextRanks BrowserSortTextRanks::of(std::span<const std::optional<BrowserSortText>> texts)
{
    const auto textCompare = [&](std::size_t l, std::size_t r) {
        const std::optional<BrowserSortText> &left = texts[l], &right = texts[r];
        return left && right ? compareKeyed(*left, *right) : (left ? -1 : (right ? 1 : 0));
    };
    // Positions are held in 32 bits, so the list must stay below 2^32 entries.
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint32_t l, std::uint32_t r) {
        const int c = textCompare(l, r);
        return c != 0 ? c < 0 : l < r;
    });
    BrowserSortTextRanks ranks;
    ranks.rankByPosition.resize(texts.size());
    std::uint32_t rank = 0;
    // The rank rises only where neighbours differ. For the texts b, none, a, b the order is 2, 0,
    // 3, 1 and the ranks by position are 1, 2, 0, 1: both b share rank 1 and the missing text is
    // last.
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && textCompare(order[k - 1], order[k]) != 0)
            ++rank;
        ranks.rankByPosition[order[k]] = rank;
    }
    ranks.ascendingPositions = std::move(order);
    return ranks;
}

// Returns indexes into listPositions, not positions in the whole list. The entries must be
// distinct, below the ranked list's length and increasing, because ties follow the whole list's
// order and that has to be the subset's order too.
std::vector<std::size_t> BrowserItemSorter::sortedPositions(std::span<const std::size_t> listPositions,
                                                            const BrowserSortTextRanks &ranks) const
{
    const std::vector<std::uint32_t> &ascending = ranks.ascendingPositions;
    constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
    // The walk over the whole ranked list beats a sort of the subset by far, since it compares
    // nothing; the index of each chosen position is where it sits in listPositions.
    std::vector<std::uint32_t> indexOf(ascending.size(), absent);
    // With ascending positions 2, 0, 3, 1 and listPositions 0, 1, 3, the ascending walk skips 2
    // and gives indexes 0, 2, 1.
    for (std::size_t k = 0; k < listPositions.size(); ++k)
        indexOf[listPositions[k]] = static_cast<std::uint32_t>(k);
    std::vector<std::size_t> positions;
    positions.reserve(listPositions.size());
    const auto emit = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (const std::uint32_t index = indexOf[ascending[k]]; index != absent)
                positions.push_back(index);
        }
    };
    if (sortAscending) {
        emit(0, ascending.size());
        return positions;
    }
    // Descending reverses the groups of equal texts, not the ties inside them, which stay in
    // list order as every order ends on the position.
    std::size_t end = ascending.size();
    // Takes one group of equal ranks at a time from the end and emits it forwards. In the same
    // example with ranks 1, 2, 0, 1 the groups are 1, then 0 and 3, then 2, which gives indexes 1,
    // 0, 2.
    while (end > 0) {
        const std::uint32_t rank = ranks.rankByPosition[ascending[end - 1]];
        std::size_t begin = end - 1;
        while (begin > 0 && ranks.rankByPosition[ascending[begin - 1]] == rank)
            --begin;
        emit(begin, end);
        end = begin;
    }
    return positions;
}

// False while similarity ranks or duplicate groups are in force, even with a text key, as collated
// texts would not be used then.
bool BrowserItemSorter::sortsByText() const
{
    return orderOf(*this) == Order::key && valueKind(sortKey) == ValueKind::text;
}

std::vector<std::optional<BrowserSortText>>
BrowserItemSorter::sortTexts(std::span<const BrowserItem *const> items) const
{
    // Sized in full before the slices start: each slice writes only its own elements, so they need
    // no lock, and no growth can move the storage under them.
    std::vector<std::optional<BrowserSortText>> texts(items.size());
    // Collation dominates a text sort; each item's key is independent of the others'.
    forEachItemSlice(items.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (std::optional<std::string> text = value(*items[i], sortKey).text)
                texts[i] = keyed(std::move(*text));
        }
    });
    return texts;
}

std::vector<std::size_t> BrowserItemSorter::sortedPositions(const std::vector<BrowserItem> &items) const
{
    std::vector<const BrowserItem *> pointers;
    pointers.reserve(items.size());
    for (const BrowserItem &item : items)
        pointers.push_back(&item);
    return sortedPositions(pointers);
}

std::vector<std::size_t>
BrowserItemSorter::sortedPositions(std::span<const BrowserItem *const> items,
                                   std::span<const std::optional<BrowserSortText> *const> texts) const
{
    switch (orderOf(*this)) {
    case Order::similarity: {
        struct Slot {
            std::int64_t rank;
            std::size_t position;
        };
        std::vector<Slot> slots;
        slots.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            slots.push_back({rankOf(*this, *items[i]), i});
        return positionsInOrder(slots, [](const Slot &l, const Slot &r) {
            return l.rank != r.rank ? l.rank < r.rank : l.position < r.position;
        });
    }
    case Order::duplicates: {
        struct Slot {
            BrowserSortText groupKey, title, path;
            std::size_t position;
        };
        std::vector<Slot> slots;
        slots.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            slots.push_back({keyed(utf8Text(groupKeyOf(*this, *items[i]))), keyed(utf8Text(items[i]->title)),
                             keyed(utf8Text(items[i]->pathText())), i});
        return positionsInOrder(slots, [](const Slot &l, const Slot &r) {
            for (const auto member : {&Slot::groupKey, &Slot::title, &Slot::path}) {
                if (const int c = compareKeyed(l.*member, r.*member); c != 0)
                    return c < 0;
            }
            return l.position < r.position;
        });
    }
    case Order::key:
        break;
    }
    const BrowserSortKey key = sortKey;
    const auto compareMissing = [](const auto &l, const auto &r) { return compareMissingLast(l, r); };
    switch (valueKind(key)) {
    case ValueKind::none:
        break;
    case ValueKind::unsignedNumber:
        return positionsByValue<std::optional<std::uint64_t>>(
            items, [&](const BrowserItem &item) { return value(item, key).unsignedNumber; }, compareMissing,
            *this);
    case ValueKind::date:
        return positionsByValue<std::optional<double>>(
            items, [&](const BrowserItem &item) { return value(item, key).date; }, compareOptionalDates,
            *this);
    case ValueKind::number:
        return positionsByValue<std::optional<std::int64_t>>(
            items, [&](const BrowserItem &item) { return value(item, key).number; }, compareMissing, *this);
    case ValueKind::text: {
        // Given texts are used as they are, so they must have been made with the current sort key.
        if (!texts.empty())
            return positionsByText(texts, *this);
        // Has to outlive the sort, as the pointers below refer into it.
        const std::vector<std::optional<BrowserSortText>> owned = sortTexts(items);
        std::vector<const std::optional<BrowserSortText> *> pointers;
        pointers.reserve(owned.size());
        for (const std::optional<BrowserSortText> &text : owned)
            pointers.push_back(&text);
        return positionsByText(pointers, *this);
    }
    }
    // Reached for the manual key: the input order is the answer, and sortAscending does not
    // reverse it.
    std::vector<std::size_t> positions(items.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    return positions;
}

// Follows each cycle of the permutation once with a single item set aside. With items a, b, c and
// positions 2, 0, 1: a is set aside, c moves to 0, b to 2, and a fills the last hole at 1, giving
// c, a, b.
void applyPositions(std::vector<BrowserItem> &items, const std::vector<std::size_t> &positions)
{
    std::vector<bool> placed(items.size(), false);
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (placed[start] || positions[start] == start)
            continue;
        BrowserItem first = std::move(items[start]);
        std::size_t hole = start;
        // Ends when the hole is to receive the item set aside. That relies on positions being a
        // permutation; with a repeated entry such as 1, 2, 1 the walk from 0 would never get back
        // to 0.
        while (positions[hole] != start) {
            items[hole] = std::move(items[positions[hole]]);
            placed[hole] = true;
            hole = positions[hole];
        }
        items[hole] = std::move(first);
        placed[hole] = true;
    }
}

std::vector<BrowserItem> BrowserItemSorter::sorted(const std::vector<BrowserItem> &items) const
{
    return sorted(items, items.size());
}

std::vector<BrowserItem> BrowserItemSorter::sorted(const std::vector<BrowserItem> &items, std::size_t capacity) const
{
    // Copying in input order reads the items and the texts they share front to back; the moves
    // that then put them in place touch no shared text. Copying in sorted order instead jumps
    // across memory for every field and costs most of the sort.
    std::vector<BrowserItem> result;
    // Reserving before the assign keeps the spare room, as assign does not reallocate when the
    // capacity suffices; a capacity below the item count has no effect.
    result.reserve(std::max(capacity, items.size()));
    result.assign(items.begin(), items.end());
    applyPositions(result, sortedPositions(items));
    return result;
}

} // namespace pondlark
