// The sidebar column: its inputs, its actions and the region's own rules behind them.
#include "window/MainSidebarRegion.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/DerivedItemCaches.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "items/FolderPaths.h"
#include "platform/UserDefaults.h"
#include "window/RegionItemLookup.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pondlark {

void chooseSidebarFacet(CatalogBrowserModel &browser, const SidebarFacet &facet,
                        const std::function<void(bool includingFileSizes)> &refreshOriginalAvailability)
{
    // Facets other than offlineMedia end here: the filter is set, the smart sets are evaluated
    // again, and no availability refresh is started.
    if (facet.kind != SidebarFacet::Kind::offlineMedia) {
        browser.filters().setActiveSidebarFacet(facet);
        browser.evaluateSmartSets();
        return;
    }
    // The view shows what is known at once; the refresh then corrects it, also when the history
    // change was refused for an empty catalog.
    browser.filters().showMissingOriginals();
    // File sizes are asked for only when the displayed sort key is fileSize. With an empty
    // function the refresh is skipped and the view stays as showMissingOriginals left it.
    if (refreshOriginalAvailability)
        refreshOriginalAvailability(browser.displayed().sortKey() == BrowserSortKey::fileSize);
}

void toggleExcludedSidebarFacet(CatalogBrowserModel &browser, const SidebarFacet &facet)
{
    // A facet that cannot be excluded returns before any history entry is made.
    if (!canExcludeSidebarFacet(facet))
        return;
    // Read before the change, because both the message and the new state come from it. A facet
    // already excluded gives "Showing " plus its title and is set to not excluded; any other gives
    // "Hiding " plus its title and is set to excluded.
    const bool wasExcluded = browser.filters().excludedSidebarFacets().contains(facet);
    const QString message = (wasExcluded ? QStringLiteral("Showing ") : QStringLiteral("Hiding ")) + facet.title();
    browser.history().changeBrowserState(message, [&browser, &facet, wasExcluded] {
        // Hiding the active facet also shows the whole catalog again.
        browser.filters().setSidebarFacetExcluded(facet, !wasExcluded);
    });
}

bool importFilesIntoCatalogSet(const QList<QUrl> &urls, const QString &setPath,
                               const std::function<void(const QList<QUrl> &, const std::optional<QString> &)> &import)
{
    // The path is checked before anything is started, so a path that normalises to nothing and an
    // empty list of files are both refused with false.
    const std::optional<QString> normalized = normalizedCatalogSetPath(setPath);
    if (!normalized || urls.isEmpty())
        return false;
    // The import gets the normalised path, not the one passed in. An empty function still leads to
    // true: the result says that the files and the set were acceptable, not that an import has
    // finished.
    if (import)
        import(urls, normalized);
    return true;
}

// The steps build on each other: the widgets come first because applyColors dereferences divider_,
// and buildActions comes before the first evaluation because evaluate hands actions_ to the
// sidebar. The browser and the document are kept as references, so both must outlive the region.
MainSidebarRegion::MainSidebarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                                     SidebarRegionOperations operations, QWidget *smartSets,
                                     std::unique_ptr<SidebarViewHost> sidebar, UserDefaults *defaults,
                                     QWidget *parent)
    : WindowRegion(QStringLiteral("sidebar"), parent), browser_(browser), document_(document),
      operations_(std::move(operations)), sidebar_(std::move(sidebar)), defaults_(defaults)
{
    setObjectName(QStringLiteral("sidebarRegion"));
    setAutoFillBackground(true);
    // Filled in before buildActions, so that the facet action has a refresh to call even when the
    // caller supplied none.
    if (!operations_.refreshOriginalAvailability)
        operations_.refreshOriginalAvailability = [&browser](bool sizes) { browser.scans().refreshOriginalAvailability(sizes); };

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("smartSetsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area resize the smart sets with its viewport, so they follow the width of
    // the column.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The section scrolls inside this height, which keeps a long list of smart sets from pushing
    // the sidebar out of the column.
    scroll->setMaximumHeight(smartSetsMaximumHeight);
    // An unfilled viewport lets the region's own background colour show through.
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the widget given to setWidget. Without one its height is
    // fixed at 0, so the divider moves to the top of the column.
    if (smartSets)
        scroll->setWidget(smartSets);
    else
        scroll->setFixedHeight(0);
    stack->addWidget(scroll);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("sidebarDivider"));
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    stack->addWidget(divider_);
    // The stretch factor of 1 gives the sidebar the height left over. Without a host an empty
    // stretch takes that height, which keeps the scroll area and the divider at the top.
    if (sidebar_)
        stack->addWidget(sidebar_->widget(), 1);
    else
        stack->addStretch(1);

    buildActions();
    // currentInputs reads from the browser and from the document's current session, so the session
    // holder is observed along with the two models.
    observe(&browser_, &CatalogBrowserModel::objectWillChange);
    observe(&document_, &CatalogDocumentController::objectWillChange);
    observe(&document_.sessionHolder(), &CatalogDocumentSessionHolder::objectWillChange);
    applyColors();
    evaluateNow();
}

MainSidebarRegion::~MainSidebarRegion() = default;

UserDefaults &MainSidebarRegion::defaults() const
{
    // A null pointer given to the constructor selects the shared defaults, for reading and writing
    // the collapsed sections alike.
    return defaults_ ? *defaults_ : UserDefaults::shared();
}

void MainSidebarRegion::setIncludesItemsInSubfolders(bool includes, std::function<void(bool)> write)
{
    // The writer is stored before the equality check, so a call with an unchanged value still
    // replaces it. The flag itself changes only in this method; the sidebar's action calls the
    // writer and leaves the flag alone.
    writeIncludesItemsInSubfolders_ = std::move(write);
    if (includesItemsInSubfolders_ == includes)
        return;
    includesItemsInSubfolders_ = includes;
    scheduleEvaluation();
}

void MainSidebarRegion::setCover(QWidget *cover)
{
    // Null only makes the region forget the cover; hiding or deleting the widget is left to the
    // caller. The pointer is used again on each resize, so it must be cleared before the cover is
    // destroyed.
    cover_ = cover;
    if (!cover_)
        return;
    // The cover is not part of the layout. Its geometry is therefore set by hand, here and in
    // resizeEvent, and raise puts it above the sibling widgets.
    cover_->setParent(this);
    cover_->setGeometry(rect());
    cover_->raise();
}

// Shared by the copy and the list export. The order is looked up when the action runs, so the
// action receives the order as it is then and not as it was when the menu or row was shown.
void MainSidebarRegion::runPresentationOrder(const Uuid &id,
                                             const std::function<void(const PresentationOrderSource &)> &action)
{
    const std::optional<PresentationOrderSource> order =
        operations_.presentationOrder ? operations_.presentationOrder(id) : std::nullopt;
    // A missing lookup function ends here too, with the same status text as an identifier that is
    // not found.
    if (!order) {
        browser_.status().setStatusText(QStringLiteral("That presentation no longer exists"));
        return;
    }
    if (action)
        action(*order);
}

void MainSidebarRegion::buildActions()
{
    // The direct operations are copied first and the assignments below replace some of them.
    // Copying them later would overwrite the region's own handlers.
    actions_ = operations_.direct;
    // The writer is read at the time of the call, so one set after construction, or replaced
    // later, is the one used.
    actions_.setIncludesItemsInSubfolders = [this](bool includes) {
        if (writeIncludesItemsInSubfolders_)
            writeIncludesItemsInSubfolders_(includes);
    };
    actions_.setActiveFacet = [this](const SidebarFacet &facet) {
        chooseSidebarFacet(browser_, facet, operations_.refreshOriginalAvailability);
    };
    actions_.setActiveSlideshowID = [this](const std::optional<Uuid> &id) { browser_.filters().setActiveSavedSlideshowID(id); };
    actions_.setDisabledFileTypes = [this](const QSet<QString> &types) { browser_.filters().setDisabledFileTypes(types); };
    // The defaults are not among the observed objects, so a stored change must schedule the
    // evaluation that brings the new payload to the sidebar.
    actions_.setCollapsedSectionsPayload = [this](const QString &payload) {
        defaults().setString(QString::fromLatin1(collapsedSectionsKey), payload);
        scheduleEvaluation();
    };
    actions_.onCopySlideshowOrderAsText = [this](const Uuid &id) {
        runPresentationOrder(id, operations_.copyPresentationOrder);
    };
    actions_.onExportSlideshowOrderList = [this](const Uuid &id) {
        runPresentationOrder(id, operations_.exportPresentationOrderList);
    };
    actions_.onExportSlideshowCatalog = [this](const Uuid &id) {
        if (operations_.exportPresentationCatalog)
            operations_.exportPresentationCatalog(id);
    };
    actions_.onImportFileURLsToCatalogSet = [this](const QList<QUrl> &urls, const QString &set) {
        return importFilesIntoCatalogSet(urls, set, operations_.importMedia);
    };
    // The label is trimmed before the check and passed on trimmed: "  Trip " is imported as
    // "Trip", while a label of spaces alone is refused with false.
    actions_.onImportFileURLsToLabel = [this](const QList<QUrl> &urls, const QString &label) {
        const QString trimmed = label.trimmed();
        if (trimmed.isEmpty() || urls.isEmpty())
            return false;
        if (operations_.importMediaWithLabel)
            operations_.importMediaWithLabel(urls, trimmed);
        return true;
    };
    // The row's folder is put into standardised form before the lookup, which is an exact text
    // comparison. The watched paths must therefore be in that form as well. Without a source of
    // watched paths no folder counts as watched.
    actions_.isFolderWatched = [this](const QString &folder) {
        return operations_.watchedFolderPaths &&
               operations_.watchedFolderPaths().contains(standardizedPath(QUrl::fromLocalFile(folder)));
    };
    // One folder sync runs at a time, whichever folder the row names.
    actions_.onStopFolderSync = [this](const QString &) {
        if (operations_.cancelFolderSync)
            operations_.cancelFolderSync();
    };
    actions_.onToggleExcludedFacet = [this](const SidebarFacet &facet) { toggleExcludedSidebarFacet(browser_, facet); };
}

SidebarViewInputs MainSidebarRegion::currentInputs()
{
    // The inputs hold pointers into this session and into the browser's caches instead of copies.
    // They are meant for immediate use and must not outlive the session; itemsCopy is there for a
    // caller that needs the items themselves.
    const CatalogDocumentSession &session = *document_.session();
    SidebarViewInputs inputs;
    inputs.selectedItemIDs = browser_.selection().effectiveSelectedItemIDs();
    // The selected IDs must be set before this call, because the cache receives them along with
    // the session, the items revision and the selected item. The item lookup is passed as a
    // function for the cache to call.
    inputs.selectedImageFolderPath = selectedFolderCache_.folderPath(
        session.id(), session.itemsRevision(), browser_.selection().selectedItemID(), inputs.selectedItemIDs,
        [this](const Uuid &id) { return findSessionItem(browser_, &browser_.displayed().displayedSnapshot(), id); });
    inputs.items = &session.items();
    inputs.itemsCopy = [&session] { return session.itemsCopy(); };
    inputs.itemsRevision = session.itemsRevision();
    inputs.catalogSetPaths = &browser_.sessionItems().cachedCatalogSetPaths();
    inputs.catalogFolderPaths = &browser_.sessionItems().cachedCatalogFolderPaths();
    inputs.missingOriginalItemIDs = browser_.scans().sharedMissingOriginalFileItemIDs();
    inputs.originalObservations = &session.originalObservations();
    inputs.availabilityRevision = session.availabilityRevision();
    inputs.savedSlideshows = &session.savedSlideshows();
    inputs.sidebarRevision = browser_.sessionItems().sidebarRevision();
    inputs.catalogSessionID = session.id();
    // A catalog without a saved location leaves the identity key at its default.
    if (const std::optional<QUrl> &saved = session.savedCatalogURL())
        inputs.catalogIdentityKey = standardizedPath(*saved);
    inputs.facetsDeferred = browser_.isBulkImporting();
    inputs.selectedItemCount = browser_.selection().selectionCount();
    inputs.includesItemsInSubfolders = includesItemsInSubfolders_;
    inputs.activeFacet = browser_.filters().activeSidebarFacet();
    inputs.activeSlideshowID = browser_.filters().activeSavedSlideshowID();
    inputs.disabledFileTypes = browser_.filters().disabledFileTypes();
    inputs.excludedFacets = &browser_.filters().excludedSidebarFacets();
    // The settings file reads an unquoted text with commas back as a list of its pieces.
    inputs.collapsedSectionsPayload = defaults()
                                          .stringListValue(QString::fromLatin1(collapsedSectionsKey))
                                          .value_or(QStringList{QString::fromLatin1(defaultCollapsedSections)})
                                          .join(QLatin1Char(','));
    return inputs;
}

// The sync action is decided again on each evaluation, before the actions are handed over. It is
// taken from operations_.direct and not from actions_, so that an action cleared by one evaluation
// can return in a later one.
void MainSidebarRegion::evaluate()
{
    // Sync Folder... is offered only while the window can show a sync's review.
    actions_.onSyncFolder =
        operations_.canSyncFolder && operations_.canSyncFolder() ? operations_.direct.onSyncFolder : nullptr;
    const SidebarViewInputs inputs = currentInputs();
    if (sidebar_)
        sidebar_->show(inputs, actions_);
}

void MainSidebarRegion::resizeEvent(QResizeEvent *event)
{
    WindowRegion::resizeEvent(event);
    if (cover_)
        cover_->setGeometry(rect());
}

void MainSidebarRegion::applyColors()
{
    applyRegionColors(*this, SidebarBackgroundColor());
    applyRegionColors(*divider_, SeparatorGray());
}

void MainSidebarRegion::changeEvent(QEvent *event)
{
    // The base class handles the event first; the colours are then applied again only for a
    // palette change.
    WindowRegion::changeEvent(event);
    if (isPaletteChange(*event))
        applyColors();
}

} // namespace pondlark
