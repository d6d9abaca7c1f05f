// Invalidation of learned relink moves when the items move away from them.
#include "originals/AdaptiveRelinkLearning.h"

namespace pondlark {

void AdaptiveRelinkLearning::noteItemsChanged(const std::vector<BrowserItem> &items)
{
    // The common case, a session that learned nothing, must not walk tens of thousands of items.
    if (planner_.confirmations.empty())
        return;
    for (const BrowserItem &item : items) {
        const auto confirmation = planner_.confirmations.find(item.id);
        if (confirmation == planner_.confirmations.end())
            continue;
        if (item.fileURL != confirmation->second.targetURL) {
            planner_.confirmations.clear();
            planner_.mappings.clear();
            ++invalidation_;
            return;
        }
    }
}

} // namespace pondlark
