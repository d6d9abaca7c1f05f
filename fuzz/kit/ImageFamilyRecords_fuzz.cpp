// Prompts and file names come from files, and the candidate form is JSON. The first byte picks:
// a candidate read from JSON must write and read back as itself; any text as prompt and file name
// gives signals within their limits, and the ASCII shortcut agrees with the full Unicode rules.
#include "families/ImageFamilyCandidateIndex.h"
#include "records/CatalogJSON.h"
#include "records/ImageFamilySuggestion.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace pondlark;

void checkCandidate(std::string_view text)
{
    ImageFamilyCandidate candidate;
    try {
        candidate = ImageFamilyCandidate::fromJSON(parseCatalogJSON(text), {});
    } catch (const CatalogDecodingError &) {
        return;
    }
    const std::string written = serializeCatalogJSON(candidate.toJSON(), false);
    if (!(ImageFamilyCandidate::fromJSON(parseCatalogJSON(written), {}) == candidate))
        __builtin_trap();
}

void checkSignals(std::string_view text)
{
    ImageFamilyFeatures features;
    features.id = Uuid::random();
    features.filename = std::string(text);
    features.prompt = std::string(text);
    features.recordedIdentifier = std::string(text);
    features.recordedParentIdentifier = std::string(text);
    setSplitsASCIIPromptsDirectly(true);
    const ImageFamilySignals direct(features);
    setSplitsASCIIPromptsDirectly(false);
    const ImageFamilySignals unicode(features);
    setSplitsASCIIPromptsDirectly(true);
    if (!(direct == unicode))
        __builtin_trap();
    const std::vector<std::string> words = ImageFamilySignals::normalizedWords(text);
    if (words.size() > ImageFamilySignals::maxPromptWords)
        __builtin_trap();
    for (const std::string &word : words) {
        if (word.empty() || word.find(' ') != std::string::npos)
            __builtin_trap();
    }
    if (!std::is_sorted(direct.tokens.begin(), direct.tokens.end()))
        __builtin_trap();
    // The image ranks against a copy of itself without failing.
    features.id = Uuid::random();
    ImageFamilyFeatures twin = features;
    twin.id = Uuid::random();
    const ImageFamilyCandidateIndex index({features, twin}, {96, 6, 12});
    (void)index.suggestion(features.id, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        checkCandidate(text);
    else
        checkSignals(text);
    return 0;
}
