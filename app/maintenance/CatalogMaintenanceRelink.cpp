// The apply steps of the repair windows with their checks, and the one relink both share.
#include "maintenance/CatalogMaintenanceRelink.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "items/BrowserText.h"
#include "maintenance/RelinkOriginals.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/RelinkRecords.h"

#include <set>

namespace pondlark {

namespace {

// Zero takes the plural as well, so a count of 0 reads "0 originals" and 1 reads "1 original".
QString pluralS(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// A window shown without the relink behind it changes nothing and says so.
QString relinkUnavailableText()
{
    return QStringLiteral("Relinking is not available in this window.");
}

// Compares presence before content: two absent texts are equal, but an absent text and an empty
// one are not, so a relative path that went from none to "" counts as a change.
bool sameOptionalText(const OptionalText &left, const OptionalText &right)
{
    if (!left || !right)
        return !left && !right;
    return QString(*left) == QString(*right);
}

} // namespace

CatalogMaintenanceRelink::CatalogMaintenanceRelink(EditContext &context, const MaintenanceDocumentHooks &document)
    : CatalogEditPart(context), document_(document)
{
    // The relink engine, which tests may replace to watch what the commands hand it.
    reviewedUpdates_ = &reviewedRelinkUpdates;
    // relinkOriginals takes the coordinator by reference, so a null one is answered with no
    // relinked items before it could be dereferenced. The ordered set it returns is copied into
    // the unordered one that the apply steps look identifiers up in.
    relinkApplier_ = [](const Updates &updates, const std::shared_ptr<CatalogDocumentSession> &session,
                        const Uuid &expectedSessionID, CatalogUndoCoordinator *undo,
                        std::function<bool()> isCurrentSession, std::function<void()> afterRelink) {
        if (!undo)
            return std::unordered_set<Uuid>{};
        const std::set<Uuid> relinked = relinkOriginals(updates, session, expectedSessionID, *undo,
                                                        std::move(isCurrentSession), std::move(afterRelink));
        return std::unordered_set<Uuid>(relinked.begin(), relinked.end());
    };
    // The planner is taught with an entry made from the item as it stood before the relink; an
    // entry made from the relinked item would already carry the new location.
    recoveredLinkConfirmer_ = [](AdaptiveRelinkLearning &learning, const BrowserItem &before, const QUrl &target) {
        learning.planner().confirm(RelinkCatalogEntry(before), target);
    };
}

// The order of the checks matters: the part is tested first because the others read through it,
// and the session's identity comes before the busy state, so a window left over from another
// catalog is told to close rather than to wait. Nothing returned means the apply step may go on.
std::optional<QString> CatalogMaintenanceRelink::applyRefusal(const QPointer<CatalogMaintenanceRelink> &relink,
                                                              const Uuid &sessionID, const QString &changedCatalogText)
{
    if (!relink)
        return QStringLiteral("The catalog window has closed.");
    if (relink->session()->id() != sessionID)
        return changedCatalogText;
    if (relink->status().isWorking() || relink->document_.isSavingCatalog())
        return QStringLiteral("Wait for the current operation to finish, then apply these links.");
    return std::nullopt;
}

void CatalogMaintenanceRelink::locateMissingOriginals()
{
    const std::shared_ptr<CatalogDocumentSession> &current = session();
    // An empty session gets a message, while an unset presenter returns in silence below, since
    // canLocateMissingOriginals already reports that the command is not offered.
    if (current->items().empty()) {
        status().setStatusText(QStringLiteral("Open a catalog or import media before locating originals"));
        return;
    }
    if (!recoveryPresenter_)
        return;
    // The window gets the list and the apply step gets a map of the same records, so both speak of
    // the catalog at one moment. The map has to be built before the list is moved into the
    // presenter.
    std::vector<BrowserItem> snapshot = current->items();
    std::unordered_map<Uuid, BrowserItem> byID;
    byID.reserve(snapshot.size());
    for (const BrowserItem &item : snapshot)
        byID.emplace(item.id, item);
    // The window may stay open longer than this part or its catalog, so the callback keeps a weak
    // pointer and the session's identifier, which applyRecoveredOriginals checks before it touches
    // anything.
    recoveryPresenter_(std::move(snapshot), [relink = QPointer<CatalogMaintenanceRelink>(this), sessionID = current->id(),
                                             byID = std::move(byID)](const Links &chosen) {
        return applyRecoveredOriginals(chosen, relink, sessionID, byID);
    });
}

std::optional<QString> CatalogMaintenanceRelink::applyRecoveredOriginals(
    const Links &chosen, const QPointer<CatalogMaintenanceRelink> &relink, const Uuid &sessionID,
    const std::unordered_map<Uuid, BrowserItem> &snapshot)
{
    if (auto refusal = applyRefusal(
            relink, sessionID,
            QStringLiteral("The open catalog has changed. Close this window and review its originals again.")))
        return refusal;
    if (!relink->relinkApplier_)
        return relinkUnavailableText();
    // A copy of the shared pointer, not a reference, so this session stays alive until the
    // learning has been taught at the end.
    const std::shared_ptr<CatalogDocumentSession> current = relink->session();
    std::unordered_map<Uuid, const BrowserItem *> currentByID;
    currentByID.reserve(current->items().size());
    // These pointers lead into the session's own list and are used just for the checks below;
    // after the commit, records are read from the snapshot instead. As in the snapshot's map,
    // emplace keeps the first record of a repeated identifier, so both sides compare the same one.
    for (const BrowserItem &item : current->items())
        currentByID.emplace(item.id, &item);
    // All or nothing: one changed record refuses the whole recovery.
    Updates updates;
    for (const auto &[id, file] : chosen) {
        const auto now = currentByID.find(id);
        const auto then = snapshot.find(id);
        // Just the link is compared, meaning the file URL and the relative path, so another edit
        // made during the review does not refuse the recovery.
        if (now == currentByID.end() || then == snapshot.end() || now->second->fileURL != then->second.fileURL ||
            !sameOptionalText(now->second->originalRelativePath, then->second.originalRelativePath))
            return QStringLiteral("An item was removed or its original changed during review. Close this window and "
                                  "review again.");
        // Built from the record as it is now rather than from the snapshot, so edits made while
        // the window was open survive the relink.
        updates.emplace(id, relinkedItem(*now->second, file));
    }
    const std::unordered_set<Uuid> relinked = relink->commitRelinkedItems(updates, sessionID);
    // Links that the applier did not report as relinked teach nothing. Both lookups use at, which
    // throws for an unknown identifier, so a replaced applier must answer with identifiers taken
    // from the updates it was given.
    if (relink->recoveredLinkConfirmer_) {
        for (const Uuid &id : relinked)
            relink->recoveredLinkConfirmer_(current->adaptiveRelinkLearning(), snapshot.at(id), chosen.at(id));
    }
    const auto count = std::int64_t(updates.size());
    relink->status().setStatusText(QStringLiteral("Relinked ") + QString::number(count) + QStringLiteral(" original") +
                                   pluralS(count) + QStringLiteral(". Save the catalog to keep these links."));
    return std::nullopt;
}

// A root limits the window to one folder's path; without one it serves the whole of Reset Paths.
// Like the recovery window, it changes nothing itself and hands its targets back through onApply.
void CatalogMaintenanceRelink::resetOriginalPaths(const std::optional<QUrl> &oldRoot)
{
    const std::shared_ptr<CatalogDocumentSession> &current = session();
    if (current->items().empty()) {
        status().setStatusText(QStringLiteral("Open a catalog or import media before resetting paths"));
        return;
    }
    if (!offlineRelinkPresenter_)
        return;
    OfflineRelinkWindowRequest request;
    request.snapshot = current->items();
    request.catalogURL = current->savedCatalogURL();
    request.oldRoot = oldRoot;
    request.session = current;
    // The apply step keeps its own copy of the snapshot, because the request, with the list inside
    // it, is moved into the presenter afterwards.
    request.onApply = [relink = QPointer<CatalogMaintenanceRelink>(this), sessionID = current->id(),
                       snapshot = request.snapshot](const Links &targets) {
        return applyOfflineRelinks(targets, relink, sessionID, snapshot);
    };
    offlineRelinkPresenter_(std::move(request));
}

// Unlike the recovery, this step takes what it can: a target whose record changed during the
// review is left out and reported, while the rest are relinked.
OfflineRelinkApplyOutcome CatalogMaintenanceRelink::applyOfflineRelinks(const Links &targets,
                                                                        const QPointer<CatalogMaintenanceRelink> &relink,
                                                                        const Uuid &sessionID,
                                                                        const std::vector<BrowserItem> &snapshot)
{
    if (const std::optional<QString> refusal = applyRefusal(
            relink, sessionID, QStringLiteral("The open catalog has changed. Close this window and review again.")))
        return {OfflineRelinkApplyOutcome::Failure{*refusal}};
    if (!relink->reviewedUpdates_ || !relink->relinkApplier_)
        return {OfflineRelinkApplyOutcome::Failure{relinkUnavailableText()}};
    const Updates updates = relink->reviewedUpdates_(targets, snapshot, relink->session()->items());
    OfflineRelinkApplyOutcome::Applied applied;
    for (const Uuid &id : relink->commitRelinkedItems(updates, sessionID))
        applied.relinked.insert(id);
    // Whatever was submitted and not relinked counts as skipped, whether the review dropped it or
    // the applier did. With 5 targets of which 3 were relinked, skipped holds 2.
    for (const auto &[id, target] : targets)
        if (!applied.relinked.contains(id))
            applied.skipped.insert(id);
    // Always the plural, as the window's own counts read.
    relink->status().setStatusText(QStringLiteral("Relinked ") + QString::number(applied.relinked.size()) +
                                   QStringLiteral(" originals; ") + QString::number(applied.skipped.size()) +
                                   QStringLiteral(" changed or removed during review. Save the catalog to keep "
                                                  "these links."));
    return {std::move(applied)};
}

// The session is compared again here because this method is public and can be called without
// applyRefusal. An empty answer means that nothing was linked.
std::unordered_set<Uuid> CatalogMaintenanceRelink::commitRelinkedItems(const Updates &updates,
                                                                       const Uuid &expectedSessionID)
{
    if (session()->id() != expectedSessionID || !relinkApplier_)
        return {};
    const QPointer<CatalogMaintenanceRelink> relink(this);
    // Both callbacks are handed on for the undo and redo of this relink, which may run long after
    // this call, so they hold the part weakly and compare the session each time they are called.
    const auto isCurrentSession = [relink, expectedSessionID] {
        return relink && relink->session()->id() == expectedSessionID;
    };
    const auto afterRelink = [relink, expectedSessionID] { refreshAfterRelink(relink, expectedSessionID); };
    return relinkApplier_(updates, session(), expectedSessionID, &context().undo(), isCurrentSession, afterRelink);
}

void CatalogMaintenanceRelink::refreshAfterRelink(const QPointer<CatalogMaintenanceRelink> &relink,
                                                  const Uuid &sessionID)
{
    // An undo or redo may arrive after the window has turned to another catalog, whose selection
    // and previews must not be disturbed.
    if (!relink || relink->session()->id() != sessionID)
        return;
    CatalogBrowserModel &browser = relink->browser();
    // The metadata held for the selection was read through the old links, so it is dropped first
    // and loaded anew once the availability refresh has been asked for.
    browser.selection().clearTransientMetadata();
    // The status line keeps what the relink says it did.
    browser.scans().refreshOriginalAvailability(browser.displayed().sortKey() == BrowserSortKey::fileSize,
                                                BrowserScans::AvailabilityReport::quiet);
    browser.selection().loadSelectedItemMetadata();
    // The list is taken from the session after the relink, so it reflects the new links, and no
    // build is started when it is empty.
    const std::vector<BrowserItem> previews = itemsNeedingCatalogPreview(relink->session()->items());
    if (!previews.empty())
        relink->document_.startPreviewBuild(previews);
}

} // namespace pondlark
