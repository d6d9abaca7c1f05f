// The positions of item identifiers in a list, for commands that look every item of a catalog up
// among a list as long as the catalog (a saved view of all its items) and for checks that find a
// catalog's repeated identifiers: one flat table probed in place, where a node per identifier would
// cost an allocation each and a pointer chase per lookup.
#pragma once

#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

// Speed switch, on by default: the table is one flat array; off, a node-based hash map. Process-wide;
// benchmarks turn it off to measure what it gains.
void setKeepsItemIDPositionsFlat(bool on);

class ItemIDPositions {
public:
    // Room for this many identifiers without growing.
    explicit ItemIDPositions(std::size_t expected);
    // The first position given for each identifier is kept; false when it was there already.
    bool insert(const Uuid &id, std::int64_t position);
    std::optional<std::int64_t> find(const Uuid &id) const;

private:
    struct Slot {
        Uuid id;
        std::int64_t position = -1; // none
    };
    std::size_t slotOf(const Uuid &id) const;
    void grow();

    bool flat_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t used_ = 0;
    std::unordered_map<Uuid, std::int64_t> nodes_;
};

// The identifiers without repeats, each where it first appears, and the position of each among
// them: the table that finds the repeats is the one a command then looks items up in, so a list
// as long as the catalog is hashed once.
class DistinctItemIDs {
public:
    explicit DistinctItemIDs(const std::vector<Uuid> &ids);
    const std::vector<Uuid> &ids() const { return ids_; }
    std::size_t size() const { return ids_.size(); }
    const ItemIDPositions &positions() const { return positions_; }

private:
    std::vector<Uuid> ids_;
    ItemIDPositions positions_;
};

} // namespace pondlark
