// Stored JSON columns are outside input: the simdjson parser must refuse exactly what the former
// parser refused, build the same value from the rest, and its values must survive a rewrite.
#include "records/CatalogJSON.h"
#include "records/CatalogJSONReference.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

struct Outcome {
    std::optional<pondlark::CatalogJSONValue> value;
    std::string refusal;
};

template <class Parse> Outcome outcome(Parse &&parse, std::string_view text)
{
    try {
        return {parse(text), {}};
    } catch (const pondlark::CatalogDecodingError &error) {
        return {std::nullopt, error.debugDescription()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Outcome parsed = outcome(parseCatalogJSON, text);
    const Outcome reference = outcome(parseCatalogJSONReference, text);
    // The former parser took a NUL byte outside a string for the end of the text.
    const bool referenceStopsAtNul = text.find('\0') != std::string_view::npos && reference.value;
    if (!referenceStopsAtNul && parsed.value != reference.value)
        __builtin_trap();
    // Which refusal is reported first may differ: simdjson checks the whole text before any value.
    if (parsed.value.has_value() != reference.value.has_value() && !referenceStopsAtNul)
        __builtin_trap();
    if (parsed.value) {
        for (const bool escapeSlashes : {false, true}) {
            const std::string written = serializeCatalogJSON(*parsed.value, escapeSlashes);
            const Outcome reread = outcome(parseCatalogJSON, written);
            if (!reread.value || *reread.value != *parsed.value ||
                serializeCatalogJSON(*reread.value, escapeSlashes) != written)
                __builtin_trap();
        }
    }
    return 0;
}
