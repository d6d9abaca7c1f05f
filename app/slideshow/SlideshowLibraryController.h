// A window's saved presentations: the objects it works with and the handlers through which it
// asks the edit controller to change items. Made field by field by the window's controllers.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "editing/SlideshowAnnotationAction.h"
#include "items/BrowserItem.h"
#include "platform/Alert.h"
#include "presentations/PresentationOrderExporter.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/PresentationShuffle.h"
#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"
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
#include <unordered_set>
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
    // A speed switch, on by default: the selected displayed items are found on several workers.
    bool parallelSelectionLookup = true;
    // A speed switch, on by default: a playback's slides are copied on the workers that check
    // their originals, and the set of readable ones is filled beside them.
    bool prepareSlidesInParallel = true;
    // A speed and memory switch, on by default: a run's slides share the displayed items instead
    // of copying them.
    bool shareRunSlides = true;
    // A speed switch, on by default: an original recorded at a path with nothing to standardize
    // is checked with one stat of that path's bytes, made from its folder and name.
    bool checkOriginalsFromPathParts = true;

    std::function<void(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally, bool flippedVertically)>
        updateItemOrientationHandler = [](const Uuid &, int, bool, bool) {};
    std::function<void(const Uuid &itemID, const SlideshowAnnotationAction &)> annotateItemHandler =
        [](const Uuid &, const SlideshowAnnotationAction &) {};
    // A catalog item's original opened with its default application and shown in the file
    // manager, for the show's slide of a movie it cannot play; empty leaves those buttons disabled.
    std::function<void(const Uuid &itemID)> openOriginalHandler;
    std::function<void(const Uuid &itemID)> revealOriginalHandler;
    std::function<void(const QString &catalogSetPath)> addCatalogSetPathToLibraryHandler = [](const QString &) {};
    // The session positions of items changed outside an edit, marked together in one write.
    std::function<void(const std::vector<std::int64_t> &itemIndexes)> markMetadataModifiedHandler =
        [](const std::vector<std::int64_t> &) {};


    // The presentation commands of the window's menus. Those not built yet change nothing; the
    // ones whose contracts name a refusal give it.
    // Plays the open presentation, else the displayed items from the selected one.
    void runPresentation();
    void createPresentationFromSelection();
    void createPresentationFromVisibleItems();
    void createMatrixPresentationFromSelection();
    void createMatrixPresentationFromVisibleItems();
    // Asks for a title, then appends a presentation of one entry per catalog item and opens it;
    // sourceWord names where the items came from in the status ("selected", "visible").
    void createPresentation(std::vector<Uuid> itemIDs, const QString &sourceWord, bool matrix);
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
    // MARK: matrix layout, moves and removal
    // Repairs the editor's proposed cells into a valid matrix, keeps stored captions and the
    // entries the proposal left out, drops entries whose item is gone, and stores the result as
    // one undoable step; true when the stored layout changed.
    bool editMatrixLayout(const std::vector<SavedSlideshowItem> &items);
    // The moves that would change the order of the selected entries of the open linear
    // presentation; none without one.
    std::set<PresentationOrderMove> availablePresentationOrderMoves() const;
    void moveSelectedItems(const std::vector<Uuid> &entryIDs, PresentationOrderMove move);
    // The menu's removal: the selected entries of the open presentation, else the entries that
    // show the selected catalog items.
    void removeSelectionFromPresentation();
    // Entry identifiers; when none matches, they are taken as catalog items the entries show.
    void removeEntries(const std::vector<Uuid> &entryIDs);
    // Every entry of the open presentation that shows one of the catalog items.
    void removeSelectedItemsFromPresentation(const QList<Uuid> &itemIDs);
    // The single-item view's removal: the selected entry showing the item, else any that does.
    void removeEntryShowingItem(const Uuid &itemID);
    // From the first removed position forwards, then backwards, the first entry whose catalog
    // item still exists.
    std::optional<SavedSlideshowItem> entryToSelectAfterRemoval(const std::vector<SavedSlideshowItem> &remaining,
                                                                std::optional<std::size_t> firstRemovedIndex) const;
    // Each column's entries close up over the rows removed from it; emptied columns disappear.
    static std::vector<SavedSlideshowItem> closeMatrixGapsAfterRemoval(std::vector<SavedSlideshowItem> remaining,
                                                                       const std::vector<SavedSlideshowItem> &removed);

    // MARK: management
    // None of these is undoable; the prompts answer later, so each looks its presentation and the
    // session up again before it writes.
    void duplicatePresentation(const Uuid &id);
    // "<title> Copy", else "<title> Copy 2", 3, ...: free among the titles of its group, in any case.
    QString duplicateTitle(const SavedSlideshow &source) const;
    void renamePresentation(const Uuid &id);
    void setPresentationGroupPath(const Uuid &id);
    // Asks first, then deletes.
    void removePresentation(const Uuid &id);
    void deletePresentation(const Uuid &id);

    // MARK: catalog sets
    void makeCatalogSetFromPresentation(const Uuid &id);
    // Adds the set to the library and to every listed item, each keeping its first position, in
    // one write of the items.
    void addItemsToCatalogSetInOrder(const QString &path, const std::vector<BrowserItem> &items);
    void createPresentationFromCatalogSet(const QString &path);

    // MARK: order lists
    std::optional<PresentationOrderSource> presentationOrderSource(const Uuid &id) const;
    // The selected displayed items, else all displayed items ("Visible Items").
    PresentationOrderSource selectionOrderSource();
    // The open presentation's while it exists, else the selection's or the visible items'.
    PresentationOrderSource currentOrderSource();
    bool canCopyPresentationOrder() const;
    void copyPresentationOrder(const PresentationOrderSource &source);
    void exportPresentationOrderList(const PresentationOrderSource &source);
    // Asks where the order list goes, given the proposed file name and the panel's message; none
    // on cancel. A non-native save panel unless a test puts its own.
    std::function<std::optional<QString>(const QString &fileName, const QString &message)> chooseOrderListFile =
        askForOrderListFile;
    static std::optional<QString> askForOrderListFile(const QString &fileName, const QString &message);

    bool canExportPowerPointDeck() const;
    // Asks where to write the deck and starts it; the end comes back in this window's status.
    void exportPowerPointDeck(const Uuid &id);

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
    // Changes the list in place as this window's own change, so the browser does not resynchronise,
    // in one commit.
    void changeSavedSlideshows(const std::function<void(std::vector<SavedSlideshow> &)> &change);
    // Registers the action on the window's undo manager when there is one; the action keeps the
    // controller weakly, since the undo stack can outlive the window.
    void registerPresentationUndo(const QString &actionName, std::function<void(SlideshowLibraryController &)> action);
    // One new entry per item, in order; a matrix lays them along row 0.
    static std::vector<SavedSlideshowItem> makePresentationEntries(const std::vector<Uuid> &itemIDs, bool matrix);
    static std::vector<Uuid> itemIDsOf(const std::vector<BrowserItem> &items);
    // The whole catalog, nothing narrowed, before a presentation is shown.
    void resetBrowserForPresentation();

private:
    // "1 item", "2 items".
    static QString countedText(std::int64_t count, const QString &noun);
    // Runs the alert (with its text field when asked) and, on the first button, the action with
    // the typed text; nothing when the controller or its session went away meanwhile.
    void askThen(AlertContent content, bool withField,
                 std::function<void(SlideshowLibraryController &, const QString &typed)> confirmed);
    // The same for a command on one presentation, which is looked up again after the answer.
    void askAboutPresentation(const Uuid &id, AlertContent content, bool withField,
                              std::function<void(SlideshowLibraryController &, std::size_t index,
                                                 const QString &typed)> confirmed);
    // The prompts' alert: the confirming button first, then "Cancel"; informational with a text
    // field, a warning without.
    static AlertContent promptContent(const QString &message, const QString &informative, const QString &confirm,
                                      std::optional<AlertTextField> field);
    // A normalised copy of the stored presentation; none, with the status saying so, when it is gone.
    std::optional<SavedSlideshow> foundPresentation(const Uuid &id);
    // Changes the presentation at that position and stamps it with the current time, in one commit
    // that copies no other presentation.
    void changeStoredPresentation(std::size_t index, const std::function<void(SavedSlideshow &)> &change);
    // Marks the catalog changed after a write of presentations or playback settings, which no
    // derived list of the items reads: lists that were current stay current, unbuilt.
    void notePresentationsChanged();
    // A new, normalised presentation of one entry per item, with the catalog's playback settings.
    SavedSlideshow makeNewPresentation(const QString &title, const std::vector<Uuid> &itemIDs, bool matrix,
                                       std::optional<QString> groupPath) const;
    struct OpenedRows {
        std::int64_t count = 0;
        std::int64_t missing = 0;
    };
    // Opens the presentation on the whole catalog with its first available entry selected.
    OpenedRows openPresentation(const SavedSlideshow &slideshow);
    // Where the open presentation is stored; none when none is open or it is gone.
    std::optional<std::size_t> activeSavedSlideshowIndex() const;
    std::unordered_set<Uuid> sessionItemIDs() const;
    // A presentation with the callbacks every playback shares filled in.
    SlideshowPresentation presentationCallbacks();
    // The displayed items, after the smart sets caught up; only the selected ones when asked.
    std::vector<BrowserItem> displayedItems(bool selectedOnly);
    // Their catalog item ids alone, for commands that need no more of them.
    std::vector<Uuid> displayedItemIDs(bool selectedOnly);
    void createFromDisplayed(bool selectedOnly, bool matrix, const QString &emptyStatus);
    // The body of a create once its title is known.
    void appendPresentation(const std::vector<Uuid> &itemIDs, const QString &sourceWord, bool matrix,
                            const QString &title);
    void replaceFromDisplayed(const Uuid &id, bool selectedOnly, const QString &emptyStatus);
    // Replaces the presentation's entries and stamps its date, in one commit.
    void writePresentationItems(std::size_t index, std::vector<SavedSlideshowItem> items);
    // Points the scroll target at the selected entry, else the first given entry.
    void scrollToSelectedEntryOr(const std::vector<SavedSlideshowItem> &items);
};

} // namespace pondlark
