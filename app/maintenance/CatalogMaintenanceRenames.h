// Rename Selected Originals… of a window, a maintenance part over its edit context: when the
// command may run, which items it renames, the four actions it lends the rename dialog, the catalog
// update with its undo and redo, and the pending rename that waits for a save: finalized after it,
// put back before a close without saving, and reported when the catalog's package opens. The
// window's document fills in what it needs of the document. Main thread only.
#pragma once

#include "editing/CatalogEditPart.h"
#include "maintenance/BatchOriginalRenameDialogModel.h"
#include "maintenance/MaintenanceDocumentHooks.h"
#include "originals/OriginalFolderAccessGrant.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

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

class CatalogMaintenanceRenames : public CatalogEditPart {
public:
    using RestoreBeforeClose = MaintenanceDocumentHooks::RestoreBeforeClose;
    struct DialogRequest {
        std::vector<BrowserItem> items;
        QUrl catalogURL;
        // What the dialog asks of this part, for the catalog as the preview found it.
        std::shared_ptr<BatchOriginalRenameDialogModel::RenamePart> part;
    };

    CatalogMaintenanceRenames(EditContext &context, const MaintenanceDocumentHooks &document)
        : CatalogEditPart(context), document_(document)
    {
    }

    // Opens the rename dialog; the window wires it.
    std::function<void(DialogRequest)> presentRenameDialog = [](DialogRequest) {};

    bool canRenameOriginals() const;
    void renameOriginals();
    std::vector<BrowserItem> selectedOriginalsForRename() const;

    // The rename applied and not yet saved (or an undo of a saved rename, not yet saved).
    const std::optional<BatchRenamePlan> &pendingOriginalRenamePlan() const { return pendingPlan_; }
    const std::optional<QUrl> &pendingOriginalRenameCatalogURL() const { return pendingCatalogURL_; }

    // The document's one finish after a save asks which rename the save retires, and says when
    // its journal is gone.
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
    std::optional<QString> validateRenameBeforeExecute(PreviewSnapshot &snapshot, const BatchRenamePlan &plan);
    void renameExecutionStateChanged(const PreviewSnapshot &snapshot, bool running);
    std::optional<QString> applyRenameMappings(const PreviewSnapshot &snapshot, const BatchRenamePlan &plan);
    OriginalRenameLinkStates captureLinkStates(const std::vector<BatchRenameReference> &references) const;
    // Registers the step on the window's undo manager under its own target, which a failed run
    // removes again; none without an undo manager.
    QObject *registerRenameStep(RenameStep step, bool undoes);
    void dropRenameStep(QObject *target);
    // The end of an undo or redo whose files have moved: the items take the step's link states.
    void finishRenameStep(const RenameStep &step, QObject *inverse, const QString &statusText);
    void setPending(std::optional<BatchRenamePlan> plan, std::optional<QUrl> catalogURL);
    void clearPendingIfStill(const std::optional<Uuid> &journalOperationID);

    bool isSavingCatalog() const { return document_.isSavingCatalog(); }

    const MaintenanceDocumentHooks &document_;
    std::optional<BatchRenamePlan> pendingPlan_;
    std::optional<QUrl> pendingCatalogURL_;
};

} // namespace pondlark
