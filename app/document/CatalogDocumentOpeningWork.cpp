// What follows an installed open or reload: the preview build for items without previews, the
// semantic part's work after an open, the availability of the originals, and the recovery of
// interrupted operations on originals.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QThreadPool>

#include <utility>

namespace pondlark {

using namespace documentcontroller;

namespace {

// Up to this many missing previews are built at every open, however well the package is cached.
constexpr std::int64_t alwaysBuiltPreviews = 100;
// Share of an open's items that must have a cached thumbnail for the package to count as nearly
// all cached: 990 of 1000 reaches it, 989 does not.
constexpr double coveredThumbnailShare = 0.99;

} // namespace

// Gathers what the later work needs while the document and its preparation are still whole. It
// must run before the installation, which moves both away; the result holds its own values and
// refers to neither.
CatalogDocumentOpening::WorkAfterOpen
CatalogDocumentOpening::workAfterOpen(const PondlarkCatalogDocument &document,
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
        // Without a preparation the list of missing previews stays empty, so this open starts no
        // preview build; only the item IDs are rebuilt, for the semantic part.
        work.itemIDs.reserve(document.items.size());
        for (const BrowserItem &item : document.items)
            work.itemIDs.push_back(item.id);
    }
    return work;
}

// With 1000 items and 995 thumbnails, 150 missing previews are left alone, while 100 are built.
// With 500 thumbnails the share is 0.5, and however many are missing, they are built.
bool CatalogDocumentOpening::buildsPreviewsAtOpen(std::int64_t missingPreviews, std::int64_t thumbnailCount,
                                                     std::int64_t itemCount)
{
    if (missingPreviews == 0)
        return false;
    // The two lower bounds keep the division away from a zero item count; with either count at
    // zero the package is not nearly cached, so missing previews are built.
    const bool nearlyAllCached = thumbnailCount >= 1 && itemCount >= 1 &&
                                 double(thumbnailCount) / double(itemCount) >= coveredThumbnailShare;
    return !(nearlyAllCached && missingPreviews > alwaysBuiltPreviews);
}

void CatalogDocumentOpening::startWorkAfterOpen(WorkAfterOpen work)
{
    if (buildsPreviewsAtOpen(static_cast<std::int64_t>(work.missingPreviewItems.size()),
                             work.thumbnailCacheCount, work.itemCount))
        owner_.saving().startPreviewBuild(work.missingPreviewItems, true);
    if (work.itemCount > 0) {
        owner_.semantic().loadSemanticLabelsAfterOpen(std::move(work.itemIDs));
        owner_.semantic().scheduleSemanticIndexAfterOpen();
    }
    refreshOriginalAvailabilityAfterOpen();
}

void CatalogDocumentOpening::refreshOriginalAvailabilityAfterOpen()
{
    // While the recovery for this very session runs, the check is only noted;
    // operationsReconciledAtOpen starts it once the files have settled.
    if (reconcilingSessionID_ == session()->id()) {
        availabilityAwaitsReconciliation_ = true;
        return;
    }
    if (session()->items().empty())
        return;
    // A check the user started while the recovery moved files may have seen them before.
    browser_.scans().refreshOriginalAvailabilityAfresh(browser_.displayed().sortKey() == BrowserSortKey::fileSize);
}

void CatalogDocumentOpening::startOperationsReconciliationAtOpen(
    const QUrl &catalogURL, std::optional<std::unordered_map<Uuid, QUrl>> referencesByItemID)
{
    // Cleared before the early return, so that a wait left by an earlier open never holds back the
    // check of this one.
    availabilityAwaitsReconciliation_ = false;
    reconcilingSessionID_.reset();
    if (!operationsReconciliation_)
        return;
    const Uuid sessionID = session()->id();
    // Set before the work is posted, so that an availability check asked for from here on waits
    // for it.
    reconcilingSessionID_ = sessionID;
    QPointer<CatalogDocumentOpening> weak(this);
    postToMainThread(weak, [catalogURL, sessionID, references = std::move(referencesByItemID)](
                               CatalogDocumentOpening &controller) {
        QPointer<CatalogDocumentOpening> part(&controller);
        auto settled = [part, sessionID] {
            if (part)
                part->operationsReconciledAtOpen(sessionID);
        };
        // Looked up again when the posted call runs. With no callback left, the settling is
        // reported at once, or a check that waits for it would never start.
        if (controller.operationsReconciliation_)
            controller.operationsReconciliation_(catalogURL, references, std::move(settled));
        else
            settled();
    });
}

void CatalogDocumentOpening::operationsReconciledAtOpen(const Uuid &sessionID)
{
    // A newer open has put its own session here, or the wait has already ended: a late report must
    // not end another session's wait.
    if (reconcilingSessionID_ != sessionID)
        return;
    // Must precede the refresh below, which would otherwise find the session still reconciling and
    // put itself off again.
    reconcilingSessionID_.reset();
    if (std::exchange(availabilityAwaitsReconciliation_, false) && session()->id() == sessionID)
        refreshOriginalAvailabilityAfterOpen();
}

} // namespace pondlark
