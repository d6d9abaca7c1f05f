// Hostile originals reach the converted-copy path: the header read of the colour model, the
// decode under the pixel budget (CMYK TIFFs with a profile through libtiff and Little CMS) and the
// metadata carried over through Exiv2. Each file either
// converts or fails with a message, never a crash, and never yields a side above the limit.
#include "FuzzInputFile.h"
#include "export/ExportImageConversion.h"
#include "platform/CancellationError.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 2)
        return 0;
    static const std::array<const char *, 5> extensions{"jpg", "png", "tif", "gif", "heic"};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const fuzzing::FuzzInputFile input(extensions, data[0], bytes);
    if (!input.written())
        return 0;
    const int edge = 8 + data[1] % 4 * 40;
    if (const auto image = decodeOriginalForExport(input.path(), edge))
        if (std::max(image->width(), image->height()) > edge)
            std::abort();
    ExportImageConversion conversion;
    conversion.longestEdge = edge;
    conversion.convertsToSRGB = (data[1] & 0x10) != 0;
    conversion.format = (data[1] & 0x20) != 0 ? ExportImageConversion::Format::png
                                              : ExportImageConversion::Format::jpeg;
    const QString target = input.path() + QStringLiteral(".out");
    try {
        conversion.convert(input.path(), target, data[1] % 4 * 90, data[1] & 0x40, data[1] & 0x80,
                           {{QStringLiteral("Iptc.Application2.Keywords"), QStringList{QStringLiteral("k")}}});
    } catch (const CollectionExportFailure &) {
    } catch (const CancellationError &) {
        std::abort();
    }
    QFile::remove(target);
    return 0;
}
