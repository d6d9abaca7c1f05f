// The scroll target rule every host of the grid shares.
#include "grid/MediaGridState.h"

namespace pondlark {

std::function<void(std::int64_t, const Uuid &)>
MediaGridActions::clearingScrollTarget(std::function<std::optional<Uuid>()> currentTarget,
                                       std::function<void()> clearTarget)
{
    return [currentTarget = std::move(currentTarget), clearTarget = std::move(clearTarget)](std::int64_t,
                                                                                            const Uuid &item) {
        // The serial is not looked at: the item names what was scrolled to.
        if (currentTarget() == item)
            clearTarget();
    };
}

} // namespace pondlark
