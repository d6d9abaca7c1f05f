#include "maintenance/CatalogMaintenanceParts.h"

#include "editing/EditContext.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"

namespace pondlark {

CatalogMaintenanceParts::CatalogMaintenanceParts(EditContext &context)
    : context_(context), writeRotation_(std::make_unique<CatalogMaintenanceWriteRotation>(context)),
      autoRotate_(std::make_unique<CatalogMaintenanceAutoRotate>(context)),
      folderSync_(std::make_unique<CatalogMaintenanceFolderSync>(context, documentHooks_)),
      relink_(std::make_unique<CatalogMaintenanceRelink>(context, documentHooks_))
{
}

CatalogMaintenanceParts::~CatalogMaintenanceParts() = default;

} // namespace pondlark
