#include "maintenance/CatalogMaintenanceParts.h"

#include "editing/EditContext.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"

namespace pondlark {

CatalogMaintenanceParts::CatalogMaintenanceParts(EditContext &context)
    : context_(context), writeRotation_(std::make_unique<CatalogMaintenanceWriteRotation>(context))
{
}

CatalogMaintenanceParts::~CatalogMaintenanceParts() = default;

} // namespace pondlark
