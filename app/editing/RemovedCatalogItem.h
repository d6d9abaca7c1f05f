// An item taken out of the session and the position it held, as removal and its undo keep it.
#pragma once

#include "items/BrowserItem.h"

#include <cstddef>

namespace pondlark {

struct RemovedCatalogItem {
    BrowserItem item;
    std::size_t index = 0;
};

} // namespace pondlark
