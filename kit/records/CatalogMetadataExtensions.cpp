// Unknown-key carry-over for extensible catalog records.
#include "records/CatalogMetadataExtensions.h"

namespace pondlark::CatalogMetadataExtensions {

CatalogJSONObject decodeUnknownFields(const JSONObjectReader &reader, const KnownKeys &knownKeys)
{
    return reader.unknownFields(knownKeys);
}

// Pass the same key set that decodeUnknownFields was given: an entry collected there but listed as
// known here is dropped and so lost.
void encodeUnknownFields(const CatalogJSONObject &fields, JSONObjectWriter &writer,
                         const KnownKeys &knownKeys)
{
    writer.setUnknownFields(fields, knownKeys);
}

} // namespace pondlark::CatalogMetadataExtensions
