// Follow-up work the browser content region runs when given properties of the window's browser
// model change: the media view's previewed item and entry, the keyboard's list of visible items,
// searches re-run and selections pruned after filter changes (signposted when diagnostics are on),
// the presentation selection cleared when a presentation closes and file sizes loaded for the
// size sort. Each evaluation compares against the values seen at the last one, so a handler runs
// after a change and not when the region first appears. Also the file drops onto the region.
#pragma once

#ifndef Q_MOC_RUN
#include "browser/BrowserSortKey.h"
#include "browser/BrowserStateSnapshot.h"
#include "browser/BrowserViewMode.h"
#include "browser/SidebarFacet.h"
#include "window/WindowRegion.h"
#endif

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace pondlark {

class CatalogBrowserModel;
struct BrowserDisplayedItemsSnapshot;

// Re-runs the search by meaning when the filters or the subfolder scope change.
class SemanticSearchScopeObserver {
public:
    void evaluate(CatalogBrowserModel &browser);

private:
    WatchedValue<BrowserStateSnapshot> browserState_;
    WatchedValue<bool> includesItemsInSubfolders_;
};

class MainBrowserEventObserver {
public:
    void evaluate(CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot &snapshot);

    // "2 characters": the trimmed length of the search text.
    static QString searchDetail(const QString &query);

private:
    void viewModeChanged(CatalogBrowserModel &browser, BrowserViewMode mode,
                         const BrowserDisplayedItemsSnapshot &snapshot);
    void previewItemChanged(CatalogBrowserModel &browser, const std::optional<Uuid> &previewed);
    void showVisibleItems(CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot &snapshot);

    bool hasAppeared_ = false;
    WatchedValue<BrowserViewMode> viewMode_;
    std::int64_t seenSnapshotRevision_ = -1;
    WatchedValue<std::optional<Uuid>> previewItemID_;
    SemanticSearchScopeObserver semanticScope_;
    WatchedValue<QString> searchQuery_;
    WatchedValue<SidebarFacet> activeSidebarFacet_;
    WatchedValue<std::optional<Uuid>> activeSavedSlideshowID_;
    WatchedValue<BrowserSortKey> sortKey_;
    WatchedValue<QSet<QString>> disabledFileTypes_;
};

// Files and folders dropped onto the browser area from outside.
namespace ContentRegionDrop {

// Whether a drag offers at least one local file or folder.
bool offersLocalFiles(const QMimeData &data);
// The local files and folders among the dropped URLs, in the order received.
QList<QUrl> localFiles(const QList<QUrl> &urls);
// "DROP  transferable urls=2 [\"a.jpg\", \"b\"]": every received URL's last path component,
// quoted and escaped.
QString logLine(const QList<QUrl> &urls);
// Logs the drop, hands the local files to the import and answers whether the drop was taken.
bool perform(const QList<QUrl> &urls, const std::function<void(const QList<QUrl> &)> &importMedia);

} // namespace ContentRegionDrop

} // namespace pondlark
