// Engines that may not be shared between threads and cost more to start than one use: each caller
// leases one, starting a new one only when none is idle, and gives it back for the next caller.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pondlark {

template <class Engine, class Deleter = std::default_delete<Engine>> class LeasedEngines {
public:
    using Owned = std::unique_ptr<Engine, Deleter>;

    // start gives none when the engine cannot be made; the pool is available when the first one
    // could be, and otherwise says so once through unavailable.
    LeasedEngines(std::function<Owned()> start, const std::function<void()> &unavailable)
        : start_(std::move(start))
    {
        if (Owned first = start_()) {
            available_ = true;
            idle_.push_back(std::move(first));
        } else if (unavailable) {
            unavailable();
        }
    }

    bool isAvailable() const { return available_; }

    // Runs use(engine) on a leased engine and gives it back; fallback() when none can be had.
    template <class Use, class Fallback> auto withEngine(Use &&use, Fallback &&fallback)
    {
        if (!available_)
            return fallback();
        Owned engine = lease();
        if (!engine)
            return fallback();
        auto result = use(*engine);
        giveBack(std::move(engine));
        return result;
    }

private:
    Owned lease()
    {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                Owned engine = std::move(idle_.back());
                idle_.pop_back();
                return engine;
            }
        }
        return start_();
    }

    void giveBack(Owned engine)
    {
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(engine));
    }

    std::function<Owned()> start_;
    bool available_ = false;
    std::mutex mutex_;
    std::vector<Owned> idle_;
};

} // namespace pondlark
