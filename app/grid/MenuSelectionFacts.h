// What the item context menu knows about the selection as a whole and about the item it was
// opened on: the row hosts work it out from every shown selected item, the collection grid from
// a bounded walk of the selection set.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct MenuSelectionFacts {
    QStringList removalCatalogSetPaths;
    QList<QUrl> selectedMediaURLs;
    std::unordered_set<Uuid> selectedIDs;
    std::unordered_set<Uuid> activeSlideshowItemIDs;
    bool selectionIncludesSlideshowMember = false;
    bool selectionIncludesTrashable = false;

    // One pass over the shown items in display order; selected IDs that are not shown add
    // nothing. Every selected file is tested on disk.
    static MenuSelectionFacts make(const std::vector<BrowserItem> &items, const std::unordered_set<Uuid> &selectedIDs,
                                   const std::unordered_set<Uuid> &activeSlideshowItemIDs);
};

// Has a file and an available original; no disk access.
bool isTrashable(const BrowserItem &item);
// The file of the item when it has one and something exists at its path.
std::optional<QUrl> existingFileURL(const BrowserItem &item);
// Without repeats that differ only in letter case, in natural order.
QStringList menuCatalogSetPaths(const QStringList &paths);

// The facts the menu shows for one clicked item.
struct ItemMenuTargetFacts {
    QList<QUrl> menuFileURLs;
    QStringList assignedCatalogSetPaths;
    bool inActivePresentation = false;
    bool canTrash = false;

    // For the row hosts, from the facts of their selection.
    static ItemMenuTargetFacts fromSelectionFacts(const BrowserItem &clicked, bool clickedIsSelected,
                                                  const MenuSelectionFacts &facts);
};

// The collection grid's facts: a walk of the selection set in its own order, bounded so that a
// menu over 100,000 selected items opens at once.
namespace CollectionGridMenuFacts {

inline constexpr int examinedSelectionLimit = 512;
inline constexpr int diskTestLimit = 64;

// The shown item of an ID, or none when the ID is not shown.
using ShownItem = std::function<const BrowserItem *(const Uuid &)>;
using FileExists = std::function<bool(const QString &path)>;

// Up to 512 selected IDs; the first 64 files tested on disk, later ones kept untested only when
// their lower-cased extension is new.
QList<QUrl> contextMenuFileURLs(const BrowserItem &clicked, bool clickedIsSelected,
                                const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem,
                                const FileExists &fileExists = {});
QStringList assignedCatalogSetPaths(const BrowserItem &clicked, bool clickedIsSelected,
                                    const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem);
// Every selected ID counts, shown or not; the smaller set is walked.
bool targetsInActivePresentation(const BrowserItem &clicked, bool clickedIsSelected,
                                 const std::unordered_set<Uuid> &selectedIDs,
                                 const std::unordered_set<Uuid> &activeSlideshowItemIDs);
bool targetsIncludeTrashable(const BrowserItem &clicked, bool clickedIsSelected,
                             const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem);

} // namespace CollectionGridMenuFacts

} // namespace pondlark
