// Items of a generated catalog of photographs whose originals are all available, as the window
// benchmarks fill their sessions.
#pragma once

#include "items/BrowserItem.h"

#include <QUrl>

#include <cstddef>
#include <vector>

namespace pondlark::bench {

inline std::vector<BrowserItem> availablePhotoItems(std::size_t count)
{
    std::vector<BrowserItem> items(count);
    for (std::size_t index = 0; index < count; ++index) {
        items[index].id = Uuid::random();
        items[index].title = QStringLiteral("IMG_%1.JPG").arg(index);
        items[index].fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_%1.JPG").arg(index));
        items[index].originalStatus = BrowserItemOriginalStatus::available;
    }
    return items;
}

} // namespace pondlark::bench
