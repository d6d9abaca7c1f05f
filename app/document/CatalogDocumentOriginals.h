// The window's side of reaching the originals: granting access to a folder of them, and the two
// repair windows (finding missing originals by name, and relinking offline ones under a new
// root) with their apply steps, which check the window, its catalog and the records before the
// one undoable relink. Main thread only.
//
// The repair windows and the relink itself are collaborators set from outside: each window's
// presenter, the review of submitted links against the snapshot, the undoable relink, and the
// teaching of a recovered link to the session's learning. A command whose window is not set is
// not offered (canLocateMissingOriginals, canResetOriginalPaths).
#pragma once

#include "document/CatalogDocumentPart.h"
#include "items/BrowserItem.h"
#include "originals/OfflineRelinkReview.h"
#include "originals/OriginalFolderAccessGrant.h"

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

class CatalogDocumentOriginals : public CatalogDocumentPart {
public:
    explicit CatalogDocumentOriginals(CatalogDocumentController &owner);

    using Links = std::unordered_map<Uuid, QUrl>;
    using Updates = std::unordered_map<Uuid, BrowserItem>;

    // --- Folder access grants.

    // Shows a folder-only panel ("Grant Access") starting in the suggested folder and answers with
    // the chosen folder; cancel answers nothing. Tests put their own in place.
    using FolderPanel = std::function<void(const std::optional<QUrl> &startingFolder, QWidget *window,
                                           std::function<void(const QUrl &folder)> chosen)>;
    void setFolderPanel(FolderPanel panel) { folderPanel_ = std::move(panel); }

    // The Grant Access command: the panel, then a save of the chosen folder's grant that marks the
    // catalog changed only when it holds items.
    void grantOriginalAccess(const std::optional<QUrl> &suggestedFolder);
    // Bookmarks the folder, merges its grant, renews access to every grant, reloads sizes and the
    // selected metadata, builds previews for items without any thumbnail whose file exists, and
    // reports. True when at least one saved folder is active afterwards.
    bool saveOriginalFolderAccess(const QUrl &folder, bool marksChanged, bool buildsPreviews, bool reports);
    // The session's grants with the new ones merged: one grant per folder path (paths equal once
    // standardized and in NFC: letter case tells two folders apart here), an existing grant
    // keeping its identity, spelling and creation date; sorted in the natural order of names.
    std::vector<OriginalFolderAccessGrant> mergeOriginalFolderAccessGrants(
        const std::vector<OriginalFolderAccessGrant> &newGrants) const;
    static QString grantAccessStatusText(const QString &folderName, int active, int stale, int failed);
    // The available items with neither thumbnail data nor a thumbnail file whose original (or its
    // twin spelling) exists: those a grant builds previews for.
    static std::vector<BrowserItem> itemsLackingPreviews(const std::vector<BrowserItem> &items);

    // --- Repair windows.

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
                                                          const QPointer<CatalogDocumentController> &controller,
                                                          const Uuid &sessionID,
                                                          const std::unordered_map<Uuid, BrowserItem> &snapshot);
    void resetOriginalPaths(const std::optional<QUrl> &oldRoot);
    // Refused: a failure; else the linked identifiers and the submitted ones left out.
    static OfflineRelinkApplyOutcome applyOfflineRelinks(const Links &targets,
                                                         const QPointer<CatalogDocumentController> &controller,
                                                         const Uuid &sessionID, const std::vector<BrowserItem> &snapshot);
    // The relink both apply steps share; nothing when the window shows another session.
    std::unordered_set<Uuid> commitRelinkedItems(const Updates &updates, const Uuid &expectedSessionID);


private:
    // A refusal of an apply step while the window or the catalog is not the one reviewed or busy.
    static std::optional<QString> applyRefusal(const QPointer<CatalogDocumentController> &controller,
                                               const Uuid &sessionID, const QString &changedCatalogText);
    // After a relink, and after its undo or redo, while the window shows the session.
    static void refreshAfterRelink(const QPointer<CatalogDocumentController> &controller, const Uuid &sessionID);

    FolderPanel folderPanel_;
    RecoveryWindowPresenter recoveryPresenter_;
    OfflineRelinkWindowPresenter offlineRelinkPresenter_;
    ReviewedUpdates reviewedUpdates_;
    RelinkApplier relinkApplier_;
    RecoveredLinkConfirmer recoveredLinkConfirmer_;
};

} // namespace pondlark
