// The catalog side of renaming originals in one window: when the command may run, which items it
// renames, the four actions it lends the rename dialog, the catalog update with its undo and redo,
// and the pending rename that waits for a save: finalized after it, put back before a close without
// saving, and reconciled with the catalog when a package opens. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "maintenance/BatchOriginalRenameDialogModel.h"
#include "originals/OriginalFolderAccessGrant.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class CatalogUndoCoordinator;

// How one item points at its original, so that a rename can be put back in the catalog.
struct OriginalRenameLinkState {
    OptionalFileURL fileURL;
    OptionalText originalRelativePath;
    QString subtitle;
    BrowserItemOriginalStatus originalStatus = BrowserItemOriginalStatus::unknown;
    OptionalText metadataSourcePath;
    OptionalText sidecarPath;

    static OriginalRenameLinkState of(const BrowserItem &item);
};
using OriginalRenameLinkStates = std::unordered_map<Uuid, OriginalRenameLinkState>;

class CatalogDocumentRenames : public CatalogDocumentPart {
public:
    struct DialogRequest {
        std::vector<BrowserItem> items;
        QUrl catalogURL;
        BatchOriginalRenameDialogModel::Callbacks callbacks;
    };
    // Opens the rename dialog; the window's shell installs it.
    using DialogPresenter = std::function<void(DialogRequest request)>;

    explicit CatalogDocumentRenames(CatalogDocumentController &owner);

    // Where the rename steps register; none leaves renames without undo.
    void setUndoCoordinator(CatalogUndoCoordinator *undo) { undo_ = undo; }

    void setDialogPresenter(DialogPresenter presenter) { dialogPresenter_ = std::move(presenter); }

    bool canRenameOriginals() const;
    void renameOriginals();
    std::vector<BrowserItem> selectedOriginalsForRename() const;

    // The rename applied and not yet saved (or an undo of a saved rename, not yet saved).
    const std::optional<BatchRenamePlan> &pendingOriginalRenamePlan() const { return pendingPlan_; }
    const std::optional<QUrl> &pendingOriginalRenameCatalogURL() const { return pendingCatalogURL_; }

    // The document's one finish after a save, which finalizes the pending rename saved there.
    void finishPendingRenameAfterSave(const QUrl &savedURL);
    // The pending rename when the save was to its catalog.
    std::optional<BatchRenamePlan> pendingRenameSavedAt(const QUrl &savedURL) const;
    void renameFinalizedAfterSave(const std::optional<Uuid> &journalOperationID);
    // What the document's one reconciliation at open did for this catalog's renames, in the status.
    void reportReconciliation(const QUrl &catalogURL, const Uuid &sessionID,
                              BatchOriginalRenameService::ReconciliationResult result,
                              const std::optional<QString> &error);
    void restoreRenamedOriginalsBeforeClose(std::function<void(bool mayClose)> completion);

    // The catalog update of a rename whose files have moved, and its ending.
    void applyRenameReferences(const std::vector<BatchRenameReference> &references,
                               std::vector<OriginalFolderAccessGrant> grants, const BatchRenamePlan &plan,
                               const Uuid &sessionID, const QString &statusText);
    void finishRenameCatalogChange(const QString &statusText);
    // One grant per destination folder of the originals; the bookmark's failure throws.
    static std::vector<OriginalFolderAccessGrant> folderAccessGrantsForRename(const BatchRenamePlan &plan);
    void restoreRenameLinkStates(const OriginalRenameLinkStates &states);

    // What an undo or redo step holds.
    struct RenameStep {
        // Filled by the redo once its run has written a new journal.
        std::shared_ptr<BatchRenamePlan> plan;
        OriginalRenameLinkStates states;
        std::vector<BatchRenameReference> references;
        Uuid sessionID;
        // For a redo step: the journal of the undo it follows while that undo is unsaved.
        std::shared_ptr<std::optional<Uuid>> undoJournal;
    };
    void undoOriginalRename(const RenameStep &step);
    void redoOriginalRename(const RenameStep &step);

private:
    struct PreviewSnapshot;
    std::optional<QString> validateRenameBeforeExecute(const PreviewSnapshot &snapshot, const BatchRenamePlan &plan);
    void renameExecutionStateChanged(const PreviewSnapshot &snapshot, bool running);
    std::optional<QString> applyRenameMappings(const PreviewSnapshot &snapshot, const BatchRenamePlan &plan);
    OriginalRenameLinkStates captureLinkStates(const std::vector<BatchRenameReference> &references) const;
    // Registers the step on the window's undo manager under its own target, which a failed run
    // removes again; none without an undo manager.
    QObject *registerRenameStep(RenameStep step, bool undoes);
    void dropRenameStep(QObject *target);
    void setPending(std::optional<BatchRenamePlan> plan, std::optional<QUrl> catalogURL);
    void clearPendingIfStill(const std::optional<Uuid> &journalOperationID);

    CatalogUndoCoordinator *undo_ = nullptr;
    DialogPresenter dialogPresenter_;
    std::optional<BatchRenamePlan> pendingPlan_;
    std::optional<QUrl> pendingCatalogURL_;
};

} // namespace pondlark
