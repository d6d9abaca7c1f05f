// The catalog-level state the derived caches and search texts of a window were built for.
#pragma once

#include "records/Uuid.h"

#include <cstdint>

namespace pondlark {

struct BrowserCacheSourceKey {
    Uuid sessionID;
    std::int64_t changeRevision = 0;
    std::int64_t itemCount = 0;
    std::int64_t catalogSetLibraryCount = 0;
    std::int64_t catalogFolderLibraryCount = 0;

    friend bool operator==(const BrowserCacheSourceKey &, const BrowserCacheSourceKey &) = default;
};

} // namespace pondlark
