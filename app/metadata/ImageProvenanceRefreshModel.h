// Reading an original's metadata and provenance again. The single-item form is what the import
// runs on every new item, from several worker threads at once.
#pragma once

#include "items/BrowserItem.h"

#include <functional>

namespace pondlark::ImageProvenanceRefreshModel {

// The item with metadata read from its original when it is an image and the reading succeeded;
// unchanged without a file URL or once isCancelled answers true. A file that changed while it was
// read, or that is no regular file, leaves the metadata as it was. Never throws.
BrowserItem readProvenance(const BrowserItem &item, const std::function<bool()> &isCancelled);

} // namespace pondlark::ImageProvenanceRefreshModel
