// The order in which a presentation's rows are exported: as listed for a linear presentation, by
// the user's matrix export order for a matrix.
#pragma once

#include "presentations/PresentationBrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "records/StoredText.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace pondlark {

enum class MatrixExportOrder { columnMajor, rowMajor };

template <> struct StoredTexts<MatrixExportOrder> {
    static constexpr std::array<std::pair<MatrixExportOrder, std::string_view>, 2> table{
        {{MatrixExportOrder::columnMajor, "columnMajor"}, {MatrixExportOrder::rowMajor, "rowMajor"}}};
};

// The user default "powerPointExportMatrixOrder"; missing or unknown is column-major.
MatrixExportOrder currentMatrixExportOrder();

// Matrix rows sort by row, column and position (row-major) or column, row and position; an entry
// without a row counts as row 0, one without a column as its own position.
std::vector<PresentationBrowserItem> orderedPresentationRowsForExport(std::vector<PresentationBrowserItem> rows,
                                                                      SavedSlideshowLayout layout,
                                                                      MatrixExportOrder order);

// The rows in the order a deck export lays out its slides, by the user's matrix export order.
std::vector<PresentationBrowserItem> makePresentationSlideSources(std::vector<PresentationBrowserItem> rows,
                                                                  SavedSlideshowLayout layout);

} // namespace pondlark
