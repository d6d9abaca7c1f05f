// The one way filter commands change what the browser shows, with Back and Forward over the
// states they replaced.
#include "browser/CatalogBrowserModel.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

namespace {

// Upper bound for the Back stack. Stepping moves one entry from one stack to the other and a new
// change empties Forward, so both together stay within it as well.
constexpr std::size_t historyLimit = 50;

} // namespace

// Runs the mutation synchronously, so lambdas may capture locals by reference. On an empty catalog
// the mutation never runs and a hint replaces the status text.
void CatalogBrowserModel::changeBrowserState(const QString &statusText, const std::function<void()> &mutation)
{
    if (session_->items().empty()) {
        status_->setStatusText(QStringLiteral("Open or import media before changing the browser state"));
        return;
    }
    BrowserStateSnapshot before = captureBrowserState();
    mutation();
    // A command that leaves the state as it was, such as applying the same filter twice, records
    // nothing, so Back does not step to an identical view and Forward entries survive.
    if (!(captureBrowserState() == before)) {
        browserStateBackStack.push_back(std::move(before));
        // Drops the oldest entries from the front: at 51 entries the range from begin to end minus
        // 50 is exactly one.
        if (browserStateBackStack.size() > historyLimit)
            browserStateBackStack.erase(browserStateBackStack.begin(),
                                        browserStateBackStack.end() - std::ptrdiff_t(historyLimit));
        Q_EMIT objectWillChange();
        // The Forward entries followed the state just replaced, so they no longer continue from
        // the new one.
        browserStateForwardStack.clear();
    }
    // Done even when no entry was recorded. The status text comes last, so it overrides messages
    // set by the mutation.
    updateSelectionForFilters();
    status_->setStatusText(statusText);
}

void CatalogBrowserModel::goBack()
{
    stepThroughHistory(browserStateBackStack, browserStateForwardStack, QStringLiteral("No previous browser state"),
                       QStringLiteral("Restored previous browser state"));
}

void CatalogBrowserModel::goForward()
{
    stepThroughHistory(browserStateForwardStack, browserStateBackStack, QStringLiteral("No next browser state"),
                       QStringLiteral("Restored next browser state"));
}

// With Back holding A, B and C on screen, goBack shows B and leaves Back with A and Forward with
// C; goForward then reverses this exactly. The current state must be captured before restoring, or
// it would be lost.
void CatalogBrowserModel::stepThroughHistory(std::vector<BrowserStateSnapshot> &from,
                                             std::vector<BrowserStateSnapshot> &to, const QString &emptyText,
                                             const QString &doneText)
{
    if (from.empty()) {
        status_->setStatusText(emptyText);
        return;
    }
    Q_EMIT objectWillChange();
    BrowserStateSnapshot snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(captureBrowserState());
    restoreBrowserState(snapshot);
    status_->setStatusText(doneText);
}

// Writes the fields directly instead of going through changeBrowserState, so stepping neither
// records a new entry nor clears the opposite stack.
void CatalogBrowserModel::restoreBrowserState(const BrowserStateSnapshot &snapshot)
{
    setSearchQuery(snapshot.searchQuery);
    setActiveSidebarFacet(snapshot.activeSidebarFacet);
    assign(state_.activeSavedSlideshowID, snapshot.activeSavedSlideshowID);
    assign(state_.disabledFileTypes, snapshot.disabledFileTypes);
    assign(state_.excludedSidebarFacets, snapshot.excludedSidebarFacets);
    assign(state_.quickFilter, snapshot.quickFilter);
    assign(state_.visibilityMode, snapshot.visibilityMode);
    assign(state_.hiddenItemIDs, snapshot.hiddenItemIDs);
    assign(state_.duplicateItemIDs, snapshot.duplicateItemIDs);
    assign(state_.duplicateGroupKeyByItemID, snapshot.duplicateGroupKeyByItemID);
    assign(state_.visualSimilarItemIDs, snapshot.visualSimilarItemIDs);
    assign(state_.visualSimilarityRankByItemID, snapshot.visualSimilarityRankByItemID);
    assign(state_.visualSimilarityReferenceItemID, snapshot.visualSimilarityReferenceItemID);
    assign(state_.visualSimilarityReferenceTitle, snapshot.visualSimilarityReferenceTitle);
    // Search and selection are refreshed after the last field is written, so neither works from a
    // mix of old and restored state.
    runSemanticSearch();
    updateSelectionForFilters();
}

} // namespace pondlark
