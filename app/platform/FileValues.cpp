// File values through statx, which alone reports the birth time on Linux.
#include "platform/FileValues.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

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

} // namespace pondlark
