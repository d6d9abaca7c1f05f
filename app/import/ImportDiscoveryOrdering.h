// The order in which an import lists what it found: by path, the way the file manager lists
// names (case ignored, digit runs by value, the user's collation), ties in discovery order.
#pragma once

#include "import/CollectedMediaURL.h"

#include <optional>
#include <string>
#include <vector>

namespace pondlark::ImportDiscoveryOrdering {

// Thrown from within the sort when the import is stopped; never leaves ordered.
struct Cancelled {};

// None when stopped.
std::optional<std::vector<CollectedMediaURL>> ordered(std::vector<CollectedMediaURL> collected,
                                                      const ImportIsCancelled &isCancelled);
// The same, for a walk that still holds each entry's path as UTF-8 (one per entry, in order).
std::optional<std::vector<CollectedMediaURL>> ordered(std::vector<CollectedMediaURL> collected,
                                                      const std::vector<std::string> &utf8Paths,
                                                      const ImportIsCancelled &isCancelled);

} // namespace pondlark::ImportDiscoveryOrdering
