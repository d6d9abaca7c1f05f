// A window's catalog edits: the edit context every edit works on, and the parts the window owns,
// each with its own commands and state. A later group of commands adds a part of its own instead
// of growing another's.
#pragma once

#include <QObject>

#include <memory>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogEditFields;
class CatalogEditFolders;
class CatalogEditOrientation;
class CatalogEditRemoval;
class CatalogEditSets;
class CatalogEditSidecars;
class CatalogEditSmartSets;
class CatalogUndoCoordinator;
class CommunityForensicsEstimate;
class EditContext;
class ItemClipboardCommands;
class WindowStatusModel;

class CatalogEditController : public QObject {
public:
    CatalogEditController(CatalogBrowserModel &browser, WindowStatusModel &status, CatalogUndoCoordinator &undo,
                          std::shared_ptr<CatalogDocumentSession> session);
    ~CatalogEditController() override;

    EditContext &context() const { return *context_; }

    // The parts: the field edits (rating, label, keywords, hierarchy, sets, AI origin, notes),
    // catalog sets, smart sets, folders and their files, removal and the Trash, orientation,
    // sidecars, the clipboard, and the AI-origin estimate.
    CatalogEditFields &fields() const { return *fields_; }
    CatalogEditSets &sets() const { return *sets_; }
    CatalogEditSmartSets &smartSets() const { return *smartSets_; }
    CatalogEditFolders &folders() const { return *folders_; }
    CatalogEditRemoval &removal() const { return *removal_; }
    CatalogEditOrientation &orientation() const { return *orientation_; }
    CatalogEditSidecars &sidecars() const { return *sidecars_; }
    ItemClipboardCommands &clipboard() const { return *clipboard_; }
    CommunityForensicsEstimate &aiOriginEstimate() const { return *aiOriginEstimate_; }

    // The selected item resolves, has a file location and its original is available.
    bool hasAvailableSelectedOriginal() const;
    // The selected item's original shown in the file manager, or opened with its application
    // (OriginalFileCommands).
    void revealInFinder();
    void openSelectedOriginal();
    // Open With for the selection: the originals of the selected items, or of the one selected
    // item, with an application the user picks.
    void openWithHelperApplication();
    // Reads the embedded metadata of the selected originals again, of all with none selected
    // (MetadataExtraction).
    void extractMetadata();

private:
    // Made first and gone last: every part works through it.
    std::unique_ptr<EditContext> context_;
    std::unique_ptr<ItemClipboardCommands> clipboard_;
    std::unique_ptr<CatalogEditFields> fields_;
    std::unique_ptr<CatalogEditSets> sets_;
    std::unique_ptr<CatalogEditSmartSets> smartSets_;
    std::unique_ptr<CatalogEditFolders> folders_;
    std::unique_ptr<CatalogEditRemoval> removal_;
    std::unique_ptr<CatalogEditOrientation> orientation_;
    std::unique_ptr<CatalogEditSidecars> sidecars_;
    std::unique_ptr<CommunityForensicsEstimate> aiOriginEstimate_;
};

} // namespace pondlark
