// Sync Selected over a window's catalog: the review of the selection, its staleness test, and the
// apply as one undoable step named "Sync Selected".
#pragma once

#include "metadata/SelectedMetadataSync.h"

#include <memory>
#include <optional>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;

namespace SelectedMetadataSyncCommands {

// None unless the active item is selected with at least one other item, and every selected item
// is in the catalog.
std::optional<SelectedMetadataSync::Review> buildReview(CatalogBrowserModel &browser,
                                                        const CatalogDocumentSession &session);

// The catalog, its revision, the selection and the active item are what the review was built on.
bool isCurrent(const SelectedMetadataSync::Review &review, CatalogBrowserModel &browser,
               const CatalogDocumentSession &session);

// False, with nothing changed, when no field is chosen, the review is stale or the source is gone.
bool apply(const SelectedMetadataSync::Review &review, const SelectedMetadataSync::Fields &fields,
           CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
           CatalogUndoCoordinator &undo);

} // namespace SelectedMetadataSyncCommands

} // namespace pondlark
