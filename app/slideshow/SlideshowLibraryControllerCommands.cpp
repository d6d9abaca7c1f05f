// The presentation commands the window's menus enable and run: order moves, order documents, the
// shuffle of the open presentation and the restore its undo runs.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "export/PowerPointExportCommand.h"
#include "presentations/PresentationOrderEditing.h"

#include <algorithm>

namespace pondlark {

namespace {

const QString shuffleActionName = QStringLiteral("Shuffle Order");

const SavedSlideshow *findSlideshow(const CatalogDocumentSession *session, const std::optional<Uuid> &id)
{
    if (!session || !id)
        return nullptr;
    for (const SavedSlideshow &slideshow : session->savedSlideshows()) {
        if (slideshow.id == *id)
            return &slideshow;
    }
    return nullptr;
}

} // namespace

void SlideshowLibraryController::removeSelectedEntriesFromPresentation()
{
    if (!findSlideshow(session.get(), browser.filters().activeSavedSlideshowID()))
        status.setStatusText(QStringLiteral("Open a saved presentation before removing items from it"));
}

std::set<PresentationOrderMove> SlideshowLibraryController::availableOrderMoves() const
{
    const SavedSlideshow *slideshow = findSlideshow(session.get(), browser.filters().activeSavedSlideshowID());
    if (!slideshow || slideshow->layout != SavedSlideshowLayout::linear)
        return {};
    const std::unordered_set<Uuid> selected = browser.presentationSelection().effectiveSelectedPresentationEntryIDs();
    if (selected.empty())
        return {};
    std::set<PresentationOrderMove> moves;
    for (const PresentationOrderMove move : allPresentationOrderMoves) {
        if (PresentationOrderEditing::changesOrder(slideshow->items, selected, move))
            moves.insert(move);
    }
    return moves;
}

bool SlideshowLibraryController::canExportCurrentOrder() const
{
    return browser.filters().activeSavedSlideshowID().has_value() || !browser.displayed().displayedSnapshot().items.empty();
}

std::optional<SlideshowLibraryController::OrderDocument> SlideshowLibraryController::currentOrderDocument() const
{
    if (const SavedSlideshow *slideshow = findSlideshow(session.get(), browser.filters().activeSavedSlideshowID())) {
        if (slideshow->items.empty())
            return std::nullopt;
        OrderDocument document{slideshow->qualifiedTitle(), {}};
        for (const SavedSlideshowItem &entry : slideshow->items)
            document.itemIDs.push_back(entry.itemID);
        return document;
    }
    const std::vector<BrowserItem> &shown = browser.displayed().displayedSnapshot().items;
    const std::unordered_set<Uuid> selected = browser.selection().effectiveSelectedItemIDs();
    OrderDocument document{selected.empty() ? QStringLiteral("Visible Items") : QStringLiteral("Selection"), {}};
    for (const BrowserItem &item : shown) {
        if (selected.empty() || selected.contains(item.id))
            document.itemIDs.push_back(item.id);
    }
    if (document.itemIDs.empty())
        return std::nullopt;
    return document;
}

bool SlideshowLibraryController::canExportPowerPointDeck() const
{
    return browser.filters().activeSavedSlideshowID().has_value();
}

void SlideshowLibraryController::exportPowerPointDeck(const Uuid &id)
{
    PowerPointExportCommand::run(id, session.get(), status);
}

void SlideshowLibraryController::shuffleActivePresentationOrder()
{
    const SavedSlideshow *found = findSlideshow(session.get(), browser.filters().activeSavedSlideshowID());
    if (!found) {
        status.setStatusText(QStringLiteral("Open a saved presentation before shuffling its order"));
        return;
    }
    const Uuid id = found->id;
    const QString name = found->qualifiedTitle();
    const std::vector<SavedSlideshowItem> previous = found->items;
    if (previous.size() < 2) {
        status.setStatusText(name + QStringLiteral(" needs at least two items to shuffle"));
        return;
    }
    std::vector<SavedSlideshowItem> shuffled = PresentationOrderEditing::shuffled(previous, shuffleSource);
    if (found->layout == SavedSlideshowLayout::matrix)
        shuffled = PresentationOrderEditing::keepingMatrixPositions(shuffled, previous);
    if (shuffled == previous)
        return;
    registerPresentationUndo(shuffleActionName, [id, previous](SlideshowLibraryController &self) {
        self.restorePresentationLayout(previous, id, shuffleActionName);
    });
    const std::optional<Uuid> first = shuffled.front().id;
    const std::size_t count = shuffled.size();
    writePresentationItems(*findSavedSlideshowIndex(id), std::move(shuffled));
    browser.noteCatalogChanged();
    browser.presentationSelection().setPresentationScrollTargetEntryID(first);
    status.setStatusText(QStringLiteral("Shuffled presentation ") + name + QStringLiteral(" (") +
                         QString::number(count) +
                         QStringLiteral(" items); choose Shuffle Order again for another order, Undo to go back"));
}

} // namespace pondlark
