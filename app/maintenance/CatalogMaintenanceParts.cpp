#include "maintenance/CatalogMaintenanceParts.h"

#include "editing/EditContext.h"

namespace pondlark {

CatalogMaintenanceParts::CatalogMaintenanceParts(EditContext &context) : context_(context) {}

CatalogMaintenanceParts::~CatalogMaintenanceParts() = default;

} // namespace pondlark
