// Inside the kit: what a row digest holds, the hash of stored values both the reader and the
// writer compute, and the file's change counter that tells whether anyone wrote since.
#pragma once

#include "database/CatalogRowDigest.h"
#include "database/SQLiteDatabase.h"
#include "records/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark::detail {

// Values hashed with their storage class, so that 1, 1.0 and "1" differ as SQLite keeps them apart.
class RowHasher {
public:
    void null() { tag(0); }
    void integer(std::int64_t value)
    {
        tag(1);
        bytes(&value, sizeof value);
    }
    void real(double value)
    {
        tag(2);
        bytes(&value, sizeof value);
    }
    void text(std::string_view value)
    {
        tag(3);
        const std::uint64_t size = value.size();
        bytes(&size, sizeof size);
        bytes(value.data(), value.size());
    }
    void blob(std::string_view value)
    {
        tag(4);
        const std::uint64_t size = value.size();
        bytes(&size, sizeof size);
        bytes(value.data(), value.size());
    }
    // Every column of a result row as SQLite returns it.
    void column(const SQLiteStatement &row, int column);
    std::uint64_t value() const { return mixed(state_); }

    static std::uint64_t mixed(std::uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

private:
    void tag(unsigned char kind) { bytes(&kind, 1); }
    // Eight bytes at a time: rows carry kilobytes of text.
    void bytes(const void *data, std::size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (; size >= 8; p += 8, size -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            state_ = (state_ ^ word) * 0x100000001B3ULL;
            state_ ^= state_ >> 29;
        }
        for (; size > 0; ++p, --size)
            state_ = (state_ ^ *p) * 0x100000001B3ULL;
    }
    std::uint64_t state_ = 0xCBF29CE484222325ULL;
};

// Hashes values as a statement holds them once bound: the overloads of SQLiteStatement::bind, so
// that one row's binds can run against a statement or against this.
class BoundValueHasher {
public:
    explicit BoundValueHasher(RowHasher &hasher) : hasher_(hasher) {}
    void bind(int, std::nullptr_t) { hasher_.null(); }
    void bind(int, std::int64_t value) { hasher_.integer(value); }
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    // SQLite binds a NaN as NULL.
    void bind(int, double value)
    {
        if (std::isnan(value))
            hasher_.null();
        else
            hasher_.real(value);
    }
    void bind(int, std::string_view value) { hasher_.text(value); }
    void bindUnchanged(int index, std::string_view value) { bind(index, value); }
    void bind(int index, const std::string &value) { bind(index, std::string_view(value)); }
    void bind(int index, const char *value) { bind(index, std::string_view(value)); }
    template <class T> void bind(int index, const std::optional<T> &value)
    {
        if (value)
            bind(index, *value);
        else
            bind(index, nullptr);
    }

private:
    RowHasher &hasher_;
};

// A browser_items row from the hash of its columns but metadata_json, in table order, and the
// hash of its metadata_json value, which a save in place can take from the read when the record
// is unchanged.
inline std::uint64_t rowDigest(std::uint64_t columns, std::uint64_t metadata)
{
    return RowHasher::mixed(columns ^ RowHasher::mixed(metadata + 0x2545F4914F6CDD1DULL));
}

// One item's rows: its browser_items row, and the sums of its membership and term rows (sums, so
// that the order rows come in does not matter).
inline std::uint64_t itemDigest(std::uint64_t row, std::uint64_t memberships, std::uint64_t terms)
{
    return RowHasher::mixed(row ^ RowHasher::mixed(memberships + 0x9E3779B97F4A7C15ULL) ^
                            (RowHasher::mixed(terms + 0x632BE59BD9B4E019ULL) << 1));
}

inline std::uint64_t membershipDigest(std::string_view itemID, std::string_view path,
                                      std::optional<std::int64_t> sortIndex)
{
    RowHasher hasher;
    hasher.text(itemID);
    hasher.text(path);
    sortIndex ? hasher.integer(*sortIndex) : hasher.null();
    return hasher.value();
}

inline std::uint64_t termDigest(std::string_view itemID, std::string_view kind, std::string_view value)
{
    RowHasher hasher;
    hasher.text(itemID);
    hasher.text(kind);
    hasher.text(value);
    return hasher.value();
}

// The sums of side-row digests per item id (ids stored in the form a save writes them). The rows
// of one item mostly come one after the other, so the entry is looked up once per item rather
// than once per row.
class SideRowSums {
public:
    void add(const Uuid &id, std::uint64_t digest)
    {
        if (current_ == nullptr || id != currentID_) {
            currentID_ = id;
            current_ = &sums_[id];
        }
        *current_ += digest;
    }
    const std::unordered_map<Uuid, std::uint64_t> &sums() const { return sums_; }

private:
    std::unordered_map<Uuid, std::uint64_t> sums_;
    Uuid currentID_;
    std::uint64_t *current_ = nullptr;
};

// What a digest holds of one stored item.
struct StoredItemRows {
    Uuid id;
    // All its rows: itemDigest of its browser_items row and side rows.
    std::uint64_t digest = 0;
    // The hash of its metadata_json value, and the packed hash of the metadata record that
    // encodes to exactly that value; none when no record is known to. An item whose record has
    // that packed hash stores the same value without encoding it again.
    std::uint64_t metadataHash = 0;
    std::optional<std::uint64_t> metadataRecord;

    friend bool operator<(const StoredItemRows &left, const StoredItemRows &right)
    {
        return left.id < right.id;
    }
};

struct CatalogRowDigestData {
    // Sorted by id.
    std::vector<StoredItemRows> items;
    // Whether any browser_items row holds notes (a non-NULL notes value), which the write guard
    // would otherwise find by a scan of every row.
    bool notesStored = false;
    std::set<std::string> catalogSets;
    std::set<std::string> catalogFolders;
    // Name and last mount point.
    std::vector<std::pair<std::string, std::optional<std::string>>> volumes;
    // The database header's change counter, which every committed write in rollback-journal mode
    // raises.
    std::uint32_t changeCounter = 0;
};

struct CatalogRowDigestAccess {
    static const CatalogRowDigestData *data(const CatalogRowDigest &digest) { return digest.data_.get(); }
    static CatalogRowDigest make(CatalogRowDigestData data)
    {
        CatalogRowDigest digest;
        digest.data_ = std::make_shared<const CatalogRowDigestData>(std::move(data));
        return digest;
    }
};

// The entry of an id in items sorted by id; null when absent.
inline const StoredItemRows *findStoredItem(const std::vector<StoredItemRows> &items, const Uuid &id)
{
    const auto found =
        std::lower_bound(items.begin(), items.end(), id,
                         [](const StoredItemRows &entry, const Uuid &key) { return entry.id < key; });
    return found != items.end() && found->id == id ? &*found : nullptr;
}

// The change counter in the database file's header; none when unreadable.
std::optional<std::uint32_t> fileChangeCounter(const std::filesystem::path &file);

// The catalog-wide rows a digest compares: sets, folders and volumes as stored; none when a
// value is not of the kind the writer stores.
bool readCatalogTables(SQLiteDatabase &database, CatalogRowDigestData &data);

} // namespace pondlark::detail
