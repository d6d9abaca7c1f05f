// The writer of a full save: empties every content table of a catalog database and fills it
// again from one document, inside the write transaction of the handle.
#pragma once

#include "database/CatalogHandles.h"
#include "database/CatalogRowDigest.h"
#include "records/CatalogDocument.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pondlark::CatalogBulkWriter {

struct WriteOptions {
    // Threads that encode item metadata; 0 for the physical cores.
    unsigned workerCount = 0;
    // Documents with fewer items encode on the calling thread: not worth the threads.
    std::size_t parallelEncodingThreshold = 2048;
    // A full write encodes the next slice of items while it inserts one and prepares the paths
    // while it deletes the old rows, a save in place works out the paths beside the items' rows;
    // off, one after the other.
    bool encodeBesideWriting = true;
    // The page cache a write of many rows gets for as long as it runs, the connection's own
    // restored afterwards; 0 leaves the connection's.
    std::int64_t largeCacheKibibytes = 64 * 1024;
    // writeChanges writes only the rows that changed; off, it writes everything as writeAll does
    // and gives back no rows for the next save.
    bool writeChangesOnly = true;
    // A save in place brings each stored item that changed to its new rows by updating only the
    // columns and side rows that differ; off, it deletes the item's rows and inserts them anew.
    bool updatesChangedItemsInPlace = true;
};

struct WriteResult {
    // The rows stored once the transaction commits, for the next save in place; empty when there
    // can be none.
    CatalogRowDigest rows;
    // Only the rows that differed from the rows as read were written.
    bool changesOnly = false;
};

// Both writers run the writer preparation themselves, so that their callers can open the queue
// with workPreparesWriter. The first error ends the call and is passed on unchanged.
void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              const CatalogWriteHandle &catalog, const WriteOptions &options = {});

// A save in place: from the rows as a read saw them (asRead, from ReadResult or the previous
// WriteResult), writes only the items whose rows changed, moved or vanished and the catalog-wide
// rows that differ, leaving the database as writeAll would. Writes everything instead when more
// than a fifth of the items changed, when the file was written since, or when the digest is empty.
WriteResult writeChanges(const CatalogDocument &document,
                         const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
                         const CatalogWriteHandle &catalog, const CatalogRowDigest &asRead,
                         const WriteOptions &options = {});

} // namespace pondlark::CatalogBulkWriter
