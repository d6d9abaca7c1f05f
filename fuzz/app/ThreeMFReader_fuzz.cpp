// Any bytes as a 3MF package: a model or the reader's own error, never a crash or a runaway
// allocation; the USDA reader gets the same bytes as a text layer.
#include "thumbnails/ThreeMFReader.h"
#include "thumbnails/USDAReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)ThreeMFReader::readModel(bytes, ThreeMFReader::thumbnailBudget);
    } catch (const ThreeMFReaderError &) {
    }
    (void)USDAReader::readMeshes(QByteArray("#usda 1.0\n") + bytes);
    return 0;
}
