// The reorder editors' thumbnail preheat.
#include "presentations/editors/PresentationEditorPreheat.h"

#include <algorithm>

namespace pondlark {

// Works out which rows of a reorder editor deserve thumbnails ahead of scrolling, and hands their
// requests to the preheater. Windows are half-open row ranges clamped to the entries, which
// schedule walks from start to end. With first 10, last 29, 20 visible, 5 columns and 100 entries,
// the grid's window is 5 to 50.
PresentationPreheatWindow gridPreheatWindow(int first, int last, int visibleCount, int columns, int count)
{
    if (count <= 0)
        return {};
    columns = std::max(columns, 1);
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
    const int start = std::clamp(first - rowsBefore, 0, count);
    // Using start as the lower bound keeps the end from falling before it. First 30, 10 visible
    // and 100 entries give 10 to 100.
    return {start, std::clamp(first + visibleCount + rowsAfter, start, count)};
}

int gridPreheatColumns(int viewportWidth, int cellWidth, int spacing)
{
    cellWidth = std::max(cellWidth, 1);
    // The last column needs no gap after it, hence the added spacing: width 500, cells of 160 and
    // spacing 10 give 510 / 170 = 3.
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

bool PresentationEditorPreheat::schedule(PresentationPreheatWindow window,
                                         const std::function<ThumbnailImageRequest(int row)> &requestAt)
{
    std::vector<ThumbnailImageRequest> requests;
    requests.reserve(static_cast<std::size_t>(std::max(window.end - window.start, 0)));
    for (int row = window.start; row < window.end; ++row)
        requests.push_back(requestAt(row));
    return preheater_.preheat(std::move(requests));
}

void PresentationEditorPreheat::cancel()
{
    preheater_.stop(true);
}

} // namespace pondlark
