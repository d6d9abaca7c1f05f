// The sideways move over matrix cells, shared by the browser and the presentation player.
#include "browser/MatrixNavigationCell.h"

#include <tuple>

namespace pondlark {

// Orders matrix cells and finds the cell a sideways move lands on. horizontalNeighbor passes over
// the cells twice: first for the nearest occupied column on the wanted side, then for the topmost
// cell in it, with the lower sortIndex deciding within a row.
bool matrixCellPrecedes(const MatrixNavigationCell &a, const MatrixNavigationCell &b)
{
    return std::tie(a.row, a.column, a.sortIndex) < std::tie(b.row, b.column, b.sortIndex);
}

std::optional<MatrixNavigationCell> horizontalNeighbor(const MatrixNavigationCell &current, MatrixDirection direction,
                                                       const std::vector<MatrixNavigationCell> &otherCells)
{
    // Any direction other than left searches to the right.
    const bool left = direction == MatrixDirection::left;
    std::optional<std::int64_t> targetColumn;
    for (const MatrixNavigationCell &cell : otherCells) {
        const bool beside = left ? cell.column < current.column : cell.column > current.column;
        if (!beside)
            continue;
        // Going left from column 5 with cells in columns 1 and 3, the larger number, 3, is nearer
        // and wins.
        if (!targetColumn || (left ? cell.column > *targetColumn : cell.column < *targetColumn))
            targetColumn = cell.column;
    }
    if (!targetColumn)
        return std::nullopt;
    const MatrixNavigationCell *best = nullptr;
    for (const MatrixNavigationCell &cell : otherCells) {
        if (cell.column != *targetColumn)
            continue;
        if (!best || cell.row < best->row || (cell.row == best->row && cell.sortIndex < best->sortIndex))
            best = &cell;
    }
    // best is set here, because targetColumn came from a cell of this same list.
    return *best;
}

} // namespace pondlark
