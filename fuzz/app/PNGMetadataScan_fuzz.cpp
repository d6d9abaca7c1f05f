// PNGs reach the chunk walk from anywhere on disk: any bytes must give a result that keeps the
// walk's own promises, never a crash.
#include "metadata/PNGMetadataScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("pondlark-fuzz-%1.png").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    // Most inputs should get past the signature check.
    file.write("\x89PNG\r\n\x1a\n", 8);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const pondlark::PNGMetadataScan scan = pondlark::scanPNGMetadata(path);
    // A walk that reached a clean end has no stop text; the one note it may carry is that no image
    // header was met, which a file of an end chunk alone is.
    const bool missesOnlyTheHeader =
        !scan.pixelWidth && scan.diagnostics == QStringList{QStringLiteral("Missing PNG image header")};
    if (!scan.isPNG || scan.diagnostics.size() > 2 || scan.payloads.size() > pondlark::pngMaximumPayloads ||
        scan.pixelWidth.has_value() != scan.pixelHeight.has_value() ||
        (scan.isComplete && !scan.diagnostics.isEmpty() && !missesOnlyTheHeader))
        __builtin_trap();
    return 0;
}
