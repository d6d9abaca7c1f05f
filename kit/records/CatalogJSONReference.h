// The former nlohmann-json parser, for the differential fuzzer only: same contract as
// parseCatalogJSON.
#pragma once

#include "records/CatalogJSON.h"

namespace pondlark {

CatalogJSONValue parseCatalogJSONReference(std::string_view text);

} // namespace pondlark
