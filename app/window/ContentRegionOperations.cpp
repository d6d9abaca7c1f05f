// The content region's operations over the window's controllers.
#include "window/ContentRegionOperations.h"

#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogEditSets.h"
#include "editing/CatalogEditSidecars.h"
#include "editing/EditContext.h"
#include "editing/ItemClipboardCommands.h"
#include "editing/OriginalFileCommands.h"
#include "editing/SelectedMetadataSyncCommands.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "shell/MainWindowControllers.h"
#include "slideshow/SlideshowLibraryController.h"
#include "window/WindowDocumentCommands.h"

#include <QPointer>

namespace pondlark {

// Each function is filled with one that does nothing, so callers can invoke any of them without a
// check. Since a filled function also counts as present, the region installs the matching
// callbacks and the controls are not disabled for lack of an operation. Queries answer false or
// none.
ContentRegionOperations ContentRegionOperations::inert()
{
    ContentRegionOperations made;
    made.addSelectionToCatalogSet = [](const IDs &, const QString &) {};
    made.removeItemsFromView = [](const IDs &, const QString &) { return false; };
    made.resolveOriginalPaths = [](const IDs &) {};
    made.revealItemsInFinder = [](const IDs &, const Items &) {};
    made.openItems = [](const IDs &, const Items &) {};
    made.copyPathnames = [](const IDs &, const Items &) {};
    made.copyImages = [](const IDs &, const Items &) {};
    made.removeSelectedFromCurrentView = [](const IDs &) {};
    made.deleteSelectedItems = [](const IDs &, int) {};
    made.openOriginals = [](const IDs &, const HelperApplication &, const Items &) {};
    made.chooseApplicationAndOpen = [](const Items &) {};
    made.rotateSelected = [](int) {};
    made.flipSelected = [](bool) {};
    made.setRating = [](int) {};
    made.applySelectedMetadataSync = [](const SelectedSyncReview &, const SelectedSyncFields &) { return false; };
    made.reviewForSelection = []() -> std::optional<SelectedSyncReview> { return std::nullopt; };
    made.addSelectedItemsToPresentation = [](const IDs &, const Uuid &) {};
    made.removeSelectedItemsFromPresentation = [](const IDs &) {};
    made.removeEntries = [](const IDs &) {};
    made.reorderPresentation = [](const IDs &) { return false; };
    made.editMatrixLayout = [](const std::vector<SavedSlideshowItem> &) { return false; };
    made.moveSelectedItems = [](PresentationOrderMove, const IDs &) {};
    made.removeItemFromPresentation = [](const BrowserItem &) {};
    made.exportMedia = [](const IDs &) {};
    made.suggestedOriginalFolder = [](const BrowserItem &) -> std::optional<QUrl> { return std::nullopt; };
    made.grantOriginalAccess = [](const std::optional<QUrl> &) {};
    made.importMedia = [](const QList<QUrl> &) {};
    made.canRenameOriginals = [] { return false; };
    made.renameOriginals = [] {};
    return made;
}

ContentRegionOperations ContentRegionOperations::forControllers(MainWindowControllers &controllers)
{
    // Starting from the inert set means that an operation not replaced below stays callable
    // instead of throwing when invoked.
    ContentRegionOperations made = inert();

    // The controllers live as long as the window and its regions; held weakly all the same.
    QPointer<MainWindowControllers> weak(&controllers);
    // The review comes back type-erased from the sheet. A cast to the wrong type gives null, and
    // then, as when the controllers are gone, the answer is false and nothing is applied.
    made.applySelectedMetadataSync = [weak](const SelectedSyncReview &shown, const SelectedSyncFields &fields) {
        const auto *review = std::any_cast<SelectedMetadataSync::Review>(&shown);
        return weak && review && weak->edit().sidecars().applySelectedMetadataSync(*review, fields);
    };
    // Builds the review from the selection as it is at the time of the call. No controllers, no
    // session or nothing to review all end in none, which the region takes as a reason not to open
    // the sheet.
    made.reviewForSelection = [weak]() -> std::optional<SelectedSyncReview> {
        if (!weak || !weak->document().session())
            return std::nullopt;
        auto review = SelectedMetadataSyncCommands::buildReview(weak->browser(), *weak->document().session());
        if (!review)
            return std::nullopt;
        // The concrete review is wrapped here and unwrapped in applySelectedMetadataSync above;
        // the two types must stay the same or each apply is refused.
        return SelectedSyncReview(std::move(*review));
    };
    made.exportMedia = [weak](const IDs &ids) {
        if (weak)
            exportMediaFromWindow(weak->document(), ids);
    };
    made.addSelectionToCatalogSet = [weak](const IDs &ids, const QString &path) {
        if (weak)
            weak->edit().sets().addItemsToCatalogSet(ids, path);
    };
    made.removeItemsFromView = [weak](const IDs &ids, const QString &path) {
        // The controller returns how many items it removed. A count of 0 becomes false, and the
        // region then explains in the status line why nothing happened.
        return weak && weak->edit().sets().removeItemsFromView(ids, path) > 0;
    };
    made.removeSelectedFromCurrentView = [weak](const IDs &ids) {
        if (weak)
            weak->edit().removal().removeSelectedFromCurrentView(ids);
    };
    made.addSelectedItemsToPresentation = [weak](const IDs &ids, const Uuid &slideshowID) {
        // The region deals in QList, while this controller call takes a std::vector; the copy
        // keeps the order of the ids. The same conversion is made for reordering, removing and
        // moving entries.
        if (weak)
            weak->slideshow().addSelectedItemsToPresentation(std::vector<Uuid>(ids.begin(), ids.end()), slideshowID);
    };
    made.reorderPresentation = [weak](const IDs &entryIDs) {
        // Here the order of the ids is the message itself: it is the new sequence of entries.
        // False means that it was not taken over or that the controllers are gone.
        return weak && weak->slideshow().reorderPresentation(std::vector<Uuid>(entryIDs.begin(), entryIDs.end()));
    };
    made.removeSelectedItemsFromPresentation = [weak](const IDs &ids) {
        // Takes catalog item ids, whereas removeEntries below takes the ids of presentation
        // entries. The two must not be swapped, and the region chooses between them by the kind of
        // view that shows.
        if (weak)
            weak->slideshow().removeSelectedItemsFromPresentation(ids);
    };
    made.removeEntries = [weak](const IDs &entryIDs) {
        if (weak)
            weak->slideshow().removeEntries(std::vector<Uuid>(entryIDs.begin(), entryIDs.end()));
    };
    made.editMatrixLayout = [weak](const std::vector<SavedSlideshowItem> &layout) {
        return weak && weak->slideshow().editMatrixLayout(layout);
    };
    made.moveSelectedItems = [weak](PresentationOrderMove move, const IDs &entryIDs) {
        // The arguments change places: the operation has the move first, the controller the
        // entries first.
        if (weak)
            weak->slideshow().moveSelectedItems(std::vector<Uuid>(entryIDs.begin(), entryIDs.end()), move);
    };
    made.removeItemFromPresentation = [weak](const BrowserItem &item) {
        // The caller knows the catalog item and not its entry, so the controller is left to find
        // the entry by the item's id.
        if (weak)
            weak->slideshow().removeEntryShowingItem(item.id);
    };
    made.deleteSelectedItems = [weak](const IDs &ids, int mode) {
        // The mode is passed through unchanged; the region sends 0 for removing from the catalog
        // and 1 for moving to the Trash.
        if (weak)
            weak->edit().removal().deleteSelectedItems(ids, mode);
    };
    made.copyPathnames = [weak](const IDs &ids, const Items &items) {
        if (weak)
            weak->edit().clipboard().copyPathnames(ids, items);
    };
    made.copyImages = [weak](const IDs &ids, const Items &items) {
        // The function that finds an item's original is handed in, and it is a different one from
        // that used for revealing and opening.
        if (weak)
            weak->edit().clipboard().copyImages(ids, items, ItemClipboardCommands::availableOriginalURL);
    };
    made.resolveOriginalPaths = [weak](const IDs &ids) {
        // The region calls this right before a reveal or an open with the same ids, so it has to
        // finish its work on the items before it returns for them to benefit.
        if (weak)
            OriginalFileCommands::resolveOriginalPaths(weak->edit().context(), ids);
    };
    made.revealItemsInFinder = [weak](const IDs &ids, const Items &items) {
        if (weak)
            OriginalFileCommands::revealItems(weak->edit().context(), ids, items,
                                              OriginalFileCommands::existingOriginalURL);
    };
    made.openItems = [weak](const IDs &ids, const Items &items) {
        if (weak)
            OriginalFileCommands::openItems(weak->edit().context(), ids, items,
                                            OriginalFileCommands::existingOriginalURL);
    };
    made.openOriginals = [weak](const IDs &ids, const HelperApplication &app, const Items &items) {
        // The helper application is split into name and path here, so the command does not depend
        // on the settings type.
        if (weak)
            OriginalFileCommands::openWithHelperApplication(weak->edit().context(), ids, app.name, app.path,
                                                            items);
    };
    made.chooseApplicationAndOpen = [weak](const Items &items) {
        if (!weak)
            return;
        // The chooser works on file locations, not on items. The ids are gathered in the order of
        // the items given and then turned into the URLs of originals.
        QList<Uuid> ids;
        for (const BrowserItem &item : items)
            ids.append(item.id);
        OriginalFileCommands::chooseApplicationAndOpen(
            weak->edit().context(), OriginalFileCommands::existingOriginalURLs(ids, items));
    };
    made.setRating = [weak](int rating) {
        // Rating, rotating and flipping carry no ids, unlike the commands above; which items they
        // act on is decided on the edit controller's side.
        if (weak)
            weak->edit().fields().setRating(rating);
    };
    made.rotateSelected = [weak](int degrees) {
        if (weak)
            weak->edit().orientation().rotateSelected(degrees);
    };
    made.flipSelected = [weak](bool horizontal) {
        // True is the horizontal axis and false the vertical one, matching the region's two flip
        // callbacks.
        if (weak)
            weak->edit().orientation().flipSelected(horizontal ? CatalogEditOrientation::FlipAxis::horizontal
                                                               : CatalogEditOrientation::FlipAxis::vertical);
    };
    // The document's operations as the window's command record reaches them.
    const WindowDocumentCommands document =
        WindowDocumentCommands::forController(controllers.document(), controllers.maintenance().renames());
    // The record is a local that ends with this function, so its functions are copied into the
    // closures or assigned by value. A reference to the record would dangle at the first call.
    made.importMedia = [import = document.importMedia](const QList<QUrl> &urls) { import(urls); };
    made.canRenameOriginals = document.canRenameOriginals;
    made.renameOriginals = document.renameOriginals;
    made.grantOriginalAccess = [grant = document.grantOriginalAccess](const std::optional<QUrl> &folder) {
        grant(folder);
    };
    // This closure has its own weak pointer, to the document controller directly and not to the
    // window's controllers. Once that controller is gone the answer is none.
    made.suggestedOriginalFolder = [weak = QPointer<CatalogDocumentController>(&controllers.document())](
                                       const BrowserItem &item) -> std::optional<QUrl> {
        return weak ? weak->suggestedOriginalAccessFolder(item) : std::nullopt;
    };
    return made;
}

} // namespace pondlark
