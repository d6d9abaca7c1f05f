// The cells of presentation entries as normalisation leaves them, for any entry record that holds
// an optional row and column: the catalog's own and the window's twin arrange their entries by
// the same rule, so a presentation is placed the same way whichever record it is held in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

namespace slideshow_cells {

struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t> &cell) const noexcept
    {
        const std::size_t row = std::hash<std::int64_t>{}(cell.first);
        return row ^
               (std::hash<std::int64_t>{}(cell.second) + 0x9e3779b97f4a7c15ULL + (row << 6) + (row >> 2));
    }
};

} // namespace slideshow_cells

// A linear presentation's entries lose their cells. A matrix's have negative rows and columns
// raised to 0; in entry order, an entry without a cell, or whose cell an earlier one holds, moves
// to the first free column of row 0 at or past the last one given out; then the columns in use are
// renumbered from 0 without gaps, keeping their order.
template <class Entry> void arrangeSlideshowCells(std::vector<Entry> &entries, bool matrix)
{
    if (!matrix) {
        for (Entry &entry : entries) {
            entry.row.reset();
            entry.column.reset();
        }
        return;
    }
    // Hashed cells and a sorted column list rather than ordered sets: an edit of a large matrix
    // normalises it twice, and node allocations were most of its time.
    std::unordered_set<std::pair<std::int64_t, std::int64_t>, slideshow_cells::CellHash> occupied;
    occupied.reserve(entries.size());
    std::int64_t cursor = 0;
    for (Entry &entry : entries) {
        if (entry.row && *entry.row < 0)
            entry.row = 0;
        if (entry.column && *entry.column < 0)
            entry.column = 0;
        if (!entry.row || !entry.column || occupied.contains({*entry.row, *entry.column})) {
            while (occupied.contains({0, cursor}))
                ++cursor;
            entry.row = 0;
            entry.column = cursor;
        }
        occupied.insert({*entry.row, *entry.column});
    }

    std::vector<std::int64_t> columns;
    columns.reserve(entries.size());
    for (const Entry &entry : entries)
        columns.push_back(*entry.column);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (Entry &entry : entries) {
        const auto position = std::lower_bound(columns.begin(), columns.end(), *entry.column);
        entry.column = static_cast<std::int64_t>(position - columns.begin());
    }
}

} // namespace pondlark
