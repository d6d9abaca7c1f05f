/*
 * Resolves the export command to a source name and a list without duplicates: the browser overload
 * gathers the inputs, the other picks the wanted ids and collects their items in two passes.
 */
#include "export/MediaExportScope.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

MediaExportScope mediaExportScope(const MediaExportScopeInputs &inputs, const std::optional<QList<Uuid>> &itemIDs)
{
    MediaExportScope scope;
    std::unordered_set<Uuid> wanted;
    // An empty list counts as none. Repeated ids collapse in the set, so [A, A] is still "the
    // clicked item".
    if (itemIDs && !itemIDs->isEmpty()) {
        wanted.insert(itemIDs->begin(), itemIDs->end());
        scope.sourceName = wanted.size() == 1 ? QStringLiteral("the clicked item") : QStringLiteral("the selection");
    } else if (!inputs.hasSelection) {
        scope.sourceName = QStringLiteral("the current view (") + inputs.currentViewTitle + u')';
    } else {
        wanted = inputs.selectedIDs;
        scope.sourceName = QStringLiteral("the selection");
    }
    const bool wholeView = scope.sourceName.startsWith(u"the current view");
    std::unordered_set<Uuid> taken;
    const auto take = [&](const BrowserItem &item) {
        if (taken.insert(item.id).second)
            scope.items.push_back(item);
    };
    for (const BrowserItem &item : inputs.displayed)
        if (wholeView || wanted.contains(item.id))
            take(item);
    // With A, B, C displayed and C, A and a hidden H wanted, the two passes give A, C, H; an id in
    // neither list is dropped.
    if (!wholeView)
        for (const BrowserItem &item : inputs.sessionItems)
            if (wanted.contains(item.id))
                take(item);
    return scope;
}

MediaExportScope mediaExportScope(CatalogBrowserModel &browser, const std::optional<QList<Uuid>> &itemIDs,
                                  const QString &currentViewTitle)
{
    browser.scheduleSmartEvaluationIfNeeded();
    // Held until the call ends, because inputs only refers to its items.
    const auto snapshot = browser.displayed().sharedDisplayedSnapshot();
    const MediaExportScopeInputs inputs{snapshot->items, browser.selection().hasSelection(),
                                        browser.selection().effectiveSelectedItemIDs(), browser.session().items(),
                                        currentViewTitle};
    return mediaExportScope(inputs, itemIDs);
}

} // namespace pondlark
