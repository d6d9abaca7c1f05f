// The steps every presentation command shares, and the commands that create, show and restore a
// presentation as a whole.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/Alert.h"
#include "platform/UndoManager.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace pondlark {

namespace {

// Holds the steps the presentation commands are built from, together with creating, showing and
// restoring a whole presentation. A change of entries goes from writePresentationItems through
// changeStoredPresentation to changeSavedSlideshows, which hands it to the session;
// notePresentationsChanged is a separate call that the command makes after its write. Creation
// collects displayed items, asks for a title and appends only when the answer arrives for the same
// session. Undo actions come back through restorePresentation or restorePresentationLayout, each
// of which registers the opposite step before writing.
std::optional<Uuid> sessionIDOf(const std::shared_ptr<CatalogDocumentSession> &session)
{
    return session ? std::optional<Uuid>(session->id()) : std::nullopt;
}

// The values of a list parallel to the displayed items (the items, their ids) whose item is
// selected, in display order. Each test of an id waits on memory far more than it computes, so in
// parallel the slices of a large display overlap those waits.
template <class Value>
std::vector<Value> selectedOf(const BrowserDisplayedItemsSnapshot &shown, const std::vector<Value> &values,
                              const BrowserSelection &selection, bool inParallel)
{
    const std::optional<Uuid> &single = selection.selectedItemID();
    // The single id counts only while the set of ids is empty, so a selection known only by its
    // primary item still yields that item. Otherwise the set is used and no copy of it is made.
    const std::unordered_set<Uuid> onlySingle = single && selection.selectedItemIDs().empty()
                                                    ? std::unordered_set<Uuid>{*single}
                                                    : std::unordered_set<Uuid>{};
    const std::unordered_set<Uuid> &selected = onlySingle.empty() ? selection.selectedItemIDs() : onlySingle;
    if (selected.empty())
        return {};
    constexpr std::size_t positionsPerSlice = 4096;
    // Rounds up: 10,000 values give three slices, starting at 0, 4,096 and 8,192, the last one cut
    // off at 10,000.
    const std::size_t slices = (values.size() + positionsPerSlice - 1) / positionsPerSlice;
    // Holds char rather than bool: a vector of bool packs several flags into one byte, which
    // slices on different threads could not write independently.
    std::vector<char> marked(values.size(), 0);
    parallelFor(slices, inParallel ? physicalCoreCount() : 1, [&](std::size_t slice) {
        const std::size_t end = std::min(values.size(), (slice + 1) * positionsPerSlice);
        // The id at a position stands for the value at that position, so values must not be longer
        // than shown.itemIDs or ordered otherwise.
        for (std::size_t position = slice * positionsPerSlice; position < end; ++position)
            marked[position] = selected.contains(shown.itemIDs[position]) ? 1 : 0;
    });
    std::vector<Value> kept;
    kept.reserve(std::min(selected.size(), values.size()));
    // A single pass after the parallel one keeps the display order whatever order the slices
    // finished in.
    for (std::size_t position = 0; position < values.size(); ++position) {
        if (marked[position])
            kept.push_back(values[position]);
    }
    return kept;
}

} // namespace

// MARK: shared steps

QString SlideshowLibraryController::countedText(std::int64_t count, const QString &noun)
{
    // Adds a plain s unless the count is 1: 0 items, 1 item, 3 selected items. The noun must
    // therefore form its plural that way.
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// A linear search that returns the first match, or nothing without a session. The position holds
// only until presentations are inserted, removed or reordered, so code that waits for an answer
// must look it up again.
std::optional<std::size_t> SlideshowLibraryController::findSavedSlideshowIndex(const Uuid &id) const
{
    if (!session)
        return std::nullopt;
    const std::vector<SavedSlideshow> &slideshows = session->savedSlideshows();
    for (std::size_t index = 0; index < slideshows.size(); ++index) {
        if (slideshows[index].id == id)
            return index;
    }
    return std::nullopt;
}

// An id can be set for a presentation that is no longer stored; that gives nothing as well, like
// no id at all.
std::optional<std::size_t> SlideshowLibraryController::activeSavedSlideshowIndex() const
{
    const std::optional<Uuid> &id = browser.filters().activeSavedSlideshowID();
    return id ? findSavedSlideshowIndex(*id) : std::nullopt;
}

// Built anew on every call by walking all items, so callers needing several tests should keep the
// result.
std::unordered_set<Uuid> SlideshowLibraryController::sessionItemIDs() const
{
    std::unordered_set<Uuid> ids;
    if (!session)
        return ids;
    ids.reserve(session->items().size());
    for (const BrowserItem &item : session->items())
        ids.insert(item.id);
    return ids;
}

void SlideshowLibraryController::changeSavedSlideshows(const std::function<void(std::vector<SavedSlideshow> &)> &change)
{
    // Callers go through here rather than to the session so that each write is wrapped by
    // writeLocally.
    writeLocally(browser, [&] { session->changeSavedSlideshows(change); });
}

void SlideshowLibraryController::changeStoredPresentation(std::size_t index,
                                                          const std::function<void(SavedSlideshow &)> &change)
{
    changeSavedSlideshows([&](std::vector<SavedSlideshow> &slideshows) {
        // The index is not checked: callers pass one they have just looked up. The modification
        // time is set after the change, so a change that replaces the whole presentation, as
        // restorePresentation does, still ends with the present time.
        SavedSlideshow &stored = slideshows[index];
        change(stored);
        stored.modifiedAt = catalogNow();
    });
}

void SlideshowLibraryController::notePresentationsChanged()
{
    browser.noteCatalogChanged(false);
}

void SlideshowLibraryController::writePresentationItems(std::size_t index, std::vector<SavedSlideshowItem> items)
{
    // The change moves from items, so it fits a single run only.
    changeStoredPresentation(index, [&](SavedSlideshow &stored) { stored.items = std::move(items); });
}

void SlideshowLibraryController::registerPresentationUndo(const QString &actionName,
                                                          std::function<void(SlideshowLibraryController &)> action)
{
    // Without an undo manager of this class the command goes on and just leaves no undo step.
    auto *manager = qobject_cast<UndoManager *>(undo.undoManager.data());
    if (!manager)
        return;
    // The undo step can outlive the controller; the weak pointer turns null then and the step does
    // nothing.
    QPointer<SlideshowLibraryController> weak(this);
    manager->registerUndo(undo.undoProxy.get(), [weak, action = std::move(action)] {
        if (weak)
            action(*weak);
    });
    manager->setActionName(actionName);
}

// Each entry gets a fresh random id, so the same item can be present more than once and still be
// told apart. In matrix form the items line up in row 0, the third in column 2.
std::vector<SavedSlideshowItem>
SlideshowLibraryController::makePresentationEntries(const std::vector<Uuid> &itemIDs, bool matrix)
{
    std::vector<SavedSlideshowItem> entries;
    entries.reserve(itemIDs.size());
    for (std::size_t position = 0; position < itemIDs.size(); ++position) {
        SavedSlideshowItem entry{Uuid::random(), itemIDs[position], std::nullopt, std::nullopt, std::nullopt};
        if (matrix) {
            entry.row = 0;
            entry.column = std::int64_t(position);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<Uuid> SlideshowLibraryController::itemIDsOf(const std::vector<BrowserItem> &items)
{
    std::vector<Uuid> ids;
    ids.reserve(items.size());
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    return ids;
}

void SlideshowLibraryController::resetBrowserForPresentation()
{
    BrowserViewFilters &filters = browser.filters();
    // Leaves the presentation itself alone: the caller opens the one it shows.
    filters.clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), false);
    filters.setQuickFilter(std::nullopt);
    filters.setVisibilityMode(CatalogVisibilityMode::all);
    filters.clearVisualSimilarity();
}

void SlideshowLibraryController::scrollToSelectedEntryOr(const std::vector<SavedSlideshowItem> &items)
{
    BrowserPresentationSelection &selection = browser.presentationSelection();
    // With no entry selected, an empty list clears the scroll target.
    if (selection.selectedPresentationEntryID())
        selection.setPresentationScrollTargetEntryID(selection.selectedPresentationEntryID());
    else
        selection.setPresentationScrollTargetEntryID(items.empty() ? std::nullopt : std::optional(items.front().id));
}

std::vector<BrowserItem> SlideshowLibraryController::displayedItems(bool selectedOnly)
{
    browser.scheduleSmartEvaluationIfNeeded();
    const BrowserDisplayedItemsSnapshot &shown = browser.displayed().displayedSnapshot();
    return selectedOnly ? selectedOf(shown, shown.items, browser.selection(), parallelSelectionLookup)
                        : shown.items;
}

// Works on the ids alone, so the whole items are not copied when only ids are wanted.
std::vector<Uuid> SlideshowLibraryController::displayedItemIDs(bool selectedOnly)
{
    browser.scheduleSmartEvaluationIfNeeded();
    const BrowserDisplayedItemsSnapshot &shown = browser.displayed().displayedSnapshot();
    return selectedOnly ? selectedOf(shown, shown.itemIDs, browser.selection(), parallelSelectionLookup)
                        : shown.itemIDs;
}

// MARK: undo targets

void SlideshowLibraryController::restorePresentation(const SavedSlideshow &snapshot, const QString &actionName)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(snapshot.id);
    if (!index)
        return;
    const SavedSlideshow &current = session->savedSlideshows()[*index];
    // Nothing to restore means no undo step either, so a repeated restore does not fill the undo
    // stack with steps that change nothing.
    if (current == snapshot)
        return;
    // The reference current points into the session; the capture copies the presentation before
    // the write below overwrites it. Running the captured step later registers the state restored
    // here in turn, which lets undo and redo alternate.
    registerPresentationUndo(actionName, [current, actionName](SlideshowLibraryController &self) {
        self.restorePresentation(current, actionName);
    });
    changeStoredPresentation(*index, [&](SavedSlideshow &stored) { stored = normalizeSavedSlideshow(snapshot); });
    // Called before the active id changes, as in the other commands that open a presentation.
    browser.presentationSelection().rememberSavedSlideshowReturnItem();
    browser.filters().setActiveSavedSlideshowID(snapshot.id);
    notePresentationsChanged();
    showPresentation(snapshot.id);
    // Replaces the text showPresentation has just set.
    status.setStatusText(QStringLiteral("Restored presentation"));
}

void SlideshowLibraryController::restorePresentationLayout(std::vector<SavedSlideshowItem> items, const Uuid &id,
                                                           const QString &actionName)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index)
        return;
    const std::vector<SavedSlideshowItem> &current = session->savedSlideshows()[*index].items;
    if (current == items)
        return;
    registerPresentationUndo(actionName, [current, id, actionName](SlideshowLibraryController &self) {
        self.restorePresentationLayout(current, id, actionName);
    });
    // Kept for the scroll step, since the write moves items away.
    const std::vector<SavedSlideshowItem> given = items;
    writePresentationItems(*index, std::move(items));
    browser.presentationSelection().rememberSavedSlideshowReturnItem();
    browser.filters().setActiveSavedSlideshowID(id);
    notePresentationsChanged();
    scrollToSelectedEntryOr(given);
    status.setStatusText(QStringLiteral("Restored presentation layout"));
}

// MARK: show

void SlideshowLibraryController::showPresentation(const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(QStringLiteral("Presentation no longer exists"));
        // Clears the active id, so the browser is not left filtered to a presentation that cannot
        // be found.
        browser.filters().setActiveSavedSlideshowID(std::nullopt);
        return;
    }
    // A normalised copy: opening works on it and does not write it back.
    const SavedSlideshow slideshow = normalizeSavedSlideshow(session->savedSlideshows()[*index]);
    browser.presentationSelection().rememberSavedSlideshowReturnItem();
    const OpenedRows rows = openPresentation(slideshow);
    QString text = QStringLiteral("Showing presentation ") + slideshow.qualifiedTitle() + QStringLiteral(": ") +
                   countedText(rows.count, QStringLiteral("item"));
    // The missing part is added only when there is any, as in: 3 items, skipped 1 missing
    // reference.
    if (rows.missing > 0)
        text += QStringLiteral(", skipped ") + countedText(rows.missing, QStringLiteral("missing reference"));
    status.setStatusText(text);
}

SlideshowLibraryController::OpenedRows SlideshowLibraryController::openPresentation(const SavedSlideshow &slideshow)
{
    BrowserPresentationSelection &selection = browser.presentationSelection();
    resetBrowserForPresentation();
    browser.filters().setActiveSavedSlideshowID(slideshow.id);
    if (slideshow.layout == SavedSlideshowLayout::matrix) {
        browser.setViewMode(BrowserViewMode::thumbnails);
        browser.setPreviousBrowserViewMode(BrowserViewMode::thumbnails);
    }
    const BrowserPresentationSelection::PresentationRows rows = selection.presentationBrowserItems(slideshow);
    if (!rows.rows.empty()) {
        // The rows are local, so the pointer given to selectPresentationEntry is good only for
        // that call.
        selection.selectPresentationEntry(&rows.rows.front());
        browser.selection().setPreviewItemID(rows.rows.front().slideshowItem.itemID);
    } else {
        selection.selectPresentationEntry(nullptr);
        browser.selection().setPreviewItemID(std::nullopt);
    }
    return {std::int64_t(rows.rows.size()), rows.missingCount};
}

// MARK: create

QString SlideshowLibraryController::defaultPresentationTitle() const
{
    QSet<QString> taken;
    const std::vector<SavedSlideshow> none;
    const std::vector<SavedSlideshow> &slideshows = session ? session->savedSlideshows() : none;
    for (const SavedSlideshow &slideshow : slideshows)
        taken.insert(slideshow.title.toLower());
    // Starts one past the number of presentations and compares in lower case. With two stored,
    // titled Trip and presentation 3, it starts at 3, finds that taken and returns Presentation 4.
    std::int64_t number = std::int64_t(slideshows.size()) + 1;
    while (taken.contains(QStringLiteral("presentation ") + QString::number(number)))
        ++number;
    return QStringLiteral("Presentation ") + QString::number(number);
}

void SlideshowLibraryController::createFromDisplayed(bool selectedOnly, bool matrix, const QString &emptyStatus)
{
    std::vector<Uuid> itemIDs = displayedItemIDs(selectedOnly);
    if (itemIDs.empty()) {
        status.setStatusText(emptyStatus);
        return;
    }
    createPresentation(std::move(itemIDs),
                       selectedOnly ? QStringLiteral("selected") : QStringLiteral("visible"), matrix);
}

void SlideshowLibraryController::createPresentationFromSelection()
{
    createFromDisplayed(true, false, QStringLiteral("Select items before creating a presentation"));
}

void SlideshowLibraryController::createPresentationFromVisibleItems()
{
    createFromDisplayed(false, false, QStringLiteral("Show items before creating a presentation"));
}

void SlideshowLibraryController::createMatrixPresentationFromSelection()
{
    createFromDisplayed(true, true, QStringLiteral("Select items before creating a matrix presentation"));
}

void SlideshowLibraryController::createMatrixPresentationFromVisibleItems()
{
    createFromDisplayed(false, true, QStringLiteral("Show items before creating a matrix presentation"));
}

void SlideshowLibraryController::createPresentation(std::vector<Uuid> itemIDs, const QString &sourceWord,
                                                    bool matrix)
{
    if (!session)
        return;
    AlertContent content = promptContent(
        matrix ? QStringLiteral("New Matrix Presentation") : QStringLiteral("New Presentation"),
        QStringLiteral("Enter a title for this presentation."), QStringLiteral("Create"),
        AlertTextField{defaultPresentationTitle(), QStringLiteral("Presentation"), 320});
    // The ids are moved into the callback, so later changes of the selection or display do not
    // alter what is created.
    askThen(std::move(content), true,
            [itemIDs = std::move(itemIDs), sourceWord, matrix](SlideshowLibraryController &self,
                                                               const QString &typed) {
                // Trimmed before the test, so a title of spaces alone is refused; the prompt is
                // not shown again.
                const QString title = typed.trimmed();
                if (title.isEmpty()) {
                    self.status.setStatusText(QStringLiteral("Enter a presentation title"));
                    return;
                }
                self.appendPresentation(itemIDs, sourceWord, matrix, title);
            });
}

AlertContent SlideshowLibraryController::promptContent(const QString &message, const QString &informative,
                                                       const QString &confirm, std::optional<AlertTextField> field)
{
    AlertContent content;
    // The kind of alert follows from the text field: a prompt for text is informational, a bare
    // confirmation is a warning.
    content.style = field ? AlertStyle::informational : AlertStyle::warning;
    content.messageText = message;
    content.informativeText = informative;
    // The confirming button must stay first, because askThen acts only on the first button's
    // response.
    content.buttonTitles = {confirm, QStringLiteral("Cancel")};
    content.textField = std::move(field);
    return content;
}

std::optional<SavedSlideshow> SlideshowLibraryController::foundPresentation(const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(QStringLiteral("Presentation no longer exists"));
        return std::nullopt;
    }
    // A normalised copy, so the caller may keep it while the list changes.
    return normalizeSavedSlideshow(session->savedSlideshows()[*index]);
}

void SlideshowLibraryController::askThen(AlertContent content, bool withField,
                                         std::function<void(SlideshowLibraryController &, const QString &)> confirmed)
{
    // The answer comes after other queued work has run: a reload may have replaced the session.
    QPointer<SlideshowLibraryController> self(this);
    const std::optional<Uuid> sessionID = sessionIDOf(session);
    auto answered = [self, sessionID, confirmed = std::move(confirmed)](int response, const QString &typed) {
        // Any of three things drops the answer without a message: another button, a destroyed
        // controller, or a session with a different id. The controller is tested before its
        // session is read.
        if (response != alertFirstButtonReturn || !self || sessionIDOf(self->session) != sessionID)
            return;
        confirmed(*self, typed);
    };
    if (withField)
        Alert::prompt(std::move(content), nullptr, std::move(answered));
    else
        Alert::show(content, nullptr, [answered = std::move(answered)](int response) { answered(response, {}); });
}

void SlideshowLibraryController::askAboutPresentation(
    const Uuid &id, AlertContent content, bool withField,
    std::function<void(SlideshowLibraryController &, std::size_t, const QString &)> confirmed)
{
    askThen(std::move(content), withField,
            [id, confirmed = std::move(confirmed)](SlideshowLibraryController &self, const QString &typed) {
                // Only the id is carried across the wait; the position is looked up after the
                // answer, as presentations may have been added or removed meanwhile.
                const std::optional<std::size_t> index = self.findSavedSlideshowIndex(id);
                if (!index) {
                    self.status.setStatusText(QStringLiteral("Presentation no longer exists"));
                    return;
                }
                confirmed(self, *index, typed);
            });
}

SavedSlideshow SlideshowLibraryController::makeNewPresentation(const QString &title,
                                                               const std::vector<Uuid> &itemIDs, bool matrix,
                                                               std::optional<QString> groupPath) const
{
    // One reading of the clock, so a new presentation's created and modified times are equal.
    const CatalogTime now = catalogNow();
    SavedSlideshow made;
    made.id = Uuid::random();
    made.title = title;
    made.groupPath = std::move(groupPath);
    made.kind = SavedSlideshowKind::manual;
    made.layout = matrix ? SavedSlideshowLayout::matrix : SavedSlideshowLayout::linear;
    // A session must be present here; the presentation starts with its current settings in
    // normalised form.
    made.settings = session->slideshowSettings().normalized();
    made.items = makePresentationEntries(itemIDs, matrix);
    made.createdAt = now;
    made.modifiedAt = now;
    return std::move(made).normalized();
}

void SlideshowLibraryController::appendPresentation(const std::vector<Uuid> &itemIDs,
                                                    const QString &sourceWord, bool matrix,
                                                    const QString &title)
{
    browser.presentationSelection().rememberSavedSlideshowReturnItem();
    SavedSlideshow made = makeNewPresentation(title, itemIDs, matrix, std::nullopt);
    // Id, title and first entry are copied out here because made is moved into the list below. The
    // title is read after normalisation.
    const Uuid id = made.id;
    const QString madeTitle = made.title;
    const std::optional<SavedSlideshowItem> first =
        made.items.empty() ? std::nullopt : std::optional(made.items.front());
    changeSavedSlideshows([&](std::vector<SavedSlideshow> &slideshows) { slideshows.push_back(std::move(made)); });

    browser.filters().setActiveSavedSlideshowID(id);
    if (matrix) {
        browser.setViewMode(BrowserViewMode::thumbnails);
        browser.setPreviousBrowserViewMode(BrowserViewMode::thumbnails);
    }
    // The reset leaves the active id alone, so it may follow the line that sets it.
    resetBrowserForPresentation();
    BrowserPresentationSelection &selection = browser.presentationSelection();
    if (first) {
        selection.setSelectedPresentationEntryID(first->id);
        selection.setSelectedPresentationEntryIDs({first->id});
        selection.setPresentationSelectionAnchorEntryID(first->id);
        browser.selection().selectItem(first->itemID);
    } else {
        selection.clearPresentationSelection();
        browser.selection().selectItem(std::nullopt);
    }
    notePresentationsChanged();
    // Counts the ids handed in, not the entries of the stored presentation.
    status.setStatusText(QStringLiteral("Created ") +
                         (matrix ? QStringLiteral("matrix presentation") : QStringLiteral("presentation")) +
                         u' ' + madeTitle + QStringLiteral(" from ") +
                         countedText(std::int64_t(itemIDs.size()), sourceWord + QStringLiteral(" item")));
}

} // namespace pondlark
