// Stored feature prints come from catalogs, some made by other programs: any bytes must decode to
// nothing or to a print that encodes back to exactly those bytes, and a scan handed such a stored
// print must either reuse it or make a new one, never trust a damaged one; measured straight from
// the bytes, it must give what the decoded print gives.
//
// Input: the bytes of a stored print.
#include "comparison/VisualSimilarityScanner.h"
#include "platform/SHA256.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace pondlark;

class ConstantGenerator : public FeaturePrintGenerator {
public:
    std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &) const override
    {
        return FeaturePrint{{1.0f, 2.0f}};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<FeaturePrint> print = decodeFeaturePrint(bytes);
    if (print) {
        if (encodeFeaturePrint(*print) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
            std::abort();
        const std::optional<float> self = featurePrintDistance(*print, *print);
        if (!self || *self != 0.0f)
            std::abort();
    }

    if (const std::optional<StoredFeaturePrint> stored = storedFeaturePrint(bytes)) {
        const FeaturePrint probe{std::vector<float>(stored->count(), 0.5f)};
        const StoredPrintDistance fromBytes = featurePrintDistance(probe, *stored);
        if (fromBytes.isDamaged != !print.has_value())
            std::abort();
        if (print && fromBytes.distance != featurePrintDistance(probe, *print))
            std::abort();
    } else if (print) {
        std::abort();
    }

    BrowserItem target;
    target.id = Uuid::random();
    target.title = QStringLiteral("target");
    target.thumbnailData = QByteArray("target image");
    BrowserItem other = target;
    other.id = Uuid::random();
    other.thumbnailData = QByteArray("other image");
    const std::string fingerprint = "thumbnailData:" + sha256Hex(*target.thumbnailData).toStdString();
    const std::string otherFingerprint = "thumbnailData:" + sha256Hex(*other.thumbnailData).toStdString();
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache{
        {target.id, {target.id, fingerprint, 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0}},
        {other.id, {other.id, otherFingerprint, 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0}}};
    const ConstantGenerator generator;
    const VisualSimilarityScanResult result =
        VisualSimilarityScanner::scan(target, {target, other}, cache, std::nullopt, &generator);
    if (result.reusedCount + result.generatedCount != 2 || (result.reusedCount == 2) != print.has_value())
        std::abort();
    if (!print && (result.recordsToCache.empty() || result.recordsToCache.front().itemID != target.id))
        std::abort();
    if (result.checkedCount != 1)
        std::abort();
    return 0;
}
