// The two repair windows of a window, a maintenance part over its edit context: finding missing
// originals by name, and relinking offline ones under a new root, with their apply steps, which
// check the part, its catalog and the records before the one undoable relink. Main thread only.
//
// The repair windows and the relink itself are collaborators set from outside: each window's
// presenter, the review of submitted links against the snapshot, the undoable relink, and the
// teaching of a recovered link to the session's learning. A command whose window is not set is
// not offered (canLocateMissingOriginals, canResetOriginalPaths).
#pragma once

#include "editing/CatalogEditPart.h"
#include "items/BrowserItem.h"
#include "maintenance/MaintenanceDocumentHooks.h"
#include "originals/OfflineRelinkReview.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class AdaptiveRelinkLearning;
class CatalogUndoCoordinator;

class CatalogMaintenanceRelink : public CatalogEditPart {
public:
    // The hooks are the holder's, which outlives the part.
    CatalogMaintenanceRelink(EditContext &context, const MaintenanceDocumentHooks &document);

    using Links = std::unordered_map<Uuid, QUrl>;
    using Updates = std::unordered_map<Uuid, BrowserItem>;

    // The Recover Missing Originals window: every item of the session, and its apply step, which
    // answers nothing on success or the message to show.
    using RecoveryApply = std::function<std::optional<QString>(const Links &chosen)>;
    using RecoveryWindowPresenter = std::function<void(std::vector<BrowserItem> snapshot, RecoveryApply apply)>;
    void setRecoveryWindowPresenter(RecoveryWindowPresenter presenter) { recoveryPresenter_ = std::move(presenter); }
    bool canLocateMissingOriginals() const { return bool(recoveryPresenter_); }

    using OfflineRelinkApply = std::function<OfflineRelinkApplyOutcome(const Links &targets)>;
    // What the Reset Paths window is opened with; it makes its model over these.
    struct OfflineRelinkWindowRequest {
        std::vector<BrowserItem> snapshot;
        std::optional<QUrl> catalogURL;
        // None for Reset Paths, the folder for Reset Folder Path.
        std::optional<QUrl> oldRoot;
        // The session the window serves, for its learning; held weakly.
        std::weak_ptr<CatalogDocumentSession> session;
        OfflineRelinkApply onApply;
    };
    using OfflineRelinkWindowPresenter = std::function<void(OfflineRelinkWindowRequest request)>;
    void setOfflineRelinkWindowPresenter(OfflineRelinkWindowPresenter presenter)
    {
        offlineRelinkPresenter_ = std::move(presenter);
    }
    bool canResetOriginalPaths() const { return bool(offlineRelinkPresenter_); }

    // The updates of the submitted targets whose records are unchanged since the snapshot.
    using ReviewedUpdates = std::function<Updates(const Links &targets, const std::vector<BrowserItem> &snapshot,
                                                  const std::vector<BrowserItem> &current)>;
    void setReviewedUpdates(ReviewedUpdates reviewed) { reviewedUpdates_ = std::move(reviewed); }
    // The one undoable relink "Relink Originals": answers the relinked identifiers. Its undo and
    // redo run only while isCurrentSession holds and then call afterRelink.
    using RelinkApplier = std::function<std::unordered_set<Uuid>(
        const Updates &updates, const std::shared_ptr<CatalogDocumentSession> &session, const Uuid &expectedSessionID,
        CatalogUndoCoordinator *undo, std::function<bool()> isCurrentSession, std::function<void()> afterRelink)>;
    void setRelinkApplier(RelinkApplier applier) { relinkApplier_ = std::move(applier); }
    // Teaches the learning that the item, as it was before, now lives at target.
    using RecoveredLinkConfirmer =
        std::function<void(AdaptiveRelinkLearning &learning, const BrowserItem &before, const QUrl &target)>;
    void setRecoveredLinkConfirmer(RecoveredLinkConfirmer confirmer) { recoveredLinkConfirmer_ = std::move(confirmer); }

    void locateMissingOriginals();
    static std::optional<QString> applyRecoveredOriginals(const Links &chosen,
                                                          const QPointer<CatalogMaintenanceRelink> &relink,
                                                          const Uuid &sessionID,
                                                          const std::unordered_map<Uuid, BrowserItem> &snapshot);
    void resetOriginalPaths(const std::optional<QUrl> &oldRoot);
    // Refused: a failure; else the linked identifiers and the submitted ones left out.
    static OfflineRelinkApplyOutcome applyOfflineRelinks(const Links &targets,
                                                         const QPointer<CatalogMaintenanceRelink> &relink,
                                                         const Uuid &sessionID, const std::vector<BrowserItem> &snapshot);
    // The relink both apply steps share; nothing when the window shows another session.
    std::unordered_set<Uuid> commitRelinkedItems(const Updates &updates, const Uuid &expectedSessionID);

private:
    // A refusal of an apply step while the window or the catalog is not the one reviewed or busy.
    static std::optional<QString> applyRefusal(const QPointer<CatalogMaintenanceRelink> &relink,
                                               const Uuid &sessionID, const QString &changedCatalogText);
    // After a relink, and after its undo or redo, while the window shows the session.
    static void refreshAfterRelink(const QPointer<CatalogMaintenanceRelink> &relink, const Uuid &sessionID);

    const MaintenanceDocumentHooks &document_;
    RecoveryWindowPresenter recoveryPresenter_;
    OfflineRelinkWindowPresenter offlineRelinkPresenter_;
    ReviewedUpdates reviewedUpdates_;
    RelinkApplier relinkApplier_;
    RecoveredLinkConfirmer recoveredLinkConfirmer_;
};

} // namespace pondlark
