// The long-lived objects behind one browser window, made together in a fixed order and wired to
// each other; every region of the window reaches them through this record. Main thread only.
#pragma once

#include <QObject>

#include <memory>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class CatalogEditController;
class CatalogMaintenanceParts;
class CatalogUndoCoordinator;
class MediaImageZoomController;
class SlideshowLibraryController;
class UnreadableImages;
class WindowStatusModel;

class MainWindowControllers : public QObject {
    Q_OBJECT

public:
    // The window starts with an empty, untitled catalog.
    explicit MainWindowControllers(QObject *parent = nullptr);
    ~MainWindowControllers() override;

    WindowStatusModel &status() const { return *status_; }
    CatalogUndoCoordinator &undo() const { return *undo_; }
    CatalogBrowserModel &browser() const { return *browser_; }
    SlideshowLibraryController &slideshow() const { return *slideshow_; }
    CatalogEditController &edit() const { return *edit_; }
    CatalogMaintenanceParts &maintenance() const { return *maintenance_; }
    CatalogDocumentController &document() const { return *document_; }
    MediaImageZoomController &mediaZoom() const { return *mediaZoom_; }
    UnreadableImages &unreadableImages() const { return *unreadableImages_; }

private:
    // Declared so that each object is destroyed before those it refers to.
    std::unique_ptr<WindowStatusModel> status_;
    std::unique_ptr<CatalogUndoCoordinator> undo_;
    std::unique_ptr<CatalogBrowserModel> browser_;
    std::unique_ptr<SlideshowLibraryController> slideshow_;
    std::unique_ptr<CatalogEditController> edit_;
    std::unique_ptr<CatalogMaintenanceParts> maintenance_;
    std::unique_ptr<CatalogDocumentController> document_;
    std::unique_ptr<MediaImageZoomController> mediaZoom_;
    std::unique_ptr<UnreadableImages> unreadableImages_;
};

} // namespace pondlark
