// A locked least-recently-used cache from text keys to values, bounded by a count and by a total
// cost: entering a value evicts the least recently used entries until both limits hold.
#pragma once

#include <QCache>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace pondlark {

template <typename Value> class ThumbnailMemoryCache {
public:
    // A limit of 0 means none.
    ThumbnailMemoryCache(std::int64_t countLimit, std::int64_t costLimit)
        : countLimit_(countLimit), costLimit_(costLimit), cache_(effectiveCostLimit(costLimit))
    {
    }

    std::optional<Value> value(const QString &key)
    {
        const std::lock_guard guard(lock_);
        if (const Value *found = cache_.object(key))
            return *found;
        return std::nullopt;
    }

    // A cost below 1 counts as 1. A value whose cost alone passes the cost limit is not kept.
    void insert(const QString &key, Value value, std::int64_t cost)
    {
        cost = std::max<std::int64_t>(cost, 1);
        const std::lock_guard guard(lock_);
        // The old value leaves first: QCache would otherwise still count its cost while making room.
        cache_.remove(key);
        cache_.insert(key, new Value(std::move(value)), cost);
        // QCache bounds only the cost. Every entry costs at least 1, so trimming to one below the
        // total sheds exactly the least recently used entry, which the count limit asks for.
        while (countLimit_ > 0 && cache_.count() > countLimit_) {
            cache_.setMaxCost(cache_.totalCost() - 1);
            cache_.setMaxCost(effectiveCostLimit(costLimit_));
        }
    }

    void remove(const QString &key)
    {
        const std::lock_guard guard(lock_);
        cache_.remove(key);
    }

    std::int64_t count() const
    {
        const std::lock_guard guard(lock_);
        return cache_.count();
    }

    std::int64_t totalCost() const
    {
        const std::lock_guard guard(lock_);
        return cache_.totalCost();
    }

    std::int64_t countLimit() const { return countLimit_; }
    std::int64_t costLimit() const { return costLimit_; }

private:
    static qsizetype effectiveCostLimit(std::int64_t costLimit)
    {
        return costLimit > 0 ? qsizetype(costLimit) : std::numeric_limits<qsizetype>::max();
    }

    mutable std::mutex lock_;
    const std::int64_t countLimit_;
    const std::int64_t costLimit_;
    QCache<QString, Value> cache_;
};

} // namespace pondlark
