// File values through statx, which alone reports the birth time on Linux.
#include "platform/FileValues.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

// Turns the seconds and nanoseconds into one number: 10 s and 500000000 ns give 10.5. A double
// near today's times resolves about a quarter of a microsecond, so the last nanosecond digits are
// not kept.
double secondsOf(const struct statx_timestamp &timestamp)
{
    return double(timestamp.tv_sec) + double(timestamp.tv_nsec) / 1e9;
}

// The mask is a request, not a promise: the answer's stx_mask says which values the file system
// really supplied, and the readers below test it before using the optional values.
constexpr unsigned int requestedValues = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// A value whose mask bit is missing stays absent, so an unknown birth time cannot pass for a real
// time of 0, the start of 1970.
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
    // The major number fills the upper 32 bits and the minor the lower, so two devices never share
    // a value: major 8, minor 1 gives 0x800000001.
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

std::optional<FileEntryValues> readFileEntryValues(const std::string &encodedPath)
{
    return readFileEntryValues(AT_FDCWD, encodedPath.c_str());
}

std::optional<FileEntryValues> readOpenFileValues(int descriptor)
{
    struct statx status {};
    // AT_EMPTY_PATH has statx report on the descriptor itself, so a rename after the file was
    // opened does not change which file is described.
    if (statx(descriptor, "", AT_EMPTY_PATH, requestedValues, &status) != 0 || !(status.stx_mask & STATX_TYPE))
        return std::nullopt;
    return entryValuesOf(status);
}

FileValues readFileValues(const QString &path)
{
    struct statx status {};
    const QByteArray encodedPath = QFile::encodeName(path);
    // With no AT_SYMLINK_NOFOLLOW a final link is followed here, unlike in readFileEntryValues, so
    // the values are those of the link's target.
    if (statx(AT_FDCWD, encodedPath.constData(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0)
        return {};
    return valuesOf(status);
}

FileStatus readFileStatus(const QString &path)
{
    // The encoded temporary lives until the end of the full expression, so its pointer stays valid
    // throughout the call.
    return readFileStatus(QFile::encodeName(path).constData());
}

FileStatus readFileStatus(const char *encodedPath)
{
    struct statx status {};
    // The fallback to EIO keeps error nonzero on this path, which is how callers tell a failure
    // from an examined file.
    if (statx(AT_FDCWD, encodedPath, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != 0)
        return {errno != 0 ? errno : EIO, false, false, std::nullopt, std::nullopt};
    FileStatus result;
    // Without the type bit both flags stay false, and the status then reads as neither a regular
    // file nor a folder.
    if (status.stx_mask & STATX_TYPE) {
        result.isRegularFile = S_ISREG(status.stx_mode);
        result.isDirectory = S_ISDIR(status.stx_mode);
    }
    if (status.stx_mask & STATX_SIZE)
        result.sizeBytes = std::int64_t(status.stx_size);
    if (status.stx_mask & STATX_MTIME)
        result.modifiedAt = secondsOf(status.stx_mtime);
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
