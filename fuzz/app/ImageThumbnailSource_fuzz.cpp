// Hostile bytes reach the still-image thumbnail readers (Qt's image plugins, LibRaw, libheif,
// Qt PDF) as files under the extensions that pick a reader and as carried thumbnail bytes: each
// must give an image no larger than asked for, or none, never a crash.
#include "FuzzInputFile.h"
#include "platform/ImageThumbnailSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 2)
        return 0;
    static const std::array<const char *, 12> extensions{"jpg", "png", "tif", "webp", "gif", "heic",
                                                         "cr2", "dng", "nef", "bmp", "pdf", "avif"};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const int maxPixelSize = 16 + data[1] % 4 * 160;
    const auto check = [&](const std::optional<QImage> &image) {
        if (image && std::max(image->width(), image->height()) > maxPixelSize)
            std::abort();
    };
    for (const auto creation : {ImageThumbnailSource::Creation::fromImageIfAbsent,
                                ImageThumbnailSource::Creation::fromImageAlways}) {
        if (const auto source = ImageThumbnailSource::fromData(bytes))
            check(source->thumbnail(maxPixelSize, creation));
    }
    const fuzzing::FuzzInputFile input(extensions, data[0], bytes);
    if (!input.written())
        return 0;
    const QString &path = input.path();
    if (const auto source = ImageThumbnailSource::fromFile(path)) {
        check(source->thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageIfAbsent));
        check(source->thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways));
    }
    return 0;
}
