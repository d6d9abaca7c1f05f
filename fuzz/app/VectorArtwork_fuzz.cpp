// Feeds arbitrary bytes to the own vector artwork renderer as the text of an EPS file.
#include "thumbnails/VectorArtworkPreviewRenderer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    pondlark::VectorArtworkPreviewRenderer::renderCGImage(bytes, 64);
    return 0;
}
