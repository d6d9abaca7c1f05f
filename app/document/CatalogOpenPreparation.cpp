// The background half of an open and the fixed order in which a new session is filled.
#include "document/CatalogOpenPreparation.h"

#include "browser/BrowserItemsAppend.h"
#include "catalog/CatalogDocumentSession.h"
#include "legacy/CatalogPathCollections.h"

namespace pondlark {

// Derives from a catalog's items what a window needs beside them, then moves the loaded document
// and part of that preparation into a session. The first step only reads its arguments and gathers
// ids, references, items without a preview, the two path libraries and, given a sorter, the
// displayed list. The second step consumes the document and the two libraries; the other prepared
// parts stay with the caller.
CatalogOpenPreparation CatalogOpenPreparation::make(const std::vector<BrowserItem> &items,
                                                    const QStringList &catalogSetPaths,
                                                    const QStringList &catalogFolderPaths,
                                                    const std::optional<BrowserItemSorter> &sorter,
                                                    bool collectsReferencesByItemID)
{
    CatalogOpenPreparation preparation;
    preparation.itemIDs.reserve(items.size());
    for (const BrowserItem &item : items) {
        preparation.itemIDs.push_back(item.id);
        // An item without a file still has its id listed, but yields neither a reference nor a
        // missing preview.
        if (!item.fileURL)
            continue;
        // Should an id occur twice, the later item's URL wins here, while itemIDs keeps both
        // entries.
        if (collectsReferencesByItemID)
            preparation.referencesByItemID.insert_or_assign(item.id, *item.fileURL);
        // Either form of thumbnail is enough to keep an item off this list; whether the thumbnail
        // file exists is not checked here.
        if (!item.thumbnailData && !item.thumbnailFileURL)
            preparation.missingPreviewItems.push_back(item);
    }
    preparation.catalogSetLibrary = collectCatalogSetPaths(items, catalogSetPaths);
    preparation.catalogFolderLibrary = collectCatalogFolderPaths(items, catalogFolderPaths);
    if (sorter)
        // With the headroom the displayed list keeps, so that the installation takes the items
        // rather than copying them.
        preparation.displayed = BrowserDisplayedItemsSnapshot::fromItems(
            sorter->sorted(items, browserItemCapacityWithHeadroom(items.size())));
    return preparation;
}

void fillOpenedSession(CatalogDocumentSession &session, PondlarkCatalogDocument document,
                       CatalogOpenPreparation &preparation, const QUrl &catalogURL)
{
    session.setItems(std::move(document.items));
    session.commitSmartSets(std::move(document.smartSets));
    session.setSavedCatalogURL(catalogURL);
    session.setStoredRows(catalogURL, std::move(document.rows));
    // Set after the items and smart sets are in, so the session counts as unchanged at revision 0
    // whatever those calls did to the two values.
    session.setHasUnsavedChanges(false);
    session.setChangeRevision(0);
    session.setSlideshowSettings(std::move(document.slideshowSettings));
    session.commitSavedSlideshows(std::move(document.savedSlideshows));
    session.commitOriginalFolderAccessGrants(std::move(document.originalFolderAccessGrants));
    session.commitCatalogSetLibrary(std::move(preparation.catalogSetLibrary));
    session.commitCatalogFolderLibrary(std::move(preparation.catalogFolderLibrary));
}

} // namespace pondlark
