// A window's saved presentations: the objects it works with and the handlers through which it
// asks the edit controller to change items. Made field by field by the window's controllers.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#include "slideshow/SlideshowAnnotationAction.h"
#include "slideshow/SlideshowPresenter.h"
#endif

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;
class WindowStatusModel;

class SlideshowLibraryController : public QObject {
    Q_OBJECT

public:
    SlideshowLibraryController(CatalogBrowserModel &browser, WindowStatusModel &status,
                               CatalogUndoCoordinator &undo, std::shared_ptr<CatalogDocumentSession> session)
        : browser(browser), status(status), undo(undo), session(std::move(session))
    {
    }

    CatalogBrowserModel &browser;
    WindowStatusModel &status;
    CatalogUndoCoordinator &undo;
    std::shared_ptr<CatalogDocumentSession> session;
    std::int64_t slideshowIndex = 0;
    SlideshowPresenter slideshowPresenter;

    std::function<void(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally, bool flippedVertically)>
        updateItemOrientationHandler = [](const Uuid &, int, bool, bool) {};
    std::function<void(const Uuid &itemID, const SlideshowAnnotationAction &)> annotateItemHandler =
        [](const Uuid &, const SlideshowAnnotationAction &) {};
    std::function<void(const QString &catalogSetPath)> addCatalogSetPathToLibraryHandler = [](const QString &) {};
    std::function<void(std::int64_t itemIndex)> markMetadataModifiedHandler = [](std::int64_t) {};

    // The presentation commands fill this in; until then a request changes nothing.
    void removeSelectedItemsFromPresentation(const QList<Uuid> &itemIDs) { (void)itemIDs; }
};

} // namespace pondlark
