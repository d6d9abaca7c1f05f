// What a window's browser starts a newly installed session from; an open fills in what it
// prepared on its background thread.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserItemSorter.h"

#include <cstdint>
#include <optional>
#include <unordered_set>

namespace pondlark {

struct BrowserSessionInstall {
    // The first sorted list an open computed, with the sorter it sorted by; installed only when it
    // still matches the view. Its items are taken rather than copied where their storage has the
    // headroom the displayed list keeps, which spares a large catalog's open a copy and a release
    // of every item on the main thread.
    std::optional<BrowserDisplayedItemsSnapshot> preparedDisplayed;
    std::optional<BrowserItemSorter> preparedSorter;
    // The file-size revision the prepared list was sorted under, as of the installation.
    std::int64_t fileSizeRevision = 0;
    // The originals the session already observed as missing.
    std::unordered_set<Uuid> missingOriginals;
    // Selected, and where the browser returns to.
    std::optional<Uuid> firstItemID;
};

} // namespace pondlark
