// The free-text notes of catalog items as the metadata panel edits them: one write of the
// session's items per edit and per undo, for the item the text was typed for, or for the whole
// selection when that item belongs to it.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <memory>
#include <optional>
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

// Absent for no text or a text of blanks only; otherwise the text exactly as typed.
std::optional<QString> normalizedNotes(const std::optional<QString> &text);

// Returns whether any item changed; a commit that changes nothing registers nothing.
bool setNotes(const std::optional<QString> &notes, const Uuid &itemID, CatalogBrowserModel &browser,
              const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo);

// The undo and redo: does nothing once the browser shows a catalog other than the one edited.
// Undoing is itself a change of the notes, stamped with its own time.
void restoreNotes(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                  const std::vector<Snapshot> &snapshots, const QString &actionName, CatalogUndoCoordinator &undo);

} // namespace ItemNotesEditing

} // namespace pondlark
