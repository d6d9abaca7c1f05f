// Cached feature prints as one table: a row per item, every row's fingerprint and print bytes in
// one block in the rows' order, so that a scan walking a window's items reads its rows in the
// order it needs them instead of chasing a record and its texts for each item. What a fingerprint
// names is read once, when its row is added, not again by every scan.
#pragma once

#include "database/CatalogFeaturePrintStore.h"
#include "items/BrowserItem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

// Whether two item ids are one, as two words: the ids' own comparison calls memcmp, which a scan
// of a whole window pays twice an item.
inline bool isSameItemID(const Uuid &a, const Uuid &b)
{
    std::uint64_t first[2];
    std::uint64_t second[2];
    std::memcpy(first, a.bytes().data(), sizeof first);
    std::memcpy(second, b.bytes().data(), sizeof second);
    return ((first[0] ^ second[0]) | (first[1] ^ second[1])) == 0;
}

class FeaturePrintTable {
public:
    // A row's record, read in place; valid until the table next changes.
    struct Row {
        Uuid itemID;
        std::int64_t requestRevision = 0;
        std::string_view sourceFingerprint;
        std::span<const std::uint8_t> featureData;
        // The path of a fingerprint "thumbnailFile:<path>|<size>|<time>" of a version that could
        // be read, when the path's name is one a save installs a thumbnail under (and so in
        // ASCII); empty otherwise.
        std::string_view installedThumbnailPath;
        // The print is in our format and every value of it finite.
        bool hasFinitePrint = false;
    };

    FeaturePrintTable() = default;
    // The records' rows in the order of the items that have one, then the others'. Not explicit,
    // so that a caller holding records by item passes them where a table is asked for.
    FeaturePrintTable(const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &records,
                      const std::vector<BrowserItem> &order = {});
    FeaturePrintTable(std::initializer_list<std::pair<const Uuid, VisualFeaturePrintCacheRecord>> records)
        : FeaturePrintTable(std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>(records))
    {
    }

    std::size_t size() const { return rowByItemID_.size(); }
    bool empty() const { return rowByItemID_.empty(); }
    bool contains(const Uuid &itemID) const { return rowByItemID_.contains(itemID); }
    // The item's row, looked at first at `expected` (where a walk in the rows' order expects the
    // next item) and found by its id otherwise; none when the item has no record.
    std::optional<std::size_t> find(const Uuid &itemID, std::size_t expected = 0) const
    {
        if (expected < entries_.size() && !entries_[expected].isErased && isSameItemID(entries_[expected].itemID, itemID))
            return expected;
        if (const auto found = rowByItemID_.find(itemID); found != rowByItemID_.end())
            return found->second;
        return std::nullopt;
    }
    Row row(std::size_t index) const;
    // The memory the table holds, for measuring it.
    std::size_t memoryBytes() const
    {
        return entries_.capacity() * sizeof(Entry) + bytes_.capacity() +
               rowByItemID_.bucket_count() * sizeof(void *) +
               rowByItemID_.size() * (sizeof(Uuid) + sizeof(std::size_t) + 2 * sizeof(void *));
    }

    // The record replaces the item's row (in its place when it fits there).
    void insertOrAssign(const VisualFeaturePrintCacheRecord &record);
    void erase(const Uuid &itemID);

private:
    struct Entry {
        Uuid itemID;
        std::int64_t requestRevision = 0;
        // The fingerprint's bytes at offset, then the print's.
        std::size_t offset = 0;
        std::uint32_t fingerprintSize = 0;
        std::uint32_t featureSize = 0;
        // The installed thumbnail's path, from the fingerprint's 14th byte; 0 when none.
        std::uint32_t installedPathSize = 0;
        bool hasFinitePrint = false;
        bool isErased = false;
    };

    void append(const VisualFeaturePrintCacheRecord &record);
    void write(Entry &entry, const VisualFeaturePrintCacheRecord &record);
    void compact();

    std::vector<Entry> entries_;
    std::vector<std::uint8_t> bytes_;
    std::unordered_map<Uuid, std::size_t> rowByItemID_;
    std::size_t erasedBytes_ = 0;
};

} // namespace pondlark
