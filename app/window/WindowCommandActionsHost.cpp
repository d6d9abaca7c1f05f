// The window's record: closures made once over its controllers, flags computed on every build.
#include "window/WindowCommandActionsHost.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFolders.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogEditSidecars.h"
#include "editing/CatalogEditSmartSets.h"
#include "editing/CommunityForensicsEstimate.h"
#include "editing/EditContext.h"
#include "items/BrowserItem.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"
#include "platform/OpenPanel.h"
#include "platform/UndoManager.h"
#include "preview/MediaImageZoomController.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindowControllers.h"
#include "slideshow/SlideshowLibraryController.h"
#include "window/WindowCommandHandlers.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace pondlark {

namespace {

using Actions = PondlarkCommandActions::Actions;
using Command = PondlarkWindowCommandDispatcher::Command;

// Copies the ordered set the slideshow controller returns into the set type the record carries.
PresentationOrderMoves moveSet(const std::set<PresentationOrderMove> &moves)
{
    PresentationOrderMoves set;
    for (const PresentationOrderMove move : moves)
        set.insert(move);
    return set;
}

// The window an import panel attaches to: the key window (none: a free-standing panel).
QWidget *panelWindow()
{
    return QApplication::activeWindow();
}

// A saved presentation is open and one of its entries is among the selected entries; selected
// catalog items do not count.
bool hasSelectedEntriesInActivePresentation(const CatalogBrowserModel &browser, const SavedSlideshow *active)
{
    // Leaves before the effective selection is built if no presentation is open or neither a set
    // of entries nor a single entry is selected.
    if (!active || (browser.presentationSelection().selectedPresentationEntryIDs().empty() && !browser.presentationSelection().selectedPresentationEntryID()))
        return false;
    const std::unordered_set<Uuid> entries = browser.presentationSelection().effectiveSelectedPresentationEntryIDs();
    // Entries are compared by their own id, not by the item they show, and the first match is
    // enough. A selected id that is not among the open presentation's entries does not count.
    for (const SavedSlideshowItem &entry : active->items) {
        if (entries.contains(entry.id))
            return true;
    }
    return false;
}

} // namespace

WindowCommandActionsHost::WindowCommandActionsHost(MainWindowControllers &controllers,
                                                   CommandActionsPublication &publication,
                                                   WindowDocumentCommands document, WindowHandlers handlers,
                                                   WindowState state, QObject *parent)
    : QObject(parent), controllers_(controllers), publication_(publication), document_(std::move(document)),
      handlers_(std::move(handlers)), state_(state)
{
    // A single shot with interval 0 fires on the next pass of the event loop, so a burst of
    // changes ends in one build: five signals in a row start the timer once and publish one record
    // that reflects all five.
    rebuildTimer_ = new QTimer(this);
    rebuildTimer_->setSingleShot(true);
    rebuildTimer_->setInterval(0);
    connect(rebuildTimer_, &QTimer::timeout, this, &WindowCommandActionsHost::rebuild);

    // These sources can change flags but not the list of presentations, so they leave
    // catalogChanged_ alone and spare the build a comparison of the whole list.
    const auto schedule = [this] { scheduleRebuild(); };
    connections_.push_back(connect(&controllers_.browser(), &CatalogBrowserModel::objectWillChange, this, schedule));
    connections_.push_back(connect(&controllers_.status(), &WindowStatusModel::changed, this, schedule));
    connections_.push_back(
        connect(&controllers_.edit().context(), &EditContext::objectWillChange, this, schedule));
    // The session's changes arrive through the document; only they can change the presentations.
    connections_.push_back(connect(&controllers_.document(), &CatalogDocumentController::objectWillChange, this,
                                   [this] {
                                       catalogChanged_ = true;
                                       scheduleRebuild();
                                   }));
    // A newly installed session brings its own presentations, so it marks the list for comparison
    // just as a change within the session does.
    connections_.push_back(connect(&controllers_.document(), &CatalogDocumentController::sessionInstalled, this,
                                   [this] {
                                       catalogChanged_ = true;
                                       scheduleRebuild();
                                   }));
    // The closures are made once and shared by every record built later. The constructor schedules
    // no build, so the first record comes with the first signal, the first setter that schedules
    // one, or a direct call of rebuild().
    actions_ = makeActions();
}

WindowCommandActionsHost::~WindowCommandActionsHost() = default;

void WindowCommandActionsHost::setUndoManager(UndoManager *manager)
{
    // The old manager is cut off first, so its later changes cause no builds here. Passing the
    // same manager again therefore does not leave two connections either.
    if (undoManager_)
        disconnect(undoManager_, nullptr, this, nullptr);
    undoManager_ = manager;
    if (manager)
        connect(manager, &UndoManager::changed, this, &WindowCommandActionsHost::scheduleRebuild);
    // Scheduled for a null manager too, since the undo and redo flags and names then have to fall
    // back to their defaults.
    scheduleRebuild();
}

void WindowCommandActionsHost::setWindowState(const WindowState &state)
{
    // An equal state is dropped here, so callers may pass the state as often as they like without
    // causing builds.
    if (state == state_)
        return;
    state_ = state;
    scheduleRebuild();
}

void WindowCommandActionsHost::scheduleRebuild()
{
    // A timer already running stands for this request as well, because the build reads the state
    // at the time it fires, not at the time of the request.
    if (!rebuildTimer_->isActive())
        rebuildTimer_->start();
}

void WindowCommandActionsHost::rebuild()
{
    // A direct call makes a waiting build needless; without the stop the same record would be
    // built and published a second time. Publishing comes before the signal, so whoever reacts to
    // rebuilt() finds the new record in place.
    rebuildTimer_->stop();
    publication_.publish(buildRecord());
    Q_EMIT rebuilt();
}

SavedSlideshowList WindowCommandActionsHost::slideshowList()
{
    // The session is dereferenced without a test, here and in buildRecord, so the document must
    // hold one whenever a build runs.
    const std::vector<SavedSlideshow> &current = controllers_.document().session()->savedSlideshows();
    // Compared only after the catalog announced a change, and copied only when it differs, so an
    // unchanged window rebuilds its record without touching the list.
    if (!slideshows_ || (catalogChanged_ && *slideshows_ != current))
        slideshows_ = std::make_shared<const std::vector<SavedSlideshow>>(current);
    // Cleared also when the comparison found no difference. From then on the stored copy is
    // trusted until one of the two catalog signals sets the flag again, so a change to the
    // presentations that raised neither would not reach the record.
    catalogChanged_ = false;
    // Records share the one immutable list. When the presentations change a new list is made
    // instead of altering this one, so a record handed out earlier keeps the list it was built
    // with.
    return SavedSlideshowList(slideshows_);
}

PondlarkCommandActions WindowCommandActionsHost::buildRecord()
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (diagnostics.isEnabled())
        diagnostics.record(QStringLiteral("render.commands"), std::nullopt, PerformanceDiagnostics::currentUptime(),
                           0.02);
    ++rebuildCount_;

    CatalogBrowserModel &browser = controllers_.browser();
    CatalogDocumentController &document = controllers_.document();
    CatalogEditController &edit = controllers_.edit();
    SlideshowLibraryController &slideshow = controllers_.slideshow();
    // Asked before the flags are computed, because canSnapshotSmartResults further down reads
    // whether the smart evaluation is current.
    browser.scheduleSmartEvaluationIfNeeded();
    const std::vector<BrowserItem> &displayed = browser.displayed().displayedSnapshot().items;

    const CatalogDocumentSession &session = *document.session();
    // Items and content are asked separately: hasContent governs saving and closing, while
    // hasItems governs the commands that work on the items themselves.
    const bool hasItems = !session.items().empty();
    const bool hasContent = session.hasContent();
    const bool hasSelection = browser.selection().hasSelection();
    // Read once so that every flag of this record agrees on whether the window is busy. The status
    // model's own signal schedules the build that brings the flags back when the work ends.
    const bool working = controllers_.status().isWorking();

    PondlarkCommandActions record;
    // Only the pointer is copied; what differs from one record to the next is the state.
    record.actions = actions_;
    // A flag assigned only under a condition below keeps the default of the State type when that
    // condition fails. A new conditional flag needs a default that suits that case.
    PondlarkCommandActions::State &state = record.state;
    state.canExportSelection = hasSelection;
    // Saving needs all three: a catalog with content is still not offered for saving while other
    // work runs or while a save is already under way.
    state.canSaveCatalog = hasContent && !working && !document.saving().isSavingCatalog();
    state.canCloseCatalog = hasContent;
    state.canOpenCatalogInCurrentWindow = document.canOpenCatalogInCurrentWindow();
    state.canSelectAllVisibleItems = !displayed.empty() && browser.viewMode() != BrowserViewMode::media;
    state.canDeleteSelectedItems = hasSelection && !working;
    state.canPasteItems = edit.folders().canPasteItemsIntoFolder();
    state.showsFileNames = state_.showsFileNames;
    state.includesItemsInSubfolders = state_.includesItemsInSubfolders;
    state.isMetadataInspectorVisible = state_.isMetadataInspectorVisible;
    state.sidePanelsVisibility = state_.sidePanelsVisibility;
    state.savedSlideshows = slideshowList();
    state.activeSavedSlideshowID = browser.filters().activeSavedSlideshowID();
    // Null when no saved presentation is open; each use below tests it before reading the entries.
    const SavedSlideshow *active = browser.filters().activeSavedSlideshow();
    state.canRemoveSelectedItemsFromActiveSlideshow = hasSelectedEntriesInActivePresentation(browser, active);
    // The start time is held in seconds with a fraction and Qt wants whole milliseconds: 1.5
    // becomes 1500, and anything finer than a millisecond is cut off by the cast. Without a
    // running presenter session the field is not assigned.
    if (const auto &started = browser.presenterSessionStartedAt())
        state.presenterSessionStartedAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*started * 1000));
    state.canExportCurrentOrder = slideshow.canCopyPresentationOrder();
    state.canExportCurrentPresentationAsPowerPoint = slideshow.canExportPowerPointDeck();
    // A single entry has only one possible order, so a shuffle needs at least two.
    state.canShuffleActiveSlideshowOrder = active && active->items.size() >= 2;
    state.availablePresentationOrderMoves = moveSet(slideshow.availablePresentationOrderMoves());
    state.canRenameSelectedOriginals = document_.canRenameOriginals();
    state.canLocateMissingOriginals = document_.canLocateMissingOriginals();
    state.canResetOriginalPaths = document_.canResetOriginalPaths();
    state.canRotateSelected = hasSelection;
    state.canUseBrowserState = hasItems;
    state.canHideSelectedItems = hasSelection;
    state.canGoBackBrowserState = !browser.history().browserStateBackStack.empty();
    state.canGoForwardBrowserState = !browser.history().browserStateForwardStack.empty();
    // The item is looked up only when the window is idle and an id is selected. An id that no
    // longer resolves to an item leaves the command off, as an audio item does.
    if (!working && browser.selection().selectedItemID()) {
        const std::optional<BrowserItem> selected = browser.selection().resolveSelectedItem();
        state.canFindSimilarImages = selected && !selected->isAudio();
    }
    state.canUseSelectedFileAction = edit.hasAvailableSelectedOriginal();
    // The edit context holds its own pointer to a session, which may be null, so it is tested here
    // although the document's session was used directly above.
    const std::shared_ptr<CatalogDocumentSession> &edited = edit.context().session();
    state.canExtractMetadata = edited && !edited->items().empty();
    state.canEstimateAIOriginExperimental = edit.aiOriginEstimate().canEstimateAIOrigin();
    // The presence of a task is itself the sign that an estimate runs, so this flag is on exactly
    // while there is something to cancel.
    state.canCancelAIOriginEstimate = edit.aiOriginEstimate().communityForensicsTask() != nullptr;
    state.canSyncMetadata = hasItems;
    // The effective selection is empty exactly when there is no selection.
    state.canVerifyC2PA = hasSelection && !working;
    state.c2paVerificationInProgress = document_.hasC2PAVerificationTask();
    // The maintenance flags: nothing more is read for a catalog without items.
    if (hasItems) {
        state.canBackfillFileDates = !working;
        state.canBuildCatalogThumbnailCache = !working;
        state.canRebuildPresentationAssets = !session.savedSlideshows().empty() && !working;
        state.canBuildSemanticIndex =
            !working && !document_.hasSemanticIndexBuild() && !document_.hasSemanticEmbeddingBuild();
    }
    // A set that is selected but not fully supported can be deleted, yet not edited and not saved
    // as a snapshot. With no smart set selected, editing and deleting are off, while a snapshot
    // still depends only on the evaluation being current.
    const std::optional<CatalogSmartSet> smartSet = edit.smartSets().selectedSmartSet();
    state.canEditSmartSet = smartSet && smartSet->isFullySupported();
    state.canDeleteSmartSet = smartSet.has_value();
    state.canSnapshotSmartResults =
        browser.isSmartEvaluationCurrent() && (!smartSet || smartSet->isFullySupported());
    state.isAutoRotateRunning = controllers_.maintenance().autoRotate().autoRotateTask() != nullptr;
    state.canWriteRotationToOriginals = hasSelection && !working;
    // Outside the media view no image is on display to zoom, so the item is not even looked up.
    // Within it, the shown item must exist and be an image.
    if (browser.viewMode() == BrowserViewMode::media) {
        const std::optional<BrowserItem> shown = browser.selection().mediaViewItem(displayed);
        state.canZoomMediaImage = shown && shown->isImage();
    }
    // Has to follow the media view block, whose result it copies.
    state.canActualSizeMediaImage = state.canZoomMediaImage;
    // Without a manager both flags and both names keep their defaults.
    if (undoManager_) {
        // The undo of a change on disk is a pass over files itself, which could not start while
        // the window works: the step would be spent and nothing changed back.
        state.canUndo = undoManager_->canUndo() && !working;
        state.canRedo = undoManager_->canRedo() && !working;
        state.undoActionName = undoManager_->undoActionName();
        state.redoActionName = undoManager_->redoActionName();
    }
    return record;
}

// Runs once per host, so a closure must not capture a value that can change, such as the selection
// or the active presentation. Each one holds weak pointers and reads what it needs when the
// command runs.
std::shared_ptr<const PondlarkCommandActions::Actions> WindowCommandActionsHost::makeActions()
{
    auto actions = std::make_shared<Actions>();
    // The controllers live as long as the window, and the window outlives its record's users only
    // through the router, which drops a record whose window went: weak references guard the rest.
    QPointer<CatalogDocumentController> document(&controllers_.document());
    QPointer<CatalogBrowserModel> browser(&controllers_.browser());
    // The record binds to the edit parts, which live as long as the edit controller.
    CatalogEditController &editController = controllers_.edit();
    QPointer<CatalogEditController> edit(&editController);
    QPointer<CatalogEditRemoval> removal(&editController.removal());
    QPointer<CatalogEditFolders> folders(&editController.folders());
    QPointer<CatalogEditOrientation> orientation(&editController.orientation());
    QPointer<CatalogMaintenanceWriteRotation> writeRotation(&controllers_.maintenance().writeRotation());
    QPointer<CatalogMaintenanceAutoRotate> autoRotate(&controllers_.maintenance().autoRotate());
    QPointer<CatalogEditSidecars> sidecars(&editController.sidecars());
    QPointer<CatalogEditSmartSets> smartSets(&editController.smartSets());
    QPointer<CommunityForensicsEstimate> estimate(&editController.aiOriginEstimate());
    QPointer<SlideshowLibraryController> slideshow(&controllers_.slideshow());
    QPointer<MediaImageZoomController> zoom(&controllers_.mediaZoom());
    QPointer<WindowCommandActionsHost> host(this);
    // Hands out the address of a member of the host, or null once the host is gone. Callers use
    // the result at once and do not keep it, since it would dangle after the host's deletion.
    const auto commands = [host]() -> const WindowDocumentCommands * { return host ? &host->document_ : nullptr; };
    const auto handlers = [host]() -> const WindowHandlers * { return host ? &host->handlers_ : nullptr; };
    // A closure that runs the given call on the object while it is there.
    const auto on = [](auto pointer, auto call) {
        return [pointer, call](auto &&...arguments) {
            if (pointer)
                call(*pointer, std::forward<decltype(arguments)>(arguments)...);
        };
    };

    // Tells the caller whether a new catalog was made in this window; a document that is gone
    // counts as false.
    actions->newCatalog = [document] {
        return document && WindowCommandHandlers::newCatalogInCurrentWindow(*document);
    };
    actions->openSavedCatalog = on(document, [](CatalogDocumentController &d) { d.chooseCatalogToOpen(); });
    actions->openIViewCatalog = on(document, [](CatalogDocumentController &d) { d.chooseIViewCatalogToOpen(); });
    actions->openRecentCatalog =
        on(document, [](CatalogDocumentController &d, const QUrl &url) { d.opening().openCatalog(url); });
    // The check is made again at the time of the call because the record's flag may be older than
    // the window's state. True means that this window took the URL and asked for it to be opened,
    // not that opening succeeded.
    actions->openCatalogIfAvailable = [document](const QUrl &url) {
        if (!document || !document->canOpenCatalogInCurrentWindow())
            return false;
        document->opening().openCatalog(url);
        return true;
    };
    actions->importImages = [commands, document] {
        if (!document)
            return;
        QPointer<CatalogDocumentController> weak = document;
        // The callback tests both the document and the host again, because either can be gone by
        // the time the user has chosen files. The URLs are moved on to importMedia, which is their
        // last use here.
        OpenPanelCoordinator::shared().begin(OpenPanelKind::mediaImport, panelWindow(),
                                             [weak, commands](QList<QUrl> urls) {
                                                 if (!weak)
                                                     return;
                                                 if (const WindowDocumentCommands *each = commands())
                                                     each->importMedia(std::move(urls));
                                             });
    };
    // The counterpart of the helper above for the document commands, which are a member of the
    // host and not an object with a weak pointer of its own. They are fetched anew on each call
    // and the command is dropped if the host is gone.
    const auto forward = [commands](auto call) {
        return [commands, call](auto &&...arguments) {
            if (const WindowDocumentCommands *each = commands())
                call(*each, std::forward<decltype(arguments)>(arguments)...);
        };
    };
    actions->saveCatalog = forward([](const WindowDocumentCommands &d) { d.saveCatalog(); });
    actions->saveCatalogAs = forward([](const WindowDocumentCommands &d) { d.saveCatalogAs(); });
    // Both export commands end in the same function; only the scope passed to it tells the current
    // view from the selection.
    actions->exportCollection = forward(
        [](const WindowDocumentCommands &d) { d.exportCollection(WindowDocumentCommands::exportScopeCurrentView); });
    actions->exportSelection = forward(
        [](const WindowDocumentCommands &d) { d.exportCollection(WindowDocumentCommands::exportScopeSelection); });
    actions->exportMedia = forward([](const WindowDocumentCommands &d) { d.exportMedia(); });
    actions->closeCatalog = forward([](const WindowDocumentCommands &d) { d.closeCatalog(); });
    // The explicit return type is needed because the two branches are an answer from the document
    // and an empty optional.
    actions->sameCatalogWindowCommand = [document]() -> std::optional<Command> {
        return document ? document->commandForNewWindow() : std::nullopt;
    };
    actions->selectAllVisibleItems = on(browser, [](CatalogBrowserModel &b) { b.selection().selectAllVisible(); });
    actions->deleteSelectedItems =
        on(removal, [](CatalogEditRemoval &r) { WindowCommandHandlers::deleteSelectedItems(r); });
    actions->pasteItems = on(folders, [](CatalogEditFolders &f) { f.pasteItemsIntoFolder(); });
    actions->setBrowserViewMode =
        on(browser, [](CatalogBrowserModel &b, BrowserViewMode mode) { b.setViewModeWithoutAnimation(mode); });

    // The same pattern as for the document commands, applied to the window's own handlers.
    const auto handler = [handlers](auto call) {
        return [handlers, call](auto &&...arguments) {
            if (const WindowHandlers *each = handlers())
                call(*each, std::forward<decltype(arguments)>(arguments)...);
        };
    };
    actions->setShowsFileNames = handler([](const WindowHandlers &h, bool shows) { h.setShowsFileNames(shows); });
    actions->setIncludesItemsInSubfolders =
        handler([](const WindowHandlers &h, bool includes) { h.setIncludesItemsInSubfolders(includes); });
    actions->showSlideshowOptions = handler([](const WindowHandlers &h) { h.showSlideshowOptions(); });
    actions->toggleMetadataInspector = handler([](const WindowHandlers &h) { h.toggleMetadataInspector(); });
    actions->toggleSidePanels = handler([](const WindowHandlers &h) { h.toggleSidePanels(); });
    actions->removeMissingItems = handler([](const WindowHandlers &h) { h.removeMissingItems(); });
    actions->removeItemsInsideCatalogPackage =
        handler([](const WindowHandlers &h) { h.removeItemsInsideCatalogPackage(); });

    using Library = SlideshowLibraryController;
    actions->runSlideshow = on(slideshow, [](Library &s) { s.runPresentation(); });
    actions->createSlideshowFromSelection = on(slideshow, [](Library &s) { s.createPresentationFromSelection(); });
    actions->createSlideshowFromVisibleItems = on(slideshow, [](Library &s) { s.createPresentationFromVisibleItems(); });
    actions->createMatrixSlideshowFromSelection =
        on(slideshow, [](Library &s) { s.createMatrixPresentationFromSelection(); });
    actions->createMatrixSlideshowFromVisibleItems =
        on(slideshow, [](Library &s) { s.createMatrixPresentationFromVisibleItems(); });
    // The commands that take an id act on the presentation the caller names, which need not be the
    // one that is open.
    actions->showSavedSlideshow = on(slideshow, [](Library &s, const Uuid &id) { s.showPresentation(id); });
    actions->playSavedSlideshow = on(slideshow, [](Library &s, const Uuid &id) { s.playSavedPresentation(id); });
    actions->replaceSavedSlideshowWithSelection =
        on(slideshow, [](Library &s, const Uuid &id) { s.replaceItemsFromSelection(id); });
    actions->replaceSavedSlideshowWithVisibleItems =
        on(slideshow, [](Library &s, const Uuid &id) { s.replaceItemsFromVisibleItems(id); });
    actions->removeSelectedItemsFromActiveSlideshow =
        on(slideshow, [](Library &s) { s.removeSelectionFromPresentation(); });
    actions->endPresentation = on(slideshow, [](Library &s) { s.slideshowPresenter.endPresentation(); });
    actions->showPresenterControls =
        on(slideshow, [](Library &s) { WindowCommandHandlers::showPresenterControls(s.slideshowPresenter); });
    actions->copyCurrentOrderAsText =
        on(slideshow, [](Library &s) { s.copyPresentationOrder(s.currentOrderSource()); });
    actions->exportCurrentOrderList =
        on(slideshow, [](Library &s) { s.exportPresentationOrderList(s.currentOrderSource()); });
    // Reads the open presentation when the command runs, and does nothing if none is open by then,
    // even if the record that offered the command was built while one was.
    actions->exportCurrentPresentationAsPowerPoint = on(slideshow, [](Library &s) {
        if (const auto &id = s.browser.filters().activeSavedSlideshowID())
            s.exportPowerPointDeck(*id);
    });
    actions->shuffleActiveSlideshowOrder = on(slideshow, [](Library &s) { s.shuffleActivePresentationOrder(); });
    actions->moveSelectedPresentationEntries = on(slideshow, [](Library &s, PresentationOrderMove move) {
        // The ids come from an unordered set, so their sequence in the vector carries no meaning;
        // the vector only says which entries to move, and the move says where.
        const std::unordered_set<Uuid> entries = s.browser.presentationSelection().effectiveSelectedPresentationEntryIDs();
        s.moveSelectedItems(std::vector<Uuid>(entries.begin(), entries.end()), move);
    });
    actions->duplicateSavedSlideshow = on(slideshow, [](Library &s, const Uuid &id) { s.duplicatePresentation(id); });
    actions->renameSavedSlideshow = on(slideshow, [](Library &s, const Uuid &id) { s.renamePresentation(id); });
    actions->setSavedSlideshowGroupPath =
        on(slideshow, [](Library &s, const Uuid &id) { s.setPresentationGroupPath(id); });
    actions->removeSavedSlideshow = on(slideshow, [](Library &s, const Uuid &id) { s.removePresentation(id); });

    // The suggested folder is worked out when the command runs, so it fits the catalog as it is at
    // that moment.
    actions->grantOriginalFolderAccess = forward(
        [](const WindowDocumentCommands &d) { d.grantOriginalAccess(d.suggestedAccessFolder()); });
    actions->relinkOriginalFolder = forward([](const WindowDocumentCommands &d) { d.locateMissingOriginals(); });
    actions->relinkOfflineOriginals = forward([](const WindowDocumentCommands &d) { d.resetOriginalPaths(std::nullopt); });
    actions->renameSelectedOriginals = forward([](const WindowDocumentCommands &d) { d.renameOriginals(); });
    using Edit = CatalogEditController;
    using Orientation = CatalogEditOrientation;
    // Angles are in degrees, with left as the negative quarter turn and right as the positive one.
    actions->rotateSelectedLeft = on(orientation, [](Orientation &o) { o.rotateSelected(-90); });
    actions->rotateSelectedRight = on(orientation, [](Orientation &o) { o.rotateSelected(90); });
    actions->flipSelectedHorizontal =
        on(orientation, [](Orientation &o) { o.flipSelected(Orientation::FlipAxis::horizontal); });
    actions->flipSelectedVertical =
        on(orientation, [](Orientation &o) { o.flipSelected(Orientation::FlipAxis::vertical); });
    actions->resetSelectedOrientation = on(orientation, [](Orientation &o) { o.resetOrientation(); });

    actions->previousBrowserState = on(browser, [](CatalogBrowserModel &b) { b.history().goBack(); });
    actions->nextBrowserState = on(browser, [](CatalogBrowserModel &b) { b.history().goForward(); });
    actions->showAllItems = on(browser, [](CatalogBrowserModel &b) { b.filters().showAllItems(QStringLiteral("Showing all items")); });
    actions->showVisibleItems = on(browser, [](CatalogBrowserModel &b) {
        b.filters().setVisibilityMode(CatalogVisibilityMode::visible, QStringLiteral("Showing visible items"));
    });
    actions->showHiddenItems = on(browser, [](CatalogBrowserModel &b) {
        b.filters().setVisibilityMode(CatalogVisibilityMode::hidden, QStringLiteral("Showing hidden items"));
    });
    actions->showSelectedItems = on(browser, [](CatalogBrowserModel &b) { WindowCommandHandlers::showSelectedItems(b); });
    actions->hideSelectedItems = on(browser, [](CatalogBrowserModel &b) { b.filters().hideSelected(); });
    actions->showRatedItems = on(browser, [](CatalogBrowserModel &b) { b.filters().applyQuickFilter(CatalogQuickFilter::rated); });
    actions->showLabeledItems =
        on(browser, [](CatalogBrowserModel &b) { b.filters().applyQuickFilter(CatalogQuickFilter::labeled); });
    actions->findMissingItems = on(browser, [](CatalogBrowserModel &b) { b.filters().applyQuickFilter(CatalogQuickFilter::missing); });
    actions->findDuplicateItems = on(browser, [](CatalogBrowserModel &b) { b.scans().findExactDuplicates(); });
    actions->findSimilarImages = on(browser, [](CatalogBrowserModel &b) { b.scans().findSimilarToSelection(); });

    actions->showMediaFile = on(edit, [](Edit &e) { e.revealInFinder(); });
    actions->openSelectedMedia = on(edit, [](Edit &e) { e.openSelectedOriginal(); });
    actions->openSelectedMediaWithApplication = on(edit, [](Edit &e) { e.openWithHelperApplication(); });
    actions->extractMetadataForTargetItems = on(edit, [](Edit &e) { e.extractMetadata(); });
    using Estimate = CommunityForensicsEstimate;
    actions->estimateAIOriginExperimental =
        on(estimate, [](Estimate &e) { e.runCommunityForensicsEstimate(); });
    actions->cancelAIOriginEstimate = on(estimate, [](Estimate &e) { e.cancelCommunityForensicsEstimate(); });
    // Written out because it needs two objects at once: the document commands to run the check and
    // the browser for the ids. The selection is read at the time of the call, and nothing happens
    // if either object is gone.
    actions->verifyC2PA = [commands, browser] {
        const WindowDocumentCommands *each = commands();
        if (each && browser)
            each->verifyC2PA(browser->selection().effectiveSelectedItemIDs());
    };
    actions->cancelC2PA = forward([](const WindowDocumentCommands &d) { d.cancelC2PAVerification(); });
    using Sidecars = CatalogEditSidecars;
    actions->readMetadataFromSidecars = on(sidecars, [](Sidecars &s) { s.readSidecars(); });
    actions->writeMetadataToSidecars = on(sidecars, [](Sidecars &s) { s.writeSidecars(); });
    actions->showMetadataConflicts = on(sidecars, [](Sidecars &s) { s.showMetadataConflicts(); });
    actions->backfillFileDates = on(browser, [](CatalogBrowserModel &b) { b.scans().backfillFileDates(); });
    actions->buildCatalogThumbnailCache = forward([](const WindowDocumentCommands &d) { d.rebuildThumbnailCache(); });
    actions->rebuildPresentationAssets = forward([](const WindowDocumentCommands &d) { d.rebuildPresentationAssets(); });
    actions->buildSemanticIndex = forward([](const WindowDocumentCommands &d) { d.buildSemanticIndex(); });
    actions->buildVisionTags = forward([](const WindowDocumentCommands &d) { d.buildVisionTags(); });
    // This command and the next share one confirmation function and differ only in the function
    // they hand it.
    actions->clearSemanticIndexes = forward([](const WindowDocumentCommands &d) {
        WindowCommandHandlers::confirmAndClearSemanticIndexes(d, WindowCommandHandlers::clearSemanticIndexes);
    });
    actions->rebuildAllSemanticIndexes = forward([](const WindowDocumentCommands &d) {
        WindowCommandHandlers::confirmAndClearSemanticIndexes(d, WindowCommandHandlers::rebuildAllSemanticIndexes);
    });
    using SmartSets = CatalogEditSmartSets;
    // An empty optional starts the editor without an existing set, whereas editSmartSet hands it
    // the selected one.
    actions->newSmartSet = on(smartSets, [](SmartSets &s) { s.beginSmartSetEditing(std::nullopt); });
    // The selected set is looked up again here and in deleteSmartSet, since the selection may have
    // changed after the record's flags were computed; with no set selected both do nothing.
    actions->editSmartSet = on(smartSets, [](SmartSets &s) {
        if (std::optional<CatalogSmartSet> set = s.selectedSmartSet())
            s.beginSmartSetEditing(std::move(set));
    });
    actions->deleteSmartSet = on(smartSets, [](SmartSets &s) {
        if (const std::optional<CatalogSmartSet> set = s.selectedSmartSet())
            s.deleteSmartSet(*set);
    });
    actions->snapshotSmartResults = on(smartSets, [](SmartSets &s) { s.saveResultsAsCatalogSet(); });
    actions->autoRotateSelected = on(autoRotate, [](CatalogMaintenanceAutoRotate &a) { a.runAutoRotate(); });
    actions->cancelAutoRotate = on(autoRotate, [](CatalogMaintenanceAutoRotate &a) { a.stopAutoRotate(); });
    actions->writeRotationToOriginals =
        on(writeRotation, [](CatalogMaintenanceWriteRotation &w) { w.writeRotationToOriginals(); });
    actions->zoomMediaImage = on(zoom, [](MediaImageZoomController &z, MediaImageZoomCommand command) {
        WindowCommandHandlers::zoomMediaImage(z, command);
    });
    // The manager is read through the host at the time of the call, so one installed later by
    // setUndoManager is used without making the closures again.
    actions->undo = [host] {
        if (host && host->undoManager_)
            host->undoManager_->undo();
    };
    actions->redo = [host] {
        if (host && host->undoManager_)
            host->undoManager_->redo();
    };
    // Returned as a pointer to const, so the records that share the closures cannot replace one of
    // them for the others.
    return actions;
}

} // namespace pondlark
