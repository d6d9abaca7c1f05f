// Stored JSON columns are outside input: whatever the parser accepts must be written back as text
// that parses to the same value and is written the same way again.
#include "records/CatalogJSON.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CatalogJSONValue value;
    try {
        value = parseCatalogJSON(text);
    } catch (const CatalogDecodingError &) {
        return 0;
    }
    for (const bool escapeSlashes : {false, true}) {
        const std::string written = serializeCatalogJSON(value, escapeSlashes);
        const CatalogJSONValue reread = parseCatalogJSON(written);
        if (reread != value || serializeCatalogJSON(reread, escapeSlashes) != written)
            __builtin_trap();
    }
    return 0;
}
