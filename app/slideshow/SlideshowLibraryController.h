// A window's saved presentations: the objects it works with and the handlers through which it
// asks the edit controller to change items. Made field by field by the window's controllers.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "presentations/PresentationOrderMove.h"
#include "presentations/PresentationShuffle.h"
#include "presentations/SavedSlideshow.h"
#include "items/BrowserItem.h"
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
    // Plays the open presentation, else the displayed items from the selected one.
    void runPresentation();
    void createPresentationFromSelection();
    void createPresentationFromVisibleItems();
    void createMatrixPresentationFromSelection();
    void createMatrixPresentationFromVisibleItems();
    // Asks for a title, then appends a presentation of the items and opens it; sourceWord names
    // where they came from in the status ("selected", "visible").
    void createPresentation(std::vector<BrowserItem> items, const QString &sourceWord, bool matrix);
    // "Presentation N": one past the count of presentations, past every title taken in any case.
    QString defaultPresentationTitle() const;
    void showPresentation(const Uuid &id);
    void playSavedPresentation(const Uuid &id);
    // The catalog package's name, else the iView catalog's, else the application's.
    QString runPresentationTitle() const;
    // Settings changed during playback go back, normalised, to where they came from.
    void saveRunSettings(const SlideshowSettings &settings);
    // The catalog's playback settings as given: the options sheet writes every change through.
    void setPlaybackSettings(const SlideshowSettings &settings);
    void updateSavedPresentationSettings(const SlideshowSettings &settings, const Uuid &id);
    void convertPresentationLayout(const Uuid &id, SavedSlideshowLayout target);
    void replaceItemsFromSelection(const Uuid &id);
    void replaceItemsFromVisibleItems(const Uuid &id);
    void replaceItems(const Uuid &id, const std::vector<BrowserItem> &items, const QString &sourceWord);
    // True when entries were added; the catalog's order decides theirs, unknown ids are dropped.
    bool addSelectedItemsToPresentation(const std::vector<Uuid> &itemIDs, const Uuid &id);
    // The named entries first, in the given order, then the rest as they stood; true when the
    // order of the open presentation changed.
    bool reorderPresentation(const std::vector<Uuid> &entryIDs);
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
    // The undo targets: each puts the state back, registers the way back under the same action
    // name and does nothing when the presentation is gone or already in that state.
    void restorePresentation(const SavedSlideshow &snapshot, const QString &actionName);
    void restorePresentationLayout(std::vector<SavedSlideshowItem> items, const Uuid &id, const QString &actionName);

    // The steps every command shares.
    std::optional<std::size_t> findSavedSlideshowIndex(const Uuid &id) const;
    static SavedSlideshow normalizeSavedSlideshow(const SavedSlideshow &slideshow) { return slideshow.normalized(); }
    // Writes the whole list as this window's own change, so the browser does not resynchronise.
    void commitSavedSlideshows(std::vector<SavedSlideshow> slideshows);
    // Stamps the presentation at that position with the current time, as a second commit.
    void stampSavedSlideshowModified(std::size_t index);
    // Registers the action on the window's undo manager when there is one; the action keeps the
    // controller weakly, since the undo stack can outlive the window.
    void registerPresentationUndo(const QString &actionName, std::function<void(SlideshowLibraryController &)> action);
    // One new entry per item, in order; a matrix lays them along row 0.
    static std::vector<SavedSlideshowItem> makePresentationEntries(const std::vector<BrowserItem> &items, bool matrix);
    // The whole catalog, nothing narrowed, before a presentation is shown.
    void resetBrowserForPresentation();

private:
    // "1 item", "2 items".
    static QString countedText(std::int64_t count, const QString &noun);
    // A presentation with the callbacks every playback shares filled in.
    SlideshowPresentation presentationCallbacks();
    // The displayed items, after the smart sets caught up; only the selected ones when asked.
    std::vector<BrowserItem> displayedItems(bool selectedOnly);
    void createFromDisplayed(bool selectedOnly, bool matrix, const QString &emptyStatus);
    // The body of a create once its title is known.
    void appendPresentation(const std::vector<BrowserItem> &items, const QString &sourceWord, bool matrix,
                            const QString &title);
    void replaceFromDisplayed(const Uuid &id, bool selectedOnly, const QString &emptyStatus);
    // Replaces the presentation's entries and then stamps its date, as two commits.
    void writePresentationItems(std::size_t index, std::vector<SavedSlideshowItem> items);
    // Points the scroll target at the selected entry, else the first given entry.
    void scrollToSelectedEntryOr(const std::vector<SavedSlideshowItem> &items);
};

} // namespace pondlark
