/*
 * Records the browser state as it was before a change and steps back and forth through those
 * records. A change pushes the earlier state on the back stack and drops the forward stack; a step
 * pops from one stack, pushes the current state on the other and restores what it popped.
 * Restoring itself writes to neither stack, so a step can use it without being recorded as a
 * change.
 */
#include "browser/BrowserHistory.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

namespace {
constexpr std::size_t historyLimit = 50;

} // namespace

BrowserHistory::BrowserHistory(CatalogBrowserModel &model) : BrowserModelPart(model) {}

// Runs the mutation between two captures and records history only when they differ, so a mutation
// that changes nothing keeps the forward stack. With no items loaded the mutation does not run at
// all.
void BrowserHistory::changeBrowserState(const QString &statusText, const std::function<void()> &mutation)
{
    if (model_.session().items().empty()) {
        model_.status().setStatusText(QStringLiteral("Open or import media before changing the browser state"));
        return;
    }
    BrowserStateSnapshot before = model_.filters().captureBrowserState();
    mutation();
    if (!(model_.filters().captureBrowserState() == before)) {
        browserStateBackStack.push_back(std::move(before));
        // Drops the oldest entries at the front: with 51 stored, the first one goes and 50 stay.
        if (browserStateBackStack.size() > historyLimit)
            browserStateBackStack.erase(browserStateBackStack.begin(),
                                        browserStateBackStack.end() - std::ptrdiff_t(historyLimit));
        willChange();
        browserStateForwardStack.clear();
    }
    model_.selection().updateSelectionForFilters();
    model_.status().setStatusText(statusText);
}

void BrowserHistory::goBack()
{
    stepThroughHistory(browserStateBackStack, browserStateForwardStack, QStringLiteral("No previous browser state"),
                       QStringLiteral("Restored previous browser state"));
}

void BrowserHistory::goForward()
{
    stepThroughHistory(browserStateForwardStack, browserStateBackStack, QStringLiteral("No next browser state"),
                       QStringLiteral("Restored next browser state"));
}

// A step pops one entry and pushes one, so the two stacks together keep their size and need no
// trimming here.
void BrowserHistory::stepThroughHistory(std::vector<BrowserStateSnapshot> &from,
                                             std::vector<BrowserStateSnapshot> &to, const QString &emptyText,
                                             const QString &doneText)
{
    if (from.empty()) {
        model_.status().setStatusText(emptyText);
        return;
    }
    willChange();
    // Moved to a local before the pop destroys the entry; the current state must then be captured
    // before the restore overwrites it.
    BrowserStateSnapshot snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(model_.filters().captureBrowserState());
    restoreBrowserState(snapshot);
    model_.status().setStatusText(doneText);
}

void BrowserHistory::restoreBrowserState(const BrowserStateSnapshot &snapshot)
{
    model_.filters().setSearchQuery(snapshot.searchQuery);
    model_.filters().setActiveSidebarFacet(snapshot.activeSidebarFacet);
    assign(model_.filters().state_.activeSavedSlideshowID, snapshot.activeSavedSlideshowID);
    assign(model_.filters().state_.disabledFileTypes, snapshot.disabledFileTypes);
    assign(model_.filters().state_.excludedSidebarFacets, snapshot.excludedSidebarFacets);
    assign(model_.filters().state_.quickFilter, snapshot.quickFilter);
    assign(model_.filters().state_.visibilityMode, snapshot.visibilityMode);
    assign(model_.filters().state_.hiddenItemIDs, snapshot.hiddenItemIDs);
    assign(model_.filters().state_.duplicateItemIDs, snapshot.duplicateItemIDs);
    assign(model_.filters().state_.duplicateGroupKeyByItemID, snapshot.duplicateGroupKeyByItemID);
    assign(model_.filters().state_.visualSimilarItemIDs, snapshot.visualSimilarItemIDs);
    assign(model_.filters().state_.visualSimilarityRankByItemID, snapshot.visualSimilarityRankByItemID);
    assign(model_.filters().state_.visualSimilarityReferenceItemID, snapshot.visualSimilarityReferenceItemID);
    assign(model_.filters().state_.visualSimilarityReferenceTitle, snapshot.visualSimilarityReferenceTitle);
    // The search and then the selection run last, once the filter fields above hold their restored
    // values.
    model_.semanticRanks().runSemanticSearch();
    model_.selection().updateSelectionForFilters();
}

} // namespace pondlark
