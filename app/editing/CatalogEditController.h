// A window's catalog edits: the objects they work on, and the handlers through which edits reach
// the window's presentations and its import.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#include "slideshow/SlideshowAnnotationAction.h"
#endif

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

struct BrowserItem;
class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;
class WindowStatusModel;

class CatalogEditController : public QObject {
    Q_OBJECT

public:
    using ImportCompletion = std::function<void(std::vector<BrowserItem>)>;

    CatalogEditController(CatalogBrowserModel &browser, WindowStatusModel &status, CatalogUndoCoordinator &undo,
                          std::shared_ptr<CatalogDocumentSession> session)
        : browser(browser), status(status), undo(undo), session(std::move(session))
    {
    }

    CatalogBrowserModel &browser;
    WindowStatusModel &status;
    CatalogUndoCoordinator &undo;
    std::shared_ptr<CatalogDocumentSession> session;

    std::function<void(const QList<Uuid> &itemIDs)> removeItemIDsFromActiveSlideshowHandler =
        [](const QList<Uuid> &) {};
    std::function<void(const QList<QUrl> &urls, ImportCompletion completion)> importCopiedFileURLsHandler =
        [](const QList<QUrl> &, ImportCompletion) {};

    // The edit commands fill these in; until then a request changes nothing.
    void setItemOrientation(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally,
                            bool flippedVertically)
    {
        (void)itemID, (void)rotationDegrees, (void)flippedHorizontally, (void)flippedVertically;
    }
    void applyAnnotation(const Uuid &itemID, const SlideshowAnnotationAction &action)
    {
        (void)itemID, (void)action;
    }
    void addCatalogSetLibraryPath(const QString &path) { (void)path; }
    void markItemChanged(std::int64_t itemIndex) { (void)itemIndex; }
};

} // namespace pondlark
