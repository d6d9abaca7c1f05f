// A catalog's thumbnail file and the byte range it names both come from outside: the preview
// frame's ratio read from them must never crash and is either none or a finite positive number,
// whatever the range (negative, reversed, past the end, huge) and whatever the bytes.
//
// Input: 16 bytes, the range's bounds as two little-endian 64-bit integers, then the file's bytes.
#include "FuzzInputFile.h"
#include "metadata/MetadataPreviewAspect.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkRatio(const std::optional<double> &ratio)
{
    check(!ratio || (std::isfinite(*ratio) && *ratio > 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 16)
        return 0;
    const BrowserItemByteRange range{qFromLittleEndian<std::int64_t>(data),
                                     qFromLittleEndian<std::int64_t>(data + 8)};
    const QByteArray content(reinterpret_cast<const char *>(data + 16), qsizetype(size - 16));
    static constexpr std::array<const char *, 3> extensions{"bin", "jpg", "png"};
    const fuzzing::FuzzInputFile file(extensions, data[0], content);
    checkRatio(MetadataPreviewAspect::imageAspectRatio(file.path(), range));
    checkRatio(MetadataPreviewAspect::imageAspectRatio(file.path(), std::nullopt));
    checkRatio(MetadataPreviewAspect::encodedImageAspectRatio(content));
    const double height =
        MetadataPreviewAspect::previewHeight(300, MetadataPreviewAspect::encodedImageAspectRatio(content));
    check(std::isfinite(height) && height > 0);
    return 0;
}
