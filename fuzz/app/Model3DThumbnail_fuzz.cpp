// Hostile model files through loading and rendering: the first byte picks the extension, and
// every outcome is an image or none.
#include "FuzzInputFile.h"
#include "thumbnails/Model3DLoader.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 1)
        return 0;
    static const std::array<const char *, 5> extensions{"obj", "stl", "ply", "usdz", "3mf"};
    const fuzzing::FuzzInputFile input(
        extensions, data[0], QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!input.written())
        return 0;
    (void)Model3DLoader::renderThumbnail(input.path(), 24, {});
    return 0;
}
