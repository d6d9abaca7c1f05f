// The provenance results a window writes into its catalog: each run's results as one write of the
// session's items and one undo step named after its command.
#pragma once

#include "metadata/C2PAOriginalChecks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pondlark {

class CatalogEditController;

// Writes the usable checks into the items they were made for (same identifier and file), leaving
// the change marks alone: a verdict is no edit of the catalog's own metadata. One undo step
// "Verify C2PA Provenance" when anything changed; then the shown metadata is read again either
// way. Returns how many items changed.
std::int64_t applyC2PAChecks(CatalogEditController &edit, const std::vector<C2PAItemCheck> &checks,
                             const std::string &cacheVersion);

} // namespace pondlark
