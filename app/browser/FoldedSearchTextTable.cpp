#include "browser/FoldedSearchTextTable.h"

#include "database/ReleaseFreedMemory.h"

#include <algorithm>
#include <cstring>

namespace pondlark {

namespace {
// Blocks start small, so that a small catalog takes little, and grow to a size whose unused end
// is a small share of it and which the allocator maps on its own: a replaced table's pages then
// go back to the system when it is freed, and the unused end of the last block is never touched.
constexpr std::size_t firstBlockSize = 4096;
constexpr std::size_t largestBlockSize = ownMappingBytes;
} // namespace

std::uint32_t FoldedSearchTextTable::find(const Uuid &id, std::size_t positionHint) const
{
    if (positionHint < entries_.size() && entries_[positionHint].id == id)
        return static_cast<std::uint32_t>(positionHint);
    if (const auto recent = recentIndex_.find(id); recent != recentIndex_.end())
        return recent->second;
    const auto sorted = std::lower_bound(sortedIndex_.begin(), sortedIndex_.end(), id,
                                         [&](std::uint32_t entry, const Uuid &wanted) { return entries_[entry].id < wanted; });
    return sorted != sortedIndex_.end() && entries_[*sorted].id == id ? *sorted : noEntry;
}

std::optional<std::string_view> FoldedSearchTextTable::text(std::uint32_t entry) const
{
    if (entry >= entries_.size())
        return std::nullopt;
    const Entry &found = entries_[entry];
    return std::string_view(blocks_[found.block].characters.get() + found.offset, found.textLength);
}

std::optional<std::string_view> FoldedSearchTextTable::pathText(std::uint32_t entry) const
{
    if (entry >= entries_.size() || entries_[entry].pathLength == noPath)
        return std::nullopt;
    const Entry &found = entries_[entry];
    return std::string_view(blocks_[found.block].characters.get() + found.offset + found.textLength, found.pathLength);
}

void FoldedSearchTextTable::store(Entry &entry, std::string_view text, std::optional<std::string_view> pathText)
{
    const std::size_t length = text.size() + (pathText ? pathText->size() : 0);
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < length) {
        const std::size_t size =
            blocks_.empty() ? firstBlockSize : std::min(largestBlockSize, blocks_.back().capacity * 2);
        const std::size_t capacity = std::max(size, length);
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block &block = blocks_.back();
    char *const start = block.characters.get() + block.used;
    // A path text kept from before lies in a block already made, never in the room written here.
    std::memcpy(start, text.data(), text.size());
    if (pathText)
        std::memcpy(start + text.size(), pathText->data(), pathText->size());
    entry.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    entry.offset = static_cast<std::uint32_t>(block.used);
    entry.textLength = static_cast<std::uint32_t>(text.size());
    entry.pathLength = pathText ? static_cast<std::uint32_t>(pathText->size()) : noPath;
    block.used += length;
    usedCharacters_ += length;
}

void FoldedSearchTextTable::set(const Uuid &id, std::string_view text, std::optional<std::string_view> pathText)
{
    std::uint32_t found = find(id);
    if (found == noEntry) {
        found = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({id});
        recentIndex_.emplace(id, found);
        // Sorted in once the recent ones are a fair share, so that a build of many pays a few
        // merges and a few patches no more than their nodes.
        if (recentIndex_.size() > std::max<std::size_t>(256, sortedIndex_.size() / 8))
            sortIndex();
        store(entries_[found], text, pathText);
    } else {
        Entry &entry = entries_[found];
        // The texts move together, so a path text kept is copied beside the new word text.
        const std::size_t held = entry.textLength + (entry.pathLength == noPath ? 0 : entry.pathLength);
        store(entry, text, pathText ? pathText : this->pathText(found));
        deadCharacters_ += held;
    }
    compactIfMostlyDead();
}

void FoldedSearchTextTable::finishBuild()
{
    sortIndex();
    entries_.shrink_to_fit();
}

void FoldedSearchTextTable::sortIndex()
{
    const auto byID = [&](std::uint32_t left, std::uint32_t right) { return entries_[left].id < entries_[right].id; };
    const std::size_t sorted = sortedIndex_.size();
    sortedIndex_.resize(entries_.size());
    for (std::size_t entry = sorted; entry < entries_.size(); ++entry)
        sortedIndex_[entry] = static_cast<std::uint32_t>(entry);
    const auto added = sortedIndex_.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(added, sortedIndex_.end(), byID);
    std::inplace_merge(sortedIndex_.begin(), added, sortedIndex_.end(), byID);
    recentIndex_ = {};
}

void FoldedSearchTextTable::compactIfMostlyDead()
{
    // Replaced texts stay in the blocks until they are most of them: an edit of every item then
    // costs one copy of the live texts, not one per edit.
    if (deadCharacters_ < 4096 || deadCharacters_ < usedCharacters_ / 2)
        return;
    FoldedSearchTextTable live;
    for (std::uint32_t index = 0; index < entries_.size(); ++index) {
        Entry moved = entries_[index];
        live.store(moved, *text(index), pathText(index));
        entries_[index] = moved;
    }
    blocks_ = std::move(live.blocks_);
    usedCharacters_ = live.usedCharacters_;
    deadCharacters_ = 0;
}

} // namespace pondlark
