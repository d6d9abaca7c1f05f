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

constexpr unsigned int requestedValues = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;

FileValues valuesOf(const struct statx &status)
{
    FileValues values;
    if (status.stx_mask & STATX_SIZE)
        values.sizeBytes = std::int64_t(status.stx_size);
    if (status.stx_mask & STATX_BTIME)
        values.createdAt = secondsOf(status.stx_btime);
    if (status.stx_mask & STATX_MTIME)
        values.modifiedAt = secondsOf(status.stx_mtime);
    return values;
}

FileEntryValues entryValuesOf(const struct statx &status)
{
    FileEntryValues entry;
    switch (status.stx_mode & S_IFMT) {
    case S_IFREG:
        entry.kind = FileKind::regularFile;
        break;
    case S_IFDIR:
        entry.kind = FileKind::directory;
        break;
    case S_IFLNK:
        entry.kind = FileKind::symbolicLink;
        break;
    default:
        entry.kind = FileKind::other;
    }
    entry.device = (std::uint64_t(status.stx_dev_major) << 32) | status.stx_dev_minor;
    entry.inode = status.stx_ino;
    entry.values = valuesOf(status);
    return entry;
}

} // namespace

std::optional<FileEntryValues> readFileEntryValues(int directoryDescriptor, const char *name)
{
    struct statx status {};
    // No automount either: a walk must not wake a disk it only passes by.
    if (statx(directoryDescriptor, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, requestedValues, &status) != 0 ||
        !(status.stx_mask & STATX_TYPE))
        return std::nullopt;
    return entryValuesOf(status);
}

std::optional<FileEntryValues> readFileEntryValues(const QString &path)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    return readFileEntryValues(AT_FDCWD, encodedPath.constData());
}

std::optional<FileEntryValues> readOpenFileValues(int descriptor)
{
    struct statx status {};
    if (statx(descriptor, "", AT_EMPTY_PATH, requestedValues, &status) != 0 || !(status.stx_mask & STATX_TYPE))
        return std::nullopt;
    return entryValuesOf(status);
}

FileValues readFileValues(const QString &path)
{
    struct statx status {};
    const QByteArray encodedPath = QFile::encodeName(path);
    if (statx(AT_FDCWD, encodedPath.constData(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0)
        return {};
    return valuesOf(status);
}

} // namespace pondlark
