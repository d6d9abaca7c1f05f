// Sharing the displayed items with the views.
#include "grid/BrowserItemsInput.h"

namespace pondlark {

BrowserItemsInput::BrowserItemsInput(std::shared_ptr<const Items> items, std::int64_t revision,
                                     std::shared_ptr<const Index> indexByItemID)
    : items_(std::move(items)), revision_(revision), index_(std::move(indexByItemID))
{
}

BrowserItemsInput BrowserItemsInput::fromSnapshot(std::shared_ptr<const BrowserDisplayedItemsSnapshot> snapshot)
{
    if (!snapshot)
        return {};
    // Aliasing pointers: both keep the whole snapshot alive and point into it.
    std::shared_ptr<const Items> items(snapshot, &snapshot->items);
    std::shared_ptr<const Index> index(snapshot, &snapshot->indexByItemID);
    return BrowserItemsInput(std::move(items), snapshot->revision, std::move(index));
}

const BrowserItemsInput::Items &BrowserItemsInput::items() const
{
    static const Items none;
    return items_ ? *items_ : none;
}

} // namespace pondlark
