// The process-wide limit on comparison image loads: at most two hold a permit at a time, across
// every pane of every comparison window, and the others wait their turn first come, first served.
// Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace pondlark {

class ImageComparisonLoadGate {
public:
    static constexpr int permitLimit = 2;

    // A held permit: released exactly once, when the last holder lets it go.
    class Permit {
    public:
        Permit() = default;
        Permit(Permit &&other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Permit &operator=(Permit &&other) noexcept;
        Permit(const Permit &) = delete;
        Permit &operator=(const Permit &) = delete;
        ~Permit() { reset(); }

        explicit operator bool() const { return gate_ != nullptr; }
        void reset();

    private:
        friend class ImageComparisonLoadGate;
        explicit Permit(ImageComparisonLoadGate *gate) : gate_(gate) {}
        ImageComparisonLoadGate *gate_ = nullptr;
    };

    ImageComparisonLoadGate() = default;
    ImageComparisonLoadGate(const ImageComparisonLoadGate &) = delete;
    ImageComparisonLoadGate &operator=(const ImageComparisonLoadGate &) = delete;

    static ImageComparisonLoadGate &shared();

    // granted runs with the permit now when one is free, else when the waiters ahead have had
    // theirs. A waiter that is no longer wanted when its turn comes passes the permit straight on;
    // its granted never runs.
    void acquire(std::function<bool()> stillWanted, std::function<void(Permit)> granted);

    int permitsInUse() const { return inUse_; }
    std::size_t waiterCount() const { return waiters_.size(); }

private:
    struct Waiter {
        std::function<bool()> stillWanted;
        std::function<void(Permit)> granted;
    };
    void release();

    int inUse_ = 0;
    std::deque<Waiter> waiters_;
};

} // namespace pondlark
