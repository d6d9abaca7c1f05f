// What an open derives from the items on its background thread, so the main thread only installs:
// the libraries, the first sorted list, the items without previews and the originals by item.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserItemSorter.h"
#include "catalog/PondlarkCatalogStore.h"
#include "items/BrowserItem.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;

struct CatalogOpenPreparation {
    QStringList catalogSetLibrary;
    QStringList catalogFolderLibrary;
    std::optional<BrowserDisplayedItemsSnapshot> displayed;
    std::vector<BrowserItem> missingPreviewItems;
    std::vector<Uuid> itemIDs;
    std::unordered_map<Uuid, QUrl> referencesByItemID;

    // Pure; runs on any thread. Without a sorter the browser sorts on first display. The
    // originals by item are made only when asked for: nothing but a rename recovery reads them,
    // and making a URL for every item of a large catalog holds up its first screen.
    static CatalogOpenPreparation make(const std::vector<BrowserItem> &items,
                                       const QStringList &catalogSetPaths,
                                       const QStringList &catalogFolderPaths,
                                       const std::optional<BrowserItemSorter> &sorter,
                                       bool collectsReferencesByItemID = true);
};

// Fills a freshly made session from a load, in the order its observers rely on: items, smart
// sets, location, clean state, settings, presentations, grants, set and folder libraries. The
// caller registers and installs the session only afterwards.
void fillOpenedSession(CatalogDocumentSession &session, PondlarkCatalogDocument document,
                       CatalogOpenPreparation &preparation, const QUrl &catalogURL);

} // namespace pondlark
