// The order in which an import lists what it found: by path, the way the file manager lists
// names (case ignored, digit runs by value, the user's collation), ties in discovery order.
#pragma once

#include "import/CollectedMediaURL.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark::ImportDiscoveryOrdering {

// Thrown from within the sort when the import is stopped; never leaves ordered.
struct Cancelled {};

// None when stopped.
std::optional<std::vector<CollectedMediaURL>> ordered(std::vector<CollectedMediaURL> collected,
                                                      const ImportIsCancelled &isCancelled);

// The key a path (UTF-8) sorts by: made once per path, then compared as bytes.
std::string sortKey(std::string_view utf8Path);

// The positions of keys in list order (equal keys in the order given); none when stopped.
std::optional<std::vector<std::size_t>> order(const std::vector<std::string> &keys,
                                              const ImportIsCancelled &isCancelled);

} // namespace pondlark::ImportDiscoveryOrdering
