// ISO 8601 dates of the catalog's JSON texts: the fixed 20-character UTC form is read by hand,
// anything else by a general parser.
#pragma once

#include "records/CatalogJSON.h"

#include <optional>
#include <string>
#include <string_view>

namespace pondlark::CatalogISO8601 {

// Absent for text that is no date, and for a date outside the years 0000 to 9999 in UTC.
std::optional<CatalogTime> date(std::string_view text);
// Reads one JSON text as a date; no date fails with "Expected date string to be ISO8601-formatted."
CatalogTime decodeDate(const CatalogJSONValue &value, const JSONCodingPath &path);
// The form the catalog writes: 2024-03-05T14:07:09Z, sub-second parts dropped; absent for a time
// outside the years 0000 to 9999, which that form cannot hold.
std::optional<std::string> string(CatalogTime time);

} // namespace pondlark::CatalogISO8601
