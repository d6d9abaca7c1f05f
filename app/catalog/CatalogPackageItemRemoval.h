// Items whose media lie inside a catalog package (typically a package's own thumbnails imported
// with its folder), and the texts of the command that removes their records from the catalog.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark::CatalogPackageItemRemoval {

struct Confirmation {
    QString messageText;
    QString informativeText;
    QString removeButtonTitle;
    QString cancelButtonTitle;
    friend bool operator==(const Confirmation &, const Confirmation &) = default;
};

// Positions, ascending, of the items inside the open catalog's package or any "plk" package.
std::vector<std::size_t> itemIndexesInsidePackages(const std::optional<QUrl> &catalogURL,
                                                   const std::vector<BrowserItem> &items);
Confirmation confirmationTexts(std::int64_t count);
QString resultText(std::int64_t count);
// "1,234": en_US grouping.
QString formattedCount(std::int64_t count);

} // namespace pondlark::CatalogPackageItemRemoval
