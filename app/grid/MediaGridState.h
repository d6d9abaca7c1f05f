// What the window hands the collection grid on every update (the displayed items, selection,
// scroll request, display options and what the context menu needs) and the callbacks through
// which the grid answers. Every callback of a new value does nothing.
#pragma once

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "grid/BrowserItemsInput.h"
#include "items/BrowserItem.h"
#include "items/ImplicitlyShared.h"
#include "presentations/SavedSlideshow.h"
#include "settings/HelperApplication.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

// Sets of item identifiers shared between updates: handing the grid 100,000 selected items
// costs one pointer.
using MediaGridItemIDSet = ImplicitlyShared<std::unordered_set<Uuid>>;

struct MediaGridState {
    BrowserItemsInput itemsInput;
    std::optional<Uuid> selectedItemID;
    MediaGridItemIDSet selectedItemIDs;
    std::optional<Uuid> selectionAnchorItemID;
    std::optional<MediaGridScrollRequest> scrollRequest;
    double thumbnailSize = 160;
    bool showsFileNames = true;
    std::vector<BrowserMetadataField> visibleMetadataFields;
    BrowserMetadataDateFormat metadataDateFormat = BrowserMetadataDateFormat::standard();
    // Only these items may fall back to their original for thumbnails and drags.
    MediaGridItemIDSet originalAccessibleItemIDs;
    MediaGridItemIDSet missingOriginalItemIDs;
    // A check of the originals on disk has run for this catalog: the cards may tell what it found.
    bool originalsChecked = false;
    // Read and found to give no picture (the window's UnreadableImages): their cards say so.
    MediaGridItemIDSet unreadableImageItemIDs;
    QStringList catalogSetPaths;
    std::vector<SavedSlideshow> savedSlideshows;
    std::optional<Uuid> activeSlideshowID;
    MediaGridItemIDSet activeSlideshowItemIDs;
    // The title of the command that removes items from the current view; none when it allows none.
    std::optional<QString> currentViewRemovalLabel;
    std::vector<HelperApplication> helperApps;
    // As MediaGridTileConfiguration::cachesLooks.
    bool cachesTileLooks = true;
};

struct MediaGridActions {
    using Items = std::vector<Uuid>;

    std::function<void(const std::optional<Uuid> &primary, const std::unordered_set<Uuid> &selected,
                       const std::optional<Uuid> &anchor)>
        setSelection = [](const std::optional<Uuid> &, const std::unordered_set<Uuid> &, const std::optional<Uuid> &) {};
    std::function<void(std::int64_t serial, const Uuid &item)> scrollRequestHandled = [](std::int64_t, const Uuid &) {};
    std::function<void(const Uuid &item)> setVisibleAnchor = [](const Uuid &) {};
    // A tile's load found no picture in the item's readable original.
    std::function<void(const Uuid &item)> noteImageUnreadable = [](const Uuid &) {};
    std::function<void(const BrowserItem &item)> openPreview = [](const BrowserItem &) {};
    std::function<void(const Items &)> openItems = [](const Items &) {};
    std::function<void(const Items &)> revealItemsInFinder = [](const Items &) {};
    std::function<void(const Items &)> exportMedia = [](const Items &) {};
    std::function<void(const Items &)> copyPathnames = [](const Items &) {};
    std::function<void(const Items &)> copyImages = [](const Items &) {};
    std::function<void(const Uuid &item)> findSimilarImages = [](const Uuid &) {};
    std::function<void(const Items &, const QString &path)> addItemsToCatalogSet = [](const Items &, const QString &) {};
    std::function<void(const Items &, const QString &path)> removeItemsFromCatalogSet = [](const Items &,
                                                                                           const QString &) {};
    std::function<void(const Items &, const Uuid &presentation)> addItemsToSlideshow = [](const Items &, const Uuid &) {};
    std::function<void(const Items &)> removeItemsFromSlideshow = [](const Items &) {};
    std::function<void(const Items &)> removeItemsFromCurrentView = [](const Items &) {};
    std::function<void(const Items &)> removeItemsFromCatalog = [](const Items &) {};
    std::function<void(const Items &)> moveItemsToTrash = [](const Items &) {};
    std::function<void(const Items &, const HelperApplication &)> openItemsWithHelperApp =
        [](const Items &, const HelperApplication &) {};
    std::function<void(const Items &)> openItemsWithOtherApplication = [](const Items &) {};
    std::function<void(bool)> setShowsFileNames = [](bool) {};
    std::function<void(const std::vector<BrowserMetadataField> &)> setVisibleMetadataFields =
        [](const std::vector<BrowserMetadataField> &) {};
    std::function<void()> rotateSelectedLeft = [] {};
    std::function<void()> rotateSelectedRight = [] {};
    std::function<void()> flipSelectedHorizontal = [] {};
    std::function<void()> flipSelectedVertical = [] {};

    // The handled report a window gives its scroll target binding: the target is cleared only
    // while it still names the handled item, so a newer target set meanwhile stays.
    static std::function<void(std::int64_t, const Uuid &)>
    clearingScrollTarget(std::function<std::optional<Uuid>()> currentTarget, std::function<void()> clearTarget);
};

} // namespace pondlark
