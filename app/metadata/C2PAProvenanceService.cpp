// The quick fingerprint opens the file as a regular file, so a FIFO or device put in an
// original's place is refused instead of blocking the reader.
#include "metadata/C2PAProvenanceService.h"

#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace pondlark {
namespace {

constexpr qint64 quickBlock = 64 * 1024;

// Whatever the block gives before the end or a read error; a short file only leaves bytes out.
qint64 readUpTo(int descriptor, char *buffer, qint64 size, off_t offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(descriptor, buffer + done, size_t(size - done), offset + done);
        if (count <= 0)
            break;
        done += count;
    }
    return done;
}

QString timeText(const struct stat &status)
{
    return QString::number(qint64(status.st_size)) + u':' + QString::number(qint64(status.st_mtim.tv_sec)) + u':' +
           QString::number(qint64(status.st_mtim.tv_nsec));
}

} // namespace

C2PAProvenanceService C2PAProvenanceService::unsharedCopy() const
{
    C2PAProvenanceService copy = *this;
    for (std::optional<QString> *text : {&copy.verifierPath, &copy.settingsPath, &copy.trustAnchorsPath,
                                         &copy.allowedListPath, &copy.trustConfigPath, &copy.temporaryFolder}) {
        if (*text)
            *text = QString(text->value().constData(), text->value().size());
    }
    return copy;
}

std::optional<QString> C2PAProvenanceService::provenanceFileVersionKey(const QUrl &fileURL)
{
    struct stat status {};
    if (!fileURL.isLocalFile() || ::stat(QFile::encodeName(fileURL.toLocalFile()).constData(), &status) != 0)
        return std::nullopt;
    return timeText(status) + u':' + QString::number(quint64(status.st_ino));
}

std::optional<QString> C2PAProvenanceService::provenanceQuickFingerprint(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    std::optional<RegularFile> file = RegularFile::open(fileURL.toLocalFile());
    if (!file)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file->descriptor(), &status) != 0)
        return std::nullopt;
    const qint64 size = qint64(status.st_size);
    SHA256Context context;
    const QByteArray identity = timeText(status).toUtf8();
    context.update(identity.constData(), size_t(identity.size()));
    std::array<char, quickBlock> buffer{};
    context.update(buffer.data(), size_t(readUpTo(file->descriptor(), buffer.data(), quickBlock, 0)));
    // The size decides from the status, not from what could be read.
    if (size > 2 * quickBlock) {
        const qint64 tail = readUpTo(file->descriptor(), buffer.data(), quickBlock, off_t(size - quickBlock));
        context.update(buffer.data(), size_t(tail));
    }
    return QStringLiteral("quick1:") + sha256HexString(context.finish());
}

std::optional<QString> C2PAProvenanceService::contentFingerprint(const QUrl &fileURL, std::stop_token stop)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const std::optional<RegularFile> file = RegularFile::open(fileURL.toLocalFile());
    if (!file)
        return std::nullopt;
    std::vector<std::byte> block(static_cast<std::size_t>(quickBlock));
    SHA256Context context;
    // A stop between blocks reads as a failed read: no partial digest ever leaves here.
    const std::optional<SHA256Digest> digest = sha256OfChunks(context, [&]() -> SHA256Chunk {
        if (stop.stop_requested())
            return std::nullopt;
        for (;;) {
            const ssize_t count = ::read(file->descriptor(), block.data(), block.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return std::nullopt;
            return std::span<const std::byte>(block.data(), std::size_t(count));
        }
    });
    if (!digest)
        return std::nullopt;
    return sha256HexString(*digest);
}

} // namespace pondlark
