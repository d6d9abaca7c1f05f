// One row of a presentation as the browser shows it: the entry paired with the catalog item it
// shows; and the list edits that keep positions consistent when items or folders are removed.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"

#include <QStringList>

#include <unordered_set>
#include <vector>

namespace pondlark {

struct PresentationBrowserItem {
    SavedSlideshowItem slideshowItem;
    BrowserItem item;

    // The entry's own ID: two entries showing one item are two rows.
    const Uuid &id() const { return slideshowItem.id; }

    friend bool operator==(const PresentationBrowserItem &, const PresentationBrowserItem &) = default;
};

// Offsets outside the list remove nothing; repeats count once.
std::vector<BrowserItem> removingItems(const std::vector<BrowserItem> &items,
                                       const std::vector<std::int64_t> &offsets);
QStringList removingPaths(const QStringList &paths, const std::vector<std::int64_t> &offsets);
// Ascending positions of the items with those IDs.
std::vector<std::int64_t> offsetsOfItems(const std::unordered_set<Uuid> &ids,
                                         const std::vector<BrowserItem> &items);

} // namespace pondlark
