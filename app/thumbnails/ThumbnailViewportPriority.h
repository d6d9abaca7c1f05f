// What every thumbnail view shows now and is about to show, read by the decode queue and the
// catalog preview builder to start the work that matters on screen first.
#pragma once

#include <QUuid>

#include <map>
#include <mutex>
#include <vector>

namespace pondlark {

class ThumbnailViewportPriority {
public:
    struct Demand {
        // Items on screen in one view.
        std::vector<QUuid> visible;
        // Items just outside that view's visible area.
        std::vector<QUuid> nearby;
    };

    struct Snapshot {
        std::vector<QUuid> visible;
        std::vector<QUuid> nearby;
    };

    // The one record of the process.
    static ThumbnailViewportPriority &shared();

    // Each view keeps one owner identifier for its lifetime; publishing again replaces its demand.
    void setDemand(const QUuid &owner, Demand demand);
    // When the view goes away.
    void removeDemand(const QUuid &owner);

    // The visible and the nearby lists of all views, each concatenated in the order of the
    // owners; an item visible in one view and nearby in another is in both.
    Snapshot snapshot() const;

private:
    mutable std::mutex lock_;
    std::map<QUuid, Demand> demands_;
};

} // namespace pondlark
