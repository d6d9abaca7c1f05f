// The writer of a full save: empties every content table of a catalog database and fills it
// again from one document, inside the write transaction of the handle.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogDocument.h"

#include <cstddef>
#include <vector>

namespace pondlark::CatalogBulkWriter {

struct WriteOptions {
    // Threads that encode item metadata; 0 for the physical cores.
    unsigned workerCount = 0;
    // Documents with fewer items encode on the calling thread: not worth the threads.
    std::size_t parallelEncodingThreshold = 2048;
};

// The first error ends the call and is passed on unchanged.
void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              const CatalogWriteHandle &catalog, const WriteOptions &options = {});

} // namespace pondlark::CatalogBulkWriter
