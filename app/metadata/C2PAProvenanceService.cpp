// The quick fingerprint opens the file as a regular file, so a FIFO or device put in an
// original's place is refused instead of blocking the reader.
#include "metadata/C2PAProvenanceService.h"

#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace pondlark::C2PAProvenanceService {
namespace {

constexpr qint64 quickBlock = 64 * 1024;

bool readFully(int descriptor, char *buffer, qint64 size, off_t offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(descriptor, buffer + done, size_t(size - done), offset + done);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

QString statusText(const struct stat &status)
{
    return QString::number(qint64(status.st_size)) + u':' + QString::number(qint64(status.st_mtim.tv_sec)) + u':' +
           QString::number(qint64(status.st_mtim.tv_nsec)) + u':' + QString::number(quint64(status.st_ino));
}

} // namespace

std::optional<QString> fileIdentity(const QUrl &fileURL)
{
    struct stat status {};
    if (!fileURL.isLocalFile() || ::stat(QFile::encodeName(fileURL.toLocalFile()).constData(), &status) != 0)
        return std::nullopt;
    return statusText(status);
}

std::optional<QString> quickFingerprint(const QUrl &fileURL)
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
    const QByteArray identity = statusText(status).toUtf8();
    context.update(identity.constData(), size_t(identity.size()));
    std::array<char, quickBlock> buffer{};
    const qint64 head = std::min(size, quickBlock);
    if (!readFully(file->descriptor(), buffer.data(), head, 0))
        return std::nullopt;
    context.update(buffer.data(), size_t(head));
    if (size > 2 * quickBlock) {
        if (!readFully(file->descriptor(), buffer.data(), quickBlock, off_t(size - quickBlock)))
            return std::nullopt;
        context.update(buffer.data(), size_t(quickBlock));
    }
    return QStringLiteral("quick1:") + sha256HexString(context.finish());
}

} // namespace pondlark::C2PAProvenanceService
