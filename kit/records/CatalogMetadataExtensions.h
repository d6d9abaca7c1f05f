// Carry-over of the keys a newer program wrote into a record's JSON object: collected when the
// record is read, written back beside the record's own keys when it is written.
#pragma once

#include "records/CatalogJSON.h"

#include <functional>
#include <set>
#include <string>

namespace pondlark::CatalogMetadataExtensions {

using KnownKeys = std::set<std::string, std::less<>>;

// Every key of the reader's object that the record does not know, with its value.
CatalogJSONObject decodeUnknownFields(const JSONObjectReader &reader, const KnownKeys &knownKeys);
// Writes the entries into the writer's object; an entry under a known key is dropped, so the
// record's own value is the only one under that key. Callers write their own keys first.
void encodeUnknownFields(const CatalogJSONObject &fields, JSONObjectWriter &writer,
                         const KnownKeys &knownKeys);

} // namespace pondlark::CatalogMetadataExtensions
