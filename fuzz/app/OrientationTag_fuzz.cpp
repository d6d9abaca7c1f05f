// Hostile files reach the metadata library through the orientation layer: reading, checking and
// writing the tag of any bytes under a JPEG or TIFF name (HEIF content going to our box code and to
// libheif's header check and decode) must give a value or the layer's own failure, never a crash,
// a check that hands on its decode's thumbnail must judge the file as the one that does not, and a
// written file that passes the check must read back its tag.
#include "FuzzInputFile.h"
#include "platform/OrientationTag.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 1)
        return 0;
    static const std::array<const char *, 2> extensions{"jpg", "tif"};
    const fuzzing::FuzzInputFile input(
        extensions, data[0], QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!input.written())
        return 0;
    const QString &path = input.path();
    (void)OrientationTag::read(path);
    (void)OrientationTag::verify(path, 1);
    // The check that hands on its decode's thumbnail judges the file as the one that does not.
    std::optional<QImage> thumbnail;
    const std::optional<QString> failure = OrientationTag::verify(path, 1, 64, thumbnail);
    if (failure != OrientationTag::verify(path, 1, OrientationTag::Check::decoding) || (failure && thumbnail) ||
        (thumbnail && (thumbnail->isNull() || std::max(thumbnail->width(), thumbnail->height()) > 64)))
        __builtin_trap();
    (void)OrientationTag::canShowMirrored(path);
    const int value = 1 + data[0] % 8;
    // The metadata library may accept a write it skips (a JPEG cut off at its scan): the check that
    // follows every write is what must not pass a file whose tag did not change.
    if (!OrientationTag::writeInCopy(path, value) && !OrientationTag::verify(path, value) &&
        OrientationTag::read(path) != value)
        __builtin_trap();
    return 0;
}
