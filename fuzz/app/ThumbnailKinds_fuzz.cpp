// Hostile bytes as an audio file for the waveform, as a PDF document for the page renderer, and
// as a thumbnail pack with a hostile byte range: each gives an image of the asked size, bytes
// within the range and the file, or nothing, never a crash or an allocation the input chose.
#include "FuzzInputFile.h"
#include "platform/FallbackThumbnailer.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QtEndian>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 18)
        return 0;
    const int mode = data[0] % 3;
    const int pixelSize = 16 + data[1] % 4 * 60;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 18), qsizetype(size - 18));
    if (mode == 0) {
        static const std::array<const char *, 6> extensions{"wav", "mp3", "flac", "aiff", "m4a", "ogg"};
        const fuzzing::FuzzInputFile input(extensions, data[2], bytes);
        if (!input.written())
            return 0;
        const auto image = audioWaveformThumbnail(input.path(), pixelSize, {});
        if (!image || image->size() != QSize(pixelSize, pixelSize))
            std::abort();
    } else if (mode == 1) {
        const auto page = FallbackThumbnailer::pdfPageImage("%PDF-" + bytes, pixelSize);
        if (page && std::max(page->width(), page->height()) > pixelSize)
            std::abort();
    } else {
        static const std::array<const char *, 1> extensions{"bin"};
        const fuzzing::FuzzInputFile input(extensions, 0, bytes);
        if (!input.written())
            return 0;
        const ThumbnailByteRange range{qFromLittleEndian<std::int64_t>(data + 2),
                                       qFromLittleEndian<std::int64_t>(data + 10)};
        const auto read = readThumbnailByteRange(input.path(), range);
        if (read && (read->isEmpty() || read->size() > bytes.size() || read->size() > range.upperBound - range.lowerBound ||
                     *read != bytes.mid(qsizetype(range.lowerBound), read->size())))
            std::abort();
        if (const auto image = ImageThumbnailSource::fromData(read.value_or(QByteArray())))
            (void)image->thumbnail(pixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    }
    return 0;
}
