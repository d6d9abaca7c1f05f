// The process-wide record of what the thumbnail views show.
#include "thumbnails/ThumbnailViewportPriority.h"

namespace pondlark {

ThumbnailViewportPriority &ThumbnailViewportPriority::shared()
{
    // Never destroyed, like the loader whose decode workers read it: they may still choose a job
    // while the process exits.
    static ThumbnailViewportPriority *const viewport = new ThumbnailViewportPriority;
    return *viewport;
}

void ThumbnailViewportPriority::setDemand(const QUuid &owner, Demand demand)
{
    const std::lock_guard guard(lock_);
    demands_[owner] = std::move(demand);
}

void ThumbnailViewportPriority::removeDemand(const QUuid &owner)
{
    const std::lock_guard guard(lock_);
    demands_.erase(owner);
}

ThumbnailViewportPriority::Snapshot ThumbnailViewportPriority::snapshot() const
{
    Snapshot snapshot;
    const std::lock_guard guard(lock_);
    for (const auto &[owner, demand] : demands_) {
        snapshot.visible.insert(snapshot.visible.end(), demand.visible.begin(), demand.visible.end());
        snapshot.nearby.insert(snapshot.nearby.end(), demand.nearby.begin(), demand.nearby.end());
    }
    return snapshot;
}

} // namespace pondlark
