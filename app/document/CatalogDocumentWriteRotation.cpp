// The work reports back through the rename tools' background call: one way of running file work
// for a document part and handing its outcome to the main thread.
#include "document/CatalogDocumentWriteRotation.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/LocalItemWrites.h"
#include "items/FolderPaths.h"
#include "maintenance/RenameBackgroundCall.h"
#include "maintenance/WriteRotationCatalog.h"
#include "maintenance/WriteRotationService.h"

#include <unordered_set>

namespace pondlark {
namespace {

// Settles the journals of written rotations at two moments, the opening and the saving of a
// catalog, and appends what came of it to the window's status text. The constructor hooks up both:
// the owner's opening object calls the recovery, and the catalogSaved signal calls the journal
// removal. Each hands its file work to runRenameWork as one closure and takes the outcome in a
// second one, where the session, browser and status text are touched. The removal gets its journal
// ids from the session, not from the recovery.
QString plural(qsizetype count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

CatalogDocumentWriteRotation::CatalogDocumentWriteRotation(CatalogDocumentController &owner)
    : CatalogDocumentPart(owner)
{
    setParent(&owner);
    // The opening object keeps the callback, so it holds a QPointer, which turns null once this
    // part is destroyed; a plain pointer would dangle.
    QPointer<CatalogDocumentWriteRotation> weak(this);
    owner.opening().setWriteRotationRecovery([weak](const QUrl &catalogURL) {
        if (weak)
            weak->startWriteRotationRecoveryAtOpen(catalogURL);
    });
    // With this part as the context object, Qt drops the connection when the part goes, so
    // capturing this is enough here. The saved URL is ignored because the session holds the ids.
    QObject::connect(&owner, &CatalogDocumentController::catalogSaved, this,
                     [this](const QUrl &) { finishPendingWriteRotationJournals(); });
}

void CatalogDocumentWriteRotation::startWriteRotationRecoveryAtOpen(const QUrl &catalogURL)
{
    // Taken before the work starts, so that the outcome can tell whether the window still shows
    // the same session.
    const Uuid sessionID = session()->id();
    runRenameWork(
        QPointer<CatalogDocumentWriteRotation>(this),
        [catalogURL] {
            WriteRotationService service;
            // An empty result makes the outcome closure return without a word, so an open with
            // nothing pending leaves the status text alone.
            if (service.pendingJournalPaths().empty())
                return std::vector<WriteRotationRecovery>{};
            return service.recover(catalogURL);
        },
        [catalogURL, sessionID](CatalogDocumentWriteRotation &part,
                                RenameOutcome<std::vector<WriteRotationRecovery>> outcome) {
            if (!outcome.value) {
                part.status_.setStatusText(part.status_.statusText() +
                                           QStringLiteral("; write-rotation recovery needs attention: ") +
                                           outcome.error);
                return;
            }
            // Another catalog came into the window meanwhile: the files were settled all the same.
            if (outcome.value->empty() || part.session()->id() != sessionID)
                return;
            const QUrl opened = standardizedFileURL(catalogURL);
            qsizetype restored = 0;
            std::vector<WriteRotationCompletedEntry> completed;
            for (const WriteRotationRecovery &recovery : *outcome.value) {
                // Counted before the checks below, so files put back for other catalogs are
                // reported too. With 2 files restored for this catalog and 1 for another, restored
                // is 3, but only the first recovery can add completed entries.
                restored += qsizetype(recovery.restored.size());
                if (recovery.keptForItsCatalog)
                    continue;
                // A recovery that names no catalog is treated as belonging to the opened one. Both
                // URLs are standardized, so that two spellings of one location compare equal.
                if (!recovery.catalogURL || standardizedFileURL(*recovery.catalogURL) == opened)
                    completed.insert(completed.end(), recovery.completed.begin(), recovery.completed.end());
            }
            QStringList messages;
            if (restored > 0)
                messages << QStringLiteral("restored ") + plural(restored, QStringLiteral("original")) +
                                QStringLiteral(" from backup after an interrupted write");
            if (!completed.empty()) {
                int changed = 0;
                std::unordered_set<Uuid> ids;
                for (const WriteRotationCompletedEntry &entry : completed)
                    ids.insert(entry.itemID);
                // The change is made on a copy, which replaces the session's list only when at
                // least one record changed.
                std::vector<BrowserItem> items = part.session()->items();
                changed = applyCompletedRotationToCatalog(completed, items);
                if (changed > 0) {
                    writeLocally(part.browser_, [&] { part.session()->setItems(std::move(items)); });
                    // The ids cover every completed entry, including those whose record needed no
                    // change; the set folds repeated entries of one item into one.
                    noteItemsEdited(part.browser_, ids, true);
                    messages << QStringLiteral("zeroed the catalog rotation of ") + plural(changed, QStringLiteral("record")) +
                                    QStringLiteral(" whose file already carries it (save to keep this)");
                }
            }
            // Appended, so the text already shown stays. With restored at 2 and changed at 1, it
            // gains "; restored 2 originals from backup after an interrupted write; zeroed the
            // catalog rotation of 1 record" and the rest of that message.
            if (!messages.isEmpty())
                part.status_.setStatusText(part.status_.statusText() + QStringLiteral("; ") +
                                           messages.join(QStringLiteral("; ")));
        });
}

void CatalogDocumentWriteRotation::finishPendingWriteRotationJournals()
{
    // A reference to the session's own list, so emptying it here keeps the next save from handing
    // over the same ids again.
    std::vector<Uuid> &pending = session()->pendingWriteRotationJournalIDs();
    if (pending.empty())
        return;
    // Emptied before any file work: a journal whose removal fails waits for a later open.
    std::vector<Uuid> ids = std::move(pending);
    pending.clear();
    runRenameWork(
        QPointer<CatalogDocumentWriteRotation>(this),
        [ids = std::move(ids)] {
            const WriteRotationService service;
            for (const Uuid &id : ids) {
                // Built anew for each journal and released at the end of the turn, so it is held
                // for one deletion at a time and not for the whole list.
                const WriteRotationGuard guard;
                service.deleteJournal(id);
            }
            // The value itself is never read; the outcome closure only asks whether there is one.
            return true;
        },
        [](CatalogDocumentWriteRotation &part, RenameOutcome<bool> outcome) {
            if (!outcome.value)
                part.status_.setStatusText(part.status_.statusText() +
                                           QStringLiteral("; write-rotation recovery journal retained: ") +
                                           outcome.error);
        });
}

} // namespace pondlark
