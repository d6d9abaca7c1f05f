// Weights files are read from the bundle or a folder the user points at, so any bytes must be
// refused with a ModelRuntimeError or give tensors whose values and rows stay inside the data.
#include "platform/ModelRuntime.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // "t" stays stored, so the row reader over the mapping is walked too.
        const ModelWeights weights = ModelWeights::fromBytes(bytes, {"t"});
        (void)weights.metadataNumber("layers");
        if (const ModelTensor *tensor = weights.find("t"); tensor && tensor->isKeptStored() && !tensor->shape.empty()) {
            const std::int64_t rows = tensor->shape.front();
            const std::int64_t width = std::accumulate(tensor->shape.begin() + 1, tensor->shape.end(),
                                                       std::int64_t(1), std::multiplies<>());
            if (rows > 0 && width > 0 && width <= (1 << 20)) {
                std::vector<float> row(static_cast<std::size_t>(width));
                tensor->widenRow(rows - 1, row.data());
            }
        }
    } catch (const ModelRuntimeError &) {
    }
    return 0;
}
