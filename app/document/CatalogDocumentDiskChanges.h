// Keeps a saved catalog's package in step with what its commands changed on disk: each change is
// written into the package before the command returns, or, while a save runs, as soon as it ends.
// A catalog never saved, or saved as a legacy JSON file, has no package rows to keep: quitting it
// without saving loses the catalog, not the record of a file's new place in a package.
#pragma once

#include "catalog/CatalogDiskChangeRows.h"
#include "document/CatalogDocumentPart.h"
#include "records/Uuid.h"

namespace pondlark {

class CatalogDocumentDiskChanges : public CatalogDocumentPart {
public:
    explicit CatalogDocumentDiskChanges(CatalogDocumentController &owner);

    void record(const CatalogDiskChange &change);
    // Whether a change waits for the running save to end.
    bool hasPendingChange() const { return !pending_.empty(); }

private:
    void writePending();

    CatalogDiskChangeRows rows_;
    CatalogDiskChange pending_;
    Uuid pendingSessionID_;
    // The session the held rows belong to.
    Uuid rowsSessionID_;
    bool waitsForSave_ = false;
};

} // namespace pondlark
