// A locked least-recently-used cache from text keys to values, bounded by a count and by a total
// cost: entering a value evicts the least recently used entries until both limits hold.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace pondlark {

template <typename Value> class ThumbnailMemoryCache {
public:
    // A limit of 0 means none.
    ThumbnailMemoryCache(std::int64_t countLimit, std::int64_t costLimit)
        : countLimit_(countLimit), costLimit_(costLimit)
    {
    }

    std::optional<Value> value(const QString &key)
    {
        const std::lock_guard guard(lock_);
        const auto found = index_.constFind(key);
        if (found == index_.constEnd())
            return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found.value());
        return found.value()->value;
    }

    // A cost below 1 counts as 1. A value whose cost alone passes the cost limit is not kept.
    void insert(const QString &key, Value value, std::int64_t cost)
    {
        cost = std::max<std::int64_t>(cost, 1);
        const std::lock_guard guard(lock_);
        if (const auto found = index_.constFind(key); found != index_.constEnd()) {
            totalCost_ -= found.value()->cost;
            entries_.erase(found.value());
            index_.erase(found);
        }
        if (costLimit_ > 0 && cost > costLimit_)
            return;
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.insert(key, entries_.begin());
        totalCost_ += cost;
        while ((countLimit_ > 0 && std::int64_t(entries_.size()) > countLimit_) ||
               (costLimit_ > 0 && totalCost_ > costLimit_)) {
            const Entry &oldest = entries_.back();
            totalCost_ -= oldest.cost;
            index_.remove(oldest.key);
            entries_.pop_back();
        }
    }

    std::int64_t count() const
    {
        const std::lock_guard guard(lock_);
        return std::int64_t(entries_.size());
    }

    std::int64_t totalCost() const
    {
        const std::lock_guard guard(lock_);
        return totalCost_;
    }

    std::int64_t countLimit() const { return countLimit_; }
    std::int64_t costLimit() const { return costLimit_; }

private:
    struct Entry {
        QString key;
        Value value;
        std::int64_t cost = 1;
    };

    mutable std::mutex lock_;
    const std::int64_t countLimit_;
    const std::int64_t costLimit_;
    std::list<Entry> entries_;
    QHash<QString, typename std::list<Entry>::iterator> index_;
    std::int64_t totalCost_ = 0;
};

} // namespace pondlark
