// The sources the collection export offers from the window: the current view, the active
// presentation, the selection of items or presentation entries, and the title of a view.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "presentations/PresentationExportOrder.h"
#include "presentations/PresentationRecordConversions.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace pondlark {

namespace {

// Turns a stored path into a title: "Travel|Italy|Rome" becomes "Travel - Italy - Rome". The copy
// is needed because QString::replace edits the string in place.
QString facetPathTitle(const QString &path)
{
    return QString(path).replace(u'|', QStringLiteral(" - "));
}

// Keeps the first item of each ID and the order of those first appearances. The vector is taken by
// value so that kept items can be moved out rather than copied: IDs A, B, A give A, B.
std::vector<BrowserItem> uniqueItemsByID(std::vector<BrowserItem> items)
{
    std::unordered_set<Uuid> seen;
    std::vector<BrowserItem> unique;
    unique.reserve(items.size());
    for (BrowserItem &item : items) {
        if (seen.insert(item.id).second)
            unique.push_back(std::move(item));
    }
    return unique;
}

} // namespace

// Names a view for the export, from the facet's payload where it has one and with a fixed word
// otherwise.
QString CatalogDocumentSaving::currentViewTitle(const SidebarFacet &facet) const
{
    using Kind = SidebarFacet::Kind;
    switch (facet.kind) {
    case Kind::folder: {
        QString path = facet.text();
        // QFileInfo::fileName is empty for a path ending in a slash, so these go first:
        // "/Photos/2024//" becomes "/Photos/2024" and yields "2024". The size check leaves the
        // root "/" whole, and its empty name then becomes "Folder".
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        const QString name = QFileInfo(path).fileName().trimmed();
        return name.isEmpty() ? QStringLiteral("Folder") : name;
    }
    case Kind::label:
    case Kind::keyword:
    case Kind::person:
    case Kind::fileType:
        return facet.text();
    case Kind::rating: {
        const auto *stars = std::get_if<std::int64_t>(&facet.payload);
        // A payload that holds no number counts as zero. The plural follows the count: 0 gives "0
        // Stars", 1 gives "1 Star", 3 gives "3 Stars".
        const std::int64_t count = stars ? *stars : 0;
        return QString::number(count) + QStringLiteral(" Star") + (count == 1 ? QString() : QStringLiteral("s"));
    }
    case Kind::smartCatalogSet: {
        if (const auto *id = std::get_if<Uuid>(&facet.payload)) {
            for (const CatalogSmartSet &set : session()->smartSets()) {
                if (set.id == *id)
                    return QString::fromStdString(set.name);
            }
        }
        // Reached when the payload is no ID or when the session has no set with that ID.
        return QStringLiteral("Smart Set");
    }
    case Kind::catalogSet:
    case Kind::dateFinder:
    case Kind::hierarchicalKeyword:
    case Kind::place:
        return facetPathTitle(facet.text());
    case Kind::catalog:
        return QStringLiteral("Catalog");
    case Kind::offlineMedia:
        return QStringLiteral("Missing Originals");
    case Kind::lastImport:
        return QStringLiteral("Last Import");
    case Kind::aiMedia:
        return QStringLiteral("AI Media");
    case Kind::nonAIMedia:
        return QStringLiteral("Non-AI Media");
    }
    return QStringLiteral("Catalog");
}

// Collects the items of a view in the order they are to be exported. The active Smart Set is read
// from what the browser displays; for other facets each session item is tested against the facet.
std::vector<BrowserItem> CatalogDocumentSaving::contextExportItems(const SidebarFacet &facet)
{
    if (facet.kind == SidebarFacet::Kind::smartCatalogSet && facet == browser_.filters().activeSidebarFacet()) {
        // Requested before the snapshot is read, so that a needed evaluation is scheduled even if
        // the displayed items were computed earlier.
        browser_.scheduleSmartEvaluationIfNeeded();
        return browser_.displayed().displayedSnapshot().items;
    }
    const auto &items = session()->items();
    const auto &aiMedia = browser_.sessionItems().cachedAIMediaItemIDs();
    const bool aiReady = browser_.sessionItems().isAIMediaCacheReady();
    std::vector<BrowserItem> matching;
    for (const BrowserItem &item : items) {
        if (browser_.displayed().itemMatchesFacet(facet, item, aiMedia, aiReady))
            matching.push_back(item);
    }
    if (facet.kind == SidebarFacet::Kind::catalogSet) {
        const QString path = facet.text();
        // An item without an index for this set gets the largest possible value and so sorts last:
        // indexes 2, none, 0 come out as 0, 2, none.
        const auto sortIndex = [&](const BrowserItem &item) {
            const auto found = item.catalogSetSortIndexes.find(path);
            return found == item.catalogSetSortIndexes.end() ? std::numeric_limits<std::int64_t>::max()
                                                             : found->second;
        };
        // Stable: equal indexes, and the items without one, keep their session order.
        std::stable_sort(matching.begin(), matching.end(),
                         [&](const BrowserItem &a, const BrowserItem &b) { return sortIndex(a) < sortIndex(b); });
    }
    return matching;
}

// Pairs the presentations that go with a view with the number of entries removed from them. Only
// the whole catalog carries presentations; other facets return none and a count of zero.
std::pair<std::vector<SavedSlideshow>, std::int64_t>
CatalogDocumentSaving::contextExportPresentations(const SidebarFacet &facet,
                                                      const std::unordered_set<Uuid> &itemIDs) const
{
    if (facet.kind != SidebarFacet::Kind::catalog)
        return {{}, 0};
    std::vector<SavedSlideshow> presentations;
    std::int64_t dropped = 0;
    for (const SavedSlideshow &stored : session()->savedSlideshows()) {
        SavedSlideshow presentation = stored.normalized();
        const auto before = presentation.items.size();
        std::erase_if(presentation.items,
                      [&](const SavedSlideshowItem &entry) { return itemIDs.count(entry.itemID) == 0; });
        // The size was taken after normalizing, so this counts just the entries removed here: five
        // entries of which two point outside itemIDs add 2. A presentation that loses all its
        // entries is still exported, empty.
        dropped += std::int64_t(before - presentation.items.size());
        presentations.push_back(std::move(presentation));
    }
    return {std::move(presentations), dropped};
}

// Builds the source for one saved presentation, whole or cut down to the selected entries. It
// returns nothing if the session has no presentation with that ID, which callers use to fall back
// or to report failure.
std::optional<CollectionExportSource>
CatalogDocumentSaving::presentationExportSource(const Uuid &presentationID, bool selectionOnly)
{
    const auto &presentations = session()->savedSlideshows();
    const auto found = std::find_if(presentations.begin(), presentations.end(),
                                    [&](const SavedSlideshow &presentation) { return presentation.id == presentationID; });
    if (found == presentations.end())
        return std::nullopt;
    // A copy, because the selection removes entries from it and the session's presentation must
    // stay whole.
    SavedSlideshow presentation = *found;
    if (selectionOnly) {
        const std::unordered_set<Uuid> selected = browser_.presentationSelection().effectiveSelectedPresentationEntryIDs();
        std::erase_if(presentation.items,
                      [&](const SavedSlideshowItem &entry) { return selected.count(entry.id) == 0; });
    }
    // Resolved after the cut above, so with selectionOnly the rows and missingCount cover the
    // selected entries alone.
    BrowserPresentationSelection::PresentationRows rows = browser_.presentationSelection().presentationBrowserItems(presentation);
    const std::vector<PresentationBrowserItem> ordered =
        orderedPresentationRowsForExport(std::move(rows.rows), presentation.layout, currentMatrixExportOrder());

    CollectionExportSource source;
    if (selectionOnly) {
        source.id = QStringLiteral("selection");
        source.name = QStringLiteral("Selection");
    } else {
        source.id = QString::fromStdString(presentation.id.uuidString());
        std::optional<std::string> groupPath;
        if (presentation.groupPath)
            groupPath = presentation.groupPath->toStdString();
        // The group path goes in front of the title when normalizing leaves one: group "Trips" and
        // title "Rome" give "Trips/Rome", no group gives "Rome".
        const auto normalized = CatalogSlideshow::normalizedGroupPath(groupPath);
        source.name = normalized ? QString::fromStdString(*normalized) + u'/' + presentation.title : presentation.title;
    }
    std::vector<BrowserItem> items;
    std::vector<SavedSlideshowItem> entries;
    items.reserve(ordered.size());
    entries.reserve(ordered.size());
    // Both lists are filled in export order, but only the items are then made unique. An item
    // shown three times is exported as one item with three ordered entries, so repeats in the
    // presentation survive.
    for (const PresentationBrowserItem &row : ordered) {
        items.push_back(row.item);
        entries.push_back(row.slideshowItem);
    }
    source.items = uniqueItemsByID(std::move(items));
    source.presentations = {std::move(presentation)};
    source.unresolvedEntryCount = rows.missingCount;
    source.orderedPresentationEntries = std::move(entries);
    return source;
}

// The result tells whether the presentation was found, not whether an export took place: it is
// true even with no presenter set.
bool CatalogDocumentSaving::exportPresentationCollection(const Uuid &presentationID)
{
    std::optional<CollectionExportSource> source = presentationExportSource(presentationID, false);
    if (!source)
        return false;
    if (collectionExportPresenter_)
        collectionExportPresenter_({std::move(*source)});
    return true;
}

// Gathers up to two sources, the current view or presentation first and the selection second, and
// hands them to the presenter together. It returns silently during a save or a pending Smart Set
// evaluation. With selectionOnly and nothing selected the presenter receives an empty list.
void CatalogDocumentSaving::exportCollection(bool selectionOnly)
{
    if (isSavingCatalog_ || browser_.smartEvaluationPending())
        return;
    std::vector<CollectionExportSource> sources;
    const std::optional<Uuid> active = browser_.filters().activeSavedSlideshowID();
    if (!selectionOnly) {
        std::optional<CollectionExportSource> presentation;
        // An active ID without a stored presentation leaves this empty, and the sidebar view below
        // is offered instead.
        if (active)
            presentation = presentationExportSource(*active, false);
        if (presentation) {
            sources.push_back(std::move(*presentation));
        } else {
            const SidebarFacet facet = browser_.filters().activeSidebarFacet();
            CollectionExportSource current;
            current.id = QStringLiteral("current");
            current.name = currentViewTitle(facet);
            current.items = contextExportItems(facet);
            std::unordered_set<Uuid> itemIDs;
            for (const BrowserItem &item : current.items)
                itemIDs.insert(item.id);
            std::tie(current.presentations, current.unresolvedEntryCount) = contextExportPresentations(facet, itemIDs);
            sources.push_back(std::move(current));
        }
    }
    std::optional<CollectionExportSource> entrySelection;
    // Selected presentation entries take precedence over selected items, so at most one selection
    // source is added.
    if (active && !browser_.presentationSelection().effectiveSelectedPresentationEntryIDs().empty())
        entrySelection = presentationExportSource(*active, true);
    if (entrySelection) {
        sources.push_back(std::move(*entrySelection));
    } else if (browser_.selection().hasSelection()) {
        browser_.scheduleSmartEvaluationIfNeeded();
        const std::unordered_set<Uuid> selected = browser_.selection().effectiveSelectedItemIDs();
        CollectionExportSource selection;
        selection.id = QStringLiteral("selection");
        selection.name = QStringLiteral("Selection");
        // Walking the displayed items rather than the set of IDs gives the selection the order on
        // screen, and leaves out selected items that are not displayed.
        for (const BrowserItem &item : browser_.displayed().displayedSnapshot().items) {
            if (selected.count(item.id) > 0)
                selection.items.push_back(item);
        }
        sources.push_back(std::move(selection));
    }
    if (collectionExportPresenter_)
        collectionExportPresenter_(std::move(sources));
}

} // namespace pondlark
