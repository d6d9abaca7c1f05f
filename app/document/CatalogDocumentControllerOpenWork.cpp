// The window's other controllers, and what follows an installed open or reload: the preview build
// for items without previews, the stored image labels, the semantic indexing, the availability of
// the originals, and the recovery of interrupted renames and rotation writes.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/PondlarkCatalogStore.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/MainThread.h"
#include "platform/UndoManager.h"
#include "search/PackageSideRows.h"
#include "slideshow/SlideshowLibraryController.h"

#include <QFileInfo>
#include <QThreadPool>

namespace pondlark {

using namespace documentcontroller;

namespace {

// Up to this many missing previews are built at every open, however well the package is cached.
constexpr std::int64_t alwaysBuiltPreviews = 100;
constexpr double coveredThumbnailShare = 0.99;

} // namespace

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

void CatalogDocumentController::stopBuildsForAnotherCatalog()
{
    stopPreviewBuild(true);
    stopSemanticIndexBuild();
    stopSemanticEmbeddingBuild();
    if (edit_)
        edit_->cancelImageCopy();
    // The task is only cancelled: its late result finds another generation and is dropped.
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();
}

void CatalogDocumentController::clearWindowUndo()
{
    if (!undo_)
        return;
    if (auto *manager = qobject_cast<UndoManager *>(undo_->undoManager.data()))
        manager->removeAllActions();
}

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
        work.itemIDs.reserve(document.items.size());
        for (const BrowserItem &item : document.items)
            work.itemIDs.push_back(item.id);
    }
    return work;
}

bool CatalogDocumentController::buildsPreviewsAtOpen(std::int64_t missingPreviews, std::int64_t thumbnailCount,
                                                     std::int64_t itemCount)
{
    if (missingPreviews == 0)
        return false;
    const bool nearlyAllCached = thumbnailCount >= 1 && itemCount >= 1 &&
                                 double(thumbnailCount) / double(itemCount) >= coveredThumbnailShare;
    return !(nearlyAllCached && missingPreviews > alwaysBuiltPreviews);
}

void CatalogDocumentController::startWorkAfterOpen(WorkAfterOpen work)
{
    if (buildsPreviewsAtOpen(static_cast<std::int64_t>(work.missingPreviewItems.size()), work.thumbnailCacheCount,
                             work.itemCount))
        startPreviewBuild(work.missingPreviewItems, true);
    if (work.itemCount > 0) {
        loadSemanticLabelsAfterOpen(std::move(work.itemIDs));
        scheduleSemanticIndexAfterOpen();
    }
    refreshOriginalAvailabilityAfterOpen();
}

namespace {

bool showsPackage(const CatalogDocumentSession &session)
{
    return isPackageURL(session.savedCatalogURL()) && !session.items().empty();
}

} // namespace

void CatalogDocumentController::loadSemanticLabelsAfterOpen(std::vector<Uuid> itemIDs)
{
    if (!showsPackage(*session()))
        return;
    const QUrl catalogURL = *session()->savedCatalogURL();
    const Uuid sessionID = session()->id();
    QPointer<CatalogDocumentController> weak(this);
    QThreadPool::globalInstance()->start(
        [weak, itemIDs = std::move(itemIDs), catalogURL, sessionID] {
            std::unordered_map<Uuid, QStringList> texts;
            try {
                texts = SemanticIndexPasses::labelTexts(PackageSideRows::readSemanticLabels(itemIDs, catalogURL));
            } catch (const std::exception &) {
                // Labels are rebuilt by the next index build; an unreadable table means none now.
                return;
            }
            if (texts.empty())
                return;
            postToMainThread(weak, [texts = std::move(texts), catalogURL, sessionID](CatalogDocumentController &controller) {
                // A later open or close has made them another catalog's.
                if (controller.session()->id() != sessionID || controller.session()->savedCatalogURL() != catalogURL)
                    return;
                controller.browser_.semanticRanks().mergeSemanticLabels(texts);
            });
        },
        -1);
}

void CatalogDocumentController::scheduleSemanticIndexAfterOpen()
{
    // Without the image model nothing is scheduled or reported; the pass itself continues only an
    // index the package already has.
    if (!showsPackage(*session()) || !semanticPassServices_.encoderInstalled || !semanticPassServices_.encoderInstalled())
        return;
    scheduleIndexing(session()->items(), *session()->savedCatalogURL(), SemanticIndexPasses::BuildReason::open,
                     false);
}

void CatalogDocumentController::refreshOriginalAvailabilityAfterOpen()
{
    if (session()->items().empty())
        return;
    browser_.scans().refreshOriginalAvailability(browser_.displayed().sortKey() == BrowserSortKey::fileSize);
}

void CatalogDocumentController::startRenameRecoveryAtOpen(const QUrl &catalogURL,
                                                          std::unordered_map<Uuid, QUrl> referencesByItemID)
{
    if (!renameRecovery_)
        return;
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
    QPointer<CatalogDocumentController> weak(this);
    postToMainThread(weak, [catalogURL](CatalogDocumentController &controller) {
        if (controller.writeRotationRecovery_)
            controller.writeRotationRecovery_(catalogURL);
    });
}

} // namespace pondlark
