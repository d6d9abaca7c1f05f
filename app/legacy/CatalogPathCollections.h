// The catalog-set and folder lists of a catalog: what it stored together with what its items use.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

// Levels split at "|", trimmed, empty levels dropped; absent when no level is left.
std::optional<QString> catalogSetPathComponents(const QString &path);
// The stored sets, then the items' sets, normalised; of spellings that differ only in letter case
// the first survives, so the stored one wins over an item's; in natural order.
QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);
// The stored folders, then the folders of the items' originals, standardized; repeats that differ
// only in letter case dropped (the first kept); in natural order.
QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths);

// The texts without exact repeats; order kept.
QStringList uniqued(const QStringList &texts);
// The texts without those whose lower-cased form came earlier; order kept, the first form met stays.
QStringList uniquedIgnoringCase(const QStringList &texts);
// The order a file browser gives names: case-insensitive, digit runs by value; stable.
void sortLocalizedStandard(QStringList &texts);

} // namespace pondlark
