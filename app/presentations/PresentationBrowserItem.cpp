// Removing list elements at offsets.
#include "presentations/PresentationBrowserItem.h"

namespace pondlark {
namespace {

template <class List> List removingAtOffsets(const List &list, const std::vector<std::int64_t> &offsets)
{
    // The set folds repeated offsets, so its size below counts distinct ones.
    const std::unordered_set<std::int64_t> removed(offsets.begin(), offsets.end());
    if (removed.empty())
        return list;
    List kept;
    const auto size = static_cast<std::int64_t>(list.size());
    // Only an estimate, because offsets outside the list are counted too: 3 elements with offsets
    // 1, 7, 8 and 9 give -1, raised to 0. push_back grows the list where needed.
    kept.reserve(
        static_cast<decltype(kept.size())>(std::max<std::int64_t>(size - std::int64_t(removed.size()), 0)));
    std::int64_t position = 0;
    for (const auto &element : list) {
        // The position advances for kept and removed elements alike, since the offsets refer to
        // the list as it was passed in.
        if (!removed.contains(position++))
            kept.push_back(element);
    }
    return kept;
}

} // namespace

std::vector<BrowserItem> removingItems(const std::vector<BrowserItem> &items,
                                       const std::vector<std::int64_t> &offsets)
{
    return removingAtOffsets(items, offsets);
}

QStringList removingPaths(const QStringList &paths, const std::vector<std::int64_t> &offsets)
{
    return removingAtOffsets(paths, offsets);
}

std::vector<std::int64_t> offsetsOfItems(const std::unordered_set<Uuid> &ids,
                                         const std::vector<BrowserItem> &items)
{
    std::vector<std::int64_t> offsets;
    if (ids.empty())
        return offsets;
    // Walking the items rather than the unordered IDs is what makes the offsets ascending.
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (ids.contains(items[position].id))
            offsets.push_back(static_cast<std::int64_t>(position));
    }
    return offsets;
}

} // namespace pondlark
