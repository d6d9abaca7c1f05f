// The folded search texts of a session's items, the word text and the path text of each, kept in
// a few large blocks of characters with a fixed-size entry per item: a catalog's texts cost their
// own bytes and no allocation, string or hash node apiece. Not thread-safe; a build fills one on a
// worker and hands it over whole.
#pragma once

#include "records/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark {

class FoldedSearchTextTable {
public:
    // An entry's place, or none.
    static constexpr std::uint32_t noEntry = UINT32_MAX;

    std::size_t size() const { return entries_.size(); }
    // Room for this many entries, for a build that knows its item count.
    void reserve(std::size_t count) { entries_.reserve(count); }
    // The entry of id; positionHint is where it probably is (the item's place in the session,
    // which is the order a build adds them in), tried before the lookup.
    std::uint32_t find(const Uuid &id, std::size_t positionHint = SIZE_MAX) const;
    // None where the entry has none or is noEntry.
    std::optional<std::string_view> text(std::uint32_t entry) const;
    std::optional<std::string_view> pathText(std::uint32_t entry) const;
    std::optional<std::string_view> text(const Uuid &id) const { return text(find(id)); }
    std::optional<std::string_view> pathText(const Uuid &id) const { return pathText(find(id)); }

    // Sets the texts of id, adding an entry when it has none; without a path text the one held
    // stays. Texts read before may not be valid after.
    void set(const Uuid &id, std::string_view text, std::optional<std::string_view> pathText);
    // After the last set of a build: the entries are indexed and their spare room handed back.
    void finishBuild();

private:
    static constexpr std::uint32_t noPath = UINT32_MAX;
    // An entry's texts lie side by side, the word text first, in one block.
    struct Entry {
        Uuid id;
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t textLength = 0;
        std::uint32_t pathLength = noPath;
    };
    // Blocks never move once made, so a text can be copied from one into another while it grows;
    // fixed blocks instead of one growing one spare a build the copy, and the peak, of each
    // doubling.
    struct Block {
        std::unique_ptr<char[]> characters;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    void store(Entry &entry, std::string_view text, std::optional<std::string_view> pathText);
    void sortIndex();
    void compactIfMostlyDead();

    std::vector<Block> blocks_;
    std::vector<Entry> entries_;
    // The first entries by ID, as many as it holds; those added since are in recentIndex_ until
    // it grows large enough to be sorted in.
    std::vector<std::uint32_t> sortedIndex_;
    std::unordered_map<Uuid, std::uint32_t> recentIndex_;
    // Characters held in the blocks, and those of them replaced texts still take.
    std::size_t usedCharacters_ = 0;
    std::size_t deadCharacters_ = 0;
};

} // namespace pondlark
