// A window's saved presentations: the objects it works with and the handlers through which it
// asks the edit controller to change items. Made field by field by the window's controllers.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "presentations/PresentationOrderMove.h"
#include "presentations/PresentationShuffle.h"
#include "presentations/SavedSlideshow.h"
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
#include <optional>
#include <set>
#include <vector>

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

    // The presentation commands of the window's menus. Those not built yet change nothing; the
    // ones whose contracts name a refusal give it.
    void runPresentation() {}
    void createPresentationFromSelection() {}
    void createPresentationFromVisibleItems() {}
    void createMatrixPresentationFromSelection() {}
    void createMatrixPresentationFromVisibleItems() {}
    void showPresentation(const Uuid &id) { (void)id; }
    void playSavedPresentation(const Uuid &id) { (void)id; }
    void replaceItemsFromSelection(const Uuid &id) { (void)id; }
    void replaceItemsFromVisibleItems(const Uuid &id) { (void)id; }
    void removeSelectedEntriesFromPresentation();
    void moveSelectedItems(const std::vector<Uuid> &entryIDs, PresentationOrderMove move)
    {
        (void)entryIDs, (void)move;
    }
    // The moves that would change the order of the selected entries of the open linear
    // presentation; none without one.
    std::set<PresentationOrderMove> availableOrderMoves() const;
    void duplicatePresentation(const Uuid &id) { (void)id; }
    void renamePresentation(const Uuid &id) { (void)id; }
    void setPresentationGroupPath(const Uuid &id) { (void)id; }
    void removePresentation(const Uuid &id) { (void)id; }
    bool canExportCurrentOrder() const;
    // The order to list: the open presentation's, else the selection's, else the visible items'.
    struct OrderDocument {
        QString title;
        std::vector<Uuid> itemIDs;
    };
    std::optional<OrderDocument> currentOrderDocument() const;
    void copyOrderAsText(const OrderDocument &document) { (void)document; }
    void exportOrderList(const OrderDocument &document) { (void)document; }
    bool canExportPowerPointDeck() const;
    void exportPowerPointDeck(const Uuid &id) { (void)id; }

    // Shuffles the entries of the open presentation into another order, as one undoable step.
    void shuffleActivePresentationOrder();
    // Where the shuffle draws; the system generator unless a test puts its own.
    PresentationShuffleSource shuffleSource = PresentationShuffleSource::system();
    // Puts the entry list back and registers the way back under the action name.
    void restorePresentationItems(const Uuid &id, std::vector<SavedSlideshowItem> items, const QString &actionName);

private:
    // Writes the presentation's entries, and then its date, as this window's own changes.
    void writePresentationItems(const Uuid &id, std::vector<SavedSlideshowItem> items);
};

} // namespace pondlark
