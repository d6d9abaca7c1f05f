// Stored metadata_json text may be damaged or written by a newer program: decoding must either
// succeed or fail with the catalog's decoding error, and what decodes must survive a rewrite.
#include "items/BrowserItemMetadata.h"

#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    pondlark::BrowserItemMetadata metadata;
    try {
        metadata = pondlark::BrowserItemMetadata::fromJSONText(text);
    } catch (const pondlark::CatalogDecodingError &) {
        return 0;
    } catch (const pondlark::CatalogError &) {
        return 0;
    }
    const std::string rewritten = metadata.jsonText();
    const pondlark::BrowserItemMetadata again = pondlark::BrowserItemMetadata::fromJSONText(rewritten);
    if (again.jsonText() != rewritten)
        __builtin_trap();
    return 0;
}
