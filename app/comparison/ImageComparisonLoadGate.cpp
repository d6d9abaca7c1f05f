// Handing comparison load permits on in arrival order.
#include "comparison/ImageComparisonLoadGate.h"

#include <utility>

namespace pondlark {

ImageComparisonLoadGate::Permit &ImageComparisonLoadGate::Permit::operator=(Permit &&other) noexcept
{
    if (this != &other) {
        reset();
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

void ImageComparisonLoadGate::Permit::reset()
{
    if (ImageComparisonLoadGate *gate = std::exchange(gate_, nullptr))
        gate->release();
}

ImageComparisonLoadGate &ImageComparisonLoadGate::shared()
{
    static ImageComparisonLoadGate gate;
    return gate;
}

void ImageComparisonLoadGate::acquire(std::function<bool()> stillWanted, std::function<void(Permit)> granted)
{
    if (inUse_ >= permitLimit) {
        waiters_.push_back({std::move(stillWanted), std::move(granted)});
        return;
    }
    ++inUse_;
    granted(Permit(this));
}

void ImageComparisonLoadGate::release()
{
    // The permit passes to the first waiter that still wants it; the count stays.
    while (!waiters_.empty()) {
        Waiter next = std::move(waiters_.front());
        waiters_.pop_front();
        if (next.stillWanted && !next.stillWanted())
            continue;
        next.granted(Permit(this));
        return;
    }
    --inUse_;
}

} // namespace pondlark
