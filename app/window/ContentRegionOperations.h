// The window operations the browser content region and its action bar forward to, one function
// each, named and shaped after the controller operation behind it. forControllers fills them
// from the window's controllers; a command no controller carries out yet is left empty, and the
// region offers it disabled, while a query stays a function that answers false or none.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/SavedSlideshow.h"
#include "settings/HelperApplication.h"
#include "window/MainBrowserContentViews.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

class MainWindowControllers;

struct ContentRegionOperations {
    using IDs = QList<Uuid>;
    using Items = std::vector<BrowserItem>;

    // Edit controller.
    std::function<void(const IDs &, const QString &setPath)> addSelectionToCatalogSet;
    // True when something was removed.
    std::function<bool(const IDs &, const QString &setPath)> removeItemsFromView;
    std::function<void(const IDs &)> resolveOriginalPaths;
    std::function<void(const IDs &, const Items &)> revealItemsInFinder;
    std::function<void(const IDs &, const Items &)> openItems;
    std::function<void(const IDs &, const Items &)> copyPathnames;
    std::function<void(const IDs &, const Items &)> copyImages;
    std::function<void(const IDs &)> removeSelectedFromCurrentView;
    // mode 0 removes the catalog entries, 1 also moves the originals to the Trash.
    std::function<void(const IDs &, int mode)> deleteSelectedItems;
    std::function<void(const IDs &, const HelperApplication &, const Items &)> openOriginals;
    std::function<void(const Items &)> chooseApplicationAndOpen;
    std::function<void(int degrees)> rotateSelected;
    std::function<void(bool horizontal)> flipSelected;
    std::function<void(int rating)> setRating;
    std::function<bool(const SelectedSyncReview &, const SelectedSyncFields &)> applySelectedMetadataSync;
    // The review of the selection, none when there is nothing to sync.
    std::function<std::optional<SelectedSyncReview>()> reviewForSelection;

    // Slideshow library controller.
    std::function<void(const IDs &, const Uuid &slideshowID)> addSelectedItemsToPresentation;
    std::function<void(const IDs &)> removeSelectedItemsFromPresentation;
    std::function<void(const IDs &entryIDs)> removeEntries;
    std::function<bool(const IDs &entryIDs)> reorderPresentation;
    std::function<bool(const std::vector<SavedSlideshowItem> &)> editMatrixLayout;
    std::function<void(PresentationOrderMove, const IDs &entryIDs)> moveSelectedItems;
    std::function<void(const BrowserItem &)> removeItemFromPresentation;

    // Document controller.
    std::function<void(const IDs &)> exportMedia;
    std::function<std::optional<QUrl>(const BrowserItem &)> suggestedOriginalFolder;
    std::function<void(const std::optional<QUrl> &folder)> grantOriginalAccess;
    std::function<void(const QList<QUrl> &)> importMedia;
    std::function<bool()> canRenameOriginals;
    std::function<void()> renameOriginals;

    // Every operation present and doing nothing.
    static ContentRegionOperations inert();
    // The window's own; the commands its controllers do not carry out yet are empty.
    static ContentRegionOperations forControllers(MainWindowControllers &controllers);
};

} // namespace pondlark
