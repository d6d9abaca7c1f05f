// Fills an item's metadata record from its media file: the full read with embedded provenance,
// the light read of file values and image basics, and the fallback for PNGs whose chunk walk
// found problems, which are never handed to the metadata library.
#pragma once

#include "items/BrowserItemMetadata.h"
#include "metadata/PNGMetadataScan.h"

#include <QString>

namespace pondlark {

inline constexpr const char *sourceAttributedMetadataSource = "Source-attributed embedded metadata";
inline constexpr const char *pngSafetyLimitDiagnostic =
    "PNG metadata safety limit: native metadata decoding was skipped. Origin remains unknown.";

// Fails with BrowserItemMetadataError::unreadableImage when no image properties can be read.
BrowserItemMetadata scanEmbeddedMetadata(const QString &path);
// Never fails; a file without readable properties still gives its file values.
BrowserItemMetadata readBasicMetadata(const QString &path);
BrowserItemMetadata pngSafetyFallback(const QString &path, const PNGMetadataScan &scan);

} // namespace pondlark
