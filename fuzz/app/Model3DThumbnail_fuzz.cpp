// Hostile model files through loading and rendering: the first byte picks the extension, and
// every outcome is an image or none.
#include "thumbnails/Model3DLoader.h"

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
    static const std::array<const char *, 5> extensions{"obj", "stl", "ply", "usdz", "3mf"};
    const QString path =
        QDir::temp().filePath(QStringLiteral("pondlark-fuzz-model-%1.%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QLatin1String(extensions[data[0] % extensions.size()])));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    (void)Model3DLoader::renderThumbnail(path, 24, {});
    QFile::remove(path);
    return 0;
}
