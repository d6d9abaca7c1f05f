// "Save Results as Catalog Set": the check of the new set's name, and the membership change that
// does the snapshot and, with the add flag reversed, undoes it.
#pragma once

#include "items/BrowserItem.h"
#include "records/ItemIDPositions.h"
#include "items/SmartCatalogSetEditingError.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pondlark {

struct NewCatalogSetPath {
    QString path;
    QStringList libraryPathsToAdd; // outermost first, the full path last
    friend bool operator==(const NewCatalogSetPath &, const NewCatalogSetPath &) = default;
};

// Throws SmartCatalogSetEditing::Invalid for an empty name or one that meets an existing set.
NewCatalogSetPath validateNewCatalogSetPath(const QString &name, const QStringList &catalogSetLibrary,
                                            const std::vector<BrowserItem> &items);

// Each item with one of the IDs joins the set at its ID's position (or leaves it); the caller
// notifies, raises the item revision and marks the catalog changed around it.
struct CatalogSetMembershipChange {
    std::vector<std::size_t> positions; // of the items with the IDs, in item order
    std::size_t foundIDCount = 0;       // of the IDs, those some item has
};
CatalogSetMembershipChange applyCatalogSetMembership(std::vector<BrowserItem> &items, QStringList &catalogSetLibrary,
                                                     bool add, const QString &setPath, const DistinctItemIDs &itemIDs,
                                                     const QStringList &libraryPaths);

} // namespace pondlark
