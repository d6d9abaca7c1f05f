// Hostile files reach the metadata library through the image-properties layer and the full
// metadata read: any bytes, under any of the extensions that pick a reader, must give a result or
// the read's own error, never a crash.
#include "browser/BrowserItemMetadataLoading.h"
#include "platform/ImageProperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
    const QString path =
        QDir::temp().filePath(QStringLiteral("pondlark-fuzz-%1.%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QLatin1String(extensions[data[0] % extensions.size()])));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    (void)ImageProperties::read(path);
    try {
        (void)scanEmbeddedMetadata(path);
    } catch (const BrowserItemMetadataError &) {
    }
    QFile::remove(path);
    return 0;
}
