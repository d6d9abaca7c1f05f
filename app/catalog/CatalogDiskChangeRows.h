// What a command that moved originals on disk (Rename Folder, moving files into a folder, Move to
// Trash, and their undo and redo) writes into the catalog's package at once, so that quitting
// without saving, or being killed, never leaves the package naming the old places. Only the rows
// of the change are written; every other unsaved edit stays unsaved.
#pragma once

#include "database/CatalogPlacementWriter.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

// One change on disk as the catalog's rows see it.
struct CatalogDiskChange {
    // Items whose originals or sidecars now lie elsewhere: their rows take the session's placement.
    std::vector<Uuid> placedItemIDs;
    // A folder renamed on disk (standardized old and new paths): the stored folder list follows.
    std::optional<std::pair<QString, QString>> renamedFolder;
    // Items whose originals went to the Trash and that left the catalog: their rows are taken out.
    std::vector<Uuid> removedItemIDs;
    // Items an undo put back with their originals: the rows taken out return as they were stored.
    std::vector<Uuid> restoredItemIDs;
    // Folders moved to the Trash (standardized): the stored folders at or below each are taken out.
    std::vector<QString> trashedFolders;
    // Folders an undo put back from the Trash: the stored folders taken out return.
    std::vector<QString> restoredFolders;

    bool empty() const
    {
        return placedItemIDs.empty() && !renamedFolder && removedItemIDs.empty() && restoredItemIDs.empty() &&
               trashedFolders.empty() && restoredFolders.empty();
    }
    // The later change after this one; an item both removed and restored ends as the later says.
    void append(const CatalogDiskChange &later);
};

class CatalogDiskChangeRows {
public:
    // Writes the change into the database of the package in one transaction, the placements as
    // the items hold them now; items the package has no row of are left to the next save. Holds
    // the rows it takes out for a later restore. Throws CatalogError (the package's database
    // missing, locked, read-only or damaged), changing nothing.
    void write(const CatalogDiskChange &change, const std::vector<BrowserItem> &items, const QUrl &packageURL);
    // The held rows belong to one catalog: another one drops them.
    void forget()
    {
        held_.clear();
        heldFolders_.clear();
    }

private:
    std::unordered_map<Uuid, CatalogPlacementWriter::StoredItem> held_;
    std::unordered_map<QString, std::vector<std::string>> heldFolders_;
};

} // namespace pondlark
