// Pictures in a catalog are outside input: whatever bytes reach our feature print, as inline
// thumbnail bytes or as a file, give a print of the descriptor's length with finite values, or
// none, never a crash; and the same bytes give the same print.
#include "comparison/ThumbnailFeaturePrintGenerator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ThumbnailFeaturePrintGenerator generator;
    const FeaturePrintInput input{Uuid(), QStringLiteral("fuzz"), std::nullopt, bytes};
    const std::optional<FeaturePrint> print = generator.featurePrint(input);
    if (!print)
        return 0;
    if (print->values.size() != FeaturePrintDescriptor::printLength)
        std::abort();
    for (const float value : print->values) {
        if (!std::isfinite(value))
            std::abort();
    }
    if (generator.featurePrint(input) != print)
        std::abort();
    return 0;
}
