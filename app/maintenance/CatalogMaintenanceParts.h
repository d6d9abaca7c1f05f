// The maintenance parts of one window: the session changes of the work on originals and on the
// catalog's links to them (renames, written rotation, Auto-Rotate, folder sync, relink), each a
// part over the window's edit context that owns its run, its pending state and its undo steps.
// The window's document fills in what the parts need of it, and tells the holder when another
// catalog replaced its own and when it is closing; the rename part hears of each open's
// reconciliation and each save's finish from the document's one engine of those.
#pragma once

#include "maintenance/MaintenanceDocumentHooks.h"

#include <QObject>

#include <memory>

namespace pondlark {

class CatalogMaintenanceAutoRotate;
class CatalogMaintenanceRenames;
class CatalogMaintenanceFolderSync;
class CatalogMaintenanceRelink;
class CatalogMaintenanceWriteRotation;
class EditContext;

class CatalogMaintenanceParts : public QObject {
public:
    // The context outlives the holder (the window's edit controller owns it).
    explicit CatalogMaintenanceParts(EditContext &context);
    ~CatalogMaintenanceParts() override;

    EditContext &context() const { return context_; }
    // What the parts need of the window's document, which fills it (and empties it when it goes).
    void setDocumentHooks(MaintenanceDocumentHooks hooks) { documentHooks_ = std::move(hooks); }
    // Told by the document: another catalog, or a new one, replaced the one the window showed.
    void catalogReplaced();
    // Told by the document: the window stops its work for a close.
    void catalogClosing();

    // Write Rotation to Originals.
    CatalogMaintenanceWriteRotation &writeRotation() const { return *writeRotation_; }
    // Auto-Rotate Selected….
    CatalogMaintenanceAutoRotate &autoRotate() const { return *autoRotate_; }
    // Rename Selected Originals….
    CatalogMaintenanceRenames &renames() const { return *renames_; }
    // Sync Folder… of the sidebar's folder rows.
    CatalogMaintenanceFolderSync &folderSync() const { return *folderSync_; }
    // Recover Missing Originals and Reset Paths, with the relink of their windows.
    CatalogMaintenanceRelink &relink() const { return *relink_; }

private:
    EditContext &context_;
    // Before the parts, which keep a reference to it.
    MaintenanceDocumentHooks documentHooks_;
    std::unique_ptr<CatalogMaintenanceWriteRotation> writeRotation_;
    std::unique_ptr<CatalogMaintenanceAutoRotate> autoRotate_;
    std::unique_ptr<CatalogMaintenanceRenames> renames_;
    std::unique_ptr<CatalogMaintenanceFolderSync> folderSync_;
    std::unique_ptr<CatalogMaintenanceRelink> relink_;
};

} // namespace pondlark
