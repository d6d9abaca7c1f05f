// Hostile files reach the metadata library through the image-properties layer and the full
// metadata read: any bytes, under any of the extensions that pick a reader, must give a result or
// the read's own error, never a crash.
#include "FuzzInputFile.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "platform/ImageProperties.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 1)
        return 0;
    static const std::array<const char *, 8> extensions{"jpg",  "tif", "dng",  "nef",
                                                        "heic", "cr3", "webp", "psd"};
    const fuzzing::FuzzInputFile input(
        extensions, data[0], QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!input.written())
        return 0;
    const QString &path = input.path();
    (void)ImageProperties::read(path);
    try {
        (void)scanEmbeddedMetadata(path);
    } catch (const BrowserItemMetadataError &) {
    }
    return 0;
}
