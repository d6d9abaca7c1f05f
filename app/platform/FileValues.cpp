// File values through statx, which alone reports the birth time on Linux.
#include "platform/FileValues.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

double secondsOf(const struct statx_timestamp &timestamp)
{
    return double(timestamp.tv_sec) + double(timestamp.tv_nsec) / 1e9;
}

} // namespace

FileValues readFileValues(const QString &path)
{
    struct statx status {};
    const QByteArray encodedPath = QFile::encodeName(path);
    if (statx(AT_FDCWD, encodedPath.constData(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0)
        return {};
    FileValues values;
    if (status.stx_mask & STATX_SIZE)
        values.sizeBytes = std::int64_t(status.stx_size);
    if (status.stx_mask & STATX_BTIME)
        values.createdAt = secondsOf(status.stx_btime);
    if (status.stx_mask & STATX_MTIME)
        values.modifiedAt = secondsOf(status.stx_mtime);
    return values;
}

FileStatus readFileStatus(const QString &path)
{
    struct statx status {};
    const QByteArray encodedPath = QFile::encodeName(path);
    if (statx(AT_FDCWD, encodedPath.constData(), 0, STATX_TYPE | STATX_SIZE, &status) != 0)
        return {errno != 0 ? errno : EIO, false, false, std::nullopt};
    FileStatus result;
    if (status.stx_mask & STATX_TYPE) {
        result.isRegularFile = S_ISREG(status.stx_mode);
        result.isDirectory = S_ISDIR(status.stx_mode);
    }
    if (status.stx_mask & STATX_SIZE)
        result.sizeBytes = std::int64_t(status.stx_size);
    return result;
}

bool opensForReading(const QString &path)
{
    // Non-blocking, so that a FIFO standing where a file was expected cannot hang the caller.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

} // namespace pondlark
