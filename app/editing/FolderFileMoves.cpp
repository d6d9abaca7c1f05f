// Moving originals into a catalog folder: free names, the sidecar beside each original named after
// its new place, the items pointed there in one write, and undo moving them back last first.
#include "editing/FolderFileCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDiskChangeRows.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/EditFilePass.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/FolderPaths.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"

#include <QPointer>

#include <algorithm>
#include <memory>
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

// The records of a move chain, filled in once the pass that makes them has ended: the opposite
// step is registered while the undo manager runs this one, before its files have moved.
using SharedMoveRecords = std::shared_ptr<std::vector<FileMoveRecord>>;

QPointer<QObject> registerMoves(EditContext &edit, const SharedMoveRecords &records, std::size_t count, bool undo)
{
    return edit.registerDroppableUndoForCatalog(moveActionName(count), [records, undo](EditContext &applying) {
        applyFileMoves(applying, *records, undo);
    });
}

// An item whose original is to move, as the main thread saw it.
struct MoveCandidate {
    Uuid itemID;
    QString sourcePath;
    std::optional<QString> sidecarPath;
};

// What the worker did: the moves made, the placements to write, and what failed.
struct MoveResults {
    std::vector<FileMoveRecord> records;
    std::unordered_map<Uuid, ItemPlacement> placements;
    std::int64_t failed = 0;
    // What the user is told when nothing moved: a read-only or full disk says so.
    std::optional<QString> firstReason;
};

// On the pool: each original into the folder under a free name, its sidecar beside it.
MoveResults moveCandidates(const std::vector<MoveCandidate> &candidates, const QString &folder,
                           EditFilePass::Steps &steps)
{
    MoveResults results;
    StagingNames::removeAbandoned(folder);
    for (const MoveCandidate &candidate : candidates) {
        if (steps.stopRequested())
            break;
        const QString &source = candidate.sourcePath;
        // A move to another disk cut short before its source went left its copy under the plain
        // name: finding that copy there completes the move instead of making a second one.
        const QString plain = (folder == u"/" ? QString() : folder) + source.sliced(source.lastIndexOf(u'/'));
        const bool completed = completeInterruptedMove(source, plain);
        const QString destination = completed ? plain : uniqueDestinationPath(source, folder);
        if (const std::optional<MoveFailure> failure =
                completed ? std::optional<MoveFailure>() : moveAcrossFileSystemsWithoutReplacing(source, destination)) {
            ++results.failed;
            if (!results.firstReason)
                results.firstReason = failure->description;
            steps.done();
            continue;
        }
        FileMoveRecord record{candidate.itemID, source, destination, std::nullopt, std::nullopt};
        ItemPlacement placement{destination, std::nullopt};
        // A sidecar that cannot move stays where it was, and the item keeps pointing at it.
        if (const std::optional<QString> target = travellingSidecarTarget(candidate.sidecarPath, source, destination);
            target && !moveAcrossFileSystemsWithoutReplacing(standardizedPath(*candidate.sidecarPath), *target)) {
            record.sourceSidecarPath = standardizedPath(*candidate.sidecarPath);
            record.destinationSidecarPath = *target;
            placement.sidecarPath = *target;
        }
        results.placements.emplace(candidate.itemID, std::move(placement));
        results.records.push_back(std::move(record));
        steps.done();
    }
    return results;
}

// On the main thread once the files moved: the items follow, the folders are listed and the
// move is one undo step.
void finishMoves(EditContext &edit, const MoveResults &results, const QString &folder, const QStringList &folders,
                 std::int64_t skipped, std::size_t wanted, std::optional<std::pair<std::size_t, std::size_t>> stoppedAt)
{
    const auto moved = static_cast<std::int64_t>(results.records.size());
    const QString anyPlural = plural(static_cast<std::int64_t>(wanted));
    const auto say = [&](const QString &text) {
        edit.status().setStatusText(stoppedAt ? EditFilePass::stoppedText(stoppedAt->first, stoppedAt->second, text)
                                              : text);
    };
    if (moved == 0) {
        say(results.failed > 0
                ? withReason(QStringLiteral("Could not move selected file%1").arg(anyPlural), results.firstReason)
                : QStringLiteral("Selected file%1 already in that folder").arg(anyPlural));
        return;
    }
    placeItems(edit, results.placements);
    edit.addCatalogFolderLibraryURLs(folders);
    edit.browser().noteCatalogChanged();
    registerMoves(edit, std::make_shared<std::vector<FileMoveRecord>>(results.records), results.records.size(), true);
    edit.browser().selection().updateSelectionForFilters();
    QString text = QStringLiteral("Moved %1 file%2 to %3")
                       .arg(moved)
                       .arg(plural(moved), CatalogFolderCommands::folderDisplayName(folder));
    if (skipped > 0)
        text += QStringLiteral("; skipped %1").arg(skipped);
    if (results.failed > 0)
        text += QStringLiteral("; failed %1").arg(results.failed);
    say(text);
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
    QStringList folders{*folder};
    std::int64_t skipped = 0;
    std::vector<MoveCandidate> candidates;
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
        candidates.push_back({item.id, source, item.sidecarPath});
    }
    if (candidates.empty()) {
        edit.status().setStatusText(
            QStringLiteral("Selected file%1 already in that folder").arg(plural(static_cast<std::int64_t>(ids.size()))));
        return false;
    }
    // The files move on the pool; the items follow when the last has moved.
    const EditFilePass::Texts texts{QStringLiteral("moving files"), QStringLiteral("Moving files")};
    const std::size_t total = candidates.size();
    EditFilePass::start(edit, texts, total,
                        [candidates = std::move(candidates), folder = *folder, folders = std::move(folders), skipped,
                         wanted = ids.size(), total](EditFilePass::Steps &steps) {
                            auto results = std::make_shared<const MoveResults>(moveCandidates(candidates, folder, steps));
                            const std::size_t done = steps.doneCount();
                            return [results, folder, folders, skipped, wanted, done,
                                    total](EditContext &edit, bool stoppedMidway) {
                                finishMoves(edit, *results, folder, folders, skipped, wanted,
                                            stoppedMidway ? std::optional(std::pair(done, total)) : std::nullopt);
                            };
                        });
    return true;
}

void applyFileMoves(EditContext &edit, const std::vector<FileMoveRecord> &records, bool undo)
{
    if (!edit.session())
        return;
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : edit.session()->items())
        present.insert(item.id);
    // The opposite step is registered now, while the undo manager runs this one, and takes the
    // records that could be made once the pass has ended.
    auto kept = std::make_shared<std::vector<FileMoveRecord>>();
    const QPointer<QObject> opposite = registerMoves(edit, kept, records.size(), !undo);
    const EditFilePass::Texts texts{undo ? QStringLiteral("undoing a file move") : QStringLiteral("redoing a file move"),
                                    QStringLiteral("Moving files")};
    EditFilePass::start(
        edit, texts, records.size(),
        [records, undo, present = std::move(present), kept, opposite](EditFilePass::Steps &steps) {
            auto placements = std::make_shared<std::unordered_map<Uuid, ItemPlacement>>();
            std::vector<FileMoveRecord> made;
            std::int64_t failed = 0;
            std::unordered_set<QString> swept;
            const auto apply = [&](const FileMoveRecord &record) {
                // A stop leaves the rest where they are: they drop out of the chain like a failure.
                if (!steps.takeNext()) {
                    ++failed;
                    return;
                }
                const QString &from = undo ? record.destinationPath : record.sourcePath;
                const QString &to = undo ? record.sourcePath : record.destinationPath;
                if (const QString into = parentFolderPath(to); swept.insert(into).second)
                    StagingNames::removeAbandoned(into);
                // An item gone from the catalog, a file gone from its place or a taken place: this
                // record leaves the chain, and nothing is overwritten.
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
                placements->insert_or_assign(record.itemID, std::move(placement));
                made.push_back(record);
            };
            if (undo)
                std::for_each(records.rbegin(), records.rend(), apply);
            else
                std::for_each(records.begin(), records.end(), apply);
            // The opposite direction walks the records in their first order again.
            if (undo)
                std::reverse(made.begin(), made.end());
            auto madeRecords = std::make_shared<const std::vector<FileMoveRecord>>(std::move(made));
            return [placements, madeRecords, kept, opposite, failed, undo](EditContext &edit, bool) {
                if (madeRecords->empty()) {
                    edit.dropUndoStep(opposite);
                    edit.status().setStatusText(undo ? QStringLiteral("Could not undo file move")
                                                     : QStringLiteral("Could not redo file move"));
                    return;
                }
                *kept = *madeRecords;
                placeItems(edit, *placements);
                edit.browser().noteCatalogChanged();
                edit.browser().selection().updateSelectionForFilters();
                const auto count = static_cast<std::int64_t>(madeRecords->size());
                QString text = QStringLiteral("%1 move for %2 file%3")
                                   .arg(undo ? QStringLiteral("Undid") : QStringLiteral("Redid"))
                                   .arg(count)
                                   .arg(plural(count));
                if (failed > 0)
                    text += QStringLiteral("; failed %1").arg(failed);
                edit.status().setStatusText(text);
            };
        });
}

} // namespace pondlark::FolderFileCommands
