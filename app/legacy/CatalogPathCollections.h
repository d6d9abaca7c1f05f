// The catalog-set and folder path lists a catalog carries beside its items, as the legacy catalog
// code and the opening preparation collect them.
#pragma once

#include "browser/BrowserItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

// Parts split at "|", trimmed, empty parts dropped, joined again; none when no part is left.
std::optional<QString> catalogSetPathComponents(const QString &path);
// The items' set paths and the stored ones, normalised, without repeats, in natural order.
QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);
// The folders of the items' originals and the stored folders, standardized, repeats ignoring
// case dropped (the first kept), in natural order.
QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);

} // namespace pondlark
