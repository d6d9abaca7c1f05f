// The content region's change handlers and its drop target.
#include "window/MainBrowserEventObserver.h"

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/CatalogBrowserModel.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"

#include <QFileInfo>
#include <QMimeData>

namespace pondlark {

namespace {

// Times the work under the signpost only when diagnostics are on; otherwise no clock is read.
void signposted(const QString &name, const QString &detail, const std::function<void()> &work)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!diagnostics.isEnabled()) {
        work();
        return;
    }
    const double start = PerformanceDiagnostics::currentUptime();
    work();
    diagnostics.record(name, detail, start, 0.02);
}

} // namespace

// MARK: search scope

void SemanticSearchScopeObserver::evaluate(CatalogBrowserModel &browser)
{
    // Both are looked at every time, so that each remembers the value it saw.
    const bool stateChanged = browserState_.changed(browser.captureBrowserState());
    const bool scopeChanged = includesItemsInSubfolders_.changed(browser.includesItemsInSubfolders());
    if (stateChanged)
        browser.runSemanticSearch();
    if (scopeChanged)
        browser.runSemanticSearch();
}

// MARK: event observer

QString MainBrowserEventObserver::searchDetail(const QString &query)
{
    return QString::number(query.trimmed().size()) + QStringLiteral(" characters");
}

void MainBrowserEventObserver::evaluate(CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot &snapshot)
{
    if (viewMode_.changed(browser.viewMode()))
        viewModeChanged(browser, browser.viewMode(), snapshot);

    if (!hasAppeared_) {
        hasAppeared_ = true;
        showVisibleItems(browser, snapshot);
    } else if (snapshot.revision != seenSnapshotRevision_ && snapshot.itemIDs != seenItemIDs_) {
        showVisibleItems(browser, snapshot);
    }
    seenSnapshotRevision_ = snapshot.revision;

    if (previewItemID_.changed(browser.previewItemID()))
        previewItemChanged(browser, browser.previewItemID());

    semanticScope_.evaluate(browser);

    if (searchQuery_.changed(browser.searchQuery()))
        signposted(QStringLiteral("browser.searchChanged"), searchDetail(browser.searchQuery()), [&browser] {
            browser.runSemanticSearch();
            browser.updateSelectionForFilters();
        });
    if (activeSidebarFacet_.changed(browser.activeSidebarFacet()))
        signposted(QStringLiteral("sidebar.facetChanged"), browser.activeSidebarFacet().description(),
                   [&browser] { browser.updateSelectionForFilters(); });
    if (activeSavedSlideshowID_.changed(browser.activeSavedSlideshowID()) && !browser.activeSavedSlideshowID()) {
        browser.clearPresentationSelection();
        browser.returnFromSavedSlideshow();
    }
    if (sortKey_.changed(browser.sortKey()) && browser.sortKey() == BrowserSortKey::fileSize)
        browser.sortKeyDidChange();
    if (disabledFileTypes_.changed(browser.disabledFileTypes()))
        signposted(QStringLiteral("sidebar.fileTypeFilterChanged"),
                   QString::number(browser.disabledFileTypes().size()) + QStringLiteral(" disabled"),
                   [&browser] { browser.updateSelectionForFilters(); });
}

void MainBrowserEventObserver::showVisibleItems(CatalogBrowserModel &browser,
                                                const BrowserDisplayedItemsSnapshot &snapshot)
{
    seenItemIDs_ = snapshot.itemIDs;
    browser.setVisibleNavigationItems(snapshot.itemIDs, snapshot.indexByItemID);
}

void MainBrowserEventObserver::viewModeChanged(CatalogBrowserModel &browser, BrowserViewMode mode,
                                               const BrowserDisplayedItemsSnapshot &snapshot)
{
    std::optional<Uuid> item;
    if (mode == BrowserViewMode::media) {
        if (browser.selectedItemID())
            item = browser.selectedItemID();
        else if (!snapshot.items.empty())
            item = snapshot.items.front().id;
        browser.setPreviewItemID(item);
    } else {
        // What the browser view mode falls back to while the media view is on.
        browser.setPreviousBrowserViewMode(mode);
        browser.setPreviewItemID(std::nullopt);
    }
    browser.setMediaEntryItemID(item);
}

void MainBrowserEventObserver::previewItemChanged(CatalogBrowserModel &browser, const std::optional<Uuid> &previewed)
{
    // The selection follows the item being previewed.
    if (browser.viewMode() == BrowserViewMode::media && previewed && previewed != browser.selectedItemID())
        browser.selectItem(previewed);
}

// MARK: drops

namespace ContentRegionDrop {

QList<QUrl> localFiles(const QList<QUrl> &urls)
{
    QList<QUrl> local;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            local.append(url);
    return local;
}

bool offersLocalFiles(const QMimeData &data)
{
    return data.hasUrls() && !localFiles(data.urls()).isEmpty();
}

QString logLine(const QList<QUrl> &urls)
{
    QStringList names;
    names.reserve(urls.size());
    for (const QUrl &url : urls) {
        // A folder's address may end in a slash; its name is the component before it.
        QString path = url.path();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        names.append(quotedLogValue(QFileInfo(path).fileName()));
    }
    return QStringLiteral("DROP  transferable urls=") + QString::number(urls.size()) + QStringLiteral(" [") +
           names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool perform(const QList<QUrl> &urls, const std::function<void(const QList<QUrl> &)> &importMedia)
{
    appendIndexingLog(logLine(urls));
    // Only files and folders of this machine are imported; other addresses are not fetched.
    const QList<QUrl> local = localFiles(urls);
    if (local.isEmpty())
        return false;
    if (importMedia)
        importMedia(local);
    return true;
}

} // namespace ContentRegionDrop

} // namespace pondlark
