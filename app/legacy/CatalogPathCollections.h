// The catalog-set and folder lists of a catalog: what its items use together with what it stored.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

// Levels split at "|", trimmed, empty levels dropped; absent when no level is left.
std::optional<QString> catalogSetPathComponents(const QString &path);
// The items' sets and the stored ones, normalised, without repeats, in natural order.
QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);
// The folders of the items' originals and the stored ones, standardized, repeats that differ only
// in letter case dropped (the first kept), in natural order.
QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);

// The texts without those whose lower-cased form came earlier; order kept, the first form met stays.
QStringList uniquedIgnoringCase(const QStringList &texts);

} // namespace pondlark
