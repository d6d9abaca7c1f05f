// Cached feature prints as one table: a row per item, every row's print bytes in one block and
// its fingerprint in another, each in the rows' order, so that a scan walking a window's items
// reads its rows in the order it needs them instead of chasing a record and its texts for each
// item, and reads no fingerprint it need not compare. What a fingerprint names is read once, when
// its row is added, not again by every scan.
#pragma once

#include "database/CatalogFeaturePrintStore.h"
#include "items/BrowserItem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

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
        if (isRowOf(expected, itemID))
            return expected;
        if (const auto found = rowByItemID_.find(itemID); found != rowByItemID_.end())
            return found->second;
        return std::nullopt;
    }
    Row row(std::size_t index) const;

    // Whether the row's installed thumbnail path was found to be the path these very texts spell
    // (a text never changes, so the same texts spell it still), since the row last changed.
    bool wasCheckedAgainst(std::size_t index, const OptionalText &folder, const OptionalText &name) const
    {
        const Entry &entry = entries_[index];
        return entry.checked.state.load(std::memory_order_acquire) == Checked::held &&
               entry.checked.name.sharesCharactersWith(name) &&
               entry.checked.folder->text.sharesCharactersWith(folder);
    }
    // The bytes before a print's values in our format: its magic and its count.
    static constexpr std::size_t ourPrintHeaderBytes = 10;
    // The values of the item's print (`count` little-endian floats, every one finite) when the row
    // at `index` is the item's, made by `revision` in our format from a thumbnail a save installed;
    // null when anything else must be looked at. Whether that thumbnail is still the item's is the
    // caller's to know (wasCheckedAgainst tells when a scan found it so). Read in place, valid
    // until the table next changes.
    const std::uint8_t *installedThumbnailPrintValues(std::size_t index, const Uuid &itemID, std::int64_t revision,
                                                      std::size_t count) const
    {
        if (!isRowOf(index, itemID))
            return nullptr;
        const Entry &entry = entries_[index];
        if (entry.requestRevision != revision || !entry.hasFinitePrint || entry.installedPathSize == 0 ||
            entry.featureSize != ourPrintHeaderBytes + 4 * count)
            return nullptr;
        return prints_.data() + entry.printOffset + ourPrintHeaderBytes;
    }
    // Remembers that the row's installed thumbnail path is the path the texts spell, for the scans
    // that follow, while several may read the table at once: the first to remember a row keeps
    // it. The row holds the name and the table the folder, so that no other text can take their
    // place in memory.
    void rememberCheckedAgainst(std::size_t index, const OptionalText &folder, const OptionalText &name) const
    {
        Checked &checked = entries_[index].checked;
        std::uint8_t expected = Checked::none;
        if (!checked.state.compare_exchange_strong(expected, Checked::writing, std::memory_order_acquire))
            return;
        checked.folder = heldFolders_.holding(folder);
        checked.name = name;
        checked.state.store(Checked::held, std::memory_order_release);
    }
    // The memory the table holds, for measuring it.
    std::size_t memoryBytes() const
    {
        return entries_.capacity() * sizeof(Entry) + prints_.capacity() + fingerprints_.capacity() +
               rowByItemID_.bucket_count() * sizeof(void *) +
               rowByItemID_.size() * (sizeof(Uuid) + sizeof(std::size_t) + 2 * sizeof(void *));
    }

    // The record replaces the item's row (in its place when it fits there).
    void insertOrAssign(const VisualFeaturePrintCacheRecord &record);
    void erase(const Uuid &itemID);

private:
    // The folder texts that rows remember, each held once by the table rather than by each row:
    // a window's items share one text for their thumbnails' folder, and one count of its holders
    // that every worker raised for every row would cost more than measuring the rows' distances.
    // Added to by the scans that read the table, never removed while the table lives; a copy
    // starts without them, as its rows do.
    class HeldFolders {
    public:
        struct Folder {
            OptionalText text;
            const Folder *next = nullptr;
        };
        HeldFolders() = default;
        HeldFolders(const HeldFolders &) {}
        HeldFolders(HeldFolders &&other) noexcept : first_(other.first_.exchange(nullptr)) {}
        HeldFolders &operator=(const HeldFolders &other)
        {
            if (this != &other)
                *this = HeldFolders();
            return *this;
        }
        HeldFolders &operator=(HeldFolders &&other) noexcept
        {
            if (this != &other)
                release(first_.exchange(other.first_.exchange(nullptr)));
            return *this;
        }
        ~HeldFolders() { release(first_.load()); }

        // The held folder whose text is this one, added when there is none; two scans adding the
        // same text at once may hold it twice, which only costs its place in the list.
        const Folder *holding(const OptionalText &text) const
        {
            const Folder *first = first_.load(std::memory_order_acquire);
            for (const Folder *folder = first; folder; folder = folder->next) {
                if (folder->text.sharesCharactersWith(text))
                    return folder;
            }
            auto *added = new Folder{text, first};
            while (!first_.compare_exchange_weak(first, added, std::memory_order_release, std::memory_order_acquire))
                added->next = first;
            return added;
        }

    private:
        static void release(const Folder *folder)
        {
            while (folder)
                delete std::exchange(folder, folder->next);
        }
        mutable std::atomic<const Folder *> first_ = nullptr;
    };

    // What a scan remembered of a row; written by the scans that read the table, and never copied
    // with it (a copy starts without it), so that a copy made while a scan runs reads none of it.
    struct Checked {
        enum : std::uint8_t { none, writing, held };
        std::atomic<std::uint8_t> state = none;
        const HeldFolders::Folder *folder = nullptr;
        OptionalText name;

        Checked() = default;
        Checked(const Checked &) {}
        Checked &operator=(const Checked &)
        {
            reset();
            return *this;
        }
        void reset()
        {
            state.store(none, std::memory_order_relaxed);
            folder = nullptr;
            name.reset();
        }
    };

    struct Entry {
        Uuid itemID;
        std::int64_t requestRevision = 0;
        // The print's bytes at printOffset in prints_, the fingerprint's at fingerprintOffset in
        // fingerprints_.
        std::size_t printOffset = 0;
        std::size_t fingerprintOffset = 0;
        std::uint32_t fingerprintSize = 0;
        std::uint32_t featureSize = 0;
        // The installed thumbnail's path, from the fingerprint's 14th byte; 0 when none.
        std::uint32_t installedPathSize = 0;
        bool hasFinitePrint = false;
        bool isErased = false;
        mutable Checked checked;
    };

    // Whether the row at `index` is there and is the item's.
    bool isRowOf(std::size_t index, const Uuid &itemID) const
    {
        return index < entries_.size() && !entries_[index].isErased && entries_[index].itemID == itemID;
    }
    void append(const VisualFeaturePrintCacheRecord &record);
    // Room at the ends of the blocks for a row of these sizes, its print's values aligned.
    void place(Entry &entry, std::size_t printSize, std::size_t fingerprintSize);
    void write(Entry &entry, const VisualFeaturePrintCacheRecord &record);
    void compact();

    std::vector<Entry> entries_;
    std::vector<std::uint8_t> prints_;
    std::vector<std::uint8_t> fingerprints_;
    std::unordered_map<Uuid, std::size_t> rowByItemID_;
    std::size_t erasedBytes_ = 0;
    HeldFolders heldFolders_;
};

} // namespace pondlark
