// The shared copy of an item array.
#include "items/SharedItemsCopy.h"

#include <atomic>

namespace pondlark {
namespace {

// Read and written with relaxed order, since no other data is published through it.
std::atomic<bool> sharesCopies{true};

} // namespace

void setSharesItemsCopies(bool shares)
{
    sharesCopies.store(shares, std::memory_order_relaxed);
}

bool sharesItemsCopies()
{
    return sharesCopies.load(std::memory_order_relaxed);
}

std::shared_ptr<const std::vector<BrowserItem>> SharedItemsCopy::held(const Uuid &owner,
                                                                      std::int64_t revision) const
{
    if (!sharesItemsCopies() || owner != owner_ || revision != revision_)
        return nullptr;
    // Null once the last job has let go, even at a matching revision; of() then copies again.
    return copy_.lock();
}

std::shared_ptr<const std::vector<BrowserItem>> SharedItemsCopy::of(const std::vector<BrowserItem> &items,
                                                                    const Uuid &owner, std::int64_t revision)
{
    if (!sharesItemsCopies())
        return std::make_shared<const std::vector<BrowserItem>>(items);
    if (auto copy = held(owner, revision))
        return copy;
    auto copy = std::make_shared<const std::vector<BrowserItem>>(items);
    // Held weakly, so only the callers' pointers keep the copy alive; owner and revision change
    // with it because held() judges copy_ by them.
    copy_ = copy;
    owner_ = owner;
    revision_ = revision;
    return copy;
}

} // namespace pondlark
