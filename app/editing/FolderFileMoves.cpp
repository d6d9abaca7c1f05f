// Moving originals into a catalog folder: free names, the sidecar beside each original named after
// its new place, the items pointed there in one write, and undo moving them back last first.
#include "editing/FolderFileCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDiskChangeRows.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/FolderPaths.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pondlark::FolderFileCommands {
namespace {

QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

QString moveActionName(std::size_t count)
{
    return count == 1 ? QStringLiteral("Move File") : QStringLiteral("Move Files");
}

// Where each moved item now is, written in one go: its original and, when it moved, its sidecar.
struct ItemPlacement {
    QString originalPath;
    std::optional<QString> sidecarPath;
};

void placeItems(EditContext &edit, const std::unordered_map<Uuid, ItemPlacement> &placements)
{
    if (placements.empty())
        return;
    std::vector<std::size_t> changed;
    changeItemsLocally(edit.browser(), *edit.session(), [&](std::vector<BrowserItem> &items) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            const auto placement = placements.find(items[index].id);
            if (placement == placements.end())
                continue;
            if (placement->second.sidecarPath)
                items[index].sidecarPath = *placement->second.sidecarPath;
            pointItemAt(items[index], placement->second.originalPath);
            items[index].originalStatus = BrowserItemOriginalStatus::available;
            changed.push_back(index);
        }
    });
    edit.browser().sessionItems().updateSearchTextCaches(changed, true);
    CatalogDiskChange diskChange;
    for (const auto &[id, placement] : placements)
        diskChange.placedItemIDs.push_back(id);
    edit.recordDiskChange(diskChange);
}

void registerMoves(EditContext &edit, const std::vector<FileMoveRecord> &records, bool undo)
{
    edit.registerUndoForCatalog(moveActionName(records.size()), [records, undo](EditContext &applying) {
        applyFileMoves(applying, records, undo);
    });
}

} // namespace

bool moveFilesToFolder(EditContext &edit, const QList<Uuid> &itemIDs, const QString &folderPath)
{
    if (!edit.session())
        return false;
    const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
    if (ids.empty())
        return false;
    const std::optional<QString> folder = existingTargetFolder(edit, folderPath);
    if (!folder)
        return false;
    StagingNames::removeAbandoned(*folder);
    QStringList folders{*folder};
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    // What the user is told when nothing moved: a read-only or full disk says so.
    std::optional<QString> firstReason;
    std::vector<FileMoveRecord> records;
    std::unordered_map<Uuid, ItemPlacement> placements;
    std::unordered_map<QString, bool> alreadyThere;
    for (const BrowserItem &item : edit.session()->items()) {
        if (!ids.contains(item.id))
            continue;
        if (!item.fileURL) {
            ++skipped;
            continue;
        }
        const QString source = standardizedPath(*item.fileURL);
        if (!fileOrLinkExists(source)) {
            ++skipped;
            continue;
        }
        // Originals share a few folders: each is compared with the target and listed once.
        const QString sourceFolder = parentFolderPath(source);
        auto known = alreadyThere.find(sourceFolder);
        if (known == alreadyThere.end()) {
            known = alreadyThere.emplace(sourceFolder, isSamePlace(sourceFolder, *folder)).first;
            folders.push_back(sourceFolder);
        }
        if (known->second) {
            ++skipped;
            continue;
        }
        // A move to another disk cut short before its source went left its copy under the plain
        // name: finding that copy there completes the move instead of making a second one.
        const QString plain = (*folder == u"/" ? QString() : *folder) + source.sliced(source.lastIndexOf(u'/'));
        const bool completed = completeInterruptedMove(source, plain);
        const QString destination = completed ? plain : uniqueDestinationPath(source, *folder);
        if (const std::optional<MoveFailure> failure =
                completed ? std::optional<MoveFailure>() : moveAcrossFileSystemsWithoutReplacing(source, destination)) {
            ++failed;
            if (!firstReason)
                firstReason = failure->description;
            continue;
        }
        FileMoveRecord record{item.id, source, destination, std::nullopt, std::nullopt};
        ItemPlacement placement{destination, std::nullopt};
        // A sidecar that cannot move stays where it was, and the item keeps pointing at it.
        if (const std::optional<QString> target = travellingSidecarTarget(item.sidecarPath, source, destination);
            target && !moveAcrossFileSystemsWithoutReplacing(standardizedPath(*item.sidecarPath), *target)) {
            record.sourceSidecarPath = standardizedPath(*item.sidecarPath);
            record.destinationSidecarPath = *target;
            placement.sidecarPath = *target;
        }
        placements.emplace(item.id, std::move(placement));
        records.push_back(std::move(record));
    }
    const auto moved = static_cast<std::int64_t>(records.size());
    const QString anyPlural = plural(static_cast<std::int64_t>(ids.size()));
    if (moved == 0) {
        edit.status().setStatusText(failed > 0 ? withReason(QStringLiteral("Could not move selected file%1").arg(anyPlural),
                                                          firstReason)
                                             : QStringLiteral("Selected file%1 already in that folder").arg(anyPlural));
        return false;
    }
    placeItems(edit, placements);
    edit.addCatalogFolderLibraryURLs(folders);
    edit.browser().noteCatalogChanged();
    registerMoves(edit, records, true);
    edit.browser().selection().updateSelectionForFilters();
    QString text = QStringLiteral("Moved %1 file%2 to %3")
                       .arg(moved)
                       .arg(plural(moved), CatalogFolderCommands::folderDisplayName(*folder));
    if (skipped > 0)
        text += QStringLiteral("; skipped %1").arg(skipped);
    if (failed > 0)
        text += QStringLiteral("; failed %1").arg(failed);
    edit.status().setStatusText(text);
    return true;
}

void applyFileMoves(EditContext &edit, const std::vector<FileMoveRecord> &records, bool undo)
{
    if (!edit.session())
        return;
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : edit.session()->items())
        present.insert(item.id);
    std::vector<FileMoveRecord> kept;
    std::unordered_map<Uuid, ItemPlacement> placements;
    std::int64_t failed = 0;
    std::unordered_set<QString> swept;
    const auto apply = [&](const FileMoveRecord &record) {
        const QString &from = undo ? record.destinationPath : record.sourcePath;
        const QString &to = undo ? record.sourcePath : record.destinationPath;
        if (const QString into = parentFolderPath(to); swept.insert(into).second)
            StagingNames::removeAbandoned(into);
        // An item gone from the catalog, a file gone from its place or a taken place: this record
        // leaves the chain, and nothing is overwritten.
        if (!present.contains(record.itemID) || !fileOrLinkExists(from) || fileOrLinkExists(to) ||
            moveAcrossFileSystemsWithoutReplacing(from, to)) {
            ++failed;
            return;
        }
        ItemPlacement placement{to, std::nullopt};
        if (record.sourceSidecarPath && record.destinationSidecarPath) {
            const QString &sidecarFrom = undo ? *record.destinationSidecarPath : *record.sourceSidecarPath;
            const QString &sidecarTo = undo ? *record.sourceSidecarPath : *record.destinationSidecarPath;
            if (fileOrLinkExists(sidecarFrom) && !fileOrLinkExists(sidecarTo))
                moveAcrossFileSystemsWithoutReplacing(sidecarFrom, sidecarTo);
            if (fileOrLinkExists(sidecarTo))
                placement.sidecarPath = sidecarTo;
        }
        placements.insert_or_assign(record.itemID, std::move(placement));
        kept.push_back(record);
    };
    if (undo)
        std::for_each(records.rbegin(), records.rend(), apply);
    else
        std::for_each(records.begin(), records.end(), apply);
    if (kept.empty()) {
        edit.status().setStatusText(undo ? QStringLiteral("Could not undo file move")
                                         : QStringLiteral("Could not redo file move"));
        return;
    }
    placeItems(edit, placements);
    // The opposite direction walks the records in their first order again.
    if (undo)
        std::reverse(kept.begin(), kept.end());
    registerMoves(edit, kept, !undo);
    edit.browser().noteCatalogChanged();
    edit.browser().selection().updateSelectionForFilters();
    const auto count = static_cast<std::int64_t>(kept.size());
    QString text = QStringLiteral("%1 move for %2 file%3")
                       .arg(undo ? QStringLiteral("Undid") : QStringLiteral("Redid"))
                       .arg(count)
                       .arg(plural(count));
    if (failed > 0)
        text += QStringLiteral("; failed %1").arg(failed);
    edit.status().setStatusText(text);
}

} // namespace pondlark::FolderFileCommands
