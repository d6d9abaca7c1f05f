// The presentation commands the window's menus enable and run: the deck export's flag and the
// shuffle of the open presentation.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "export/PowerPointExportCommand.h"
#include "presentations/PresentationOrderEditing.h"

namespace pondlark {

namespace {

// Enables and hands over the deck export, and shuffles the presentation that is open in the
// browser. The shuffle copies what it needs from the stored presentation, registers an undo
// holding the old entries, writes the new order, announces the change and lastly sets the scroll
// target and status text. A refusal sets only the status text.
const QString shuffleActionName = QStringLiteral("Shuffle Order");

} // namespace

bool SlideshowLibraryController::canExportPowerPointDeck() const
{
    // Tests only that an id is set, not that a presentation with that id is still stored.
    return browser.filters().activeSavedSlideshowID().has_value();
}

void SlideshowLibraryController::exportPowerPointDeck(const Uuid &id)
{
    PowerPointExportCommand::run(id, session.get(), status);
}

void SlideshowLibraryController::shuffleActivePresentationOrder()
{
    const std::optional<std::size_t> index = activeSavedSlideshowIndex();
    if (!index) {
        status.setStatusText(QStringLiteral("Open a saved presentation before shuffling its order"));
        return;
    }
    // Points into the session's own list, so it is read only before the write below; id, name and
    // entries are copied out.
    const SavedSlideshow *found = &session->savedSlideshows()[*index];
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
    // An unchanged order leaves no undo step and no new modification time.
    if (shuffled == previous)
        return;
    registerPresentationUndo(shuffleActionName, [id, previous](SlideshowLibraryController &self) {
        self.restorePresentationLayout(previous, id, shuffleActionName);
    });
    // Read before the entries are moved away by the write.
    const std::optional<Uuid> first = shuffled.front().id;
    const std::size_t count = shuffled.size();
    writePresentationItems(*findSavedSlideshowIndex(id), std::move(shuffled));
    notePresentationsChanged();
    browser.presentationSelection().setPresentationScrollTargetEntryID(first);
    status.setStatusText(QStringLiteral("Shuffled presentation ") + name + QStringLiteral(" (") +
                         QString::number(count) +
                         QStringLiteral(" items); choose Shuffle Order again for another order, Undo to go back"));
}

} // namespace pondlark
