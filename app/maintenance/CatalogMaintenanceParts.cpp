#include "maintenance/CatalogMaintenanceParts.h"

#include "editing/EditContext.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"

namespace pondlark {

CatalogMaintenanceParts::CatalogMaintenanceParts(EditContext &context)
    : context_(context), writeRotation_(std::make_unique<CatalogMaintenanceWriteRotation>(context)),
      autoRotate_(std::make_unique<CatalogMaintenanceAutoRotate>(context)),
      renames_(std::make_unique<CatalogMaintenanceRenames>(context, documentHooks_)),
      folderSync_(std::make_unique<CatalogMaintenanceFolderSync>(context, documentHooks_)),
      relink_(std::make_unique<CatalogMaintenanceRelink>(context, documentHooks_))
{
}

CatalogMaintenanceParts::~CatalogMaintenanceParts() = default;

void CatalogMaintenanceParts::catalogReplaced()
{
    // A run of the catalog shown before ends without a word.
    folderSync_->endFolderSync();
}

void CatalogMaintenanceParts::catalogClosing()
{
    // As the user's stop: logged, and said in the status.
    folderSync_->cancelFolderSync();
}

} // namespace pondlark
