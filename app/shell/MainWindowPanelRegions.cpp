// Placing the panel regions in a catalog window and wiring them to its controllers.
#include "shell/MainWindowPanelRegions.h"

#include "browser/BrowserScans.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "comparison/ImageComparisonDetails.h"
#include "comparison/views/ImageComparisonView.h"
#include "comparison/views/ImageComparisonWindow.h"
#include "comparison/views/ImageComparisonWindowPresenter.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "document/CatalogBackgroundBuild.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditFolders.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditSets.h"
#include "editing/CatalogEditSmartSets.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/EditContext.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "metadata/views/MetadataPanel.h"
#include "platform/UserDefaults.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "sidebar/SidebarView.h"
#include "sidebar/SmartSetsSidebarSection.h"
#include "slideshow/SlideshowLibraryController.h"
#include "window/CatalogOpeningPanel.h"
#include "window/MainMetadataRegion.h"
#include "window/MainSidebarRegion.h"
#include "window/MainStatusBarRegion.h"
#include "window/MainToolbarRegion.h"
#include "window/MainWindowLayout.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pondlark {

namespace {

// Read both for the toolbar's first value and in followSettings, each time with 160 as the second
// argument; the two calls have to stay alike.
const QString thumbnailSizeKey = QStringLiteral("thumbnailSize");

QVBoxLayout *columnLayout(QWidget *column)
{
    // Passing the column makes it the layout's owner and installs the layout on it. The column
    // must not have a layout yet, as Qt does not replace an existing one.
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Tells the inspector the width its column was given.
class ColumnWidthRelay : public QObject {
public:
    // The column is the parent, so the relay lives exactly as long as the widget it watches and
    // needs no other owner.
    ColumnWidthRelay(QWidget *column, MainMetadataRegion *region) : QObject(column), region_(region)
    {
        column->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sets the new geometry before it sends the resize event, so width() is already the new
        // value. The region may be deleted before the column, hence the check of the guarded
        // pointer.
        if (event->type() == QEvent::Resize && region_)
            region_->setPreviewWidth(static_cast<QWidget *>(watched)->width());
        // The event is passed on, because the column's own layout needs it to place the region.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<MainMetadataRegion> region_;
};

} // namespace

// Builds the toolbar, status bar, sidebar and inspector in that order, and fills each one's table
// of callbacks before constructing it. The callbacks hold plain references to the window's
// controllers, so the controllers have to stay alive as long as a region can still call them.
MainWindowPanelRegions installPanelRegions(MainWindow &window)
{
    MainWindowControllers &controllers = window.controllers();
    CatalogBrowserModel &browser = controllers.browser();
    CatalogDocumentController &document = controllers.document();
    WindowStatusModel &status = controllers.status();
    CatalogEditController &edit = controllers.edit();
    CatalogEditFields &fields = edit.fields();
    CatalogEditSets &sets = edit.sets();
    CatalogEditSmartSets &smartSetEdits = edit.smartSets();
    CatalogEditFolders &folders = edit.folders();
    CatalogEditOrientation &orientation = edit.orientation();
    SlideshowLibraryController &slideshows = controllers.slideshow();
    CatalogMaintenanceFolderSync &folderSync = controllers.maintenance().folderSync();
    CatalogMaintenanceRelink &relink = controllers.maintenance().relink();
    // Collects a new snapshot from the document at each call, so the texts are current whenever a
    // region asks. The toolbar and the status bar get the same source.
    const DocumentBuildProgressSource builds = [&document] {
        DocumentBuildProgress progress;
        progress.previewBuildProgressText = document.saving().previewBuildProgressText();
        progress.previewBuildProgressFraction = document.saving().previewBuildProgressFraction();
        progress.semanticEmbeddingProgressText = document.semantic().semanticEmbeddingBuild().progressText;
        progress.semanticIndexProgressText = document.semantic().semanticIndexBuild().progressText;
        return progress;
    };
    // Callbacks that reach the window itself go through this guarded pointer, which turns null
    // once the window is destroyed; they then do nothing.
    QPointer<MainWindow> weak(&window);
    MainWindowPanelRegions regions;

    ToolbarRegionOperations toolbar;
    // Starting values for the toolbar's construction; followSettings at the end brings them up to
    // date after later changes.
    toolbar.isMetadataVisible = window.isMetadataVisible();
    toolbar.isSidebarVisible = window.isNavigationSidebarVisible();
    toolbar.thumbnailSize = qint64(UserDefaults::shared().doubleValue(thumbnailSizeKey, 160));
    toolbar.onThumbnailSizeChange = [weak](qint64 size) {
        if (weak)
            weak->setThumbnailSize(int(size));
    };
    toolbar.onToggleMetadata = [weak] {
        if (weak)
            weak->toggleMetadataInspector();
    };
    toolbar.onToggleSidebar = [weak] {
        if (weak)
            weak->toggleNavigationSidebar();
    };
    toolbar.onSearchFocusChange = [weak](bool focused) {
        if (weak)
            weak->setSearchEditorFocused(focused);
    };
    // A submitted search hands the keys back to the browser.
    toolbar.onSearchSubmitted = [weak] {
        // The window's central widget takes the focus, so textInputOf no longer finds the search
        // field and the single-key shortcuts work again.
        if (weak && weak->centralWidget())
            weak->centralWidget()->setFocus();
    };
    toolbar.undoManager = &window.undoManager();
    toolbar.saveCatalog = [&document] { document.saving().saveCatalog(); };
    toolbar.runPresentation = [&slideshows] { slideshows.runPresentation(); };
    // Offered once the Recover Missing Originals window is there to open.
    if (relink.canLocateMissingOriginals())
        toolbar.locateMissingOriginals = [&relink] { relink.locateMissingOriginals(); };
    toolbar.rotateSelected = [&orientation](int degrees) { orientation.rotateSelected(degrees); };
    toolbar.flipSelected = [&orientation](bool horizontal) {
        // The toolbar speaks of a horizontal flag and the orientation edits of an axis: true
        // becomes FlipAxis::horizontal, false FlipAxis::vertical.
        orientation.flipSelected(horizontal ? CatalogEditOrientation::FlipAxis::horizontal
                                            : CatalogEditOrientation::FlipAxis::vertical);
    };
    toolbar.resetOrientation = [&orientation] { orientation.resetOrientation(); };
    // Compare opens a view over the window's session; its close action closes the comparison window.
    auto toolbarRegion = std::make_shared<QPointer<MainToolbarRegion>>();
    // The callback needs the toolbar region, which does not exist until these operations have been
    // moved into it. It therefore captures a shared holder that is filled right after the
    // construction; a copy of a still empty QPointer would stay null for good.
    toolbar.makeComparisonView = [&document, &edit, toolbarRegion](const ImageComparisonState &state,
                                                                  UndoManager *undoManager) -> QWidget * {
        ImageComparisonView::Inputs inputs;
        inputs.state = state;
        inputs.sessionHolder = &document.sessionHolder();
        inputs.document = &document;
        inputs.edit = &edit;
        inputs.undoManager = undoManager;
        // Only the window this view is in: a comparison that replaced it stays.
        auto view = std::make_shared<QPointer<QWidget>>();
        // The same device as for the toolbar: the close action is part of the inputs from which
        // the view is made, so it finds the view through a holder that is set afterwards. Until
        // then, or after either widget is gone, it returns without closing anything.
        inputs.onClose = [toolbarRegion, view] {
            if (!*toolbarRegion || !*view)
                return;
            ImageComparisonWindowPresenter &presenter = (*toolbarRegion)->comparisonWindow();
            if (presenter.window() && presenter.window() == (*view)->window())
                presenter.close();
        };
        // The names are copied when the comparison opens, so a later rename in the session does
        // not reach this table. Without a session it stays empty.
        if (const auto &session = document.session())
            for (const BrowserItem &item : session->items())
                inputs.candidateNames.emplace(item.id, ImageComparisonDetails::filenameOf(item));
        // No parent is given here; placing the returned widget is up to the caller.
        auto *made = new ImageComparisonView(std::move(inputs));
        *view = made;
        return made;
    };
    // Each scope gets a new review with new models; every way it closes ends the scope.
    toolbar.presentFamilyReview = [weak, &document, &edit](const FamilyReviewScope &scope,
                                                           std::function<void()> onClose) {
        if (!weak)
            return;
        // The review takes over the callback that ends the scope. It deletes itself on closing, so
        // no pointer to it is kept here.
        auto *review = new ImageFamilyReviewView(document, edit, scope.itemIDs, std::move(onClose), weak);
        review->setAttribute(Qt::WA_DeleteOnClose);
        review->open();
    };
    // The operations are moved away here, so a callback has to be set above this line to reach the
    // toolbar. The progress source is passed without a move because the status bar needs it again.
    regions.toolbar = new MainToolbarRegion(browser, document, status, builds, std::move(toolbar), &window);
    *toolbarRegion = regions.toolbar;
    // Adding a widget to a layout makes it a child of the widget that the layout manages.
    window.toolbarSlot()->addWidget(regions.toolbar);

    StatusBarActions statusBarActions;
    // The unavailable-originals link opens the recovery window once there is one.
    if (relink.canLocateMissingOriginals())
        statusBarActions.locateMissingOriginals = [&relink] { relink.locateMissingOriginals(); };
    // Whether missing originals can be located was asked once, just above, and the answer is not
    // revisited: an action left empty stays empty for this status bar. What makes the recovery
    // window available therefore has to be in place before the regions are installed.
    regions.statusBar = new MainStatusBarRegion(browser, document, status, UpdateCheckCoordinator::shared(), builds,
                                                std::move(statusBarActions), &window);
    window.statusBarSlot()->addWidget(regions.statusBar);

    SidebarRegionOperations sidebar;
    sidebar.direct.onExportFacetCatalog = [&document](const SidebarFacet &facet) {
        document.saving().exportCollectionFromContext(facet);
    };
    // Offered once the Reset Folder Path window is there to open.
    if (relink.canResetOriginalPaths())
        sidebar.direct.onResetFolderPath = [&relink](const QString &folder) {
            // fromLocalFile takes the text as a path; parsed as a URL, a folder name with a #
            // would be cut at that character.
            relink.resetOriginalPaths(QUrl::fromLocalFile(folder));
        };
    sidebar.direct.onToggleFolderWatch = [&document](const QString &folder) {
        document.imports().toggleFolderWatch(folder);
    };
    sidebar.direct.syncingFolderPath = [&folderSync] { return folderSync.syncingFolderPath(); };
    // The sidebar passes ids as a vector and the edit controllers take a QList, hence the copy
    // here and in the similar callbacks below. The result goes back to the sidebar.
    sidebar.direct.onAssignItemIDsToLabel = [&fields](const std::vector<Uuid> &ids, const QString &label) {
        return fields.assignLabel(QList<Uuid>(ids.begin(), ids.end()), label);
    };
    sidebar.refreshOriginalAvailability = [&browser](bool includingFileSizes) {
        browser.scans().refreshOriginalAvailability(includingFileSizes);
    };
    sidebar.importMedia = [&document](const QList<QUrl> &urls, const std::optional<QString> &setPath) {
        document.imports().importMedia(urls, setPath);
    };
    sidebar.importMediaWithLabel = [&document](const QList<QUrl> &urls, const QString &label) {
        // The set path is passed explicitly as none so that the label lands in the third
        // parameter; given second, it would stand where the set path belongs.
        document.imports().importMedia(urls, std::nullopt, label);
    };
    sidebar.watchedFolderPaths = [&document] { return document.imports().watchedFolderPaths().values(); };
    sidebar.cancelFolderSync = [&folderSync] { folderSync.cancelFolderSync(); };
    sidebar.direct.onSyncFolder = [&folderSync](const QString &path) { folderSync.syncFolder(path); };
    // Asked anew at each call, unlike the checks for locating originals and resetting paths, which
    // are settled once during installation.
    sidebar.canSyncFolder = [&folderSync] { return folderSync.hasReviewOpener(); };
    sidebar.direct.folderDisplayName = [](const QString &path) { return CatalogFolderCommands::folderDisplayName(path); };
    sidebar.direct.onCreateFolder = [&folders](const QString &path) { folders.createFolder(path); };
    sidebar.direct.onRemoveFolderFromCatalog = [&folders](const QString &path) {
        folders.removeFolderFromCatalog(path);
    };
    sidebar.direct.onMoveFolderToTrash = [&folders](const QString &path) { folders.moveFolderToTrash(path); };
    sidebar.direct.onRenameFolder = [&folders](const QString &path) { folders.renameFolder(path); };
    sidebar.direct.onPasteItemsIntoFolder = [&folders](const QString &path) {
        folders.pasteItemsIntoFolder(path);
    };
    // Copying and moving return the outcome to the sidebar, whereas the paste command above
    // reports nothing back.
    sidebar.direct.onCopyItemIDsToFolder = [&folders](const std::vector<Uuid> &ids, const QString &path) {
        return folders.copyFilesToFolder(QList<Uuid>(ids.begin(), ids.end()), path);
    };
    sidebar.direct.onMoveItemIDsToFolder = [&folders](const std::vector<Uuid> &ids, const QString &path) {
        return folders.moveFilesToFolder(QList<Uuid>(ids.begin(), ids.end()), path);
    };
    // No parent path makes a set at the top level; the callback for a child set passes the path of
    // the set it goes under.
    sidebar.direct.onCreateCatalogSet = [&sets] { sets.newCatalogSet(std::nullopt); };
    sidebar.direct.onCreateChildCatalogSet = [&sets](const QString &path) { sets.newCatalogSet(path); };
    sidebar.direct.onRenameCatalogSet = [&sets](const QString &path) { sets.renameCatalogSet(path); };
    sidebar.direct.onDeleteCatalogSet = [&sets](const QString &path) { sets.deleteCatalogSet(path); };
    // Adding and removing here work on the current selection, while onAssignItemIDsToCatalogSet
    // below gets its ids from the caller, whatever is selected.
    sidebar.direct.onAddSelectedToCatalogSet = [&sets](const QString &path) {
        sets.addSelectionToCatalogSet(path);
    };
    sidebar.direct.onRemoveSelectedFromCatalogSet = [&sets](const QString &path) {
        sets.removeSelectionFromCatalogSet(path);
    };
    sidebar.direct.onAssignItemIDsToCatalogSet = [&sets](const std::vector<Uuid> &ids, const QString &path) {
        // The edit returns how many entries were added and the sidebar wants a yes or no: 3 added
        // gives true, 0 gives false.
        return sets.addSelectedItemsToCatalogSet(QList<Uuid>(ids.begin(), ids.end()), path) > 0;
    };
    sidebar.direct.onMoveCatalogSet = [&sets](const QString &path, const QString &newParent) {
        return sets.moveCatalogSet(path, newParent);
    };
    // The slideshow commands come in pairs: one form takes the selected items, the other the items
    // now visible. Creating needs no id, replacing names the slideshow whose items are exchanged.
    sidebar.direct.onCreateSlideshowFromSelection = [&slideshows] { slideshows.createPresentationFromSelection(); };
    sidebar.direct.onCreateSlideshowFromVisibleItems = [&slideshows] {
        slideshows.createPresentationFromVisibleItems();
    };
    sidebar.direct.onSelectSlideshow = [&slideshows](const Uuid &id) { slideshows.showPresentation(id); };
    sidebar.direct.onReplaceSlideshowWithSelection = [&slideshows](const Uuid &id) {
        slideshows.replaceItemsFromSelection(id);
    };
    sidebar.direct.onReplaceSlideshowWithVisibleItems = [&slideshows](const Uuid &id) {
        slideshows.replaceItemsFromVisibleItems(id);
    };
    sidebar.direct.onAddItemIDsToSlideshow = [&slideshows](const std::vector<Uuid> &ids, const Uuid &id) {
        // The slideshow controller takes the vector as it is, so no QList is built here.
        return slideshows.addSelectedItemsToPresentation(ids, id);
    };
    sidebar.direct.onConvertSlideshowLayout = [&slideshows](const Uuid &id, SavedSlideshowLayout layout) {
        slideshows.convertPresentationLayout(id, layout);
    };
    sidebar.direct.onDuplicateSlideshow = [&slideshows](const Uuid &id) { slideshows.duplicatePresentation(id); };
    sidebar.direct.onRenameSlideshow = [&slideshows](const Uuid &id) { slideshows.renamePresentation(id); };
    sidebar.direct.onSetSlideshowGroupPath = [&slideshows](const Uuid &id) { slideshows.setPresentationGroupPath(id); };
    sidebar.direct.onRemoveSlideshow = [&slideshows](const Uuid &id) { slideshows.removePresentation(id); };
    sidebar.direct.onCreateCatalogSetFromSlideshow = [&slideshows](const Uuid &id) {
        slideshows.makeCatalogSetFromPresentation(id);
    };
    // The row's presentation, whichever is open: the command looks it up and refuses by itself.
    sidebar.direct.onExportSlideshowAsPowerPoint = [&slideshows](const Uuid &id) { slideshows.exportPowerPointDeck(id); };
    // Starts the saved presentation, whereas onSelectSlideshow above just shows it.
    sidebar.direct.onPlaySlideshow = [&slideshows](const Uuid &id) { slideshows.playSavedPresentation(id); };
    sidebar.direct.onCreateSlideshowFromCatalogSet = [&slideshows](const QString &path) {
        slideshows.createPresentationFromCatalogSet(path);
    };
    // Looks up the order by the presentation's id. The copy and export callbacks below take such a
    // source instead of an id, so they work on the order they are handed and do not look it up
    // again.
    sidebar.presentationOrder = [&slideshows](const Uuid &id) { return slideshows.presentationOrderSource(id); };
    sidebar.copyPresentationOrder = [&slideshows](const PresentationOrderSource &source) {
        slideshows.copyPresentationOrder(source);
    };
    sidebar.exportPresentationOrderList = [&slideshows](const PresentationOrderSource &source) {
        slideshows.exportPresentationOrderList(source);
    };
    // The whole presentation in slide order, whichever of its entries are selected.
    sidebar.exportPresentationCatalog = [&document](const Uuid &id) {
        return document.saving().exportPresentationCollection(id);
    };
    // Starts from the actions that the browser supplies and then replaces the editing ones. The
    // assignments have to follow this line, since a later call of ofBrowser would overwrite them.
    SmartSetsSectionActions smartSetActions = SmartSetsSectionActions::ofBrowser(browser);
    smartSetActions.beginSmartSetEditing = [&smartSetEdits](std::optional<CatalogSmartSet> smartSet) {
        smartSetEdits.beginSmartSetEditing(std::move(smartSet));
    };
    // The session id travels with the set, so the edit controller learns which editing session the
    // saved set comes from.
    smartSetActions.saveSmartSet = [&smartSetEdits](const CatalogSmartSet &smartSet, const Uuid &sessionID) {
        smartSetEdits.showSmartSet(smartSet, sessionID);
    };
    smartSetActions.endSmartSetEditing = [&smartSetEdits] { smartSetEdits.endSmartSetEditing(); };
    smartSetActions.deleteSmartSet = [&smartSetEdits](const CatalogSmartSet &smartSet) {
        smartSetEdits.deleteSmartSet(smartSet);
    };
    smartSetActions.saveResultsAsCatalogSet = [&smartSetEdits] { smartSetEdits.saveResultsAsCatalogSet(); };
    // Made before the sidebar region because it is an argument of that region's constructor. The
    // last callback copies the draft and the session id from the edit controller into the
    // section's state, so the section itself does not have to know that controller.
    QWidget *smartSets = SmartSetsSidebarSection::following(
        browser, &edit.context(), std::move(smartSetActions), [&smartSetEdits](SmartSetsSectionState &state) {
            state.editorDraft = smartSetEdits.smartEditorDraft();
            state.editorSessionID = smartSetEdits.smartEditorSessionID();
        });
    // Ownership of the sidebar view passes to the region. The region is given no window as its
    // parent; it gets one when it is added to the column's layout below.
    regions.sidebar =
        new MainSidebarRegion(browser, document, std::move(sidebar), smartSets, std::make_unique<SidebarView>());
    columnLayout(window.sidebarColumn())->addWidget(regions.sidebar);
    regions.sidebar->setCover(new CatalogOpeningSidebarCover(&document));

    MetadataRegionOperations metadata;
    metadata.setRating = [&fields](int rating) { fields.setRating(rating); };
    EditContext &context = edit.context();
    // The argument order differs between the two sides: the region gives the action name first,
    // the edit context takes the change first.
    metadata.applyToSelectedItems = [&context](const QString &actionName,
                                               const std::function<void(BrowserItem &)> &change) {
        context.applySelectionEdit(change, actionName);
    };
    // The second string from the region is dropped, as it is for hierarchical keywords and the AI
    // origin below; the edit controller receives just the new value.
    metadata.setKeywords = [&fields](const QStringList &keywords, const QString &) {
        fields.setKeywords(keywords);
    };
    metadata.setCatalogSets = [&fields](const QStringList &paths) { fields.setCatalogSets(paths); };
    metadata.setHierarchicalKeywords = [&fields](const QStringList &keywords, const QString &) {
        fields.setHierarchicalKeywords(keywords);
    };
    metadata.setAIOrigin = [&fields](std::optional<AIOriginAssessment::Kind> kind, const QString &) {
        fields.setAIOriginOverride(kind);
    };
    // Unlike the other metadata edits here, this one names its item and selection explicitly, and
    // both are handed on as the region gave them.
    metadata.setNotes = [&fields](const std::optional<QString> &notes, const Uuid &itemID,
                                  const std::unordered_set<Uuid> &selection) {
        fields.setNotes(notes, itemID, selection);
    };
    regions.metadata =
        new MainMetadataRegion(browser, document, std::move(metadata), std::make_unique<MetadataPanel>(), nullptr);
    // Just the address is handed over; the object stays with the controllers and has to outlive
    // its use by the region.
    regions.metadata->setUnreadableImages(&controllers.unreadableImages());
    columnLayout(window.inspectorColumn())->addWidget(regions.metadata);
    // Needs the finished metadata region, so it comes after its construction. The pointer is not
    // kept because the column owns the relay.
    new ColumnWidthRelay(window.inspectorColumn(), regions.metadata);

    // The main window's settings, changed in this window or another.
    const auto followSettings = [weak, toolbarRegion = QPointer<MainToolbarRegion>(regions.toolbar),
                                 sidebarRegion = QPointer<MainSidebarRegion>(regions.sidebar)] {
        if (!weak)
            return;
        if (toolbarRegion) {
            // Metadata comes first and the sidebar second; both are plain booleans, so the
            // compiler would not notice a swap.
            toolbarRegion->setPanelVisibility(weak->isMetadataVisible(), weak->isNavigationSidebarVisible());
            // Read from the stored defaults instead of from this window, so that a size set in
            // another window arrives here too.
            toolbarRegion->setThumbnailSize(qint64(UserDefaults::shared().doubleValue(thumbnailSizeKey, 160)));
        }
        if (sidebarRegion)
            sidebarRegion->setIncludesItemsInSubfolders(includesItemsInSubfolders(), [weak](bool includes) {
                if (weak)
                    weak->setIncludesItemsInSubfolders(includes);
            });
    };
    // Run once right away: the toolbar already has its starting values, but the sidebar gets its
    // subfolder setting and callback here, and would otherwise wait for the first layoutApplied.
    followSettings();
    // The window is the context object as well as the sender, so the connection ends with it. The
    // connection keeps its own copy of the lambda, whose guarded pointers allow for a region
    // deleted earlier.
    QObject::connect(&window, &MainWindow::layoutApplied, &window, followSettings);
    return regions;
}

} // namespace pondlark
