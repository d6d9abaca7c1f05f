// The edit controller's parts, made over one context in the order they refer to one another, and
// the commands on originals that have no part of their own.
#include "editing/CatalogEditController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditFolders.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogEditSets.h"
#include "editing/CatalogEditSidecars.h"
#include "editing/CatalogEditSmartSets.h"
#include "editing/CommunityForensicsEstimate.h"
#include "editing/EditContext.h"
#include "editing/ItemClipboardCommands.h"
#include "editing/MetadataExtraction.h"
#include "editing/OriginalFileCommands.h"
#include "items/BrowserItem.h"

namespace pondlark {

// Builds one edit context, hands it to the parts and passes the commands on originals to
// OriginalFileCommands and MetadataExtraction with that same context. Members are made in the
// order the header declares them, whatever the order written here, so context_ has to stay first,
// clipboard_ before folders_ and sets_ before removal_: the later part of each pair is made from
// the earlier. The clipboard's callback holds a plain pointer to the context, which stays valid
// because clipboard_ is destroyed before context_.
CatalogEditController::CatalogEditController(CatalogBrowserModel &browser, WindowStatusModel &status,
                                             CatalogUndoCoordinator &undo,
                                             std::shared_ptr<CatalogDocumentSession> session)
    : context_(std::make_unique<EditContext>(browser, status, undo, std::move(session))),
      clipboard_(std::make_unique<ItemClipboardCommands>(
          status, [context = context_.get()] { Q_EMIT context->objectWillChange(); })),
      fields_(std::make_unique<CatalogEditFields>(*context_)),
      sets_(std::make_unique<CatalogEditSets>(*context_)),
      smartSets_(std::make_unique<CatalogEditSmartSets>(*context_)),
      folders_(std::make_unique<CatalogEditFolders>(*context_, *clipboard_)),
      removal_(std::make_unique<CatalogEditRemoval>(*context_, *sets_)),
      orientation_(std::make_unique<CatalogEditOrientation>(*context_)),
      sidecars_(std::make_unique<CatalogEditSidecars>(*context_)),
      aiOriginEstimate_(std::make_unique<CommunityForensicsEstimate>(*context_))
{
}

// The parts go in the reverse order of their making, the context last.
CatalogEditController::~CatalogEditController() = default;

void CatalogEditController::revealInFinder()
{
    OriginalFileCommands::revealSelected(*context_);
}

void CatalogEditController::openSelectedOriginal()
{
    OriginalFileCommands::openSelected(*context_);
}

void CatalogEditController::openWithHelperApplication()
{
    OriginalFileCommands::openSelectedWithApplication(*context_);
}

void CatalogEditController::extractMetadata()
{
    MetadataExtraction::start(*context_);
}

// Asks the selection again at each call and stores nothing, so an answer holds only until the
// selection or the item's original status changes.
bool CatalogEditController::hasAvailableSelectedOriginal() const
{
    CatalogBrowserModel &browser = context_->browser();
    if (!browser.selection().selectedItemID())
        return false;
    // An ID alone is not enough: resolving can still come back empty, so the next line tests the
    // item before it reads a field from it. An item with a file URL but any status other than
    // available gives false.
    const std::optional<BrowserItem> item = browser.selection().resolveSelectedItem();
    return item && item->fileURL && item->originalStatus == BrowserItemOriginalStatus::available;
}

} // namespace pondlark
