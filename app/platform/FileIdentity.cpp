/*
 * Asks the kernel what a name or an open descriptor holds and packs the answer into a
 * FileIdentity, whose comparisons then need no system call. The FileIdentity::of overloads and
 * ofOpenFile meet in describedIdentity, which takes the statx result first and adds the file
 * system's name or the inode generation only if the file can be opened. Missing parts stay empty,
 * and the comparisons fall back to the device number or treat the gap as no objection. folderReach
 * builds a partial identity of its own to compare a folder's file system with a recorded one.
 */
#include "platform/FileIdentity.h"

#include <QFile>

#include <array>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pondlark {
namespace {

// The kernel's request for a file system's own UUID (Linux 6.5 and later); older headers lack it.
struct FileSystemUUID {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 16> bytes{};
};
#ifndef FS_IOC_GETFSUUID
// The request number carries the size of the struct, so FileSystemUUID must stay exactly 17 bytes:
// one of length and sixteen of UUID.
#define FS_IOC_GETFSUUID _IOR(0x15, 0, FileSystemUUID)
#endif

// File systems whose statfs identifier is made of their UUID, so that it survives a remount.
constexpr long ext2To4Magic = 0xEF53;
constexpr long btrfsMagic = 0x9123683E;

// Two lowercase digits a byte, high half first: the byte 0x3f becomes "3f".
QString hexText(const std::uint8_t *bytes, std::size_t count)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(qsizetype(count * 2));
    for (std::size_t index = 0; index < count; ++index)
        text.append(QLatin1Char(digits[bytes[index] >> 4])).append(QLatin1Char(digits[bytes[index] & 0x0f]));
    return text;
}

} // namespace

std::optional<QString> fileSystemIdentity(int descriptor)
{
    FileSystemUUID uuid;
    // A length of zero means no UUID and falls through to statfs; one above 16 would make hexText
    // read past the array.
    if (::ioctl(descriptor, FS_IOC_GETFSUUID, &uuid) == 0 && uuid.length > 0 && uuid.length <= uuid.bytes.size())
        return QStringLiteral("uuid:") + hexText(uuid.bytes.data(), uuid.length);
    struct statfs status {};
    if (::fstatfs(descriptor, &status) != 0 || (status.f_type != ext2To4Magic && status.f_type != btrfsMagic))
        return std::nullopt;
    // The identifier is taken as raw bytes in memory order, since its members are not meant to be
    // read by name.
    std::array<std::uint8_t, sizeof(status.f_fsid)> bytes{};
    std::memcpy(bytes.data(), &status.f_fsid, bytes.size());
    return QStringLiteral("fsid:") + hexText(bytes.data(), bytes.size());
}

namespace {

// statx of the name (never through a final link), or of the open file with an empty name.
std::optional<FileIdentity> describedIdentity(int descriptor, const char *path, bool *isRegular)
{
    struct statx status {};
    const int flags = (*path ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH) | AT_STATX_SYNC_AS_STAT;
    // A non-empty path is looked up from the working directory and the descriptor is ignored; only
    // an empty path makes statx describe the descriptor itself.
    if (::statx(*path ? AT_FDCWD : descriptor, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    FileIdentity identity{std::uint64_t(makedev(status.stx_dev_major, status.stx_dev_minor)),
                          std::uint64_t(status.stx_ino)};
    const bool regular = S_ISREG(status.stx_mode);
    if (isRegular)
        *isRegular = regular;
    // The mask tells whether the file system filled the field in. Two seconds and five nanoseconds
    // become 2000000005.
    if (status.stx_mask & STATX_BTIME)
        identity.birthTime = std::int64_t(status.stx_btime.tv_sec) * 1'000'000'000 + status.stx_btime.tv_nsec;
    // Only a regular file or a folder is opened for what the file system tells of itself and of the
    // inode: opening anything else may act on a device or wait on a pipe.
    if (!regular && !S_ISDIR(status.stx_mode))
        return identity;
    // The name may hold something else since statx, so the open itself refuses a link and does not
    // wait on a pipe. A file that cannot be opened still returns what statx told.
    const int opened =
        *path ? ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : descriptor;
    if (opened < 0)
        return identity;
    struct stat described {};
    // Only of the file described, not of one put at its name since.
    if (::fstat(opened, &described) == 0 && std::uint64_t(described.st_dev) == identity.device &&
        std::uint64_t(described.st_ino) == identity.inode) {
        identity.fileSystem = fileSystemIdentity(opened);
        unsigned int generation = 0;
        if (!identity.birthTime && ::ioctl(opened, FS_IOC_GETVERSION, &generation) == 0)
            identity.generation = generation;
    }
    // Only a descriptor opened here is closed; one passed in stays the caller's.
    if (opened != descriptor)
        ::close(opened);
    return identity;
}

} // namespace

// Two recorded names decide alone, even when the device numbers differ. If either is missing, the
// names are ignored and the device numbers decide.
bool FileIdentity::isOnSameFileSystemAs(const FileIdentity &other) const
{
    if (fileSystem && other.fileSystem)
        return *fileSystem == *other.fileSystem;
    return device == other.device;
}

// A value missing on either side counts as agreement, so with neither birth time nor generation
// shared the inode number alone decides.
bool FileIdentity::isBornWith(const FileIdentity &other) const
{
    return inode == other.inode && (!birthTime || !other.birthTime || *birthTime == *other.birthTime) &&
           (!generation || !other.generation || *generation == *other.generation);
}

bool FileIdentity::isSameFileAs(const FileIdentity &other) const
{
    return isOnSameFileSystemAs(other) && isBornWith(other);
}

// Both must hold the same kind of value: a birth time here and only a generation there gives
// false.
bool FileIdentity::tellsReuseApartFrom(const FileIdentity &other) const
{
    return (birthTime && other.birthTime) || (generation && other.generation);
}

bool FileIdentity::isSameInodeAs(const FileIdentity &other) const
{
    return tellsReuseApartFrom(other) && isBornWith(other);
}

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    // An empty path must stop here, because describedIdentity reads an empty name as a request for
    // the descriptor.
    if (path.isEmpty())
        return std::nullopt;
    return of(QFile::encodeName(path));
}

std::optional<FileIdentity> FileIdentity::of(const QByteArray &path, bool *isRegular)
{
    if (path.isEmpty())
        return std::nullopt;
    return describedIdentity(-1, path.constData(), isRegular);
}

std::optional<FileIdentity> FileIdentity::ofOpenFile(int descriptor)
{
    return describedIdentity(descriptor, "", nullptr);
}

bool somethingAtName(const QString &path)
{
    struct stat status {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool isRegularFileAtName(const QString &path)
{
    struct stat status {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<QString> fileSystemIdentity(const QByteArray &path)
{
    // Unlike describedIdentity this follows a final link, so a linked folder yields the file
    // system it leads to, in step with the stat in folderReach.
    const int opened = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return std::nullopt;
    std::optional<QString> identity = fileSystemIdentity(opened);
    ::close(opened);
    return identity;
}

FolderReach folderReach(const QString &folder, const std::optional<FileIdentity> &recorded)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat status {};
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        ::access(path.constData(), X_OK) != 0)
        return FolderReach::unreachable;
    if (recorded) {
        // Only the device and the file system's name matter to the comparison below. The name is
        // read only when the record has one; otherwise the device numbers decide anyway.
        FileIdentity now{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
        if (recorded->fileSystem)
            now.fileSystem = fileSystemIdentity(path);
        if (!now.isOnSameFileSystemAs(*recorded))
            return FolderReach::unreachable;
    }
    return ::access(path.constData(), W_OK | X_OK) == 0 ? FolderReach::writable : FolderReach::readOnly;
}

QString AwayFolder::text() const
{
    return path + (reachable ? QStringLiteral(", which cannot be written") : QStringLiteral(", which cannot be reached"));
}

} // namespace pondlark
