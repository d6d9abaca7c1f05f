// One cell of a matrix presentation as keyboard navigation walks it.
#pragma once

#include "records/Uuid.h"

#include <cstdint>

namespace pondlark {

struct MatrixNavigationCell {
    Uuid itemID;
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::int64_t sortIndex = 0; // the position of the cell's entry in the presentation

    friend bool operator==(const MatrixNavigationCell &, const MatrixNavigationCell &) = default;
};

} // namespace pondlark
