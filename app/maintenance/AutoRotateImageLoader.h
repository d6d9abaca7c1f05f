// The pixels Auto-Rotate judges: one item's media file or catalog preview decoded small, with the
// item's catalog rotation and flips drawn in, so that detectors see what the catalog shows. Files
// are only read, and only when they are regular files.
#pragma once

#include "maintenance/AutoRotateRecords.h"

#include <variant>

namespace pondlark {

struct BrowserItem;

namespace AutoRotateImageLoader {

// What is known of one target's pixels, prepared on the main thread from file-system checks.
struct Source {
    AutoRotateTarget target;
    bool isStillImage = true;
    // Present only when the media file was found on disk as a file.
    std::optional<QUrl> originalURL;
    // Present only when the preview file exists as a file.
    std::optional<QUrl> thumbnailURL;
    // The catalog's preview bytes; absent when empty.
    std::optional<QByteArray> thumbnailData;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    bool operator==(const Source &) const = default;
};

// The source of one catalog item, looking at the disk for its original and preview files.
Source sourceFor(const BrowserItem &item);

// Ready to analyse, or why not.
using LoadOutcome = std::variant<AutoRotateAnalysisInput, AutoRotateSkipReason>;

inline constexpr int analysisPixelSize = 1024;
// A preview whose longer side is below this is too small to judge.
inline constexpr int smallestPreviewSide = 256;

LoadOutcome loadAnalysisInput(const Source &source);

// The picture of a review row: preview file, else preview bytes, else the media file, at most
// maxPixelSize on its longer side, shown as the catalog shows it now. None on any failure.
std::optional<QImage> previewImage(const Source &source, int maxPixelSize);

// The EXIF value (1 to 8) of the turn and mirror the decoder applies.
int exifValueOfTransformation(int transformations);

} // namespace AutoRotateImageLoader
} // namespace pondlark
