// Reviewed relinks reaching a catalog session: the item updates of the reviewed targets (records
// changed during review refused), and the one undoable step "Relink Originals" that changes only
// the five relink fields of each item and never a file.
#pragma once

#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "items/BrowserItem.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace pondlark {

// For each current item with a target whose record is as the snapshot shows it (file URL,
// relative path, status, subtitle, volume, title and source path), a copy pointing at the target.
std::unordered_map<Uuid, BrowserItem> reviewedRelinkUpdates(const std::unordered_map<Uuid, QUrl> &targets,
                                                            const std::vector<BrowserItem> &snapshot,
                                                            const std::vector<BrowserItem> &currentItems);

// Copies the relink fields (file URL, relative path, subtitle, status, the metadata's source path)
// of each update into its item; answers the items as they were before.
std::unordered_map<Uuid, BrowserItem> mergeRelinkedItems(const std::unordered_map<Uuid, BrowserItem> &updates,
                                                         std::vector<BrowserItem> &items);

// Stores the updates in the session as one undoable step "Relink Originals" whose undo and redo
// clear the session's relink learning; nothing when the session is no longer the expected one,
// isCurrent answers false or no item matched. Answers the relinked identifiers.
std::set<Uuid> relinkOriginals(const std::unordered_map<Uuid, BrowserItem> &updates,
                               const std::shared_ptr<CatalogDocumentSession> &session, const Uuid &expectedSessionID,
                               CatalogUndoCoordinator &undo, std::function<bool()> isCurrent,
                               std::function<void()> didChange);

} // namespace pondlark
