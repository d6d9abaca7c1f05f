// Sorting a window's items by key, similarity rank or duplicate group, always totally.
#include "browser/BrowserItemSorter.h"

#include "browser/BrowserText.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {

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

std::optional<std::string> optionalSortText(const std::optional<QString> &text)
{
    return utf8Text(trimmedOrAbsent(text));
}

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
    for (const std::optional<QString> *part :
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

BrowserItemSorter::Value BrowserItemSorter::value(const BrowserItem &item, BrowserSortKey key) const
{
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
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

int BrowserItemSorter::compareValues(const Value &left, const Value &right, BrowserSortKey key)
{
    switch (key) {
    case BrowserSortKey::manual:
        return 0;
    case BrowserSortKey::random:
    case BrowserSortKey::dimensions:
        return compareMissingLast(left.unsignedNumber, right.unsignedNumber);
    case BrowserSortKey::date:
    case BrowserSortKey::captureDate:
    case BrowserSortKey::createdDate:
    case BrowserSortKey::modifiedDate:
        return compareOptionalDates(left.date, right.date);
    case BrowserSortKey::fileSize:
    case BrowserSortKey::pixelWidth:
    case BrowserSortKey::pixelHeight:
    case BrowserSortKey::rating:
        return compareMissingLast(left.number, right.number);
    default:
        return compareTexts(left.text, right.text);
    }
}

int BrowserItemSorter::compare(const BrowserItem &left, const BrowserItem &right, BrowserSortKey key) const
{
    return compareValues(value(left, key), value(right, key), key);
}

namespace {

// What one position of the input brings to the comparison, computed once per sort.
struct Prepared {
    std::int64_t rank = 0;
    std::string groupKey;
    std::string title;
    std::string path;
    BrowserItemSorter::Value value;
};

enum class Order { similarity, duplicates, key };

Order orderOf(const BrowserItemSorter &sorter)
{
    if (sorter.similarityRankByItemID && !sorter.similarityRankByItemID->empty())
        return Order::similarity;
    if (sorter.duplicateGroupKeyByItemID && !sorter.duplicateGroupKeyByItemID->empty())
        return Order::duplicates;
    return Order::key;
}

Prepared prepare(const BrowserItemSorter &sorter, Order order, const BrowserItem &item)
{
    Prepared p;
    switch (order) {
    case Order::similarity: {
        const auto found = sorter.similarityRankByItemID->find(item.id);
        p.rank = found == sorter.similarityRankByItemID->end() ? std::numeric_limits<std::int64_t>::max()
                                                               : found->second;
        break;
    }
    case Order::duplicates:
        if (const auto found = sorter.duplicateGroupKeyByItemID->find(item.id);
            found != sorter.duplicateGroupKeyByItemID->end())
            p.groupKey = utf8Text(found->second);
        p.title = utf8Text(item.title);
        p.path = utf8Text(item.pathText());
        break;
    case Order::key:
        p.value = sorter.value(item, sorter.sortKey);
        break;
    }
    return p;
}

bool lessPrepared(const BrowserItemSorter &sorter, Order order, const Prepared &l, std::size_t i,
                  const Prepared &r, std::size_t j)
{
    switch (order) {
    case Order::similarity:
        if (l.rank != r.rank)
            return l.rank < r.rank;
        return i < j;
    case Order::duplicates:
        for (const auto member : {&Prepared::groupKey, &Prepared::title, &Prepared::path}) {
            if (const int c = text::naturalCompare(l.*member, r.*member); c != 0)
                return c < 0;
        }
        return i < j;
    case Order::key:
        break;
    }
    if (sorter.sortKey == BrowserSortKey::manual)
        return i < j;
    const int c = BrowserItemSorter::compareValues(l.value, r.value, sorter.sortKey);
    if (c == 0)
        return i < j;
    // Known sizes first in both directions: a missing original is no reason to lead the list.
    if (sorter.sortKey == BrowserSortKey::fileSize &&
        l.value.number.has_value() != r.value.number.has_value())
        return l.value.number.has_value();
    return sorter.sortAscending ? c < 0 : c > 0;
}

} // namespace

bool BrowserItemSorter::areInIncreasingOrder(const BrowserItem &left, std::size_t leftPosition,
                                             const BrowserItem &right, std::size_t rightPosition) const
{
    const Order order = orderOf(*this);
    return lessPrepared(*this, order, prepare(*this, order, left), leftPosition, prepare(*this, order, right),
                        rightPosition);
}

std::vector<std::size_t> BrowserItemSorter::sortedPositions(const std::vector<BrowserItem> &items) const
{
    std::vector<std::size_t> positions(items.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    if (orderOf(*this) == Order::key && sortKey == BrowserSortKey::manual)
        return positions;

    const Order order = orderOf(*this);
    std::vector<Prepared> prepared;
    prepared.reserve(items.size());
    for (const BrowserItem &item : items)
        prepared.push_back(prepare(*this, order, item));
    std::sort(positions.begin(), positions.end(), [&](std::size_t i, std::size_t j) {
        return lessPrepared(*this, order, prepared[i], i, prepared[j], j);
    });
    return positions;
}

std::vector<BrowserItem> BrowserItemSorter::sorted(const std::vector<BrowserItem> &items) const
{
    const std::vector<std::size_t> positions = sortedPositions(items);
    std::vector<BrowserItem> result;
    result.reserve(items.size());
    for (const std::size_t position : positions)
        result.push_back(items[position]);
    return result;
}

} // namespace pondlark
