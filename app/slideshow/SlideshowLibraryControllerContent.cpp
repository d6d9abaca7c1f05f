// The commands that change what a presentation holds: its layout, its entries replaced or added
// to, and their order.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"

#include <algorithm>
#include <unordered_map>

namespace pondlark {

namespace {

// Changes what a stored presentation holds: its layout, its whole content, added entries or their
// order. Each command looks up the position by id, writes through the controller's shared steps
// and then calls notePresentationsChanged. Conversion and reordering register an undo before they
// write. Where showPresentation runs, the command's own status text is set after it, since
// showPresentation sets a text too. A position stays valid only while the list of presentations
// keeps its order and length.
const QString convertActionName = QStringLiteral("Convert Presentation");
const QString reorderActionName = QStringLiteral("Reorder Presentation");
const QString goneText = QStringLiteral("Presentation no longer exists");

QString layoutWord(SavedSlideshowLayout layout)
{
    return layoutTitle(layout).toLower();
}

} // namespace

void SlideshowLibraryController::convertPresentationLayout(const Uuid &id, SavedSlideshowLayout target)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(goneText);
        return;
    }
    // A normalised copy, so it outlives the change to the list and doubles as the undo snapshot.
    const SavedSlideshow previous = normalizeSavedSlideshow(session->savedSlideshows()[*index]);
    const QString name = previous.qualifiedTitle();
    if (previous.layout == target) {
        status.setStatusText(name + QStringLiteral(" is already a ") + layoutWord(target) +
                             QStringLiteral(" presentation"));
        return;
    }
    SavedSlideshow converted = previous;
    converted.layout = target;
    // Old cells are discarded either way. Going to a matrix, three entries get row 0 and columns
    // 0, 1 and 2; going to linear, row and column are emptied.
    for (std::size_t position = 0; position < converted.items.size(); ++position) {
        SavedSlideshowItem &entry = converted.items[position];
        const bool matrix = target == SavedSlideshowLayout::matrix;
        entry.row = matrix ? std::optional<std::int64_t>(0) : std::nullopt;
        entry.column = matrix ? std::optional<std::int64_t>(std::int64_t(position)) : std::nullopt;
    }
    converted.modifiedAt = catalogNow();
    // The whole presentation is captured, because restorePresentationLayout brings back only the
    // entries and would leave the layout converted.
    registerPresentationUndo(convertActionName, [previous](SlideshowLibraryController &self) {
        self.restorePresentation(previous, convertActionName);
    });
    // Written straight into the list rather than through changeStoredPresentation, as the
    // modification time is already set on the copy.
    changeSavedSlideshows(
        [&](std::vector<SavedSlideshow> &slideshows) { slideshows[*index] = normalizeSavedSlideshow(converted); });
    notePresentationsChanged();
    showPresentation(id);
    status.setStatusText(QStringLiteral("Converted ") + name + QStringLiteral(" to ") + layoutWord(target) +
                         QStringLiteral(" presentation"));
}

void SlideshowLibraryController::replaceFromDisplayed(const Uuid &id, bool selectedOnly, const QString &emptyStatus)
{
    // Read once, so the emptiness test and the replacement see the same items.
    const std::vector<BrowserItem> items = displayedItems(selectedOnly);
    if (items.empty()) {
        status.setStatusText(emptyStatus);
        return;
    }
    replaceItems(id, items, selectedOnly ? QStringLiteral("selected") : QStringLiteral("visible"));
}

void SlideshowLibraryController::replaceItemsFromSelection(const Uuid &id)
{
    replaceFromDisplayed(id, true, QStringLiteral("Select items before replacing presentation contents"));
}

void SlideshowLibraryController::replaceItemsFromVisibleItems(const Uuid &id)
{
    replaceFromDisplayed(id, false, QStringLiteral("Show items before replacing presentation contents"));
}

void SlideshowLibraryController::replaceItems(const Uuid &id, const std::vector<BrowserItem> &items,
                                              const QString &sourceWord)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(goneText);
        return;
    }
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    const QString name = stored.qualifiedTitle();
    // The entries are made anew with fresh ids, so entry ids held from before no longer match
    // anything in this presentation. In a matrix the items fill row 0 from column 0. The stored
    // reference is last read here, before the write.
    writePresentationItems(
        *index, makePresentationEntries(itemIDsOf(items), stored.layout == SavedSlideshowLayout::matrix));
    browser.presentationSelection().rememberSavedSlideshowReturnItem();
    browser.filters().setActiveSavedSlideshowID(id);
    notePresentationsChanged();
    showPresentation(id);
    status.setStatusText(QStringLiteral("Replaced ") + name + QStringLiteral(" with ") +
                         countedText(std::int64_t(items.size()), sourceWord + QStringLiteral(" item")));
}

bool SlideshowLibraryController::addSelectedItemsToPresentation(const std::vector<Uuid> &itemIDs, const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(goneText);
        return false;
    }
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    if (wanted.empty()) {
        status.setStatusText(QStringLiteral("Select items before adding to a presentation"));
        return false;
    }
    // Walking the session's items rather than the given ids puts the additions in the session's
    // order, counts an id given twice once and drops ids the session does not hold.
    std::vector<Uuid> adding;
    for (const BrowserItem &item : session->items()) {
        if (wanted.contains(item.id))
            adding.push_back(item.id);
    }
    if (adding.empty()) {
        status.setStatusText(QStringLiteral("Selected item") + (wanted.size() == 1 ? QString() : QStringLiteral("s")) +
                             QStringLiteral(" not found in the catalog"));
        return false;
    }
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    const bool matrix = stored.layout == SavedSlideshowLayout::matrix;
    std::vector<SavedSlideshowItem> added = makePresentationEntries(adding, matrix);
    if (matrix) {
        // Past the last used column, so that no new entry lands on a taken cell.
        std::int64_t next = 0;
        // With stored columns 0 and 3, next becomes 4, and two additions made for columns 0 and 1
        // land in 4 and 5, both in row 0. With no stored column they keep theirs.
        for (const SavedSlideshowItem &entry : stored.items) {
            if (entry.column)
                next = std::max(next, *entry.column + 1);
        }
        for (SavedSlideshowItem &entry : added)
            entry.column = *entry.column + next;
    }
    std::vector<SavedSlideshowItem> items = stored.items;
    items.insert(items.end(), added.begin(), added.end());
    writePresentationItems(*index, std::move(items));

    // Only the open presentation has its selection moved to the additions; with none open the
    // comparison is false. The added list is not empty here, so front() is valid.
    if (browser.filters().activeSavedSlideshowID() == id) {
        const SavedSlideshowItem &first = added.front();
        BrowserPresentationSelection &selection = browser.presentationSelection();
        std::unordered_set<Uuid> entryIDs;
        std::unordered_set<Uuid> addedItemIDs;
        for (const SavedSlideshowItem &entry : added) {
            entryIDs.insert(entry.id);
            addedItemIDs.insert(entry.itemID);
        }
        selection.setSelectedPresentationEntryID(first.id);
        selection.setSelectedPresentationEntryIDs(std::move(entryIDs));
        selection.setPresentationSelectionAnchorEntryID(first.id);
        selection.setPresentationScrollTargetEntryID(first.id);
        browser.selection().setSelectedItemID(first.itemID);
        browser.selection().setSelectedItemIDs(std::move(addedItemIDs));
        browser.selection().setSelectionAnchorItemID(first.itemID);
    }
    notePresentationsChanged();
    const std::optional<std::size_t> after = findSavedSlideshowIndex(id);
    const QString name = after ? session->savedSlideshows()[*after].qualifiedTitle() : QString();
    status.setStatusText(QStringLiteral("Added ") + countedText(std::int64_t(added.size()), QStringLiteral("item")) +
                         QStringLiteral(" to ") + name);
    return true;
}

// False means nothing was written: no open presentation, no known entry id, or the same order as
// before.
bool SlideshowLibraryController::reorderPresentation(const std::vector<Uuid> &entryIDs)
{
    const std::optional<Uuid> id = browser.filters().activeSavedSlideshowID();
    const std::optional<std::size_t> index = id ? findSavedSlideshowIndex(*id) : std::nullopt;
    if (!index) {
        status.setStatusText(QStringLiteral("Open a saved presentation before reordering"));
        return false;
    }
    const std::vector<SavedSlideshowItem> &current = session->savedSlideshows()[*index].items;
    // The first entry holding an id wins; a later one with the same id is not found by id and
    // keeps its place among the leftovers.
    std::unordered_map<Uuid, std::size_t> positionByID;
    for (std::size_t position = 0; position < current.size(); ++position)
        positionByID.try_emplace(current[position].id, position);
    std::vector<bool> taken(current.size(), false);
    std::vector<SavedSlideshowItem> reordered;
    reordered.reserve(current.size());
    // Unknown and repeated ids are passed over. With stored A, B, C, D and given C, X, C, A, this
    // yields C, A and the loop below appends B, D, so no entry is lost.
    for (const Uuid &entryID : entryIDs) {
        const auto found = positionByID.find(entryID);
        if (found == positionByID.end() || taken[found->second])
            continue;
        taken[found->second] = true;
        reordered.push_back(current[found->second]);
    }
    if (reordered.empty())
        return false;
    for (std::size_t position = 0; position < current.size(); ++position) {
        if (!taken[position])
            reordered.push_back(current[position]);
    }
    if (reordered == current)
        return false;
    const Uuid presentationID = *id;
    // The reference current points into the session's list, so the undo takes its own copy before
    // the write replaces those entries.
    registerPresentationUndo(reorderActionName, [previous = current, presentationID](SlideshowLibraryController &self) {
        self.restorePresentationLayout(previous, presentationID, reorderActionName);
    });
    const QString name = session->savedSlideshows()[*index].qualifiedTitle();
    // A second copy, since the write takes the first one and the scroll step may still need its
    // front entry.
    const std::vector<SavedSlideshowItem> order = reordered;
    writePresentationItems(*index, std::move(reordered));
    notePresentationsChanged();
    scrollToSelectedEntryOr(order);
    status.setStatusText(QStringLiteral("Reordered presentation ") + name);
    return true;
}

} // namespace pondlark
