/*
 * Puts a matrix presentation's rows into export order by sorting small keys and then moving each
 * full row into place once. makePresentationSlideSources reads the stored order at every call and
 * hands it on, so the sort depends on its arguments alone. Layouts other than matrix pass through
 * unchanged, whatever order is stored.
 */
#include "presentations/PresentationExportOrder.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <tuple>

namespace pondlark {

MatrixExportOrder currentMatrixExportOrder()
{
    const auto text = UserDefaults::shared().stringValue(QStringLiteral("powerPointExportMatrixOrder"));
    if (!text)
        return MatrixExportOrder::columnMajor;
    return fromStoredText<MatrixExportOrder>(text->toStdString()).value_or(MatrixExportOrder::columnMajor);
}

std::vector<PresentationBrowserItem> orderedPresentationRowsForExport(std::vector<PresentationBrowserItem> rows,
                                                                      SavedSlideshowLayout layout,
                                                                      MatrixExportOrder order)
{
    if (layout != SavedSlideshowLayout::matrix)
        return rows;
    struct Keyed {
        std::int64_t row;
        std::int64_t column;
        std::int64_t position;
    };
    std::vector<Keyed> keys;
    keys.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const SavedSlideshowItem &entry = rows[index].slideshowItem;
        const auto position = std::int64_t(index);
        // A row at index 3 without row or column gets the key (0, 3, 3).
        keys.push_back({entry.row.value_or(0), entry.column.value_or(position), position});
    }
    // std::sort is not stable; the position as last key makes every key distinct, so entries
    // sharing a cell stay in listed order.
    std::sort(keys.begin(), keys.end(), [order](const Keyed &a, const Keyed &b) {
        if (order == MatrixExportOrder::rowMajor)
            return std::tie(a.row, a.column, a.position) < std::tie(b.row, b.column, b.position);
        return std::tie(a.column, a.row, a.position) < std::tie(b.column, b.row, b.position);
    });
    std::vector<PresentationBrowserItem> ordered;
    ordered.reserve(rows.size());
    // Each position occurs in exactly one key, so no row is moved from twice.
    for (const Keyed &key : keys)
        ordered.push_back(std::move(rows[std::size_t(key.position)]));
    return ordered;
}

std::vector<PresentationBrowserItem> makePresentationSlideSources(std::vector<PresentationBrowserItem> rows,
                                                                  SavedSlideshowLayout layout)
{
    return orderedPresentationRowsForExport(std::move(rows), layout, currentMatrixExportOrder());
}

} // namespace pondlark
