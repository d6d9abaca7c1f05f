// Which thumbnails a presentation editor decodes ahead of scrolling: a window of entries around the
// visible ones, loaded one at a time at the preheat priority and started again only when the
// window's requests change.
#pragma once

#include "grid/BrowserRowScrolling.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

class ThumbnailImageLoader;

// Positions [start, end) of the entries.
struct PresentationPreheatWindow {
    int start = 0;
    int end = 0;
    friend bool operator==(const PresentationPreheatWindow &, const PresentationPreheatWindow &) = default;
};

// The grid: one row before the first visible entry, and max(visible count, four rows) after the
// last. Nothing visible passes the anchor's position as first and last with a count of 0.
PresentationPreheatWindow gridPreheatWindow(int first, int last, int visibleCount, int columns, int count);
// The list: twenty rows before the first visible row and eighty after the visible ones.
PresentationPreheatWindow listPreheatWindow(int first, int visibleCount, int count);
// The matrix: the grid's window over the cells of the visible columns, counted row by row, with
// rows firstRow..endRow - 1 in view (none when equal) of rowCount.
PresentationPreheatWindow matrixPreheatWindow(int firstRow, int endRow, int rowCount, int columns);
// The grid's columns for a viewport width and a cell square's width; at least 1.
int gridPreheatColumns(int viewportWidth, int cellWidth, int spacing);

class PresentationEditorPreheat {
public:
    // The process's shared loader when none is given.
    explicit PresentationEditorPreheat(ThumbnailImageLoader *loader = nullptr);
    ~PresentationEditorPreheat();

    // Starts loading the window's requests unless they are the ones started last (running or
    // done); false when nothing new started. A position that shows no image (an empty cell of
    // the matrix) answers none and asks for nothing.
    bool schedule(PresentationPreheatWindow window,
                  const std::function<std::optional<ThumbnailImageRequest>(int position)> &requestAt);
    // The editor closes: the running loop stops before its next request, and the same window
    // scheduled later starts again.
    void cancel();
    const std::optional<QString> &lastSignature() const { return preheater_.lastSignature(); }
    // For tests: waits for the running loop.
    void waitForDone() { preheater_.waitForDone(); }

private:
    ThumbnailPreheater preheater_;
};

} // namespace pondlark
