// The window commands with logic of their own.
#include "window/WindowCommandHandlers.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditRemoval.h"
#include "preview/MediaImageZoomController.h"
#include "slideshow/PresenterDualDisplaySession.h"
#include "slideshow/SlideshowPresenter.h"
#include "window/WindowDocumentCommands.h"


namespace pondlark {

namespace WindowCommandHandlers {

// Runs window commands on the controllers and command sets passed in, keeping no state between
// calls. A command whose precondition fails leaves a status text, returns false or does nothing.
// The two constants hold the wording for confirmAndClearSemanticIndexes, and their last field
// decides whether a rebuild follows the clearing.
const SemanticIndexConfirmation clearSemanticIndexes{
    QStringLiteral("Clear semantic indexes?"),
    QStringLiteral("Removes all semantic embeddings and Vision tags so the next build starts from scratch."),
    QStringLiteral("Clear"), false};
const SemanticIndexConfirmation rebuildAllSemanticIndexes{
    QStringLiteral("Rebuild all semantic indexes?"),
    QStringLiteral("Clears all semantic embeddings and Vision tags, then rebuilds both back to back. On a large "
                   "catalog this runs for a few minutes."),
    QStringLiteral("Rebuild"), true};

bool newCatalogInCurrentWindow(CatalogDocumentController &document)
{
    // A refusal returns before the reset, so on false the open document has not been touched and
    // the caller can still turn to another window.
    if (!document.canOpenCatalogInCurrentWindow())
        return false;
    document.resetToNewCatalog(QStringLiteral("New catalog"));
    return true;
}

void showSelectedItems(CatalogBrowserModel &browser)
{
    // With nothing selected the visibility mode stays as it was; switching it anyway would filter
    // by an empty selection.
    if (!browser.selection().hasSelection()) {
        browser.status().setStatusText(QStringLiteral("Select items before showing selected items"));
        return;
    }
    browser.filters().setVisibilityMode(CatalogVisibilityMode::selected, QStringLiteral("Showing selected items"));
}

void deleteSelectedItems(CatalogEditRemoval &removal)
{
    // The set is fetched once and kept in a local because the list is built from its begin and
    // end, which must belong to the same set.
    const std::unordered_set<Uuid> selected =
        removal.context().browser().selection().effectiveSelectedItemIDs();
    removal.deleteSelectedItems(QList<Uuid>(selected.begin(), selected.end()),
                                CatalogEditRemoval::deleteModeKeyboard);
}

void showPresenterControls(const SlideshowPresenter &presenter)
{
    if (!presenter.dualSession || !presenter.dualSession->hud)
        return;
    // Shown again after its close box hid it, and raised, not activated: the keys stay with
    // the presentation.
    presenter.dualSession->hud->show();
    presenter.dualSession->hud->raise();
}

void confirmAndClearSemanticIndexes(const WindowDocumentCommands &document,
                                    const SemanticIndexConfirmation &confirmation)
{
    // The closure and the flag are copied, so the answer can arrive after this call has returned
    // and needs neither reference parameter. With rebuildAllSemanticIndexes, a confirmed package
    // leads to clear(package, true).
    const auto clear = document.clearSemanticIndexes;
    const bool rebuilds = confirmation.rebuilds;
    document.confirmClearSemanticIndexes(confirmation.title, confirmation.message, confirmation.confirmTitle,
                                         [clear, rebuilds](std::optional<QUrl> package) {
                                             // No package means the user declined, and nothing is
                                             // cleared.
                                             if (package)
                                                 clear(*package, rebuilds);
                                         });
}

void zoomMediaImage(MediaImageZoomController &zoom, MediaImageZoomCommand command)
{
    // The zoom is captured by reference and must live until the closure has run; the command is
    // copied.
    ZoomCommandAnimation::shared().run([&zoom, command] { zoom.perform(command); });
}

} // namespace WindowCommandHandlers

} // namespace pondlark
