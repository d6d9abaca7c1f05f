#include "thumbnails/UnreadableImages.h"

namespace pondlark {

bool UnreadableImages::note(const Uuid &itemID)
{
    if (itemIDs_->contains(itemID))
        return false;
    // Copied only while a view holds the set: the notes of one turn, before the views' next
    // update, share one copy.
    if (itemIDs_.use_count() > 1)
        itemIDs_ = std::make_shared<std::unordered_set<Uuid>>(*itemIDs_);
    itemIDs_->insert(itemID);
    Q_EMIT changed();
    return true;
}

} // namespace pondlark
