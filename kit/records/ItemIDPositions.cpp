/*
 * Maps identifiers to positions in an open-addressed table with linear probing, or in a node map
 * if the switch was off at construction. Flat insertion and lookup share one probe, which stops at
 * the identifier's slot or at the first empty one. It ends only because empty slots remain, so
 * insertion grows the table in time.
 */
#include "records/ItemIDPositions.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace pondlark {

namespace {
std::atomic<bool> keepsFlat{true};
} // namespace

void setKeepsItemIDPositionsFlat(bool on)
{
    // Reaches only tables constructed afterwards, since each copies the switch into flat_.
    keepsFlat.store(on, std::memory_order_relaxed);
}

ItemIDPositions::ItemIDPositions(std::size_t expected) : flat_(keepsFlat.load(std::memory_order_relaxed))
{
    if (!flat_) {
        nodes_.reserve(expected);
        return;
    }
    // At most half full, so that a probe ends after a few slots.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(expected * 2, 16));
    // For 100 expected identifiers, 200 rounds up to 256 slots, giving mask 255 and shift 56,
    // which keeps the product's top 8 bits.
    slots_.resize(size);
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
}

std::size_t ItemIDPositions::slotOf(const Uuid &id) const
{
    // The high bits of the product depend on every bit of both halves, whichever bytes the
    // identifiers of a catalog differ in.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, id.bytes().data(), sizeof first);
    std::memcpy(&second, id.bytes().data() + sizeof first, sizeof second);
    const std::uint64_t mixed = (first ^ (second * 0x9E3779B97F4A7C15ULL)) * 0xD6E8FEB86659FD93ULL;
    std::size_t slot = std::size_t(mixed >> shift_);
    while (slots_[slot].position >= 0 && slots_[slot].id != id)
        slot = (slot + 1) & mask_;
    return slot;
}

bool ItemIDPositions::insert(const Uuid &id, std::int64_t position)
{
    if (!flat_)
        return nodes_.emplace(id, position).second;
    // Must precede slotOf, because growing replaces the slots. With 16 slots, the ninth insertion
    // first doubles them to 32.
    if (used_ * 2 >= slots_.size())
        grow();
    Slot &slot = slots_[slotOf(id)];
    if (slot.position >= 0)
        return false;
    // The position must not be negative, as that marks a slot empty.
    slot = Slot{id, position};
    ++used_;
    return true;
}

void ItemIDPositions::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    // Mask and shift must fit the new size before slotOf places the old entries again.
    mask_ = slots_.size() - 1;
    shift_ = 64 - std::countr_zero(slots_.size());
    for (const Slot &slot : old) {
        if (slot.position >= 0)
            slots_[slotOf(slot.id)] = slot;
    }
}

std::optional<std::int64_t> ItemIDPositions::find(const Uuid &id) const
{
    if (!flat_) {
        const auto found = nodes_.find(id);
        return found != nodes_.end() ? std::optional(found->second) : std::nullopt;
    }
    const Slot &slot = slots_[slotOf(id)];
    return slot.position >= 0 ? std::optional(slot.position) : std::nullopt;
}

DistinctItemIDs::DistinctItemIDs(const std::vector<Uuid> &ids) : positions_(ids.size())
{
    ids_.reserve(ids.size());
    for (const Uuid &id : ids) {
        // The size before push_back is the identifier's index: A, B, A, C gives A, B, C at 0, 1,
        // 2.
        if (positions_.insert(id, std::int64_t(ids_.size())))
            ids_.push_back(id);
    }
}

} // namespace pondlark
