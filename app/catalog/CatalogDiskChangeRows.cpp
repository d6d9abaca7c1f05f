// Placement rows of a disk change, converted as a save converts its items.
#include "catalog/CatalogDiskChangeRows.h"

#include "database/CatalogConnection.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogPaths.h"
#include "items/CatalogRecordConversions.h"
#include "items/FolderPaths.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace pondlark {

namespace {

// Writes disk changes to a package's catalog database and holds the rows it takes out, so that a
// later undo can put them back. Changes can first be merged with append(), which lets a later step
// override the opposite earlier one. write() then applies the merged change through one openQueue
// call: restores, placements, a folder rename, and removals last. The held rows link the calls:
// what one write() removes is what a later write() on the same object can restore.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdString());
}

// Removes every occurrence of the given keys and keeps the order of the rest; the set makes each
// lookup constant time on average.
template <typename Key>
void eraseAll(std::vector<Key> &keys, const std::vector<Key> &gone)
{
    const std::unordered_set<Key> drop(gone.begin(), gone.end());
    std::erase_if(keys, [&](const Key &key) { return drop.contains(key); });
}

template <typename Key>
void appendAll(std::vector<Key> &keys, const std::vector<Key> &later)
{
    keys.insert(keys.end(), later.begin(), later.end());
}

// The stored record of an item's place, its path relative to the package worked out as a save
// does: the folder's links resolved, the name as it is.
CatalogItem placementRecord(const BrowserItem &item, const std::filesystem::path &package)
{
    CatalogItem stored = catalogItem(item, 0);
    // An item without a stored relative path keeps none; the path is only recomputed, not
    // introduced.
    if (stored.originalRelativePath && item.fileURL) {
        const QString file = item.fileURL->toLocalFile();
        const qsizetype slash = file.lastIndexOf(u'/');
        // "/a/b.jpg" has its last slash at 2, giving folder "/a" and name "b.jpg". For "/b.jpg"
        // the slash is at 0 and left(0) would be empty, so the root is named explicitly.
        const std::string folder = CatalogPaths::relativePath(fsPath(slash <= 0 ? QStringLiteral("/") : file.left(slash)), package);
        const std::string name = file.mid(slash + 1).toStdString();
        // An empty folder part must not add a separator, or the relative path would start with
        // "/".
        stored.originalRelativePath = folder.empty() ? name : folder + '/' + name;
    }
    return stored;
}

} // namespace

void CatalogDiskChange::append(const CatalogDiskChange &later)
{
    // Opposites are erased before the later lists are appended, so the latest direction wins:
    // removed [A] followed by restored [A] leaves only restored [A].
    eraseAll(removedItemIDs, later.restoredItemIDs);
    eraseAll(restoredItemIDs, later.removedItemIDs);
    eraseAll(trashedFolders, later.restoredFolders);
    eraseAll(restoredFolders, later.trashedFolders);
    appendAll(placedItemIDs, later.placedItemIDs);
    appendAll(removedItemIDs, later.removedItemIDs);
    appendAll(restoredItemIDs, later.restoredItemIDs);
    appendAll(trashedFolders, later.trashedFolders);
    appendAll(restoredFolders, later.restoredFolders);
    // A to B followed by B to C becomes A to C, so the catalog, which still knows A, is renamed in
    // one step.
    if (later.renamedFolder) {
        // A rename and its undo before either was written cancel out; two renames in a row chain.
        if (renamedFolder && renamedFolder->second == later.renamedFolder->first)
            renamedFolder->second = later.renamedFolder->second;
        else
            renamedFolder = later.renamedFolder;
    }
}

void CatalogDiskChangeRows::write(const CatalogDiskChange &change, const std::vector<BrowserItem> &items,
                                  const QUrl &packageURL)
{
    if (change.empty())
        return;
    const std::filesystem::path package = fsPath(standardizedPath(packageURL));
    const std::filesystem::path database = CatalogPaths::databaseURL(package);
    std::error_code error;
    // With the error code, a failed check returns false instead of throwing a filesystem error, so
    // it too is reported as a missing database.
    if (!std::filesystem::exists(database, error))
        throw CatalogPackageError::missingDatabase(database);
    // The set absorbs repeats left by append(). Placements come from the items passed in, so an ID
    // without an item there writes no placement.
    const std::unordered_set<Uuid> placed(change.placedItemIDs.begin(), change.placedItemIDs.end());
    std::vector<CatalogItem> placements;
    for (const BrowserItem &item : items) {
        if (placed.contains(item.id))
            placements.push_back(placementRecord(item, package));
    }
    // Rows taken out are collected here first; if openQueue throws, they are discarded and not
    // merged into the held maps.
    std::unordered_map<Uuid, CatalogPlacementWriter::StoredItem> taken;
    std::unordered_map<QString, std::vector<std::string>> takenFolders;
    CatalogConnection::openQueue(database, [&](const CatalogWriteHandle &catalog) {
        // Held folders are found by the exact string they were trashed under, so a restore must
        // spell the path the same way.
        for (const QString &folder : change.restoredFolders) {
            if (const auto found = heldFolders_.find(folder); found != heldFolders_.end())
                CatalogPlacementWriter::putBackFolders(found->second, catalog);
        }
        // Runs before the placements, so an item both restored and placed has its rows back when
        // its place is set. An ID with no held rows, such as one whose removal was merged away
        // before a write, is skipped.
        for (const Uuid &id : change.restoredItemIDs) {
            if (const auto found = held_.find(id); found != held_.end())
                CatalogPlacementWriter::putBackItem(found->second, catalog);
        }
        for (const CatalogItem &record : placements)
            CatalogPlacementWriter::setPlacement(record, catalog);
        if (change.renamedFolder)
            CatalogPlacementWriter::renameFolders(change.renamedFolder->first.toStdString(),
                                                  change.renamedFolder->second.toStdString(), catalog);
        for (const Uuid &id : change.removedItemIDs) {
            // An item that yields no rows is not held, so restoring it later does nothing.
            if (std::optional<CatalogPlacementWriter::StoredItem> rows = CatalogPlacementWriter::takeItem(id, catalog))
                taken.insert_or_assign(id, std::move(*rows));
        }
        for (const QString &folder : change.trashedFolders)
            takenFolders.insert_or_assign(folder, CatalogPlacementWriter::takeFolders(folder.toStdString(), catalog));
    });
    // Only once the transaction stood do the held rows change.
    for (const Uuid &id : change.restoredItemIDs)
        held_.erase(id);
    // Merged after the restored IDs are erased, so an ID that was restored and removed in the same
    // change ends up held with its fresh rows.
    for (auto &[id, rows] : taken)
        held_.insert_or_assign(id, std::move(rows));
    for (const QString &folder : change.restoredFolders)
        heldFolders_.erase(folder);
    for (auto &[folder, paths] : takenFolders)
        heldFolders_.insert_or_assign(folder, std::move(paths));
}

} // namespace pondlark
