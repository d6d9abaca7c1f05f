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

    // Which groups of the window's commands do their work. Every menu item, button and record flag
    // of a group that does not is disabled, and a key bound to it is left to whoever else takes it.
    struct Built {
        // The field edits: rating, label, keywords, hierarchy, sets, AI origin, notes.
        static constexpr bool rating = true;
        // Delete: removal from the catalog, with or without the originals.
        static constexpr bool removal = true;
        // Paste Items Into Folder.
        static constexpr bool paste = true;
        // Rotation, flips and orientation reset in the catalog.
        static constexpr bool orientation = true;
        // Auto-Rotate: proposals from the selected images, applied in the catalog with undo.
        static constexpr bool autoRotate = true;
        // Writing the catalog's rotation into the originals.
        static constexpr bool writeRotation = true;
        // Reveal in the file manager, open, open with the helper application.
        static constexpr bool originalFileActions = true;
        static constexpr bool metadataExtraction = true;
        // Reading and writing sidecars, and their conflicts.
        static constexpr bool sidecars = true;
        static constexpr bool aiOriginEstimate = true;
        // New and Edit Smart Set: they open the editor sheet of the sidebar's smart-set section.
        static constexpr bool smartSetEditor = true;
        // Delete Smart Set, and keeping the shown results as a catalog set.
        static constexpr bool smartSetDefinitions = true;
    };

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
