/*
 * Works out what an item's context menu can act on: file URLs, catalog set paths, slideshow
 * membership and whether anything can be trashed. A click on a selected item targets the whole
 * selection, a click elsewhere only the clicked item. MenuSelectionFacts::make gathers the
 * selection's facts in one pass over the items, and fromSelectionFacts then answers for a click
 * from them. The functions in CollectionGridMenuFacts answer the same questions straight from the
 * selected ids, and those that look items up stop after a fixed number of ids.
 */
#include "grid/MenuSelectionFacts.h"

#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"

#include <QFileInfo>

#include <set>

namespace pondlark {

namespace {

bool fileExistsOnDisk(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

// Goes by the recorded status and doesn't touch the disk, unlike existingFileURL.
bool isTrashable(const BrowserItem &item)
{
    return item.fileURL.has_value() && item.originalStatus == BrowserItemOriginalStatus::available;
}

std::optional<QUrl> existingFileURL(const BrowserItem &item)
{
    if (item.fileURL && fileExistsOnDisk(item.fileURL->toLocalFile()))
        return item.fileURL;
    return std::nullopt;
}

// Merges paths that differ only in case and sorts the rest, so the menu doesn't depend on the
// order in which items were visited.
QStringList menuCatalogSetPaths(const QStringList &paths)
{
    QStringList kept = uniquedIgnoringCase(paths);
    sortNaturally(kept);
    return kept;
}

// Selected ids that aren't among the items add nothing, and the URLs follow the order of the
// items. The disk is tested once for each selected item with a file URL, so the cost grows with
// the selection; an empty selection returns before any of that.
MenuSelectionFacts MenuSelectionFacts::make(const std::vector<BrowserItem> &items,
                                            const std::unordered_set<Uuid> &selectedIDs,
                                            const std::unordered_set<Uuid> &activeSlideshowItemIDs)
{
    MenuSelectionFacts facts;
    facts.selectedIDs = selectedIDs;
    facts.activeSlideshowItemIDs = activeSlideshowItemIDs;
    if (selectedIDs.empty())
        return facts;
    QStringList paths;
    for (const BrowserItem &item : items) {
        if (!selectedIDs.contains(item.id))
            continue;
        paths.append(item.catalogSets);
        if (auto url = existingFileURL(item))
            facts.selectedMediaURLs.append(*url);
        if (activeSlideshowItemIDs.contains(item.id))
            facts.selectionIncludesSlideshowMember = true;
        if (isTrashable(item))
            facts.selectionIncludesTrashable = true;
    }
    facts.removalCatalogSetPaths = menuCatalogSetPaths(paths);
    return facts;
}

ItemMenuTargetFacts ItemMenuTargetFacts::fromSelectionFacts(const BrowserItem &clicked, bool clickedIsSelected,
                                                            const MenuSelectionFacts &facts)
{
    ItemMenuTargetFacts target;
    if (clickedIsSelected) {
        target.menuFileURLs = facts.selectedMediaURLs;
        target.assignedCatalogSetPaths = facts.removalCatalogSetPaths;
        target.inActivePresentation =
            !facts.activeSlideshowItemIDs.empty() && facts.selectionIncludesSlideshowMember;
        target.canTrash = facts.selectionIncludesTrashable;
    } else {
        // An unselected item isn't covered by the selection's facts, so its own are worked out
        // here, including a disk test.
        if (auto url = existingFileURL(clicked))
            target.menuFileURLs.append(*url);
        target.assignedCatalogSetPaths = menuCatalogSetPaths(clicked.catalogSets);
        target.inActivePresentation =
            !facts.activeSlideshowItemIDs.empty() && facts.activeSlideshowItemIDs.contains(clicked.id);
        target.canTrash = isTrashable(clicked);
    }
    return target;
}

namespace CollectionGridMenuFacts {

QList<QUrl> contextMenuFileURLs(const BrowserItem &clicked, bool clickedIsSelected,
                                const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem,
                                const FileExists &fileExists)
{
    // An empty function falls back to the real disk test.
    const FileExists exists = fileExists ? fileExists : FileExists(fileExistsOnDisk);
    QList<QUrl> urls;
    if (!clickedIsSelected) {
        if (clicked.fileURL && exists(clicked.fileURL->toLocalFile()))
            urls.append(*clicked.fileURL);
        return urls;
    }
    int examined = 0;
    int tested = 0;
    std::set<QString> seenExtensions;
    for (const Uuid &id : selectedIDs) {
        if (examined == examinedSelectionLimit)
            break;
        // Counts ids that turn out to have no item too, so the loop stays bounded. The set has no
        // defined order, so which ids are examined in a larger selection is arbitrary.
        ++examined;
        const BrowserItem *item = shownItem(id);
        if (!item || !item->fileURL)
            continue;
        const QString extension = lowercasedText(QFileInfo(item->fileURL->path()).suffix());
        if (tested < diskTestLimit) {
            ++tested;
            if (exists(item->fileURL->toLocalFile())) {
                urls.append(*item->fileURL);
                // Only files found on disk mark their extension as seen; a missing one leaves it
                // open for a later, untested item.
                seenExtensions.insert(extension);
            }
        } else if (seenExtensions.insert(extension).second) {
            urls.append(*item->fileURL);
        }
    }
    return urls;
}

QStringList assignedCatalogSetPaths(const BrowserItem &clicked, bool clickedIsSelected,
                                    const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem)
{
    if (!clickedIsSelected)
        return menuCatalogSetPaths(clicked.catalogSets);
    QStringList paths;
    int examined = 0;
    for (const Uuid &id : selectedIDs) {
        if (examined == examinedSelectionLimit)
            break;
        ++examined;
        if (const BrowserItem *item = shownItem(id))
            paths.append(item->catalogSets);
    }
    return menuCatalogSetPaths(paths);
}

bool targetsInActivePresentation(const BrowserItem &clicked, bool clickedIsSelected,
                                 const std::unordered_set<Uuid> &selectedIDs,
                                 const std::unordered_set<Uuid> &activeSlideshowItemIDs)
{
    if (activeSlideshowItemIDs.empty())
        return false;
    if (!clickedIsSelected)
        return activeSlideshowItemIDs.contains(clicked.id);
    // Walks the smaller set and looks up in the larger: 3 selected items against 5,000 members
    // take at most 3 lookups. No item has to be fetched, so there is no limit on the ids and the
    // answer is exact.
    const auto &smaller = selectedIDs.size() <= activeSlideshowItemIDs.size() ? selectedIDs : activeSlideshowItemIDs;
    const auto &larger = &smaller == &selectedIDs ? activeSlideshowItemIDs : selectedIDs;
    for (const Uuid &id : smaller) {
        if (larger.contains(id))
            return true;
    }
    return false;
}

// Stops at the first trashable item. For a selection above the limit, false means only that none
// was found among the ids examined.
bool targetsIncludeTrashable(const BrowserItem &clicked, bool clickedIsSelected,
                             const std::unordered_set<Uuid> &selectedIDs, const ShownItem &shownItem)
{
    if (!clickedIsSelected)
        return isTrashable(clicked);
    int examined = 0;
    for (const Uuid &id : selectedIDs) {
        if (examined == examinedSelectionLimit)
            break;
        ++examined;
        const BrowserItem *item = shownItem(id);
        if (item && isTrashable(*item))
            return true;
    }
    return false;
}

} // namespace CollectionGridMenuFacts

} // namespace pondlark
