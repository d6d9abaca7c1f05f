// Dragging items out of the browser: each drag carries the item IDs for the program's own drop
// targets and real files for other programs, and the latest drag remembers which file stood for
// which item so that dropped files map back to item IDs.
#pragma once

#include "items/BrowserItem.h"
#include "platform/DragImageFolder.h"
#include "platform/LazyMimeData.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class BrowserItemDragRegistry {
public:
    using Clock = std::chrono::steady_clock;
    // A dropped file still maps back to its item this long after the drag started.
    static constexpr std::chrono::seconds payloadLifetime{120};

    struct DragPayload {
        std::vector<Uuid> itemIDs;
        std::map<QString, Uuid> filePathToItemID; // standardized absolute paths
        Clock::time_point createdAt;
        friend bool operator==(const DragPayload &, const DragPayload &) = default;
    };

    // The data of a grid drag of these items. Registers the drag.
    static LazyMimeData *makePasteboardItems(const std::vector<Uuid> &itemIDs,
                                             const std::vector<BrowserItem> &items,
                                             Clock::time_point now = Clock::now());
    // The data of a list drag from the item under the pointer: the whole selection in display
    // order when the item is selected, else (after selectItem runs) the item alone. Its
    // "suggestedName" property names the drag. Registers the drag.
    static LazyMimeData *makeItemProviders(const BrowserItem &item,
                                           const std::vector<BrowserItem> &displayedItems,
                                           const std::unordered_set<Uuid> &selectedItemIDs,
                                           const std::function<void()> &selectItem,
                                           Clock::time_point now = Clock::now());
    // The drag files of the items that have one, in item order. Registers nothing.
    static QList<QUrl> dragImageFileURLs(const std::vector<BrowserItem> &items);
    // Offers the files as "text/uri-list"; an empty list offers nothing.
    static void registerFilenames(const QList<QUrl> &urls, LazyMimeData &data);
    // The known IDs of the latest drag's files among the dropped URLs, in drop order, once each.
    static std::vector<Uuid> itemIDs(const QList<QUrl> &droppedURLs,
                                     const std::unordered_set<Uuid> &knownItemIDs,
                                     Clock::time_point now = Clock::now());

    static void registerDrag(const std::vector<Uuid> &itemIDs, const std::map<Uuid, QUrl> &fileURLByItemID,
                             Clock::time_point now = Clock::now());
    // The latest drag while it is young enough; an older one is forgotten here.
    static std::optional<DragPayload> currentPayload(Clock::time_point now = Clock::now());
    static void clearPayload();

    // The original when available, else the presentation asset, else the catalog thumbnail
    // written into the drag image folder.
    static std::optional<QUrl> dragFileURL(const BrowserItem &item);
    // "Summer Trip (2).JPG" gives "Summer-Trip-2-catalog-thumbnail.jpg".
    static QString dragImageFileName(const BrowserItem &item);
    // The MIME type of the file's extension, "application/octet-stream" without one.
    static QString contentTypeIdentifier(const QUrl &fileURL);

    // Where thumbnails are written; tests hand their own folder (none restores the shared one).
    static void setDragImageFolder(DragImageFolder *folder);
};

} // namespace pondlark
