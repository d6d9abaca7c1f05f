// The position of each item ID in a displayed list: an open-addressing table split into regions by
// the top bits of the IDs' hashes, so that a list of any length is indexed in a time that grows
// with it alone (each region is small enough to stay in a core's cache while it fills) and its
// regions fill on all the cores at once. Looks up as the standard unordered map it replaces does.
#pragma once

#include "records/Uuid.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace pondlark {

class ItemPositionIndex {
public:
    struct Entry {
        Uuid first;
        // −1 in a free slot.
        std::int64_t second = -1;
    };

    ItemPositionIndex() = default;
    // Each entry's position for its ID, the first of repeated IDs kept.
    ItemPositionIndex(std::initializer_list<std::pair<Uuid, std::int64_t>> entries);
    // The first position of each ID of ids; later repeats are not indexed.
    static ItemPositionIndex of(std::span<const Uuid> ids);

    // Whether of() fills the regions on every core; off, on the calling thread alone, to measure it.
    static bool &buildsInParallel();

    // The entry of id, or end().
    const Entry *find(const Uuid &id) const;
    const Entry *end() const { return nullptr; }
    bool contains(const Uuid &id) const { return find(id) != nullptr; }
    // Throws std::out_of_range when id is not indexed.
    std::int64_t at(const Uuid &id) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Indexes id at position unless it is indexed already; true when it was added.
    bool try_emplace(const Uuid &id, std::int64_t position);
    void clear();

    friend bool operator==(const ItemPositionIndex &left, const ItemPositionIndex &right);

private:
    struct Region {
        std::vector<Entry> slots;
        std::size_t count = 0;
    };

    static std::uint64_t hashOf(const Uuid &id);
    std::size_t regionOf(std::uint64_t hash) const;
    // Inserts into a region with room; true when added.
    static bool insert(Region &region, const Uuid &id, std::uint64_t hash, std::int64_t position);
    static void grow(Region &region);

    std::vector<Region> regions_;
    // log2 of the region count.
    int regionBits_ = 0;
    std::size_t size_ = 0;
};

} // namespace pondlark
