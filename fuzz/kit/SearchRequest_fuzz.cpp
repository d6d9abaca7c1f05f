// Search text comes straight from the toolbar field: any bytes must parse without failing.
#include "search/SearchRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const bool semantic : {false, true}) {
        const auto request = pondlark::SearchRequest::parse(text, semantic);
        (void)request.matchesFileType("jpg");
        for (const std::string &type : request.fileTypes) {
            // A type the parser kept is a real one: never empty.
            if (type.empty())
                __builtin_trap();
        }
    }
    return 0;
}
