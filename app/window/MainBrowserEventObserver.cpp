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
        // The work runs exactly once on either path, so callers may put changes to the model in it
        // and not only measurements.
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
    const bool stateChanged = browserState_.changed(browser.filters().captureBrowserState());
    const bool scopeChanged = includesItemsInSubfolders_.changed(browser.filters().includesItemsInSubfolders());
    if (stateChanged)
        browser.semanticRanks().runSemanticSearch();
    if (scopeChanged)
        browser.semanticRanks().runSemanticSearch();
}

// MARK: event observer

QString MainBrowserEventObserver::searchDetail(const QString &query)
{
    // Only the length is given, not the text. It counts UTF-16 units after trimming: " cat " gives
    // "3 characters", a query of blanks "0 characters".
    return QString::number(query.trimmed().size()) + QStringLiteral(" characters");
}

void MainBrowserEventObserver::evaluate(CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot &snapshot)
{
    // The view mode comes first because its handler sets the preview item, which is compared
    // further down. Switching to the media view with nothing selected previews the first displayed
    // item, and the preview check of the same pass can then select it.
    if (viewMode_.changed(browser.viewMode()))
        viewModeChanged(browser, browser.viewMode(), snapshot);

    // Unlike the watched values, this also runs on the first pass: the flag forces it whatever the
    // revision is, even one equal to the field's initial -1. Later passes compare the revision
    // alone, not the items.
    if (!hasAppeared_ || snapshot.revision != seenSnapshotRevision_)
        showVisibleItems(browser, snapshot);
    hasAppeared_ = true;
    seenSnapshotRevision_ = snapshot.revision;

    if (previewItemID_.changed(browser.selection().previewItemID()))
        previewItemChanged(browser, browser.selection().previewItemID());

    semanticScope_.evaluate(browser);

    // The lambda borrows browser by reference. That holds because signposted() calls the work
    // before it returns and keeps no copy of it.
    if (searchQuery_.changed(browser.filters().searchQuery()))
        signposted(QStringLiteral("browser.searchChanged"), searchDetail(browser.filters().searchQuery()), [&browser] {
            browser.semanticRanks().runSemanticSearch();
            browser.selection().updateSelectionForFilters();
        });
    if (activeSidebarFacet_.changed(browser.filters().activeSidebarFacet()))
        signposted(QStringLiteral("sidebar.facetChanged"), browser.filters().activeSidebarFacet().description(),
                   [&browser] { browser.selection().updateSelectionForFilters(); });
    // changed() stands left of the && so that the new identifier is remembered even when the
    // second test fails. Going from slideshow A to B clears nothing; going from B to none runs
    // both calls.
    if (activeSavedSlideshowID_.changed(browser.filters().activeSavedSlideshowID()) && !browser.filters().activeSavedSlideshowID()) {
        browser.presentationSelection().clearPresentationSelection();
        browser.presentationSelection().returnFromSavedSlideshow();
    }
    // Only a switch to the file size matters here. Leaving that key is still remembered, so coming
    // back to it counts as a change again.
    if (sortKey_.changed(browser.displayed().sortKey()) && browser.displayed().sortKey() == BrowserSortKey::fileSize)
        browser.scans().sortKeyDidChange();
    if (disabledFileTypes_.changed(browser.filters().disabledFileTypes()))
        signposted(QStringLiteral("sidebar.fileTypeFilterChanged"),
                   QString::number(browser.filters().disabledFileTypes().size()) + QStringLiteral(" disabled"),
                   [&browser] { browser.selection().updateSelectionForFilters(); });
}

void MainBrowserEventObserver::showVisibleItems(CatalogBrowserModel &browser,
                                                const BrowserDisplayedItemsSnapshot &snapshot)
{
    // The window's own snapshot is shared; any other is copied without its items.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> shown = browser.displayed().displayedItemsCache().sharedSnapshot();
    // The comparison is by address, not by revision: the shared pointer may stand in for the
    // snapshot only if it is that very object. A null pointer also differs and takes the copying
    // path.
    if (shown.get() != &snapshot) {
        browser.selection().setVisibleNavigationItems(snapshot.itemIDs, snapshot.indexByItemID);
        return;
    }
    browser.selection().setVisibleNavigationItems(std::move(shown));
}

// Entering the media view picks the selected item, else the first displayed one, else none.
// Leaving it clears both the preview and the media entry item.
void MainBrowserEventObserver::viewModeChanged(CatalogBrowserModel &browser, BrowserViewMode mode,
                                               const BrowserDisplayedItemsSnapshot &snapshot)
{
    // Stays empty outside the media view, and inside it when nothing is selected or displayed; the
    // last call then clears the entry item.
    std::optional<Uuid> item;
    if (mode == BrowserViewMode::media) {
        if (browser.selection().selectedItemID())
            item = browser.selection().selectedItemID();
        else if (!snapshot.items.empty())
            item = snapshot.items.front().id;
        browser.selection().setPreviewItemID(item);
    } else {
        // What the browser view mode falls back to while the media view is on.
        browser.setPreviousBrowserViewMode(mode);
        browser.selection().setPreviewItemID(std::nullopt);
    }
    browser.setMediaEntryItemID(item);
}

// Leaving the media view clears the preview, and the tests for mode and value keep that from
// touching the selection. An item that is already selected is not selected again.
void MainBrowserEventObserver::previewItemChanged(CatalogBrowserModel &browser, const std::optional<Uuid> &previewed)
{
    // The selection follows the item being previewed.
    if (browser.viewMode() == BrowserViewMode::media && previewed && previewed != browser.selection().selectedItemID())
        browser.selection().selectItem(previewed);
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

// One local file is enough: a drag of a web address and a photo is accepted, and perform() later
// leaves the web address out.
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
        // QFileInfo gives an empty file name for a path ending in a slash, so "/photos/trip//" is
        // cut to "/photos/trip" and logged as "trip". The size test keeps the root "/" from
        // becoming an empty path.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        names.append(quotedLogValue(QFileInfo(path).fileName()));
    }
    return QStringLiteral("DROP  transferable urls=") + QString::number(urls.size()) + QStringLiteral(" [") +
           names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool perform(const QList<QUrl> &urls, const std::function<void(const QList<QUrl> &)> &importMedia)
{
    // Logged before the filter, so a refused drop leaves a line too, with its web addresses
    // counted.
    appendIndexingLog(logLine(urls));
    // Only files and folders of this machine are imported; other addresses are not fetched.
    const QList<QUrl> local = localFiles(urls);
    if (local.isEmpty())
        return false;
    // The answer depends on whether there were local files, not on what the import does with them;
    // without an import function the drop still counts as taken.
    if (importMedia)
        importMedia(local);
    return true;
}

} // namespace ContentRegionDrop

} // namespace pondlark
