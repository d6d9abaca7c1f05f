// The browser's selection of items and of presentation entries, the rows of a presentation, the
// view modes with the media view, and the small label and metadata caches.
#include "browser/CatalogBrowserModel.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "presentations/PresentationRecordConversions.h"

#include <QTimer>

namespace pondlark {

namespace {

// The second placeholder is the plural ending: empty for 1, "s" otherwise.
QString selectedVisibleText(std::size_t count)
{
    return QStringLiteral("Selected %1 visible item%2").arg(count).arg(count == 1 ? "" : "s");
}

// The entries as normalisation leaves them: duplicates dropped, matrix cells renumbered.
std::vector<SavedSlideshowItem> normalizedEntries(const SavedSlideshow &slideshow)
{
    // Normalising is defined on the catalog's own slideshow type, so the entries are converted to
    // it and back. The result is a fresh vector that a caller may move from.
    return savedSlideshow(catalogSlideshow(slideshow).normalized()).items;
}

} // namespace

// MARK: item selection

std::unordered_set<Uuid> CatalogBrowserModel::effectiveSelectedItemIDs() const
{
    return selectedItemIDSet(selectedItemIDs_, selectedItemID_);
}

// Keeps the three parts of the selection in step: the primary item, the set and the anchor.
// Without an id all three are cleared.
void CatalogBrowserModel::selectItem(std::optional<Uuid> id)
{
    setSelectedItemID(id);
    setSelectedItemIDs(id ? std::unordered_set<Uuid>{*id} : std::unordered_set<Uuid>{});
    setSelectionAnchorItemID(id);
}

// Makes the item the primary one even if it was already in the set. An existing anchor stays, so
// extending a selection does not move its starting point.
void CatalogBrowserModel::addItemToSelection(const Uuid &id)
{
    if (!selectedItemIDs_.contains(id)) {
        // Changed in a copy so that the new set goes through its setter like any other change of
        // the selection.
        std::unordered_set<Uuid> ids = selectedItemIDs_;
        ids.insert(id);
        setSelectedItemIDs(std::move(ids));
    }
    setSelectedItemID(id);
    if (!selectionAnchorItemID_)
        setSelectionAnchorItemID(id);
}

bool CatalogBrowserModel::hasSelection() const
{
    // Either part is enough, because a primary item can be set while the set is empty.
    return !selectedItemIDs_.empty() || selectedItemID_.has_value();
}

// In a presentation the entries are counted, so one item used in two selected entries counts as 2.
// If no entry is selected, the count falls back to the items.
std::int64_t CatalogBrowserModel::selectionCount() const
{
    if (state_.activeSavedSlideshowID) {
        const auto entries = effectiveSelectedPresentationEntryIDs();
        if (!entries.empty())
            return std::int64_t(entries.size());
    }
    if (!selectedItemIDs_.empty())
        return std::int64_t(selectedItemIDs_.size());
    return selectedItemID_ ? 1 : 0;
}

// The indices come out ascending, in storage order and not in the order of selection or display.
// Selected ids that are no longer in the catalog drop out. The indices hold only until the items
// change.
std::vector<std::size_t> CatalogBrowserModel::selectedItemStorageIndices() const
{
    const std::unordered_set<Uuid> selected = effectiveSelectedItemIDs();
    std::vector<std::size_t> indices;
    if (selected.empty())
        return indices;
    const std::vector<BrowserItem> &items = session_->items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (selected.contains(items[index].id))
            indices.push_back(index);
    }
    return indices;
}

std::optional<BrowserItem> CatalogBrowserModel::resolveSelectedItem()
{
    if (const BrowserItem *item = selectedItemResolver_.resolve(selectedItemID_, session_->items()))
        return *item;
    // Reached both without a selection and when the resolver finds no item for the selected id.
    return std::nullopt;
}

// Returns a copy, or nothing when the previewed item has left the catalog.
std::optional<BrowserItem> CatalogBrowserModel::previewedItem() const
{
    if (!previewItemID_)
        return std::nullopt;
    for (const BrowserItem &item : session_->items()) {
        if (item.id == *previewItemID_)
            return item;
    }
    return std::nullopt;
}

// Tries the previewed item, then the selected one, then the first displayed one, so the media view
// stays filled as long as something is displayed. In other view modes it returns nothing.
std::optional<BrowserItem> CatalogBrowserModel::mediaViewItem(const std::vector<BrowserItem> &displayedItems)
{
    if (viewMode_ != BrowserViewMode::media)
        return std::nullopt;
    if (std::optional<BrowserItem> item = previewedItem())
        return item;
    if (std::optional<BrowserItem> item = resolveSelectedItem())
        return item;
    if (!displayedItems.empty())
        return displayedItems.front();
    return std::nullopt;
}

// Fills in metadata that was loaded for the selected item but is not stored in the catalog. It
// works on the copy passed in, and only if the item has no metadata of its own and is the one the
// metadata was loaded for.
std::optional<BrowserItem> CatalogBrowserModel::applyTransientMetadata(std::optional<BrowserItem> item) const
{
    if (!item || item->metadata || !transientMetadataItemID_ || item->id != *transientMetadataItemID_)
        return item;
    if (transientSelectedMetadata_) {
        item->metadata = *transientSelectedMetadata_;
        // Keywords already on the item win over those read with the metadata.
        if (item->keywords.isEmpty())
            item->keywords = transientSelectedMetadata_->keywords;
        // An error from an earlier attempt must not stand beside metadata that has now been
        // loaded.
        item->metadataLoadError.reset();
    } else if (transientMetadataLoadError_) {
        item->metadataLoadError = transientMetadataLoadError_;
    }
    return item;
}

// Looks through the media view to the list or thumbnail mode it was opened from, for callers that
// need to know the browsing layout.
BrowserViewMode CatalogBrowserModel::browserViewMode() const
{
    return viewMode_ == BrowserViewMode::media ? previousBrowserViewMode_ : viewMode_;
}

void CatalogBrowserModel::selectAllVisible()
{
    // The media view shows one item at a time, so the selection is left alone and no status is
    // written.
    if (viewMode_ == BrowserViewMode::media)
        return;
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        // The returned pointer is not kept: presentationRowsCache_ is what keeps these rows alive.
        // Nothing in this branch may rebuild that cache before the last use of rows.
        const PresentationRows &rows = *sharedPresentationRows(*slideshow);
        if (rows.rows.empty()) {
            status_->setStatusText(QStringLiteral("No visible items to select"));
            return;
        }
        // Entries and items are gathered apart because several entries can show the same item.
        // Three entries on two items give three entry ids and two item ids, and the status text
        // says 3.
        std::unordered_set<Uuid> entryIDs;
        std::unordered_set<Uuid> itemIDs;
        for (const PresentationBrowserItem &row : rows.rows) {
            entryIDs.insert(row.slideshowItem.id);
            itemIDs.insert(row.slideshowItem.itemID);
        }
        // The first row becomes the primary entry and the anchor, and below its item takes the
        // same two places in the item selection.
        assign(selectedPresentationEntryID_, std::optional<Uuid>(rows.rows.front().slideshowItem.id));
        assign(selectedPresentationEntryIDs_, std::move(entryIDs));
        assign(presentationSelectionAnchorEntryID_, std::optional<Uuid>(rows.rows.front().slideshowItem.id));
        setSelectedItemID(rows.rows.front().slideshowItem.itemID);
        setSelectedItemIDs(std::move(itemIDs));
        setSelectionAnchorItemID(rows.rows.front().slideshowItem.itemID);
        status_->setStatusText(selectedVisibleText(rows.rows.size()));
        return;
    }
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    if (shown.itemIDs.empty()) {
        status_->setStatusText(QStringLiteral("No visible items to select"));
        return;
    }
    const Uuid first = shown.itemIDs.front();
    setSelectedItemID(first);
    setSelectedItemIDs(std::unordered_set<Uuid>(shown.itemIDs.begin(), shown.itemIDs.end()));
    setSelectionAnchorItemID(first);
    // Noted after the setters, so that it holds the generation they leave behind.
    // pruneSelectionToDisplayedItems can then skip its check of each member.
    selectionKnownDisplayed_ = {shown.revision, selectionGeneration_};
    status_->setStatusText(selectedVisibleText(shown.itemIDs.size()));
}

// Brings the selection back in line after the displayed items changed. A displayed primary item is
// kept, then the remembered return item is tried, and at last the first displayed item is taken.
void CatalogBrowserModel::pruneSelectionToDisplayedItems()
{
    // Taken before the selection can be cleared below. Without a primary item, the one remembered
    // by an earlier call steps in.
    const std::optional<Uuid> returnCandidate = selectedItemID_ ? selectedItemID_ : browserReturnItemID_;
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    const auto isShown = [&](const std::optional<Uuid> &id) { return id && shown.indexByItemID.contains(*id); };
    if (shown.itemIDs.empty()) {
        // Remembers the item while nothing is displayed. If a filter matches nothing while A is
        // selected, the selection is emptied, and A is selected again once it is displayed.
        assign(browserReturnItemID_, returnCandidate);
        setSelectedItemID(std::nullopt);
        setSelectedItemIDs({});
        setSelectionAnchorItemID(std::nullopt);
        return;
    }
    // A selection checked against these displayed items and not changed since needs no second look
    // at every member: selecting all of 100,000 items is then followed by no 100,000 lookups.
    const bool knownDisplayed = selectionKnownDisplayed_ && selectionKnownDisplayed_->first == shown.revision &&
                                selectionKnownDisplayed_->second == selectionGeneration_;
    if (!selectedItemIDs_.empty() && !knownDisplayed) {
        std::unordered_set<Uuid> kept;
        for (const Uuid &id : selectedItemIDs_) {
            if (shown.indexByItemID.contains(id))
                kept.insert(id);
        }
        // The kept ids are a subset of the old set, so equal sizes mean that nothing was dropped
        // and the setter need not run.
        if (kept.size() != selectedItemIDs_.size())
            setSelectedItemIDs(std::move(kept));
    }
    // An anchor that is no longer displayed moves to the primary item if that one is displayed,
    // and is otherwise dropped.
    if (selectionAnchorItemID_ && !isShown(selectionAnchorItemID_))
        setSelectionAnchorItemID(isShown(selectedItemID_) ? selectedItemID_ : std::nullopt);
    if (isShown(selectedItemID_)) {
        // Repairs a selection that has a primary item but an empty set.
        if (selectedItemIDs_.empty())
            setSelectedItemIDs({*selectedItemID_});
        assign(browserReturnItemID_, selectedItemID_);
        // Noted only now, after the setters above, so the next call with the same displayed items
        // and an unchanged selection skips the member check.
        selectionKnownDisplayed_ = {shown.revision, selectionGeneration_};
        return;
    }
    // Reached with a candidate only if there was no primary item: a hidden primary item is its own
    // candidate and fails this test as it failed the one above.
    if (isShown(returnCandidate)) {
        selectItem(returnCandidate);
        assign(browserReturnItemID_, returnCandidate);
        // The media view follows its preview item, so that is set at once. The browsing views are
        // scrolled once the current event is done.
        if (viewMode_ == BrowserViewMode::media)
            setPreviewItemID(returnCandidate);
        else
            requestScrollLater(*returnCandidate);
        return;
    }
    // Selects a single item even if other members of the old set are still displayed. If A was
    // primary among A, B and C and only A is hidden, B and C are deselected too.
    const Uuid first = shown.itemIDs.front();
    selectItem(first);
    assign(browserReturnItemID_, std::optional<Uuid>(first));
}

// Has to be called before the removal, while the displayed items still contain the removed ones.
// For A, B, C, D, removing B and C gives D, removing C and D gives B, and removing all gives
// nothing.
std::optional<Uuid> CatalogBrowserModel::selectionCandidateAfterRemoval(const std::unordered_set<Uuid> &removedIDs)
{
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    // With nothing displayed, the first remaining item in storage order is taken.
    if (shown.itemIDs.empty()) {
        for (const BrowserItem &item : session_->items()) {
            if (!removedIDs.contains(item.id))
                return item.id;
        }
        return std::nullopt;
    }
    const std::vector<Uuid> &ids = shown.itemIDs;
    const auto firstRemoved =
        std::find_if(ids.begin(), ids.end(), [&](const Uuid &id) { return removedIDs.contains(id); });
    // None of the removed items is displayed, so any displayed item would do and the first is
    // taken.
    if (firstRemoved == ids.end())
        return ids.front();
    // Skips further removed items, so the choice is the first survivor behind the gap.
    const auto after = std::find_if(firstRemoved + 1, ids.end(), [&](const Uuid &id) { return !removedIDs.contains(id); });
    if (after != ids.end())
        return *after;
    // The first displayed item is removed and no survivor follows it, so none is left.
    if (firstRemoved == ids.begin())
        return std::nullopt;
    // Certain to survive, because firstRemoved is the earliest removed item in the list.
    return *(firstRemoved - 1);
}

void CatalogBrowserModel::requestScroll(const Uuid &id)
{
    setScrollTargetItemID(id);
}

void CatalogBrowserModel::requestScrollLater(const Uuid &id)
{
    // A zero timer fires after the current event has been handled, which lets the change that led
    // here finish first. With this as its context, the call is dropped if the model is destroyed
    // before.
    QTimer::singleShot(0, this, [this, id] { requestScroll(id); });
}

void CatalogBrowserModel::setPreviewItemID(std::optional<Uuid> id)
{
    assign(previewItemID_, std::move(id));
}

void CatalogBrowserModel::setVisibleNavigationItems(std::vector<Uuid> ids,
                                                    std::unordered_map<Uuid, std::int64_t> indexByID)
{
    // Only the ids are compared, so the index map must always be derived from them. A different
    // map for the same ids would be ignored.
    if (ids == visibleNavigationItemIDs_)
        return;
    assign(visibleNavigationItemIDs_, std::move(ids));
    assign(visibleNavigationIndexByItemID_, std::move(indexByID));
}

// Names what removing means in the current view. An active presentation goes before the sidebar
// facet, and a facet with its own wording before the general one. Nothing is returned when the
// view is the unnarrowed catalog, where there is nothing to remove an item from.
std::optional<QString> CatalogBrowserModel::currentViewRemovalLabel() const
{
    using Kind = SidebarFacet::Kind;
    if (state_.activeSavedSlideshowID)
        return QStringLiteral("Remove from Presentation");
    switch (state_.activeSidebarFacet.kind) {
    case Kind::label:
        return QStringLiteral("Clear Label");
    case Kind::rating:
        return QStringLiteral("Clear Rating");
    case Kind::catalogSet:
        return QStringLiteral("Remove from Catalog Set");
    case Kind::hierarchicalKeyword:
        return QStringLiteral("Remove Hierarchical Keyword");
    case Kind::keyword:
        return QStringLiteral("Remove Keyword");
    case Kind::person:
        return QStringLiteral("Remove Person");
    case Kind::place:
        return QStringLiteral("Clear Place");
    default:
        break;
    }
    if (isCurrentViewNarrowed())
        return QStringLiteral("Remove from Current View");
    return std::nullopt;
}

// MARK: presentation entries

CatalogBrowserModel::PresentationRows CatalogBrowserModel::presentationBrowserItems(const SavedSlideshow &slideshow) const
{
    // Copies the rows out for a caller that wants to keep them. Methods that only read them use
    // the shared rows directly.
    return *sharedPresentationRows(slideshow);
}

std::shared_ptr<const CatalogBrowserModel::PresentationRows>
CatalogBrowserModel::sharedPresentationRows(const SavedSlideshow &slideshow) const
{
    // Each key press of a presentation reads its rows: they are built again only when the items
    // or the presentation changed.
    if (presentationRowsCache_ && presentationRowsCache_->sessionID == session_->id() &&
        presentationRowsCache_->itemsRevision == session_->itemsRevision() &&
        presentationRowsCache_->slideshow == slideshow)
        return presentationRowsCache_->rows;
    // Reached when the session, its items revision or the presentation itself differs from the
    // cached one. The presentation is compared by value, so an edit to its entries is noticed
    // without a revision of its own.
    const std::vector<BrowserItem> &items = session_->items();
    // The pointers into the session's items are used only within this call; each row stores its
    // own copy of the item.
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(items.size());
    for (const BrowserItem &item : items)
        byID.emplace(item.id, &item);
    auto result = std::make_shared<PresentationRows>();
    for (SavedSlideshowItem &entry : normalizedEntries(slideshow)) {
        const auto found = byID.find(entry.itemID);
        // The entry refers to an item that is not in the catalog. It gets no row but is counted,
        // so callers can tell that the rows are incomplete.
        if (found == byID.end()) {
            ++result->missingCount;
            continue;
        }
        result->rows.push_back(PresentationBrowserItem{std::move(entry), *found->second});
    }
    // A new object replaces the old one instead of changing it, so whoever still holds the former
    // rows keeps them intact.
    presentationRowsCache_ = PresentationRowsCache{session_->id(), session_->itemsRevision(), slideshow, result};
    return result;
}

// Reads the entries as stored, without normalising them. An item used by several entries appears
// once.
std::unordered_set<Uuid> CatalogBrowserModel::activeSlideshowItemIDs() const
{
    std::unordered_set<Uuid> ids;
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        for (const SavedSlideshowItem &entry : slideshow->items)
            ids.insert(entry.itemID);
    }
    return ids;
}

// Finds the entry meant by an item that may occur more than once. The primary selected entry is
// tried first, then the only member of the selected set, then the first entry with that item.
std::optional<SavedSlideshowItem> CatalogBrowserModel::presentationEntryForItem(const Uuid &itemID) const
{
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    if (!slideshow)
        return std::nullopt;
    const std::vector<SavedSlideshowItem> entries = normalizedEntries(*slideshow);
    // Both ids must match, so a selected entry that belongs to another item is not returned.
    const auto entryWith = [&](const Uuid &entryID) -> std::optional<SavedSlideshowItem> {
        for (const SavedSlideshowItem &entry : entries) {
            if (entry.id == entryID && entry.itemID == itemID)
                return entry;
        }
        return std::nullopt;
    };
    if (selectedPresentationEntryID_) {
        if (std::optional<SavedSlideshowItem> entry = entryWith(*selectedPresentationEntryID_))
            return entry;
    }
    // With several entries selected the set gives no single answer, so it is consulted only when
    // it has exactly one member.
    if (selectedPresentationEntryIDs_.size() == 1) {
        if (std::optional<SavedSlideshowItem> entry = entryWith(*selectedPresentationEntryIDs_.begin()))
            return entry;
    }
    for (const SavedSlideshowItem &entry : entries) {
        if (entry.itemID == itemID)
            return entry;
    }
    return std::nullopt;
}

std::unordered_set<Uuid> CatalogBrowserModel::effectiveSelectedPresentationEntryIDs() const
{
    return selectedItemIDSet(selectedPresentationEntryIDs_, selectedPresentationEntryID_);
}

// Selects an entry together with its item, so that commands working on items act on the same
// thing. A null row clears both selections.
void CatalogBrowserModel::selectPresentationEntry(const PresentationBrowserItem *row)
{
    if (!row) {
        assign(selectedPresentationEntryID_, std::nullopt);
        assign(selectedPresentationEntryIDs_, {});
        assign(presentationSelectionAnchorEntryID_, std::nullopt);
        selectItem(std::nullopt);
        return;
    }
    // Both ids are copied first, so the row is not read again once the selection starts to change.
    const Uuid entryID = row->slideshowItem.id;
    const Uuid itemID = row->slideshowItem.itemID;
    assign(selectedPresentationEntryID_, std::optional<Uuid>(entryID));
    assign(selectedPresentationEntryIDs_, {entryID});
    assign(presentationSelectionAnchorEntryID_, std::optional<Uuid>(entryID));
    selectItem(itemID);
}

// Also drops the scroll target and the scroll anchor, which refer to entries of the presentation.
// The item selection is left as it is.
void CatalogBrowserModel::clearPresentationSelection()
{
    assign(selectedPresentationEntryID_, std::nullopt);
    assign(presentationSelectionAnchorEntryID_, std::nullopt);
    assign(presentationScrollTargetEntryID_, std::nullopt);
    assign(presentationScrollAnchorEntryID_, std::nullopt);
    assign(selectedPresentationEntryIDs_, {});
}

void CatalogBrowserModel::setPresentationScrollAnchorEntryID(std::optional<Uuid> id)
{
    assign(presentationScrollAnchorEntryID_, std::move(id));
}

// True as soon as one selected entry or one selected item belongs to the active presentation; the
// whole selection need not.
bool CatalogBrowserModel::selectionIsInActivePresentation() const
{
    if (!state_.activeSavedSlideshowID)
        return false;
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    if (!slideshow)
        return false;
    const std::unordered_set<Uuid> entries = effectiveSelectedPresentationEntryIDs();
    if (!entries.empty()) {
        for (const SavedSlideshowItem &entry : slideshow->items) {
            if (entries.contains(entry.id))
                return true;
        }
    }
    // Also tried when entries are selected but none of them matched, so a selected item alone can
    // still give true.
    const std::unordered_set<Uuid> items = effectiveSelectedItemIDs();
    if (!items.empty()) {
        for (const SavedSlideshowItem &entry : slideshow->items) {
            if (items.contains(entry.itemID))
                return true;
        }
    }
    return false;
}

void CatalogBrowserModel::rememberSavedSlideshowReturnItem()
{
    // Keeps the item remembered when the first presentation was opened, so going from one
    // presentation to another still leads back to the catalog view's item.
    if (state_.activeSavedSlideshowID)
        return;
    if (selectedItemID_) {
        assign(savedSlideshowReturnItemID_, selectedItemID_);
        return;
    }
    // Without a selection the first displayed item is remembered, or nothing if the view is empty.
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    assign(savedSlideshowReturnItemID_,
           shown.itemIDs.empty() ? std::nullopt : std::optional<Uuid>(shown.itemIDs.front()));
}

void CatalogBrowserModel::returnFromSavedSlideshow()
{
    const std::optional<Uuid> returnID = savedSlideshowReturnItemID_;
    if (!returnID)
        return;
    // Cleared before the check below, so the remembered item is used once at most, even if it is
    // no longer displayed.
    assign(savedSlideshowReturnItemID_, std::nullopt);
    if (!displayedSnapshot().indexByItemID.contains(*returnID))
        return;
    selectItem(returnID);
    if (viewMode_ == BrowserViewMode::media)
        setPreviewItemID(returnID);
    else
        requestScrollLater(*returnID);
}

// MARK: view modes

void CatalogBrowserModel::switchViewMode(BrowserViewMode mode)
{
    if (mode == BrowserViewMode::media) {
        // The media view needs an item to show, so without a target the mode stays unchanged.
        const std::optional<BrowserItem> target = mediaViewTargetItem();
        if (!target) {
            status_->setStatusText(QStringLiteral("Select an item before opening media view"));
            return;
        }
        enterMediaView(target->id);
        return;
    }
    // Worked out before the mode and the preview item are reset below. It is set only when leaving
    // the media view, so that the browser scrolls to the item last seen there.
    std::optional<Uuid> returnID;
    if (viewMode_ == BrowserViewMode::media)
        returnID = previewItemID_ ? previewItemID_ : selectedItemID_;
    // Nothing here animates: the views take the new mode at their next update.
    setViewMode(mode);
    // The media mode has returned above, so the remembered mode is always one that closeMediaView
    // can go back to.
    assign(previousBrowserViewMode_, mode);
    setPreviewItemID(std::nullopt);
    assign(mediaEntryItemID_, std::nullopt);
    if (returnID)
        requestScrollLater(*returnID);
}

std::optional<BrowserViewMode> CatalogBrowserModel::nextViewMode(const std::vector<BrowserViewMode> &modes) const
{
    if (modes.empty())
        return std::nullopt;
    // Takes the next offered mode and wraps at the end: with list and thumbnails offered and
    // thumbnails shown, (1 + 1) % 2 gives 0, the list.
    if (const auto found = std::find(modes.begin(), modes.end(), viewMode_); found != modes.end())
        return modes[std::size_t(found - modes.begin() + 1) % modes.size()];
    // The current mode is not among those offered, so the search goes round this fixed order from
    // its place. In the media view with only thumbnails offered, step 1 gives the list, which is
    // passed over, and step 2 gives thumbnails.
    constexpr BrowserViewMode order[] = {BrowserViewMode::list, BrowserViewMode::thumbnails, BrowserViewMode::media};
    const auto position = std::size_t(std::find(std::begin(order), std::end(order), viewMode_) - std::begin(order));
    for (std::size_t step = 1; step <= 3; ++step) {
        const BrowserViewMode candidate = order[(position + step) % 3];
        if (std::find(modes.begin(), modes.end(), candidate) != modes.end())
            return candidate;
    }
    return modes.front();
}

void CatalogBrowserModel::enterMediaView(const Uuid &id)
{
    // While a presenter session runs the request is ignored, and selection, preview and mode stay
    // unchanged.
    if (presenterSessionStartedAt_)
        return;
    // An item that is already the whole selection is not selected again, which would also reset
    // the anchor.
    const bool onlySelected = selectedItemID_ == id && selectedItemIDs_.size() == 1 && selectedItemIDs_.contains(id);
    if (!onlySelected)
        selectItem(id);
    // Skipped when the media view is already open. Otherwise the remembered mode would become the
    // media view itself, and closing it would lead nowhere.
    if (viewMode_ != BrowserViewMode::media)
        assign(previousBrowserViewMode_, viewMode_);
    assign(mediaEntryItemID_, std::optional<Uuid>(id));
    setPreviewItemID(id);
    setViewMode(BrowserViewMode::media);
}

void CatalogBrowserModel::closeMediaView()
{
    // Read before the preview item is cleared below.
    const std::optional<Uuid> returnID = previewItemID_ ? previewItemID_ : selectedItemID_;
    setViewMode(previousBrowserViewMode_);
    setPreviewItemID(std::nullopt);
    assign(mediaEntryItemID_, std::nullopt);
    if (returnID)
        requestScrollLater(*returnID);
}

// Picks the item the media view opens with. In a presentation the choice is limited to its rows,
// so a presentation without rows gives nothing even if a catalog item is selected.
std::optional<BrowserItem> CatalogBrowserModel::mediaViewTargetItem()
{
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        const PresentationRows &rows = *sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return std::nullopt;
        if (selectedPresentationEntryID_) {
            if (const PresentationBrowserItem *row = rowOfEntry(rows.rows, *selectedPresentationEntryID_))
                return row->item;
        }
        // Only one member of the set is tried, and since the set has no order it may be any of
        // them. If it has no row, the first row is used.
        if (!selectedPresentationEntryIDs_.empty()) {
            if (const PresentationBrowserItem *row = rowOfEntry(rows.rows, *selectedPresentationEntryIDs_.begin()))
                return row->item;
        }
        return rows.rows.front().item;
    }
    if (std::optional<BrowserItem> item = resolveSelectedItem())
        return item;
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    if (!shown.items.empty())
        return shown.items.front();
    return std::nullopt;
}

// Changes only the mode. The preview item and the remembered browsing mode stay as they are,
// unlike in switchViewMode.
void CatalogBrowserModel::setViewModeWithoutAnimation(BrowserViewMode mode)
{
    if (viewMode_ != mode)
        setViewMode(mode);
}

bool CatalogBrowserModel::usesMatrixNavigation() const
{
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    // Goes by the mode beneath the media view, so this stays true while an item of a matrix is
    // open in the media view over the thumbnails.
    return slideshow && slideshow->layout == SavedSlideshowLayout::matrix &&
           browserViewMode() == BrowserViewMode::thumbnails;
}

void CatalogBrowserModel::setPresenterSessionStartedAt(std::optional<CatalogTime> at)
{
    assign(presenterSessionStartedAt_, at);
}

// MARK: label caches and matrix cells

void CatalogBrowserModel::mergeSemanticLabels(const std::unordered_map<Uuid, QStringList> &labels)
{
    if (labels.empty())
        return;
    // New labels replace an item's old ones instead of joining them. With x cached for A, merging
    // y for A and z for B leaves y for A and z for B, and other items keep theirs.
    std::unordered_map<Uuid, QStringList> merged = cachedSemanticLabelsByItemID_;
    for (const auto &[id, texts] : labels)
        merged[id] = texts;
    setCachedSemanticLabelsByItemID(std::move(merged));
    // Has to come before the rebuild, which runs only if needed: forgetting the source key is what
    // makes the caches count as outdated.
    clearSearchCacheSourceKey();
    rebuildSearchCachesIfNeeded();
}

void CatalogBrowserModel::invalidateSearchCaches()
{
    // Labels and ranks are dropped before the rebuild, so that the new caches do not take them in
    // again.
    setCachedSemanticLabelsByItemID({});
    setSemanticRanks({}, std::nullopt);
    clearSearchCacheSourceKey();
    rebuildSearchCachesIfNeeded();
}

std::vector<MatrixNavigationCell>
CatalogBrowserModel::presentationMatrixCells(const SavedSlideshow &slideshow,
                                             const std::vector<PresentationBrowserItem> &rows)
{
    // Other layouts have no cells, and the empty list tells the caller so.
    if (slideshow.layout != SavedSlideshowLayout::matrix)
        return {};
    std::unordered_set<Uuid> rowEntryIDs;
    for (const PresentationBrowserItem &row : rows)
        rowEntryIDs.insert(row.slideshowItem.id);
    SavedSlideshow copy;
    copy.id = Uuid::random();
    copy.title = slideshow.title;
    copy.layout = SavedSlideshowLayout::matrix;
    // All entries go into the normalisation and not just those with a row, so an entry whose item
    // is missing still takes part in the numbering.
    copy.items = slideshow.items;
    copy.createdAt = copy.modifiedAt = catalogNow();
    std::vector<MatrixNavigationCell> cells;
    std::int64_t position = 0;
    for (const SavedSlideshowItem &entry : normalizedEntries(copy)) {
        // An entry without a row gets no cell, but position still moves on. If the second of three
        // entries has no item, the cells carry the positions 0 and 2, so a position is not an
        // index into rows. A row or column that is not set counts as 0.
        if (rowEntryIDs.contains(entry.id))
            cells.push_back({entry.id, entry.row.value_or(0), entry.column.value_or(0), position});
        ++position;
    }
    return cells;
}

// The returned pointer leads into the vector passed in and is valid only as long as that vector is
// unchanged. It is null if no row shows the entry, for example because its item is missing.
const PresentationBrowserItem *CatalogBrowserModel::rowOfEntry(const std::vector<PresentationBrowserItem> &rows,
                                                               const Uuid &entryID) const
{
    for (const PresentationBrowserItem &row : rows) {
        if (row.slideshowItem.id == entryID)
            return &row;
    }
    return nullptr;
}

} // namespace pondlark
