// Making a window's controllers and connecting their callbacks.
#include "shell/MainWindowControllers.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentOriginalOperations.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/OriginalFileCommands.h"
#include "export/CollectionExportPresenter.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"
#include "maintenance/views/AutoRotateReviewSheet.h"
#include "maintenance/views/BatchOriginalRenamePresenter.h"
#include "maintenance/views/FolderSyncReview.h"
#include "maintenance/views/WriteRotationReviewSheet.h"
#include "originals/views/OfflineOriginalsRelinkPresenter.h"
#include "originals/views/OriginalRecoveryPresenter.h"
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
    auto maintenance = std::make_unique<CatalogMaintenanceParts>(edit->context());
    auto document = std::make_unique<CatalogDocumentController>(*browser, *edit, *slideshow, *status, *undo);
    document->attachMaintenance(*maintenance);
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
    maintenance_ = std::move(maintenance);
    document_ = std::move(document);
    mediaZoom_ = std::move(mediaZoom);
    unreadableImages_ = std::make_unique<UnreadableImages>();

    // The parts and the context live as long as the window, as the slideshow controller does.
    CatalogEditOrientation *orientation = &edit_->orientation();
    slideshow_->updateItemOrientationHandler = [orientation](const Uuid &itemID, int degrees, bool horizontal,
                                                             bool vertical) {
        orientation->updateItemOrientation(itemID, degrees, horizontal, vertical);
    };
    CatalogEditFields *fields = &edit_->fields();
    slideshow_->annotateItemHandler = [fields](const Uuid &itemID, const SlideshowAnnotationAction &action) {
        fields->applyAnnotation(itemID, action);
    };
    EditContext *context = &edit_->context();
    // The catalog's item as it is now, which the show's copy may no longer be.
    slideshow_->openOriginalHandler = [context](const Uuid &itemID) {
        OriginalFileCommands::openItems(*context, {itemID}, context->session()->items(),
                                        OriginalFileCommands::existingOriginalURL);
    };
    slideshow_->revealOriginalHandler = [context](const Uuid &itemID) {
        OriginalFileCommands::revealItems(*context, {itemID}, context->session()->items(),
                                          OriginalFileCommands::existingOriginalURL);
    };
    slideshow_->addCatalogSetPathToLibraryHandler = [context](const QString &path) {
        context->addCatalogSetLibraryPath(path);
    };
    slideshow_->markMetadataModifiedHandler = [context](const std::vector<std::int64_t> &indexes) {
        context->markItemsChanged(indexes);
    };
    SlideshowLibraryController *slideshowController = slideshow_.get();
    edit_->removal().removeItemIDsFromActiveSlideshowHandler =
        [slideshowController](const QList<Uuid> &itemIDs) {
            slideshowController->removeSelectedItemsFromPresentation(itemIDs);
        };
    // One export window for the whole application, whichever catalog window asks.
    document_->saving().setCollectionExportPresenter([](std::vector<CollectionExportSource> sources) {
        CollectionExportPresenter::shared().show(std::move(sources));
    });
    // Every Auto-Rotate run opens a review window of its own.
    maintenance_->autoRotate().presentAutoRotateReview = [](std::shared_ptr<AutoRotateReviewSheetModel> model) {
        AutoRotateReviewPresenter::open(std::move(model));
    };
    // So does every Write Rotation to Originals.
    maintenance_->writeRotation().presentWriteRotationReview = [](std::shared_ptr<WriteRotationReviewSheetModel> model) {
        WriteRotationReviewPresenter::open(std::move(model));
    };
    // Every folder sync that reaches its review opens a window of its own.
    maintenance_->folderSync().setReviewOpener([](FolderSyncReviewRequest request) {
        FolderSyncReviewPresenter::open(std::make_shared<FolderSyncReviewSheetModel>(
            std::move(request.input), std::move(request.currentGeneration), std::move(request.onApply),
            std::move(request.onCancel)));
    });
    maintenance_->renames().presentRenameDialog = [](CatalogMaintenanceRenames::DialogRequest request) {
        BatchOriginalRenamePresenter::show(std::move(request.items), request.catalogURL, std::move(request.part));
    };
    // Every use of the locate command opens a recovery window of its own.
    maintenance_->relink().setRecoveryWindowPresenter(
        [](std::vector<BrowserItem> snapshot, CatalogMaintenanceRelink::RecoveryApply apply) {
            OriginalRecoveryPresenter::show(std::move(snapshot), std::move(apply));
        });
    // Every Reset Paths (and Reset Folder Path) opens a window of its own.
    maintenance_->relink().setOfflineRelinkWindowPresenter(
        [](CatalogMaintenanceRelink::OfflineRelinkWindowRequest request) {
            OfflineOriginalsRelinkPresenter::open(std::move(request));
        });
    CatalogDocumentController *documentController = document_.get();
    context->setImportCopiedFileURLsHandler([documentController](const QList<QUrl> &urls,
                                                                 EditContext::ImportCompletion completion) {
        documentController->imports().importMedia(urls, std::nullopt, std::nullopt,
                                        [completion = std::move(completion)](const std::vector<BrowserItem> &items) {
                                            if (completion)
                                                completion(items);
                                        });
    });
}

MainWindowControllers::~MainWindowControllers() = default;

} // namespace pondlark
