// The presentation editors' thumbnail preheat.
#include "presentations/views/PresentationEditorPreheat.h"

#include <algorithm>

namespace pondlark {

PresentationPreheatWindow gridPreheatWindow(int first, int last, int visibleCount, int columns, int count)
{
    if (count <= 0)
        return {};
    columns = std::max(columns, 1);
    // For cells 12 to 23 in view, 4 columns and 100 entries, start is 12 - 4 = 8 and end is 23 +
    // max(12, 16) + 1 = 40. Clamping end to at least start keeps the window from turning negative.
    const int start = std::clamp(first - columns, 0, count);
    const int end = std::clamp(last + std::max(visibleCount, 4 * columns) + 1, start, count);
    return {start, end};
}

PresentationPreheatWindow listPreheatWindow(int first, int visibleCount, int count)
{
    if (count <= 0)
        return {};
    constexpr int rowsBefore = 20;
    constexpr int rowsAfter = 80;
    // First row 30 with 10 visible of 200 gives 10 to 120.
    const int start = std::clamp(first - rowsBefore, 0, count);
    return {start, std::clamp(first + visibleCount + rowsAfter, start, count)};
}

PresentationPreheatWindow matrixPreheatWindow(int firstRow, int endRow, int rowCount, int columns)
{
    columns = std::max(columns, 1);
    endRow = std::max(endRow, firstRow);
    // Rows 2 to 4 of three columns (endRow 5) make 9 visible cells, from position 6 to 14.
    const int visible = (endRow - firstRow) * columns;
    const int first = firstRow * columns;
    return gridPreheatWindow(first, visible > 0 ? first + visible - 1 : first, visible, columns, rowCount * columns);
}

int gridPreheatColumns(int viewportWidth, int cellWidth, int spacing)
{
    cellWidth = std::max(cellWidth, 1);
    // A line of n cells has only n - 1 gaps, so one spacing is added to the width before dividing:
    // 320 wide with cells of 100 and gaps of 10 gives 330 / 110 = 3.
    return std::max(1, (std::max(cellWidth, viewportWidth) + spacing) / (spacing + cellWidth));
}

PresentationEditorPreheat::PresentationEditorPreheat(ThumbnailImageLoader *loader)
    : preheater_(loader)
{
}

PresentationEditorPreheat::~PresentationEditorPreheat()
{
    cancel();
}

bool PresentationEditorPreheat::schedule(
    PresentationPreheatWindow window,
    const std::function<std::optional<ThumbnailImageRequest>(int position)> &requestAt)
{
    std::vector<ThumbnailImageRequest> requests;
    requests.reserve(static_cast<std::size_t>(std::max(window.end - window.start, 0)));
    // Positions without a request are left out, so the list may be shorter than the window but
    // keeps its order.
    for (int position = window.start; position < window.end; ++position)
        if (std::optional<ThumbnailImageRequest> request = requestAt(position))
            requests.push_back(std::move(*request));
    return preheater_.preheat(std::move(requests));
}

void PresentationEditorPreheat::cancel()
{
    preheater_.stop(true);
}

} // namespace pondlark
