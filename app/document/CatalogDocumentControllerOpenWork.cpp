// The window's other controllers, and what follows an installed open or reload: the preview build
// for items without previews, the semantic part's work after an open, the availability of the
// originals, and the recovery of interrupted renames and rotation writes.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/PondlarkCatalogStore.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/MainThread.h"
#include "platform/UndoManager.h"
#include "slideshow/SlideshowLibraryController.h"

#include <QFileInfo>
#include <QThreadPool>

namespace pondlark {

using namespace documentcontroller;

namespace {

// Up to this many missing previews are built at every open, however well the package is cached.
constexpr std::int64_t alwaysBuiltPreviews = 100;
// Share of items with a cached thumbnail from which a catalog counts as nearly all cached in
// buildsPreviewsAtOpen.
constexpr double coveredThumbnailShare = 0.99;

} // namespace

// Delegates first, so that session() is ready to be handed to the edit and slideshow controllers,
// which then work on the same session as this window. With the shorter constructor alone these
// pointers are not set here, hence the null tests before their use.
CatalogDocumentController::CatalogDocumentController(CatalogBrowserModel &browser, CatalogEditController &edit,
                                                     SlideshowLibraryController &slideshow,
                                                     WindowStatusModel &status, CatalogUndoCoordinator &undo,
                                                     QObject *parent)
    : CatalogDocumentController(browser, status, parent)
{
    edit_ = &edit;
    slideshow_ = &slideshow;
    undo_ = &undo;
    edit.session = session();
    slideshow.session = session();
}

// A reload calls this before it asks for its open ticket, so that work on the old items is told to
// stop before new ones are loaded.
void CatalogDocumentController::stopBuildsForAnotherCatalog()
{
    saving_->stopPreviewBuild(true);
    semantic_->stopSemanticIndexBuild();
    semantic_->stopSemanticEmbeddingBuild();
    if (edit_)
        edit_->cancelImageCopy();
    // The task is only cancelled: its late result finds another generation and is dropped.
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();
}

// Does nothing when the window has no undo coordinator or its manager is not an UndoManager, since
// the cast then gives null.
void CatalogDocumentController::clearWindowUndo()
{
    if (!undo_)
        return;
    if (auto *manager = qobject_cast<UndoManager *>(undo_->undoManager.data()))
        manager->removeAllActions();
}

// Gathers what the later work needs while the document is still whole. It must run before
// installLoadedCatalog, which takes both the document and the preparation by move.
CatalogDocumentController::WorkAfterOpen
CatalogDocumentController::workAfterOpen(const PondlarkCatalogDocument &document,
                                         std::optional<CatalogOpenPreparation> &preparation)
{
    WorkAfterOpen work;
    work.thumbnailCacheCount = document.thumbnailCacheCount;
    work.itemCount = static_cast<std::int64_t>(document.items.size());
    if (preparation) {
        // The installation needs neither.
        work.missingPreviewItems = std::move(preparation->missingPreviewItems);
        work.itemIDs = std::move(preparation->itemIDs);
    } else {
        // Without a preparation only the IDs are collected; the list of missing previews stays
        // empty, so startWorkAfterOpen starts no preview build.
        work.itemIDs.reserve(document.items.size());
        for (const BrowserItem &item : document.items)
            work.itemIDs.push_back(item.id);
    }
    return work;
}

// Skips the build only for a nearly all cached catalog that still misses more than 100 previews.
// With 19,850 thumbnails for 20,000 items (0.9925) and 150 missing nothing is built; with 80
// missing, or with a share of 0.95, the build starts.
bool CatalogDocumentController::buildsPreviewsAtOpen(std::int64_t missingPreviews, std::int64_t thumbnailCount,
                                                     std::int64_t itemCount)
{
    if (missingPreviews == 0)
        return false;
    // The tests for at least one item and thumbnail come before the division, so an empty catalog
    // never divides by zero.
    const bool nearlyAllCached = thumbnailCount >= 1 && itemCount >= 1 &&
                                 double(thumbnailCount) / double(itemCount) >= coveredThumbnailShare;
    return !(nearlyAllCached && missingPreviews > alwaysBuiltPreviews);
}

void CatalogDocumentController::startWorkAfterOpen(WorkAfterOpen work)
{
    // The preview decision reads the counts gathered by workAfterOpen, not the session.
    if (buildsPreviewsAtOpen(static_cast<std::int64_t>(work.missingPreviewItems.size()), work.thumbnailCacheCount,
                             work.itemCount))
        saving_->startPreviewBuild(work.missingPreviewItems, true);
    if (work.itemCount > 0) {
        // The IDs are moved out here, so work.itemIDs must not be read after this call.
        semantic_->loadSemanticLabelsAfterOpen(std::move(work.itemIDs));
        semantic_->scheduleSemanticIndexAfterOpen();
    }
    refreshOriginalAvailabilityAfterOpen();
}

void CatalogDocumentController::refreshOriginalAvailabilityAfterOpen()
{
    if (session()->items().empty())
        return;
    // The flag is true only while the window sorts by file size.
    browser_.scans().refreshOriginalAvailability(browser_.displayed().sortKey() == BrowserSortKey::fileSize);
}

void CatalogDocumentController::startRenameRecoveryAtOpen(const QUrl &catalogURL,
                                                          std::unordered_map<Uuid, QUrl> referencesByItemID)
{
    if (!renameRecovery_)
        return;
    // The handler is tested now to avoid a needless post, and again when the posted call runs,
    // because it may have been cleared in between. The references are moved into the closure, so
    // the caller's map need not outlive this call.
    QPointer<CatalogDocumentController> weak(this);
    postToMainThread(weak, [catalogURL, references = std::move(referencesByItemID)](CatalogDocumentController &controller) {
        if (controller.renameRecovery_)
            controller.renameRecovery_(catalogURL, references);
    });
}

void CatalogDocumentController::startWriteRotationRecoveryAtOpen(const QUrl &catalogURL)
{
    if (!writeRotationRecovery_)
        return;
    // Posted and tested twice in the same way as the rename recovery.
    QPointer<CatalogDocumentController> weak(this);
    postToMainThread(weak, [catalogURL](CatalogDocumentController &controller) {
        if (controller.writeRotationRecovery_)
            controller.writeRotationRecovery_(catalogURL);
    });
}

} // namespace pondlark
