// Positions in a vector its owner keeps, found by a hash the owner works out once per entry and an
// equality the owner tests: an open-addressing table of 32-bit positions, at most half full, so
// that a large index of texts costs one flat block instead of a node per entry.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

class PositionTable {
public:
    PositionTable() = default;
    // Room for capacity positions; no more may be put in.
    explicit PositionTable(std::size_t capacity)
        : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * capacity)), 0)
    {
    }

    // Puts position in under hash unless some position p there already has isSame(p); gives the
    // position that is in the table then.
    template <class IsSame> std::size_t insert(std::size_t hash, std::size_t position, const IsSame &isSame)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = std::uint32_t(position + 1);
                return position;
            }
            if (isSame(std::size_t(slots_[slot] - 1)))
                return slots_[slot] - 1;
        }
    }

    // The position p under hash with isMatch(p), if any.
    template <class IsMatch> std::optional<std::size_t> find(std::size_t hash, const IsMatch &isMatch) const
    {
        if (slots_.empty())
            return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0)
                return std::nullopt;
            if (isMatch(std::size_t(slots_[slot] - 1)))
                return slots_[slot] - 1;
        }
    }

    // The position in the slot a lookup under hash begins at, if any: for a caller about to make
    // many lookups, which brings what it names into the cache before it asks.
    std::optional<std::size_t> firstPosition(std::size_t hash) const
    {
        if (slots_.empty() || slots_[hash & (slots_.size() - 1)] == 0)
            return std::nullopt;
        return slots_[hash & (slots_.size() - 1)] - 1;
    }
    // Brings the slot a lookup under hash begins at into the cache.
    void prefetch(std::size_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

private:
    // Position + 1, 0 in a free slot.
    std::vector<std::uint32_t> slots_;
};

} // namespace pondlark
