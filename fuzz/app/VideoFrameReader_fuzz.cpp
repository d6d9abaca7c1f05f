// Feeds arbitrary bytes to the video frame reader as the content of a film file.
#include "platform/VideoFrameReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <cstdint>

// Writes each input over the same file in a temporary folder that lasts for the process, then asks
// a reader on that path for a duration and a frame, but only once it calls the file decodable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace std::chrono_literals;
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.mp4"));
    {
        // The inner scope closes the file, so its buffered bytes are written out before the reader
        // gets the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    pondlark::VideoFrameReader reader(path);
    if (reader.decodability(1s) == pondlark::VideoDecodability::decodable) {
        reader.duration(1s);
        reader.frame(64, 0.5, 2s);
    }
    return 0;
}
