// One read-only copy of a changing item array for the background work that reads it: every job
// started while the array stays at one revision shares the same copy instead of taking its own.
// Main thread only; the copies themselves may be read anywhere.
#pragma once

#include "items/BrowserItem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pondlark {

class SharedItemsCopy {
public:
    // A copy of items, which are at revision of the array owner; the copy a job still holds when
    // the revision has not moved, else a new one. Nothing is kept once the last job lets go.
    std::shared_ptr<const std::vector<BrowserItem>> of(const std::vector<BrowserItem> &items, const Uuid &owner,
                                                       std::int64_t revision);
    // The copy a job still holds of the array at this revision, without making one; none when
    // no job holds one or the copies are not shared.
    std::shared_ptr<const std::vector<BrowserItem>> held(const Uuid &owner, std::int64_t revision) const;

private:
    std::weak_ptr<const std::vector<BrowserItem>> copy_;
    Uuid owner_;
    std::int64_t revision_ = -1;
};

// Memory switch, on by default: jobs started at one revision share one copy of the items; off,
// each job copies them for itself. Process-wide; benchmarks turn it off to measure what it saves.
void setSharesItemsCopies(bool shares);
bool sharesItemsCopies();

} // namespace pondlark
