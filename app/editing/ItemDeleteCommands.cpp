// Delete and its undo over the session's items and the Trash.
#include "editing/ItemDeleteCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDiskChangeRows.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/EditFilePass.h"
#include "editing/LocalItemWrites.h"
#include "editing/RemovedCatalogItem.h"
#include "items/FolderPaths.h"
#include "originals/SmartOriginalObservation.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <memory>
#include <utility>

namespace pondlark::ItemDeleteCommands {
namespace {

using OriginalFilesTrash::Receipt;

// The empty case is for exactly 1, so a zero reads as plural: 0 gives "0 items", 1 gives "1 item".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// The name of the file itself, which is what goes to the Trash; the title only for an item without one.
QString fileName(const BrowserItem &item)
{
    if (!item.fileURL)
        return item.title;
    // The last section after a slash is the name: "/photos/a.jpg" gives "a.jpg".
    const QString path = standardizedPath(*item.fileURL);
    return path.section(QLatin1Char('/'), -1);
}

// Goes into the middle of the alert titles, so it has to read well after "Move" or "Delete": one
// item gives its quoted file name, three give "3 selected items". Quotes are used for the single
// name and not for the count.
QString namePart(const std::vector<BrowserItem> &items)
{
    if (items.size() == 1)
        return QLatin1Char('"') + fileName(items.front()) + QLatin1Char('"');
    return QStringLiteral("%1 selected items").arg(items.size());
}

// The full path under the texts of an alert about one file.
QString pathDetail(const std::vector<BrowserItem> &items)
{
    // Several items, or one without a file, give an empty string, so deleteQuestion can append the
    // result without testing it.
    if (items.size() != 1 || !items.front().fileURL)
        return {};
    return QStringLiteral("\n\n") + standardizedPath(*items.front().fileURL);
}

// What the question was asked about: the catalog and each item with the file it names, so that
// an import or reload while the alert is up cannot make the answer act on other items.
struct Asked {
    Uuid sessionID;
    // The ids exactly as the caller passed them, handed on to removeFromView. The check in
    // resolveAsked goes by files instead, which holds just those the session had when the question
    // was put.
    QList<Uuid> itemIDs;
    std::vector<std::pair<Uuid, OptionalFileURL>> files;
};

// The session positions of the asked items, or none when any of them is gone or now names
// another file.
std::optional<std::vector<std::size_t>> resolveAsked(const EditContext &edit, const Asked &asked)
{
    // A different catalog may have been opened while the alert was up; its positions have nothing
    // to do with the asked ones.
    if (!edit.session() || edit.session()->id() != asked.sessionID)
        return std::nullopt;
    // Points into asked.files instead of copying the locations, so the map must not outlive asked.
    // Repeated ids collapse into one entry, which keeps the size comparison at the end correct.
    std::unordered_map<Uuid, const OptionalFileURL *> files;
    for (const auto &[id, file] : asked.files)
        files.emplace(id, &file);
    std::vector<std::size_t> positions;
    const std::vector<BrowserItem> &items = edit.session()->items();
    // Walking the session, and not the asked list, finds positions as they are now, in ascending
    // order, even if items were added or reordered since the question.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto found = files.find(items[index].id);
        if (found == files.end())
            continue;
        // One changed file voids the whole answer; the user agreed to the set as it was shown, not
        // to a part of it.
        if (items[index].fileURL != *found->second)
            return std::nullopt;
        positions.push_back(index);
    }
    // Each asked id must have been met. With 3 asked and one since removed, 2 positions are found
    // against 3 files and the answer is refused.
    if (positions.size() != files.size())
        return std::nullopt;
    return positions;
}

// Copies each item together with its position, which an undo needs to put it back. Must run before
// the removal: afterwards the items are gone and the indexes mean other items or run past the end.
std::vector<RemovedCatalogItem> recordsAt(const CatalogDocumentSession &session,
                                          const std::vector<std::size_t> &indexes)
{
    std::vector<RemovedCatalogItem> records;
    records.reserve(indexes.size());
    for (const std::size_t index : indexes)
        records.push_back({session.items()[index], index});
    return records;
}

// Only the items whose originals went to the Trash leave the package at once; an entry removed
// alone stays an unsaved edit.
void recordTrashedItems(const EditContext &edit, const std::vector<Receipt> &receipts)
{
    CatalogDiskChange diskChange;
    for (const Uuid &id : OriginalFilesTrash::receiptItemIDs(receipts))
        diskChange.removedItemIDs.push_back(id);
    edit.recordDiskChange(diskChange);
}

} // namespace

// Goes by the status recorded on the item and does not look at the disk, so a move can still fail
// for an item that passes here. The question, the list of files to move and the progress total all
// use this one test and so agree with each other.
bool hasAvailableOriginal(const BrowserItem &item)
{
    return item.originalStatus == BrowserItemOriginalStatus::available && item.fileURL &&
           !item.fileURL->path().endsWith(QLatin1Char('/'));
}

// Builds the alert text and its buttons for one of three cases: Trash, entries only, or the open
// question used for any other mode value. Having no result means there is nothing to ask, and the
// caller must report that instead of showing an alert.
std::optional<DeleteQuestion> deleteQuestion(int mode, const std::vector<BrowserItem> &items,
                                             const std::optional<QString> &viewTitle)
{
    // A single available original makes this false, so a mixed selection is still offered the
    // Trash. An empty list counts as unavailable.
    const bool allUnavailable = std::none_of(items.begin(), items.end(), hasAvailableOriginal);
    const QString name = namePart(items);
    DeleteQuestion question;
    question.content.style = AlertStyle::warning;
    // The sole place where buttons are added, so titles and choices stay the same length and
    // order. deleteSelectedItems turns the alert's response into an index into choices, and a
    // title pushed without its choice would make a button do its neighbour's action.
    const auto offer = [&](const QString &title, DeleteChoice choice) {
        question.content.buttonTitles.push_back(title);
        question.choices.push_back(choice);
    };
    const QString moveToTrash = QStringLiteral("Move to Trash");
    const QString removeFromCatalog = QStringLiteral("Remove from Catalog");
    if (mode == CatalogEditRemoval::deleteModeTrash) {
        if (allUnavailable)
            return std::nullopt;
        question.content.messageText = QStringLiteral("Move %1 to Trash?").arg(name);
        question.content.informativeText =
            QStringLiteral("This moves available originals to Trash and removes their catalog entries. Items whose "
                           "originals cannot be moved will stay in the catalog.");
        offer(moveToTrash, DeleteChoice::moveToTrash);
    } else if (mode == CatalogEditRemoval::deleteModeEntriesOnly) {
        question.content.messageText = QStringLiteral("Remove %1 from Catalog?").arg(name);
        question.content.informativeText =
            QStringLiteral("This removes only catalog entries. Original files stay where they are.");
        offer(removeFromCatalog, DeleteChoice::removeFromCatalog);
    } else {
        question.content.messageText = QStringLiteral("Delete %1?").arg(name);
        const bool one = items.size() == 1;
        // Fragments that complete words in the texts below: one item reads "file is missing" and
        // "entry", several read "files are missing" and "entries".
        const QString verb = one ? QStringLiteral(" is") : QStringLiteral("s are");
        const QString ending = one ? QStringLiteral("y") : QStringLiteral("ies");
        if (!allUnavailable) {
            question.content.informativeText =
                viewTitle ? QStringLiteral("Remove from the current view, move originals to Trash, or remove only the "
                                           "catalog entries. Remove from Catalog leaves original files where they are.")
                          : QStringLiteral("Move originals to Trash, or remove only the catalog entries. Remove from "
                                           "Catalog leaves original files where they are.");
        } else {
            question.content.informativeText =
                viewTitle ? QStringLiteral("The selected original file%1 missing or unavailable. You can remove from "
                                           "the current view or remove the catalog entr%2.")
                                .arg(verb, ending)
                          : QStringLiteral("The selected original file%1 missing or unavailable. This will remove "
                                           "only the catalog entr%2.")
                                .arg(verb, ending);
        }
        // The order of these calls is the order of the buttons. With a view title and an available
        // original the choices are view, Trash, catalog, Cancel; with neither they are catalog,
        // Cancel.
        if (viewTitle)
            offer(*viewTitle, DeleteChoice::removeFromView);
        if (!allUnavailable)
            offer(moveToTrash, DeleteChoice::moveToTrash);
        offer(removeFromCatalog, DeleteChoice::removeFromCatalog);
    }
    offer(QStringLiteral("Cancel"), DeleteChoice::cancel);
    // Comes after the branches because each of them assigns the text anew and would drop a path
    // added earlier.
    question.content.informativeText += pathDetail(items);
    return question;
}

// Items without an available original are passed over and appear neither as moved nor as failed.
// That is how removeDeletedItems can still take their entries out of the catalog after a pass that
// ran to its end.
TrashedOriginals trashOriginalsOfItems(const std::vector<BrowserItem> &items, EditFilePass::Steps *steps)
{
    std::vector<OriginalFilesTrash::Target> targets;
    for (const BrowserItem &item : items) {
        if (hasAvailableOriginal(item))
            targets.push_back({item.id, standardizedPath(*item.fileURL)});
    }
    // Without steps the moves run through with no way to stop them and no progress reports.
    OriginalFilesTrash::Moved moved =
        steps ? OriginalFilesTrash::moveToTrash(
                    targets, [steps] { return steps->stopRequested(); },
                    [steps](std::size_t count) { steps->done(count); })
              : OriginalFilesTrash::moveToTrash(targets);
    TrashedOriginals result;
    // A failure can name several item ids, so each failure is matched against the whole list and
    // gives one entry per item. Each of those items then stays in the catalog, not just the first.
    for (const OriginalFilesTrash::Failure &failure : moved.failures) {
        for (const BrowserItem &item : items) {
            if (failure.itemIDs.contains(item.id))
                result.failures.push_back({item, failure.message});
        }
    }
    // The ids are read from the receipts before these are moved out on the next line; swapped, the
    // set would be built from a list already emptied.
    result.movedItemIDs = OriginalFilesTrash::receiptItemIDs(moved.receipts);
    result.receipts = std::move(moved.receipts);
    return result;
}

std::optional<AlertContent> trashFailuresAlertContent(const std::vector<CatalogTrashFailure> &failures)
{
    if (failures.empty())
        return std::nullopt;
    AlertContent content;
    content.style = AlertStyle::warning;
    content.buttonTitles = {QStringLiteral("OK")};
    // A single failure shows the full path, or the title if there is no file, with its reason
    // below.
    if (failures.size() == 1) {
        content.messageText = QStringLiteral("Could Not Move Original to Trash");
        const BrowserItem &item = failures.front().item;
        content.informativeText = (item.fileURL ? standardizedPath(*item.fileURL) : item.title) + QLatin1Char('\n') +
                                  failures.front().message;
        return content;
    }
    content.messageText = QStringLiteral("Could Not Move Some Originals to Trash");
    QStringList lines;
    // At most three files are listed, while the sentence above them gives the full count: with 5
    // failures the alert says 5 and names the first 3.
    for (std::size_t index = 0; index < std::min<std::size_t>(3, failures.size()); ++index)
        lines.push_back(fileName(failures[index].item) + QStringLiteral(": ") + failures[index].message);
    content.informativeText =
        QStringLiteral("%1 original files could not be moved. Those items were left in the catalog.\n")
            .arg(failures.size()) +
        lines.join(QLatin1Char('\n'));
    return content;
}

void showTrashFailuresAlert(const std::vector<CatalogTrashFailure> &failures)
{
    // No failures means no alert, so callers can call this without checking first.
    if (const std::optional<AlertContent> content = trashFailuresAlertContent(failures))
        Alert::show(*content, nullptr, [](int) {});
}

// Names the Trash just when something was moved there; a Trash delete that moved nothing reads
// like a plain removal. With 3 removed, 2 moved and 1 failed it gives "Moved 2 originals to Trash
// and removed 3 items from catalog; 1 original could not be moved".
QString deleteStatusText(std::int64_t removed, bool movesOriginals, std::int64_t moved, std::int64_t failed)
{
    QString text = movesOriginals && moved > 0
                       ? QStringLiteral("Moved %1 original%2 to Trash and removed %3 item%4 from catalog")
                             .arg(moved)
                             .arg(plural(moved))
                             .arg(removed)
                             .arg(plural(removed))
                       : QStringLiteral("Removed %1 item%2 from catalog").arg(removed).arg(plural(removed));
    if (failed > 0)
        text += QStringLiteral("; %1 original%2 could not be moved").arg(failed).arg(plural(failed));
    return text;
}

void deleteSelectedItems(EditContext &edit, const QList<Uuid> &itemIDs, int mode,
                         std::function<void(const QList<Uuid> &)> removeFromView)
{
    if (edit.refusesWhileWorking(QStringLiteral("deleting")))
        return;
    // Having no session and having no matching items both end as an empty list, and so share the
    // message below. Past that check the session is known to exist.
    const std::vector<std::size_t> indexes =
        edit.session()
            ? sessionPositionsOf(*edit.session(), std::unordered_set<Uuid>(itemIDs.begin(), itemIDs.end()))
            : std::vector<std::size_t>();
    if (indexes.empty()) {
        edit.status().setStatusText(QStringLiteral("Select items before deleting"));
        return;
    }
    std::vector<BrowserItem> items;
    items.reserve(indexes.size());
    // Taken before the alert goes up, from the same items the question is worded with, so the
    // later comparison is with what the user saw.
    Asked asked{edit.session()->id(), itemIDs, {}};
    for (const std::size_t index : indexes) {
        items.push_back(edit.session()->items()[index]);
        asked.files.emplace_back(items.back().id, items.back().fileURL);
    }
    // Removal from the view is offered for the keyboard mode alone; in the other modes the missing
    // title keeps that button out of the question.
    const std::optional<QString> viewTitle = mode == CatalogEditRemoval::deleteModeKeyboard
                                                 ? edit.browser().selection().currentViewRemovalLabel()
                                                 : std::nullopt;
    std::optional<DeleteQuestion> question = deleteQuestion(mode, items, viewTitle);
    if (!question) {
        edit.status().setStatusText(QStringLiteral("No online originals to move to Trash"));
        return;
    }
    // The answer can arrive after the edit context has been destroyed. The guarded pointer then
    // reads as null and the handler leaves without acting.
    QPointer<EditContext> self(&edit);
    Alert::show(question->content, nullptr,
                [self, choices = question->choices, asked = std::move(asked),
                 removeFromView = std::move(removeFromView)](int response) {
                    if (!self)
                        return;
                    // Responses count up from alertFirstButtonReturn, so the second button gives 1
                    // and picks choices[1]. A response outside the buttons, such as a closed alert
                    // might give, becomes Cancel and deletes nothing.
                    const int button = response - alertFirstButtonReturn;
                    const DeleteChoice choice = button >= 0 && button < static_cast<int>(choices.size())
                                                    ? choices[static_cast<std::size_t>(button)]
                                                    : DeleteChoice::cancel;
                    if (choice == DeleteChoice::cancel) {
                        self->status().setStatusText(QStringLiteral("Delete canceled"));
                        return;
                    }
                    // The alert let imports, reloads and other windows run: act only on what was asked about.
                    const std::optional<std::vector<std::size_t>> positions = resolveAsked(*self, asked);
                    if (!positions) {
                        self->status().setStatusText(QStringLiteral(
                            "The catalog changed while Delete was asking; nothing was deleted"));
                        return;
                    }
                    // The view removal works by id, the catalog removal by the positions just
                    // resolved; the positions from before the alert are not reused.
                    if (choice == DeleteChoice::removeFromView)
                        removeFromView(asked.itemIDs);
                    else
                        deleteCatalogItems(*self, *positions, choice == DeleteChoice::moveToTrash);
                });
}

namespace {

// The catalog's end of a delete, on the main thread once the originals went: one removal of the
// items still there, but for those whose originals could not go, and with the originals one undo
// step that puts back both. A delete stopped midway removes only the items whose originals went.
void removeDeletedItems(EditContext &edit, const std::vector<Uuid> &itemIDs, bool movesOriginals,
                        const TrashedOriginals &trashed, const std::optional<std::pair<std::size_t, std::size_t>> &stoppedAt)
{
    // Callers must have a session open; it is not tested here.
    CatalogDocumentSession &session = *edit.session();
    std::unordered_set<Uuid> wanted;
    // After a stop, items the pass did not reach must keep their entries, and so do items that had
    // no original to move. Of 5 selected items stopped after 2 moves, those 2 leave and 3 stay.
    if (stoppedAt)
        wanted = trashed.movedItemIDs;
    else
        wanted.insert(itemIDs.begin(), itemIDs.end());
    for (const CatalogTrashFailure &failure : trashed.failures)
        wanted.erase(failure.item.id);
    // Looked up again by id because the catalog can have changed while the originals were moving;
    // positions taken before the pass may no longer fit.
    const std::vector<std::size_t> removable = sessionPositionsOf(session, wanted);
    const auto say = [&](const QString &text) {
        edit.status().setStatusText(stoppedAt ? EditFilePass::stoppedText(stoppedAt->first, stoppedAt->second, text)
                                              : text);
    };
    const auto failed = static_cast<std::int64_t>(trashed.failures.size());
    // Nothing can leave the catalog, so no undo step is registered and no disk change is recorded;
    // the user still gets the alert and a status text.
    if (removable.empty()) {
        showTrashFailuresAlert(trashed.failures);
        say(stoppedAt ? deleteStatusText(0, movesOriginals, 0, failed)
                      : QStringLiteral("Could not move selected original%1 to Trash")
                            .arg(plural(static_cast<std::int64_t>(itemIDs.size()))));
        return;
    }
    const QString actionName =
        removable.size() == 1 ? QStringLiteral("Delete Catalog Item") : QStringLiteral("Delete Catalog Items");
    // Must come before the removal, while the positions still point at these items.
    std::vector<RemovedCatalogItem> records = recordsAt(session, removable);
    // The last argument is false when originals went too, because the undo step for that case is
    // the one registered below, which also brings the files back.
    const std::int64_t removed = edit.removeItemsWithUndo(removable, actionName, !movesOriginals);
    // Also runs when no original was available: the receipts are then empty and the undo step puts
    // back entries alone.
    if (movesOriginals) {
        recordTrashedItems(edit, trashed.receipts);
        registerTrashDeleteUndo(edit, std::move(records), trashed.receipts, actionName);
        showTrashFailuresAlert(trashed.failures);
    }
    say(deleteStatusText(removed, movesOriginals, static_cast<std::int64_t>(trashed.receipts.size()), failed));
}

} // namespace

void deleteCatalogItems(EditContext &edit, std::vector<std::size_t> indexes, bool movesOriginals)
{
    // Ascending positions put the items, and the moves made from them, in catalog order whatever
    // order the caller gave.
    std::sort(indexes.begin(), indexes.end());
    if (!edit.session() || indexes.empty()) {
        edit.status().setStatusText(QStringLiteral("Select items before deleting"));
        return;
    }
    CatalogDocumentSession &session = *edit.session();
    std::vector<BrowserItem> items;
    std::vector<Uuid> itemIDs;
    items.reserve(indexes.size());
    itemIDs.reserve(indexes.size());
    // The total for the progress display. It uses the same test as trashOriginalsOfItems, so it
    // equals the number of targets built there.
    std::size_t originals = 0;
    for (const std::size_t index : indexes) {
        items.push_back(session.items()[index]);
        itemIDs.push_back(items.back().id);
        originals += hasAvailableOriginal(items.back()) ? 1 : 0;
    }
    // No file work is needed, so the removal happens at once, without a pass. The empty stop value
    // means that the whole list was handled.
    if (!movesOriginals) {
        removeDeletedItems(edit, itemIDs, false, {}, std::nullopt);
        return;
    }
    // The originals go on the pool; the items leave the catalog when the last has gone.
    const EditFilePass::Texts texts{QStringLiteral("moving originals to Trash"),
                                    QStringLiteral("Moving originals to Trash")};
    EditFilePass::start(edit, texts, originals,
                        [items = std::move(items), itemIDs = std::move(itemIDs),
                         originals](EditFilePass::Steps &steps) mutable {
                            // Runs on the pool and so works on the captured copies, not on the
                            // session. The result is shared with the returned closure, which runs
                            // later with the edit context.
                            auto trashed = std::make_shared<TrashedOriginals>(trashOriginalsOfItems(items, &steps));
                            // Swapping with an empty vector releases the copied items now; they
                            // are not needed after the moves, and clear would keep the storage.
                            std::vector<BrowserItem>().swap(items);
                            // Read here and captured by value, since the returned closure does not
                            // hold on to steps.
                            const std::size_t done = steps.doneCount();
                            return [trashed, itemIDs = std::move(itemIDs), done, originals](EditContext &edit,
                                                                                           bool stoppedMidway) {
                                removeDeletedItems(edit, itemIDs, true, *trashed,
                                                   stoppedMidway ? std::optional(std::pair(done, originals))
                                                                 : std::nullopt);
                            };
                        });
}

void registerTrashDeleteUndo(EditContext &edit, std::vector<RemovedCatalogItem> records,
                             std::vector<Receipt> receipts, const QString &actionName)
{
    if (records.empty())
        return;
    // One constant copy shared by the undo closure, so copying that closure does not copy the
    // receipts and records.
    auto kept = std::make_shared<const std::pair<std::vector<Receipt>, std::vector<RemovedCatalogItem>>>(
        std::move(receipts), std::move(records));
    edit.registerUndoForCatalog(actionName, [kept, actionName](EditContext &undoing) {
        undoTrashDelete(undoing, kept->first, kept->second, actionName);
    });
}

namespace {

// What the opposite step of an undo or redo over the Trash acts on, filled in once its pass has
// ended: the step is registered while the undo manager runs, before any original has moved.
struct PendingRedo {
    std::vector<Receipt> restored;
};
// Filled by the redo's completion. Records and receipts must come from the same pass, as
// undoTrashDelete tells items with a trashed original from bare entries by comparing the two.
struct PendingUndo {
    std::vector<RemovedCatalogItem> records;
    std::vector<Receipt> receipts;
};

const QString stoppedReason = QStringLiteral("Stopped before this original was moved.");

} // namespace

void undoTrashDelete(EditContext &edit, const std::vector<Receipt> &receipts,
                     const std::vector<RemovedCatalogItem> &records, const QString &actionName)
{
    if (!edit.session())
        return;
    // Records without a receipt had no original in the Trash. With records A, B, C and receipts
    // for A and B, C alone goes in here, and a redo removes its entry without touching a file.
    std::unordered_set<Uuid> entriesOnly;
    const std::unordered_set<Uuid> withOriginal = OriginalFilesTrash::receiptItemIDs(receipts);
    for (const RemovedCatalogItem &record : records) {
        if (!withOriginal.contains(record.item.id))
            entriesOnly.insert(record.item.id);
    }
    // Shared by the redo step registered now and the completion that fills it later. The closure
    // must capture the pointer, not the list, which is still empty at this point.
    auto redo = std::make_shared<PendingRedo>();
    const QPointer<QObject> redoStep =
        edit.registerDroppableUndoForCatalog(actionName, [redo, entriesOnly, actionName](EditContext &redoing) {
            redoTrashDelete(redoing, redo->restored, entriesOnly, actionName);
        });
    // The originals come back on the pool; the items return in one step once they have.
    const EditFilePass::Texts texts{QStringLiteral("putting originals back from Trash"),
                                    QStringLiteral("Putting originals back from Trash")};
    EditFilePass::start(
        edit, texts, receipts.size(),
        [receipts, records, actionName, redo, redoStep, nothingElse = entriesOnly.empty()](EditFilePass::Steps &steps) {
            auto restoration = std::make_shared<const OriginalFilesTrash::Restoration>(OriginalFilesTrash::restore(
                receipts,
[&] { return steps.takeNext(); },
                stoppedReason));
            const std::size_t done = steps.doneCount();
            const std::size_t total = receipts.size();
            return [restoration, records, actionName, redo, redoStep, nothingElse, done,
                    total](EditContext &edit, bool stoppedMidway) {
                // Every record returns to the catalog, including those whose original could not be
                // put back; their status is looked at anew further down.
                edit.restoreCatalogItems(records, actionName, false);
                CatalogDiskChange diskChange;
                // Lists just the items whose files really came back.
                for (const Uuid &id : OriginalFilesTrash::receiptItemIDs(restoration->restored))
                    diskChange.restoredItemIDs.push_back(id);
                edit.recordDiskChange(diskChange);
                // A redo moves these originals again and no others. Items whose original failed to
                // return are in neither this list nor entriesOnly, so a redo leaves them in the
                // catalog.
                redo->restored = restoration->restored;
                // With no original restored and no bare entries the redo would have nothing to act
                // on, so the step registered earlier is taken away again.
                if (restoration->restored.empty() && nothingElse)
                    edit.dropUndoStep(redoStep);

                CatalogDocumentSession &session = *edit.session();
                if (!restoration->failures.empty()) {
                    std::unordered_set<Uuid> failedIDs;
                    for (const OriginalFilesTrash::Failure &failure : restoration->failures)
                        failedIDs.insert(failure.itemIDs.begin(), failure.itemIDs.end());
                    // Those originals are not where the items say; the next look at them must not trust the old status.
                    std::unordered_map<Uuid, SmartOriginalObservation> observations = session.originalObservations();
                    // Works on a copy of the observations, replaces those of the failed items with
                    // a fresh probe, and commits the map once; the others keep what was known.
                    for (const BrowserItem &item : session.items()) {
                        if (failedIDs.contains(item.id))
                            observations[item.id] = SmartOriginalObservation::probe(item);
                    }
                    session.commitOriginalObservations(std::move(observations));
                }
                // The two counts can differ: 3 records with 2 receipts, of which 1 came back,
                // reads as 3 catalog items and 1 originals.
                QString text = QStringLiteral("Restored %1 catalog items and %2 originals from Trash")
                                   .arg(records.size())
                                   .arg(restoration->restored.size());
                if (!restoration->failures.empty())
                    text += QStringLiteral("; %1 originals could not be put back. Files in Trash were left there; "
                                           "nothing was overwritten.")
                                .arg(restoration->failures.size());
                edit.status().setStatusText(stoppedMidway ? EditFilePass::stoppedText(done, total, text)
                                                          : text);
            };
        });
}

void redoTrashDelete(EditContext &edit, const std::vector<Receipt> &receipts,
                     const std::unordered_set<Uuid> &entriesOnlyIDs, const QString &actionName)
{
    if (!edit.session())
        return;
    // The counterpart of the pending redo in undoTrashDelete: the step is registered first, and
    // its contents arrive when the pass has ended.
    auto undo = std::make_shared<PendingUndo>();
    const QPointer<QObject> undoStep =
        edit.registerDroppableUndoForCatalog(actionName, [undo, actionName](EditContext &undoing) {
            undoTrashDelete(undoing, undo->receipts, undo->records, actionName);
        });
    const EditFilePass::Texts texts{QStringLiteral("moving originals to Trash"),
                                    QStringLiteral("Moving originals to Trash")};
    EditFilePass::start(
        edit, texts, receipts.size(), [receipts, entriesOnlyIDs, actionName, undo, undoStep](EditFilePass::Steps &steps) {
            // The moves make new receipts, and the next undo has to use these; the ones passed in
            // belong to the earlier trip to the Trash.
            auto moved = std::make_shared<OriginalFilesTrash::Moved>(OriginalFilesTrash::trashAgain(
                receipts,
[&] { return steps.takeNext(); },
                stoppedReason));
            const std::size_t done = steps.doneCount();
            const std::size_t total = receipts.size();
            return [moved, entriesOnlyIDs, actionName, undo, undoStep, done, total](EditContext &edit,
                                                                                   bool stoppedMidway) {
                // Originals that moved this time, plus the entries that had none. An item whose
                // move failed is in neither set and stays in the catalog.
                std::unordered_set<Uuid> ids = OriginalFilesTrash::receiptItemIDs(moved->receipts);
                ids.insert(entriesOnlyIDs.begin(), entriesOnlyIDs.end());
                const std::vector<std::size_t> indexes = sessionPositionsOf(*edit.session(), ids);
                // Saved before removeItemsWithUndo below, which makes the indexes stale.
                undo->records = recordsAt(*edit.session(), indexes);
                undo->receipts = moved->receipts;
                // False here because the undo step was already registered at the start of the
                // redo; a second one would split the action in two.
                const std::int64_t removed = edit.removeItemsWithUndo(indexes, actionName, false);
                // Nothing left the catalog, so there is nothing for the undo step to bring back.
                if (undo->records.empty())
                    edit.dropUndoStep(undoStep);
                recordTrashedItems(edit, moved->receipts);
                const QString text = deleteStatusText(removed, true, static_cast<std::int64_t>(moved->receipts.size()),
                                                      static_cast<std::int64_t>(moved->failures.size()));
                edit.status().setStatusText(stoppedMidway ? EditFilePass::stoppedText(done, total, text)
                                                          : text);
            };
        });
}

} // namespace pondlark::ItemDeleteCommands
