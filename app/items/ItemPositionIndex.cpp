// Building and probing the regions of an item position index.
#include "items/ItemPositionIndex.h"

#include "database/ParallelFor.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

namespace pondlark {

namespace {

// About this many IDs share a region: its slots (twice as many, 24 bytes each) stay in a core's
// cache while it fills, however long the list.
constexpr std::size_t idsPerRegion = 1024;
constexpr int largestRegionBits = 16;
// Below this many IDs the threads cost more than they save.
constexpr std::size_t parallelFrom = std::size_t{1} << 16;

} // namespace

bool &ItemPositionIndex::buildsInParallel()
{
    static bool parallel = true;
    return parallel;
}

std::uint64_t ItemPositionIndex::hashOf(const Uuid &id)
{
    // The regions take the top bits and the slots the low ones: both are mixed from every bit of
    // the ID, also for IDs that are not random.
    std::uint64_t x = std::hash<Uuid>{}(id);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return x;
}

std::size_t ItemPositionIndex::regionOf(std::uint64_t hash) const
{
    return regionBits_ == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - regionBits_));
}

bool ItemPositionIndex::insert(Region &region, const Uuid &id, std::uint64_t hash, std::int64_t position)
{
    const std::size_t mask = region.slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Entry &entry = region.slots[slot];
        if (entry.second < 0) {
            entry = Entry{id, position};
            ++region.count;
            return true;
        }
        if (entry.first == id)
            return false;
    }
}

void ItemPositionIndex::grow(Region &region)
{
    const std::size_t slotCount = std::max<std::size_t>(2, region.slots.size() * 2);
    std::vector<Entry> old = std::exchange(region.slots, std::vector<Entry>(slotCount));
    region.count = 0;
    for (const Entry &entry : old) {
        if (entry.second >= 0)
            insert(region, entry.first, hashOf(entry.first), entry.second);
    }
}

ItemPositionIndex::ItemPositionIndex(std::initializer_list<std::pair<Uuid, std::int64_t>> entries)
{
    for (const auto &[id, position] : entries)
        try_emplace(id, position);
}

ItemPositionIndex ItemPositionIndex::of(std::span<const Uuid> ids)
{
    ItemPositionIndex index;
    const std::size_t count = ids.size();
    if (count == 0)
        return index;
    index.regionBits_ = count < 2 * idsPerRegion
                            ? 0
                            : std::min(largestRegionBits, static_cast<int>(std::bit_width(count / idsPerRegion)) - 1);
    const std::size_t regionCount = std::size_t{1} << index.regionBits_;
    index.regions_.resize(regionCount);
    const unsigned workers = buildsInParallel() && count >= parallelFrom ? physicalCoreCount() : 1;

    // The positions are first grouped by region, each slice of the list keeping its order, so
    // that a region fills with its IDs in list order and a repeat finds the first one in place.
    const std::size_t sliceCount = std::min<std::size_t>(std::size_t{workers} * 4, (count + 4095) / 4096);
    const std::size_t sliceLength = (count + sliceCount - 1) / sliceCount;
    const auto sliceRange = [&](std::size_t slice) {
        return std::pair{slice * sliceLength, std::min(count, (slice + 1) * sliceLength)};
    };
    std::vector<std::uint64_t> hashes(count);
    // Per slice and region: first the count of its IDs, then where its next one goes.
    std::vector<std::size_t> places(sliceCount * regionCount);
    parallelFor(sliceCount, workers, [&](std::size_t slice) {
        const auto [begin, end] = sliceRange(slice);
        std::size_t *counts = places.data() + slice * regionCount;
        for (std::size_t position = begin; position < end; ++position) {
            hashes[position] = hashOf(ids[position]);
            ++counts[index.regionOf(hashes[position])];
        }
    });
    std::vector<std::size_t> regionStarts(regionCount + 1);
    std::size_t running = 0;
    for (std::size_t region = 0; region < regionCount; ++region) {
        regionStarts[region] = running;
        for (std::size_t slice = 0; slice < sliceCount; ++slice)
            running += std::exchange(places[slice * regionCount + region], running);
    }
    regionStarts[regionCount] = running;
    std::vector<std::size_t> grouped(count);
    parallelFor(sliceCount, workers, [&](std::size_t slice) {
        const auto [begin, end] = sliceRange(slice);
        std::size_t *next = places.data() + slice * regionCount;
        for (std::size_t position = begin; position < end; ++position)
            grouped[next[index.regionOf(hashes[position])]++] = position;
    });
    parallelFor(regionCount, workers, [&](std::size_t number) {
        Region &region = index.regions_[number];
        const std::size_t begin = regionStarts[number], end = regionStarts[number + 1];
        region.slots.assign(std::bit_ceil(std::max<std::size_t>(2, 2 * (end - begin))), Entry{});
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t position = grouped[k];
            insert(region, ids[position], hashes[position], static_cast<std::int64_t>(position));
        }
    });
    for (const Region &region : index.regions_)
        index.size_ += region.count;
    return index;
}

const ItemPositionIndex::Entry *ItemPositionIndex::find(const Uuid &id) const
{
    if (size_ == 0)
        return nullptr;
    const std::uint64_t hash = hashOf(id);
    const Region &region = regions_[regionOf(hash)];
    if (region.count == 0)
        return nullptr;
    const std::size_t mask = region.slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Entry &entry = region.slots[slot];
        if (entry.second < 0)
            return nullptr;
        if (entry.first == id)
            return &entry;
    }
}

std::int64_t ItemPositionIndex::at(const Uuid &id) const
{
    const Entry *entry = find(id);
    if (!entry)
        throw std::out_of_range("ItemPositionIndex::at");
    return entry->second;
}

bool ItemPositionIndex::try_emplace(const Uuid &id, std::int64_t position)
{
    if (regions_.empty())
        regions_.resize(1);
    const std::uint64_t hash = hashOf(id);
    Region &region = regions_[regionOf(hash)];
    // At most half full, so that a probe ends soon.
    if (2 * (region.count + 1) > region.slots.size())
        grow(region);
    if (!insert(region, id, hash, position))
        return false;
    ++size_;
    return true;
}

void ItemPositionIndex::clear()
{
    regions_.clear();
    regionBits_ = 0;
    size_ = 0;
}

bool operator==(const ItemPositionIndex &left, const ItemPositionIndex &right)
{
    if (left.size_ != right.size_)
        return false;
    for (const ItemPositionIndex::Region &region : left.regions_) {
        for (const ItemPositionIndex::Entry &entry : region.slots) {
            if (entry.second < 0)
                continue;
            const ItemPositionIndex::Entry *other = right.find(entry.first);
            if (!other || other->second != entry.second)
                return false;
        }
    }
    return true;
}

} // namespace pondlark
