// Making a window's controllers and connecting their callbacks.
#include "shell/MainWindowControllers.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/OriginalFileCommands.h"
#include "export/CollectionExportPresenter.h"
#include "preview/MediaImageZoomController.h"
#include "settings/views/MailingListSignupCoordinator.h"
#include "slideshow/SlideshowLibraryController.h"
#include "thumbnails/UnreadableImages.h"

namespace pondlark {

MainWindowControllers::MainWindowControllers(QObject *parent) : QObject(parent)
{
    auto mediaZoom = std::make_unique<MediaImageZoomController>();
    auto status = std::make_unique<WindowStatusModel>();
    auto undo = std::make_unique<CatalogUndoCoordinator>();
    // Serves only while the objects are made: the document controller installs its own session.
    auto firstSession = std::make_shared<CatalogDocumentSession>();
    auto browser = std::make_unique<CatalogBrowserModel>(*status, *firstSession);
    auto slideshow = std::make_unique<SlideshowLibraryController>(*browser, *status, *undo, firstSession);
    auto edit = std::make_unique<CatalogEditController>(*browser, *status, *undo, firstSession);
    auto document = std::make_unique<CatalogDocumentController>(*browser, *edit, *slideshow, *status, *undo);
    // A saved catalog is a moment to offer the mailing list.
    connect(document.get(), &CatalogDocumentController::catalogSaved, this,
            [] { MailingListSignupCoordinator::shared().considerPrompting(); });

    // Installing the document controller's session reports a cancelled availability refresh,
    // though none can have run in a window still being made: a new window says what it shows.
    status->setStatusText(QStringLiteral("No catalog loaded"));

    status_ = std::move(status);
    undo_ = std::move(undo);
    browser_ = std::move(browser);
    slideshow_ = std::move(slideshow);
    edit_ = std::move(edit);
    document_ = std::move(document);
    mediaZoom_ = std::move(mediaZoom);
    unreadableImages_ = std::make_unique<UnreadableImages>();

    CatalogEditController *editController = edit_.get();
    slideshow_->updateItemOrientationHandler = [editController](const Uuid &itemID, int degrees, bool horizontal,
                                                                bool vertical) {
        editController->updateItemOrientation(itemID, degrees, horizontal, vertical);
    };
    slideshow_->annotateItemHandler = [editController](const Uuid &itemID, const SlideshowAnnotationAction &action) {
        editController->applyAnnotation(itemID, action);
    };
    if (CatalogEditController::Built::originalFileActions) {
        // The catalog's item as it is now, which the show's copy may no longer be.
        slideshow_->openOriginalHandler = [editController](const Uuid &itemID) {
            OriginalFileCommands::openItems(*editController, {itemID}, editController->session->items(),
                                            OriginalFileCommands::existingOriginalURL);
        };
        slideshow_->revealOriginalHandler = [editController](const Uuid &itemID) {
            OriginalFileCommands::revealItems(*editController, {itemID}, editController->session->items(),
                                              OriginalFileCommands::existingOriginalURL);
        };
    }
    slideshow_->addCatalogSetPathToLibraryHandler = [editController](const QString &path) {
        editController->addCatalogSetLibraryPath(path);
    };
    slideshow_->markMetadataModifiedHandler = [editController](const std::vector<std::int64_t> &indexes) {
        editController->markItemsChanged(indexes);
    };
    SlideshowLibraryController *slideshowController = slideshow_.get();
    edit_->removeItemIDsFromActiveSlideshowHandler = [slideshowController](const QList<Uuid> &itemIDs) {
        slideshowController->removeSelectedItemsFromPresentation(itemIDs);
    };
    // One export window for the whole application, whichever catalog window asks.
    document_->saving().setCollectionExportPresenter([](std::vector<CollectionExportSource> sources) {
        CollectionExportPresenter::shared().show(std::move(sources));
    });
    CatalogDocumentController *documentController = document_.get();
    edit_->importCopiedFileURLsHandler = [documentController](const QList<QUrl> &urls,
                                                              CatalogEditController::ImportCompletion completion) {
        documentController->imports().importMedia(urls, std::nullopt, std::nullopt,
                                        [completion = std::move(completion)](const std::vector<BrowserItem> &items) {
                                            if (completion)
                                                completion(items);
                                        });
    };
}

MainWindowControllers::~MainWindowControllers() = default;

} // namespace pondlark
