// The width-to-height ratio the metadata panel frames an item's picture with, and the frame's
// height. The quick ratio reads only what the item carries in memory; the measured one reads the
// header of the catalog thumbnail or of the original and belongs off the main thread.
#pragma once

#include "items/BrowserItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pondlark::MetadataPreviewAspect {

inline constexpr double fallbackRatio = 1.5;
inline constexpr double smallestRatio = 0.2;
inline constexpr double largestRatio = 8.0;
inline constexpr double narrowestWidth = 180.0;

// The frame's height at the panel's width; an absent or unusable ratio frames as 1.5.
double previewHeight(double previewWidth, std::optional<double> ratio);

// From the metadata's pixel sizes, else from the size in the header of the item's thumbnail bytes.
std::optional<double> quickAspectRatio(const BrowserItem &item);
// The quick ratio, else the thumbnail file (its byte range only, when it has one), else the
// original under its access; the stored pixels' ratio, whatever the orientation tag says.
// Timed as "metadata.previewAspect" while diagnostics are on.
std::optional<double> measuredAspectRatio(const BrowserItem &item);

// The ratio from an image file's header, or from the header inside a byte range of it. A range
// is used only when 0 <= lower < upper <= the file's size and it holds at most
// maximumThumbnailRangeBytes; any other gives none.
std::optional<double> imageAspectRatio(const QString &path, std::optional<BrowserItemByteRange> range);
// The ratio from the header of encoded image bytes; no pixels are decoded.
std::optional<double> encodedImageAspectRatio(const QByteArray &bytes);

} // namespace pondlark::MetadataPreviewAspect
