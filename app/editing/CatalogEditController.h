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

    // The Delete key's mode: removal from the catalog, also offering removal from a narrowed view.
    static constexpr int deleteModeKeyboard = 2;
    void deleteSelectedItems(const QList<Uuid> &itemIDs, int mode) { (void)itemIDs, (void)mode; }
    void setRating(int rating) { (void)rating; }
    void cancelImageCopy() {}

    // Removes the items at the storage positions (others ignored) as one edit; with registersUndo,
    // one undo step under the action name puts them back where they were. Returns how many went.
    std::int64_t removeItemsWithUndo(const std::vector<std::size_t> &indexes, const QString &actionName,
                                     bool registersUndo);
    struct RemovedCatalogItem;
    void restoreCatalogItems(const std::vector<RemovedCatalogItem> &records, const QString &actionName,
                             bool registersRedo);
    void removeItemIDsAgain(const std::vector<Uuid> &ids, const QString &actionName);
};

} // namespace pondlark
