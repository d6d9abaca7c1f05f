// The work reports back through the background call of the operations on originals: one way of
// running file work for a document part and handing its outcome to the main thread.
#include "document/CatalogDocumentOriginalOperations.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentOpening.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/OriginalFileWork.h"
#include "maintenance/WriteRotationCatalog.h"

namespace pondlark {

// Ties the part to its two triggers: the opening part calls the reconciliation through the
// callback set here, and each saved catalog leads to the finish. Both run their file work in the
// background and report on the status line.
CatalogDocumentOriginalOperations::CatalogDocumentOriginalOperations(CatalogDocumentController &owner)
    : CatalogDocumentPart(owner)
{
    QPointer<CatalogDocumentOriginalOperations> weak(this);
    owner.opening().setOperationsReconciliation(
        [weak](const QUrl &catalogURL, const std::optional<std::unordered_map<Uuid, QUrl>> &recordedPaths,
               std::function<void()> settled) {
            if (weak)
                weak->reconcileAtOpen(catalogURL, recordedPaths, std::move(settled));
        });
    QObject::connect(&owner, &CatalogDocumentController::catalogSaved, this,
                     [this](const QUrl &url) { finishAfterSave(url); });
}

void CatalogDocumentOriginalOperations::setRenames(CatalogMaintenanceRenames &renames)
{
    // Held through a guarded pointer, so it reads as null once the rename part is destroyed; each
    // use tests it first.
    renames_ = &renames;
}

void CatalogDocumentOriginalOperations::reconcileAtOpen(const QUrl &catalogURL,
                                                        std::optional<std::unordered_map<Uuid, QUrl>> recordedPaths,
                                                        std::function<void()> settled)
{
    // Taken now, because the window may show another catalog by the time the outcome arrives; the
    // report compares the two.
    const Uuid sessionID = session()->id();
    // The items are read here on the main thread, so the background work gets its own map and
    // never touches the session. Items without a file URL have no path to offer and are left out.
    if (!recordedPaths) {
        recordedPaths.emplace();
        for (const BrowserItem &item : session()->items()) {
            if (item.fileURL)
                recordedPaths->emplace(item.id, *item.fileURL);
        }
    }
    runOriginalFileWork(
        QPointer<CatalogDocumentOriginalOperations>(this),
        [catalogURL, paths = std::move(*recordedPaths)] { return OriginalOperations().reconcileAtOpen(catalogURL, paths); },
        [catalogURL, sessionID, settled = std::move(settled)](
            CatalogDocumentOriginalOperations &part,
            OriginalFileWorkOutcome<OriginalOperations::OpenReconciliation> outcome) {
            // Only text added behind the old one is held: from "Opened A" to "Opened A; recovered"
            // the held part is "; recovered". If a report replaced the text instead, nothing is
            // held.
            const QString before = part.status_.statusText();
            part.reportReconciliation(catalogURL, sessionID, outcome);
            // What the recovery said stays after what the next report says, until it is drawn.
            if (const QString now = part.status_.statusText(); now.size() > before.size() && now.startsWith(before))
                part.status_.holdUntilShown(now.mid(before.size()));
            // Comes after the report and on failure too, because the opening part may have an
            // availability check waiting for it.
            settled();
        });
}

void CatalogDocumentOriginalOperations::reportReconciliation(
    const QUrl &catalogURL, const Uuid &sessionID,
    const OriginalFileWorkOutcome<OriginalOperations::OpenReconciliation> &outcome)
{
    // No value means the work failed as a whole, so there are neither recoveries nor set-aside
    // journals to tell, and the watch of an earlier open stays in place.
    if (!outcome.value) {
        status_.setStatusText(status_.statusText() + QStringLiteral("; rename recovery needs attention: ") +
                              outcome.error);
        return;
    }
    // Taken before the rename and rotation reports, so that tellUntold can pick out what this open
    // added.
    const QString before = status_.statusText();
    if (renames_)
        renames_->reportReconciliation(catalogURL, sessionID, outcome.value->rename, outcome.value->renameError);
    // Rotation has its own error beside the rename's, so one may fail and the other still be
    // reported.
    if (outcome.value->rotationError) {
        status_.setStatusText(status_.statusText() + QStringLiteral("; write-rotation recovery needs attention: ") +
                              *outcome.value->rotationError);
    } else if (!outcome.value->rotations.empty() && session()->id() == sessionID) {
        // Another catalog came into the window meanwhile: the files were settled all the same.
        applyWriteRotationRecoveries(outcome.value->rotations, browser_, *session(), status_);
    }
    tellUntold(before, *outcome.value);
}

void CatalogDocumentOriginalOperations::tellUntold(const QString &before,
                                                   const OriginalOperations::OpenReconciliation &reconciled)
{
    // This open's own report names the journals it set aside; the others are told after it.
    const QString now = status_.statusText();
    // If the earlier text is still in front, only what follows it counts as reported; a path named
    // there is not repeated. If the text was replaced, the whole of it is searched.
    const QString reported = now.startsWith(before) ? now.mid(before.size()) : now;
    QString told;
    for (const OriginalOperations::UntoldJournal &journal : reconciled.untold)
        if (!reported.contains(journal.path))
            told += QStringLiteral("; ") + journal.sentence();
    if (reconciled.moreUntold > 0)
        told += QStringLiteral("; ") + QString::number(reconciled.moreUntold) +
                QStringLiteral(" more journals set aside earlier are named at the next opens");
    if (reconciled.untoldError)
        told +=
            QStringLiteral("; the journals set aside earlier cannot be listed: ") + *reconciled.untoldError;
    if (!told.isEmpty())
        status_.setStatusText(status_.statusText() + told);

    // Each is told once the window has drawn its path; until then, and when the window never does,
    // the next open tells it again. A later open lists them afresh, and takes over.
    QObject::disconnect(untoldShown_);
    // Shared, because the slot below outlives this call and shortens the same list at each
    // drawing.
    auto waiting = std::make_shared<std::vector<OriginalOperations::UntoldJournal>>();
    // Tests the final status text, so it also takes in journals that the open's own report named
    // and that were skipped above. One whose path is absent is not watched.
    for (const OriginalOperations::UntoldJournal &journal : reconciled.untold)
        if (status_.statusText().contains(journal.path))
            waiting->push_back(journal);
    if (waiting->empty())
        return;
    untoldShown_ = QObject::connect(
        &status_, &WindowStatusModel::statusTextShown, this, [this, waiting](const QString &drawn) {
            std::vector<OriginalOperations::UntoldJournal> seen;
            // Moves each journal whose path was drawn from the waiting list to the seen one, so
            // this watch marks it once. With two waiting and one drawn, the other waits for a
            // later drawing.
            std::erase_if(*waiting, [&](const OriginalOperations::UntoldJournal &journal) {
                if (!drawn.contains(journal.path))
                    return false;
                seen.push_back(journal);
                return true;
            });
            if (seen.empty())
                return;
            // Nothing is left to wait for, so later drawings need not call the slot.
            if (waiting->empty())
                QObject::disconnect(untoldShown_);
            // The marking is file work and goes to the background with its own list; its outcome
            // is not reported.
            runOriginalFileWork(
                QPointer<CatalogDocumentOriginalOperations>(this),
                [seen = std::move(seen)] {
                    OriginalOperations().markTold(seen);
                    return true;
                },
                [](CatalogDocumentOriginalOperations &, OriginalFileWorkOutcome<bool>) {});
        });
}

void CatalogDocumentOriginalOperations::finishAfterSave(const QUrl &savedURL)
{
    // Without a rename part there is no rename to finish, yet the rotation journals below are
    // still handled.
    std::optional<BatchRenamePlan> rename =
        renames_ ? renames_->pendingRenameSavedAt(savedURL) : std::optional<BatchRenamePlan>();
    std::vector<Uuid> &pending = session()->pendingWriteRotationJournalIDs();
    if (!rename && pending.empty())
        return;
    // Emptied before any file work: a journal whose removal fails waits for a later open.
    std::vector<Uuid> rotations = std::move(pending);
    // This is the session's own list, held by reference: emptying it keeps the next save from
    // handing over the same journals again.
    pending.clear();
    // Copied out before the plan is moved into the work, since the completion needs the ID after
    // the plan has gone.
    const std::optional<Uuid> renameJournal = rename ? rename->journalOperationID : std::nullopt;
    runOriginalFileWork(
        QPointer<CatalogDocumentOriginalOperations>(this),
        [rename = std::move(rename), rotations = std::move(rotations)] {
            return OriginalOperations().finishAfterSave(rename, rotations);
        },
        [renameJournal](CatalogDocumentOriginalOperations &part, OriginalFileWorkOutcome<OriginalOperations::SaveFinish> outcome) {
            // The work failed as a whole, so neither part has a result to look at.
            if (!outcome.value) {
                part.status_.setStatusText(part.status_.statusText() +
                                           QStringLiteral("; rename recovery journal retained: ") + outcome.error);
                return;
            }
            // The rename part hears of the finish only when there was no error and a rename was
            // really finalized. The rotation error is tested on its own, so both messages can
            // follow one save.
            if (outcome.value->renameError)
                part.status_.setStatusText(part.status_.statusText() +
                                           QStringLiteral("; rename recovery journal retained: ") +
                                           *outcome.value->renameError);
            else if (outcome.value->renameFinalized && part.renames_)
                part.renames_->renameFinalizedAfterSave(renameJournal);
            if (outcome.value->rotationError)
                part.status_.setStatusText(part.status_.statusText() +
                                           QStringLiteral("; write-rotation recovery journal retained: ") +
                                           *outcome.value->rotationError);
        });
}

} // namespace pondlark
