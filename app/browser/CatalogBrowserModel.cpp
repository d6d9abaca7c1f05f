// The browser model: the session and its subscriptions, the installation of a new session, Last
// Import and the catalog-change hook.
#include "browser/CatalogBrowserModel.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/BrowserLocalWrite.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/BrowserText.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "presentations/PresentationRecordConversions.h"
#include "search/BrowserSearchPlan.h"
#include "search/SearchRequest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {
const QString searchByMeaningKey = QStringLiteral("searchByMeaningByDefault");
const QString subfoldersKey = QStringLiteral("includesItemsInSubfolders");

} // namespace

CatalogBrowserModel::CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session)
    : CatalogBrowserModel(status, session, UserDefaults::shared())
{
}

// Connects no session signals. setSession does that, also when it is handed the session the model
// already holds.
CatalogBrowserModel::CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session,
                                         UserDefaults &defaults)
    : status_(&status), session_(&session), defaults_(defaults)
{
    displayed_.randomSortSeed_ = QRandomGenerator::system()->generate64();
    // Only a stored truth value counts; anything else means the default, true.
    const std::optional<QString> subfolders = defaults_.stringValue(subfoldersKey);
    // Off only for "false" in any letter case or exactly "0". So "FALSE" turns subfolders off,
    // while an unset value or "no" leaves them on.
    filters_.includesItemsInSubfolders_ =
        !subfolders || (subfolders->compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
                        subfolders->compare(QLatin1String("0")) != 0);
    semanticRanks_.lastSearchByMeaningByDefault_ = defaults_.boolValue(searchByMeaningKey, false);
    // A setting may change on any thread; the model is the main thread's, so the change is handed
    // over there (a direct call when it already is the model's thread).
    QPointer<CatalogBrowserModel> weak(this);
    semanticRanks_.searchByMeaningObserver_ = defaults_.observeChanges([weak] {
        const auto handle = [](CatalogBrowserModel &model) { model.semanticRanks().handleDefaultsChanged(); };
        QCoreApplication *application = QCoreApplication::instance();
        // Without an application object there is no main thread to compare with, so the change is
        // handled on the spot. The weak pointer covers a notification that arrives when the model
        // is already gone.
        if (!application || QThread::currentThread() == application->thread()) {
            if (weak)
                handle(*weak);
        } else {
            postToMainThread(weak, handle);
        }
    });
}

CatalogBrowserModel::~CatalogBrowserModel()
{
    // Background work holds the model weakly; stopping it here spares its remaining work.
    if (scans_.originalFileSizeRefreshTask_)
        scans_.originalFileSizeRefreshTask_->request_stop();
    // This stop source is a plain member, so it needs no null test; requesting a stop when no
    // search is running does no harm.
    scans_.similarImageSearchStop_.request_stop();
    if (semanticRanks_.semanticSearchTask_)
        semanticRanks_.semanticSearchTask_->request_stop();
}

// MARK: session

void CatalogBrowserModel::setSession(CatalogDocumentSession &session)
{
    // Only a different session discards what was derived from the old one. The subscription and
    // the original observations below are renewed on every call.
    if (&session != session_) {
        ++selection_.selectionGeneration_;
        scans_.stopAvailabilityRefresh();
        // Replaced before the Last Import membership is cleared, because clearing it may update
        // the selection, and that must already see the new session.
        session_ = &session;
        // Key and members go together: a key left behind could make the emptied membership pass
        // for a finished evaluation.
        smartEvaluationKey_.reset();
        smartMembershipIDs_.clear();
        ++smartMembershipRevision_;
        clearLastImportMembership();
    }
    subscribeToSession();
    applyOriginalObservations();
}

void CatalogBrowserModel::subscribeToSession()
{
    // Old connections go first. Otherwise a second call for the same session would run each
    // handler twice per commit, and after a switch the previous session would still drive this
    // model.
    for (const QMetaObject::Connection &connection : sessionSyncConnections_)
        QObject::disconnect(connection);
    sessionSyncConnections_.clear();
    CatalogDocumentSession *session = session_;
    // A direct connection runs the handler before the emitting call returns, so
    // isPerformingLocalMutation_ is read while the write that caused the signal is still under
    // way. With the model as the receiver, Qt also ends the connection when the model is
    // destroyed.
    auto add = [&](auto signal, auto handler) {
        sessionSyncConnections_.push_back(
            QObject::connect(session, signal, this, handler, Qt::DirectConnection));
    };
    // Observations are applied first, so the smart sets are evaluated against the new
    // availability.
    add(&CatalogDocumentSession::availabilityDidCommit, [this] {
        applyOriginalObservations();
        evaluateSmartSets();
    });
    add(&CatalogDocumentSession::smartSetsDidCommit, [this] { evaluateSmartSets(); });
    // Runs for this model's own writes as well, unlike the second handler for the same signal. Qt
    // calls handlers in the order they were connected, so smart sets and Last Import are up to
    // date before that second one filters the selection.
    add(&CatalogDocumentSession::itemsDidCommit, [this] {
        if (!keepsAppliedOriginalObservations())
            applyOriginalObservations();
        evaluateSmartSets();
        refreshLastImportPresence();
    });
    add(&CatalogDocumentSession::itemsDidCommit, [this] {
        // A local write skips this block, so the method that made the write has to bring caches,
        // selection and sidebar up to date itself.
        if (isPerformingLocalMutation_)
            return;
        sessionItems_.rebuildSearchCachesIfNeeded();
        selection_.updateSelectionForFilters();
        // Comes after the selection update, which may have changed the item whose metadata is
        // wanted.
        selection_.loadSelectedItemMetadata();
        ++sessionItems_.sidebarRevision_;
    });
    add(&CatalogDocumentSession::savedSlideshowsDidCommit, [this] {
        if (isPerformingLocalMutation_)
            return;
        // An id that is set but finds no slideshow means the slideshow was deleted. It is dropped
        // before the selection is updated, so the selection is not computed for a presentation
        // that is gone.
        if (filters_.state().activeSavedSlideshowID && !filters_.activeSavedSlideshow())
            filters_.setActiveSavedSlideshowID(std::nullopt);
        selection_.updateSelectionForFilters();
        ++sessionItems_.sidebarRevision_;
    });
    auto libraryCommitted = [this] {
        if (isPerformingLocalMutation_)
            return;
        selection_.updateSelectionForFilters();
        ++sessionItems_.sidebarRevision_;
    };
    add(&CatalogDocumentSession::catalogSetLibraryDidCommit, libraryCommitted);
    add(&CatalogDocumentSession::catalogFolderLibraryDidCommit, libraryCommitted);
}

// Writes through writeLocally, so the item handlers can tell this commit from one made elsewhere.
void CatalogBrowserModel::commitItems(std::vector<BrowserItem> items)
{
    writeLocally(*this, [&] { session_->setItems(std::move(items)); });
}

// Puts the window back to the state of a freshly opened catalog: filters, caches, history, view
// mode and selection. The filter setters are called directly, not through the history, so the
// reset is no step the user could go back to.
void CatalogBrowserModel::installSession(BrowserSessionInstall install)
{
    // Read before anything is reset, so that the revisions raised by this method can be told apart
    // from those raised earlier.
    const std::int64_t fileSizeRevisionBefore = scans_.originalFileSizeRevision();
    selection_.clearTransientMetadata();
    filters_.setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    filters_.setDisabledFileTypes({});
    filters_.setExcludedSidebarFacets({});
    filters_.setSearchQuery(QString());
    filters_.setQuickFilter(std::nullopt);
    filters_.setVisibilityMode(CatalogVisibilityMode::all);
    filters_.setHiddenItemIDs({});
    filters_.setDuplicateItemIDs({});
    filters_.setDuplicateGroupKeyByItemID({});
    filters_.clearVisualSimilarity();
    scans_.clearVisualFeaturePrintCache();
    semanticRanks_.setCachedSemanticLabelsByItemID({});
    scans_.setOriginalFileSizeByItemID({});
    scans_.setMissingOriginalFileItemIDs(std::move(install.missingOriginals));
    scans_.setOriginalFileSizeRevision(scans_.originalFileSizeRevision() + 1);
    displayed_.displayedItemsCache_.reset();
    // The recorded steps hold filters and item ids of the previous catalog, so neither direction
    // may lead back to them.
    history_.browserStateBackStack.clear();
    history_.browserStateForwardStack.clear();
    sessionItems_.refreshDerivedCachesIfNeeded();
    sessionItems_.rebuildSearchCachesIfNeeded();
    sessionItems_.noteSidebarChanged();
    setViewMode(BrowserViewMode::thumbnails);
    // Set along with the current mode, so closing the media view later does not return to a mode
    // chosen for the previous catalog.
    setPreviousBrowserViewMode(BrowserViewMode::thumbnails);
    selection_.selectItem(install.firstItemID);
    selection_.setBrowserReturnItemID(install.firstItemID);
    selection_.setPreviewItemID(std::nullopt);
    filters_.setActiveSavedSlideshowID(std::nullopt);
    presentationSelection_.setSavedSlideshowReturnItemID(std::nullopt);
    // Comes after selectItem, because it loads the metadata of whichever item is selected by then.
    selection_.loadSelectedItemMetadata();
    // What this installation raised itself does not count as file sizes reaching the browser
    // after the list was sorted.
    const std::int64_t expectedFileSizeRevision =
        install.fileSizeRevision + scans_.originalFileSizeRevision() - fileSizeRevisionBefore;
    // A prepared list is used only together with the sorter that ordered it, and it goes in last,
    // since the steps above reset the displayed-items cache.
    if (install.preparedDisplayed && install.preparedSorter)
        displayed_.installPreparedDisplayedSnapshot(std::move(*install.preparedDisplayed), *install.preparedSorter,
                                                    expectedFileSizeRevision);
}

void CatalogBrowserModel::noteLastImportChanged()
{
    ++smartMembershipRevision_;
    ++sessionItems_.sidebarRevision_;
    // Other facets do not depend on the import, so the selection is recomputed only while Last
    // Import is showing.
    if (filters_.state().activeSidebarFacet.kind == SidebarFacet::Kind::lastImport)
        selection_.updateSelectionForFilters();
}

void CatalogBrowserModel::refreshLastImportPresence()
{
    // With no import recorded there is nothing to look for, which spares the walk over all items
    // on each commit.
    if (lastImportMembership_.recordedIDs.empty())
        return;
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : session_->items()) {
        // Present ids are those recorded ids that the session still holds; the record itself is
        // not reduced. With {A, B, C} recorded and B deleted, {A, C} is present, and B counts
        // again if a later commit brings it back.
        if (lastImportMembership_.recordedSet.contains(item.id))
            present.insert(item.id);
    }
    // Most commits leave the import untouched. Stopping here keeps them from raising the revisions
    // and recomputing the selection.
    if (present == lastImportMembership_.presentIDs)
        return;
    lastImportMembership_.presentIDs = std::move(present);
    noteLastImportChanged();
}

void CatalogBrowserModel::setLastImportMembership(LastImportMembership membership)
{
    assign(lastImportMembership_, std::move(membership));
    noteLastImportChanged();
}

void CatalogBrowserModel::setViewMode(BrowserViewMode mode)
{
    assign(viewMode_, mode);
}

// MARK: smart sets

std::optional<SmartBrowserEvaluationKey> CatalogBrowserModel::currentSmartEvaluationKey() const
{
    const SidebarFacet &facet = filters_.state().activeSidebarFacet;
    if (facet.kind != SidebarFacet::Kind::smartCatalogSet)
        return std::nullopt;
    // The key names everything the result depends on: session, items, set definitions,
    // availability and the chosen set. A change to any one of them makes it unequal to the key of
    // an earlier evaluation. The payload is read only after the kind check, because std::get
    // throws if the variant holds another type.
    return SmartBrowserEvaluationKey{session_->id(), session_->itemsRevision(), session_->smartSetsRevision(),
                                     session_->availabilityRevision(), std::get<Uuid>(facet.payload)};
}

void CatalogBrowserModel::noteCatalogChanged(bool derivedCacheInputsChanged)
{
    // The lists stay right for an edit that left their fields alone when they were built, or are
    // being built, for the catalog as it was just before: a build in flight then makes what a new
    // one would, and starting one per edit of a burst (a keystroke each) copies the catalog each time.
    const std::optional<BrowserCacheSourceKey> &builtFor = sessionItems_.derivedMetadataCacheSourceKey();
    // Must be worked out before noteCatalogChangedRefreshing raises the change revision;
    // afterwards the current key would no longer equal the one the lists were built for. A build
    // still in progress counts as current too.
    const bool cachesStayCurrent =
        !derivedCacheInputsChanged && builtFor && *builtFor == sessionItems_.currentCacheSourceKey() &&
        (sessionItems_.derivedItemCaches() || sessionItems_.derivedCachesPendingGeneration());
    noteCatalogChangedRefreshing([&] {
        // The raised change revision makes the key differ, so every other edit supersedes any
        // build; one that left the lists' fields only moves their key on (a rebuild would copy the
        // catalog).
        if (cachesStayCurrent)
            sessionItems_.keepDerivedCachesCurrent();
        else
            sessionItems_.refreshDerivedCachesIfNeeded();
    });
}

// The caller says whether the caches were current before its edit, since that can no longer be
// read from the keys once the revision below has gone up.
void CatalogBrowserModel::noteCatalogSetsChanged(bool cachesWereCurrent)
{
    noteCatalogChangedRefreshing([&] { sessionItems_.refreshCatalogSetCaches(cachesWereCurrent); });
}

void CatalogBrowserModel::noteCatalogChangedRefreshing(const std::function<void()> &refreshDerivedCaches)
{
    // Raised first, because the refresh passed in compares cache keys that contain this revision.
    // The sidebar revision goes up last, when the refresh has already been carried out or started.
    session_->setChangeRevision(session_->changeRevision() + 1);
    evaluateSmartSets();
    session_->setHasUnsavedChanges(true);
    refreshDerivedCaches();
    assign(sessionItems_.sidebarRevision_, sessionItems_.sidebarRevision() + 1);
}

// MARK: Last Import

void CatalogBrowserModel::showLastImport()
{
    // Counts the items still in the catalog, not all that were imported: five imported and two
    // deleted since reads "3 items", and a single one left reads "1 item".
    const std::size_t present = lastImportMembership_.presentIDs.size();
    const QString text = QStringLiteral("Showing Last Import: %1 item%2").arg(present).arg(present == 1 ? "" : "s");
    history_.changeBrowserState(text, [this] {
        filters_.setQuickFilter(std::nullopt);
        filters_.setVisibilityMode(CatalogVisibilityMode::all);
        filters_.clearVisualSimilarity();
        filters_.clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::lastImport), true);
    });
}

// Selects those of the given items that the current view shows, in display order, whatever order
// they were imported in. For ids C, A, C, X with A displayed at 0, C at 4 and X filtered out,
// distinctCount is 3 and displayedIDs is {A, C}; the difference is what the view leaves out.
CatalogBrowserModel::ImportedSelection CatalogBrowserModel::selectImportedItems(const std::vector<Uuid> &ids)
{
    ImportedSelection selection;
    const BrowserDisplayedItemsSnapshot &shown = displayed_.displayedSnapshot();
    std::unordered_set<Uuid> distinct;
    std::vector<std::pair<std::int64_t, Uuid>> displayed;
    for (const Uuid &id : ids) {
        if (!distinct.insert(id).second)
            continue;
        if (const auto found = shown.indexByItemID.find(id); found != shown.indexByItemID.end())
            displayed.emplace_back(found->second, id);
    }
    selection.distinctCount = std::int64_t(distinct.size());
    // Pairs compare by position first, so sorting them yields display order.
    std::sort(displayed.begin(), displayed.end());
    for (const auto &[position, id] : displayed)
        selection.displayedIDs.push_back(id);
    // If the view shows none of them, the existing selection is kept instead of being emptied.
    if (selection.displayedIDs.empty())
        return selection;
    const Uuid first = selection.displayedIDs.front();
    selection_.setSelectedItemIDs(std::unordered_set<Uuid>(selection.displayedIDs.begin(), selection.displayedIDs.end()));
    selection_.setSelectedItemID(first);
    selection_.setSelectionAnchorItemID(first);
    assign(selection_.browserReturnItemID_, std::optional<Uuid>(first));
    // The media view shows one item, so it gets a new preview; the other modes scroll to the first
    // item instead.
    if (viewMode_ == BrowserViewMode::media)
        selection_.setPreviewItemID(first);
    else
        selection_.requestScrollLater(first);
    return selection;
}

void CatalogBrowserModel::clearLastImportMembership()
{
    // An already empty membership returns early, so no revision rises for nothing.
    if (lastImportMembership_ == LastImportMembership{})
        return;
    assign(lastImportMembership_, LastImportMembership{});
    noteLastImportChanged();
}

BrowserViewMode CatalogBrowserModel::browserViewMode() const
{
    // The mode lying behind the media view: while media is open this is the list or grid that
    // closing it returns to.
    return viewMode_ == BrowserViewMode::media ? previousBrowserViewMode_ : viewMode_;
}

// MARK: view modes

void CatalogBrowserModel::switchViewMode(BrowserViewMode mode)
{
    if (mode == BrowserViewMode::media) {
        const std::optional<BrowserItem> target = mediaViewTargetItem();
        if (!target) {
            status_->setStatusText(QStringLiteral("Select an item before opening media view"));
            return;
        }
        enterMediaView(target->id);
        return;
    }
    std::optional<Uuid> returnID;
    // Only leaving the media view gives an item to scroll to: the one last previewed, or else the
    // selected one. It is read here because the preview is cleared further down.
    if (viewMode_ == BrowserViewMode::media)
        returnID = selection_.previewItemID() ? selection_.previewItemID() : selection_.selectedItemID();
    // Nothing here animates: the views take the new mode at their next update.
    setViewMode(mode);
    assign(previousBrowserViewMode_, mode);
    selection_.setPreviewItemID(std::nullopt);
    assign(mediaEntryItemID_, std::nullopt);
    if (returnID)
        selection_.requestScrollLater(*returnID);
}

// Within the given modes this steps forward and wraps round: for {thumbnails, media}, media is at
// index 1 and (1 + 1) % 2 = 0 gives thumbnails. If the current mode is not among them, the search
// goes on from its place in the fixed order, so from list the same modes give thumbnails. An empty
// list gives no mode.
std::optional<BrowserViewMode> CatalogBrowserModel::nextViewMode(const std::vector<BrowserViewMode> &modes) const
{
    if (modes.empty())
        return std::nullopt;
    if (const auto found = std::find(modes.begin(), modes.end(), viewMode_); found != modes.end())
        return modes[std::size_t(found - modes.begin() + 1) % modes.size()];
    constexpr BrowserViewMode order[] = {BrowserViewMode::list, BrowserViewMode::thumbnails, BrowserViewMode::media};
    const auto position = std::size_t(std::find(std::begin(order), std::end(order), viewMode_) - std::begin(order));
    // The modulo carries the search past the end: from media at position 2 with only list allowed,
    // (2 + 1) % 3 = 0 finds list.
    for (std::size_t step = 1; step <= 3; ++step) {
        const BrowserViewMode candidate = order[(position + step) % 3];
        if (std::find(modes.begin(), modes.end(), candidate) != modes.end())
            return candidate;
    }
    return modes.front();
}

void CatalogBrowserModel::enterMediaView(const Uuid &id)
{
    // While a presenter session is running, the request is ignored and neither selection nor mode
    // changes.
    if (presenterSessionStartedAt_)
        return;
    // If the item is already the whole selection, it is not selected again. Otherwise a multiple
    // selection shrinks to this one item.
    const bool onlySelected = selection_.selectedItemID() == id && selection_.selectedItemIDs().size() == 1 && selection_.selectedItemIDs().contains(id);
    if (!onlySelected)
        selection_.selectItem(id);
    // Moving to another item while media is open must not record media as the mode to return to,
    // or closing the view would lead back into itself.
    if (viewMode_ != BrowserViewMode::media)
        assign(previousBrowserViewMode_, viewMode_);
    assign(mediaEntryItemID_, std::optional<Uuid>(id));
    // The preview is set before the mode, so the media view already has its item when the mode
    // changes.
    selection_.setPreviewItemID(id);
    setViewMode(BrowserViewMode::media);
}

void CatalogBrowserModel::closeMediaView()
{
    // Taken before the preview is cleared, so the list or grid scrolls to the item last viewed,
    // which may not be the one media was opened with.
    const std::optional<Uuid> returnID = selection_.previewItemID() ? selection_.previewItemID() : selection_.selectedItemID();
    setViewMode(previousBrowserViewMode_);
    selection_.setPreviewItemID(std::nullopt);
    assign(mediaEntryItemID_, std::nullopt);
    if (returnID)
        selection_.requestScrollLater(*returnID);
}

std::optional<BrowserItem> CatalogBrowserModel::mediaViewTargetItem()
{
    // An active slideshow decides from its own rows and never falls through to the catalog's
    // items. The selected entry comes first, then one of the multiple selection, then the first
    // row. An entry id that matches no row simply passes to the next choice.
    if (const SavedSlideshow *slideshow = filters_.activeSavedSlideshow()) {
        const BrowserPresentationSelection::PresentationRows &rows = *presentationSelection_.sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return std::nullopt;
        if (presentationSelection_.selectedPresentationEntryID()) {
            if (const PresentationBrowserItem *row = presentationSelection_.rowOfEntry(rows.rows, *presentationSelection_.selectedPresentationEntryID()))
                return row->item;
        }
        if (!presentationSelection_.selectedPresentationEntryIDs().empty()) {
            if (const PresentationBrowserItem *row = presentationSelection_.rowOfEntry(rows.rows, *presentationSelection_.selectedPresentationEntryIDs().begin()))
                return row->item;
        }
        return rows.rows.front().item;
    }
    // Outside a slideshow the selected item wins, then the first displayed one. An empty list
    // gives nothing, and switchViewMode turns that into a status message.
    if (std::optional<BrowserItem> item = selection_.resolveSelectedItem())
        return item;
    const BrowserDisplayedItemsSnapshot &shown = displayed_.displayedSnapshot();
    if (!shown.items.empty())
        return shown.items.front();
    return std::nullopt;
}

void CatalogBrowserModel::setViewModeWithoutAnimation(BrowserViewMode mode)
{
    if (viewMode_ != mode)
        setViewMode(mode);
}

bool CatalogBrowserModel::usesMatrixNavigation() const
{
    const SavedSlideshow *slideshow = filters_.activeSavedSlideshow();
    // Asks browserViewMode, not viewMode_, so a matrix slideshow opened in media from the grid
    // still counts as a matrix.
    return slideshow && slideshow->layout == SavedSlideshowLayout::matrix &&
           browserViewMode() == BrowserViewMode::thumbnails;
}

void CatalogBrowserModel::setPresenterSessionStartedAt(std::optional<CatalogTime> at)
{
    // As long as a time is set here, enterMediaView does nothing; clearing it allows the media
    // view again.
    assign(presenterSessionStartedAt_, at);
}

} // namespace pondlark
