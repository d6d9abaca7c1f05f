/*
 * Keeps one process-wide pair of slide and owner, storing each change before it signals, so a
 * directly connected observer reads the new value.
 */
#include "slideshow/PresenterCurrentSlideBeacon.h"

namespace pondlark {

PresenterCurrentSlideBeacon &PresenterCurrentSlideBeacon::shared()
{
    static PresenterCurrentSlideBeacon beacon;
    return beacon;
}

void PresenterCurrentSlideBeacon::publish(const std::optional<Uuid> &slideID, const std::optional<Uuid> &ownerID)
{
    // Ownership moves even when the slide stays the same, so a different earlier owner's late
    // clear does nothing.
    ownerID_ = ownerID;
    if (currentSlideID_ == slideID)
        return;
    currentSlideID_ = slideID;
    Q_EMIT currentSlideIDChanged();
}

void PresenterCurrentSlideBeacon::clear(const Uuid &ownerID)
{
    if (ownerID_ != ownerID)
        return;
    ownerID_.reset();
    if (!currentSlideID_)
        return;
    currentSlideID_.reset();
    Q_EMIT currentSlideIDChanged();
}

} // namespace pondlark
