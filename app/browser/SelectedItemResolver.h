// Finds the selected item in the window's item list, remembering where it was last time so that
// repeated requests between two edits do not scan the list.
#pragma once

#include "items/BrowserItem.h"

#include <optional>
#include <vector>

namespace pondlark {

struct SelectedItemResolver {
    std::optional<Uuid> memoItemID;
    std::optional<std::size_t> memoPosition;
    std::int64_t catalogScanCount = 0;
    std::int64_t resolveCount = 0;

    // The memo is checked against the item before use, so a stale one never answers wrongly.
    const BrowserItem *resolve(const std::optional<Uuid> &itemID, const std::vector<BrowserItem> &items);
};

} // namespace pondlark
