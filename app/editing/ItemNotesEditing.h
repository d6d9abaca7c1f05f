// The free-text notes of catalog items as the metadata panel edits them: one write of the
// session's items per edit and per undo, for the item the text was typed for, or for the whole
// selection when that item belongs to it.
#pragma once

#include "items/CatalogRecordConversions.h"
#include "records/Uuid.h"

#include <QString>

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;

namespace ItemNotesEditing {

struct Snapshot {
    Uuid id;
    std::optional<QString> notes;
};

using pondlark::normalizedNotes;

// Returns whether any item changed; a commit that changes nothing registers nothing. The notes go
// to the browser's selection when the item belongs to it.
bool setNotes(const std::optional<QString> &notes, const Uuid &itemID, CatalogBrowserModel &browser,
              const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo);
// The same for the selection the notes were typed under, which the browser may have left since:
// a draft committed as the user clicks another item still belongs to the items it was typed for.
bool setNotes(const std::optional<QString> &notes, const Uuid &itemID, const std::unordered_set<Uuid> &selection,
              CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
              CatalogUndoCoordinator &undo);

// The undo and redo: does nothing once the browser shows a catalog other than the one edited.
// Undoing is itself a change of the notes, stamped with its own time.
void restoreNotes(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                  const std::vector<Snapshot> &snapshots, const QString &actionName, CatalogUndoCoordinator &undo);

} // namespace ItemNotesEditing

} // namespace pondlark
