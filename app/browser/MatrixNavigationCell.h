// One cell of a matrix presentation as keyboard navigation walks it.
#pragma once

#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct MatrixNavigationCell {
    Uuid itemID;
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::int64_t sortIndex = 0; // the position of the cell's entry in the presentation

    friend bool operator==(const MatrixNavigationCell &, const MatrixNavigationCell &) = default;
};

enum class MatrixDirection { left, right, up, down };

// Row, then column, then position.
bool matrixCellPrecedes(const MatrixNavigationCell &a, const MatrixNavigationCell &b);

// The top cell of the nearest column to the left or right; the current row plays no part. The
// other cells are taken in sorted order, so the first of equal cells wins.
std::optional<MatrixNavigationCell> horizontalNeighbor(const MatrixNavigationCell &current, MatrixDirection direction,
                                                       const std::vector<MatrixNavigationCell> &otherCells);

} // namespace pondlark
