#include "slideshow/PresenterCurrentSlideBeacon.h"

namespace pondlark {

PresenterCurrentSlideBeacon &PresenterCurrentSlideBeacon::shared()
{
    static PresenterCurrentSlideBeacon beacon;
    return beacon;
}

void PresenterCurrentSlideBeacon::publish(std::optional<Uuid> currentSlideID, std::optional<Uuid> ownerID)
{
    ownerID_ = ownerID;
    if (currentSlideID_ == currentSlideID)
        return;
    currentSlideID_ = currentSlideID;
    Q_EMIT currentSlideChanged();
}

} // namespace pondlark
