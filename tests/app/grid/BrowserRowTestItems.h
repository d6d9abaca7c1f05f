// Small item fixtures for the list, row grid and item menu tests.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace pondlark::testing {

inline Uuid rowTestID(int n)
{
    // The number goes into the last four bytes, highest first, so 258 gives 1 and 2 in bytes 14
    // and 15. Equal numbers give equal ids, which lets a test name an item without holding it.
    Uuid::Bytes bytes{};
    bytes[12] = static_cast<std::uint8_t>((n >> 24) & 0xff);
    bytes[13] = static_cast<std::uint8_t>((n >> 16) & 0xff);
    bytes[14] = static_cast<std::uint8_t>((n >> 8) & 0xff);
    bytes[15] = static_cast<std::uint8_t>(n & 0xff);
    // A fixed first byte keeps even number 0 from giving an all-zero id.
    bytes[0] = 0x42;
    return Uuid(bytes);
}

inline BrowserItem rowTestItem(int n, const QString &extension = QStringLiteral("jpg"))
{
    BrowserItem item;
    item.id = rowTestID(n);
    item.title = QStringLiteral("item-%1.%2").arg(n).arg(extension);
    item.subtitle = item.title;
    return item;
}

inline std::vector<BrowserItem> rowTestItems(int count)
{
    std::vector<BrowserItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        items.push_back(rowTestItem(n));
    return items;
}

} // namespace pondlark::testing
