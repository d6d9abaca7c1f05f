// Any bytes as a USD crate layer: meshes whose indices fit their vertices, or none; never a crash
// or an allocation past the thumbnail's budget.
#include "thumbnails/USDCReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto meshes = USDCReader::readMeshes(bytes, ThreeMFReader::thumbnailBudget);
    if (!meshes)
        return 0;
    for (const SceneGeometry &geometry : *meshes) {
        if (geometry.triangleIndices.size() % 3 != 0)
            std::abort();
        for (const std::uint32_t index : geometry.triangleIndices)
            if (index >= geometry.vertices.size())
                std::abort();
    }
    return 0;
}
