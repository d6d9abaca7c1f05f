// Test helper: items share their metadata immutably, so tests edit a copy and assign it back.
#pragma once

#include "items/BrowserItem.h"

namespace pondlark {

template <class Edit> void editMetadata(BrowserItem &item, Edit edit)
{
    BrowserItemMetadata metadata = item.metadata ? *item.metadata : BrowserItemMetadata{};
    edit(metadata);
    item.metadata = metadata;
}

} // namespace pondlark
