// The JSON columns of a catalog are outside input. The first byte picks the record: item metadata,
// legacy item JSON, smart-set definition, presentation or presentation settings. Whatever decodes
// must encode without failing (else every later save fails), and one rewrite must be final.
#include "records/CatalogItemJSON.h"
#include "records/CatalogItemMetadata.h"
#include "records/CatalogJSON.h"
#include "records/CatalogSlideshow.h"
#include "records/CatalogSmartSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace pondlark;

// decode(value) gives the record (normalised where the program normalises before a save) and
// encode(record) its stored text; a refusal to decode ends the run.
template <class Decode, class Encode>
void checkRoundTrip(std::string_view text, Decode &&decode, Encode &&encode)
{
    std::optional<std::invoke_result_t<Decode, const CatalogJSONValue &>> record;
    try {
        record = decode(parseCatalogJSON(text));
    } catch (const CatalogDecodingError &) {
        return;
    }
    const std::string written = encode(*record);
    const auto reread = decode(parseCatalogJSON(written));
    if (encode(reread) != written)
        __builtin_trap();
    if (decode(parseCatalogJSON(encode(reread))) != reread)
        __builtin_trap();
}

// The direct reading and writing of flat metadata texts must agree with the general path wherever
// they answer.
void checkFlatMetadata(std::string_view text)
{
    const std::optional<CatalogItemMetadata> flat = CatalogItemMetadata::fromFlatJSONText(text);
    std::optional<CatalogItemMetadata> general;
    try {
        general = CatalogItemMetadata::fromJSONText(text);
    } catch (const CatalogDecodingError &) {
    }
    if (flat) {
        if (!general)
            __builtin_trap();
        CatalogItemMetadata expected = *general;
        // A text without loadedAt takes the time of each read.
        if (text.find("loadedAt") == std::string_view::npos)
            expected.loadedAt = flat->loadedAt;
        if (!(*flat == expected))
            __builtin_trap();
    }
    std::string written;
    if (general && general->appendFlatJSONText(written) && written != general->jsonText())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    switch (data[0] % 5) {
    case 0:
        checkRoundTrip(
            text,
            [&](const CatalogJSONValue &value) { return CatalogItemMetadata::fromJSON(value, {}, decoder); },
            [](const CatalogItemMetadata &metadata) { return metadata.jsonText(); });
        checkFlatMetadata(text);
        break;
    case 1:
        checkRoundTrip(
            text,
            [&](const CatalogJSONValue &value) { return CatalogItemJSON::fromJSON(value, {}, decoder); },
            [&](const CatalogItemJSON &item) { return encoder.text(item.toJSON(encoder)); });
        break;
    case 2:
        checkRoundTrip(
            text, [](const CatalogJSONValue &value) { return CatalogSmartSet::fromJSON(value, {}); },
            [](const CatalogSmartSet &set) { return set.definitionJSON(); });
        break;
    case 3:
        checkRoundTrip(
            text,
            [&](const CatalogJSONValue &value) {
                return CatalogSlideshow::fromJSON(value, {}, decoder).normalized();
            },
            [&](const CatalogSlideshow &slideshow) { return encoder.text(slideshow.toJSON(encoder)); });
        break;
    case 4:
        checkRoundTrip(
            text,
            [&](const CatalogJSONValue &value) {
                return CatalogSlideshowSettings::fromJSON(value, {}, decoder).normalized();
            },
            [&](const CatalogSlideshowSettings &settings) { return encoder.text(settings.toJSON(encoder)); });
        break;
    }
    return 0;
}
