// Which file a name holds, and on which file system, in terms that outlast the moment: what a
// journal records before it touches a file, and what a later open checks it against.
//
// Numbers the system hands out again prove nothing alone. An inode number freed by a removal goes
// to the next new file, so a file is also told by its birth time, or else its inode's generation,
// where the file system records one. A device number is given at mount time: the same disk
// mounted again (another loop device, another USB port, a share mounted anew) comes back under
// another one, and an empty mount point left by an unmounted disk has its parent's. So a file
// system is told by its UUID where it has one, and by its device number only where it has none.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // When the file was made, in nanoseconds since 1970; none where the file system keeps no such time.
    std::optional<std::int64_t> birthTime;
    // The inode's generation, read only where no birth time is kept and the file system gives one.
    std::optional<std::uint64_t> generation;
    // What names its file system across mounts (see FileSystemIdentity); none where it has nothing
    // of the kind, or the identity was recorded before such names were.
    std::optional<QString> fileSystem;

    FileIdentity() = default;
    FileIdentity(std::uint64_t device, std::uint64_t inode, std::optional<std::int64_t> birthTime = std::nullopt,
                 std::optional<std::uint64_t> generation = std::nullopt,
                 std::optional<QString> fileSystem = std::nullopt)
        : device(device), inode(inode), birthTime(birthTime), generation(generation), fileSystem(std::move(fileSystem))
    {
    }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;

    // The same file: on the same file system (by its name where both record one, else by device
    // number), the same inode, and the same birth time and generation wherever both record one.
    bool isSameFileAs(const FileIdentity &other) const;
    // On the same file system, by the same rule.
    bool isOnSameFileSystemAs(const FileIdentity &other) const;
    // Both record a birth time or a generation: a reused number is told apart by it.
    bool tellsReuseApartFrom(const FileIdentity &other) const;
    // The same inode born at the same time (or of the same generation), on whatever device: the
    // file a journal recorded, found on a disk mounted again where nothing names its file system
    // (or the journal was written before file systems were named).
    bool isSameInodeAs(const FileIdentity &other) const;

private:
    // The same inode, with the same birth time and generation wherever both record one.
    bool isBornWith(const FileIdentity &other) const;

public:

    // Of the name itself, never of what a link points at; none when nothing is there. isRegular,
    // when given, tells whether it is a regular file.
    static std::optional<FileIdentity> of(const QString &path);
    static std::optional<FileIdentity> of(const QByteArray &path, bool *isRegular = nullptr);
    // Of a file already open.
    static std::optional<FileIdentity> ofOpenFile(int descriptor);
};

// What the name itself holds, as lstat sees it, never what a link there points at: anything (a
// dangling link too), or a regular file.
bool somethingAtName(const QString &path);
bool isRegularFileAtName(const QString &path);

// The name of the file system a folder or file is on that survives its unmounting and mounting
// again: "uuid:" and the UUID the file system reports of itself, or, where the kernel does not
// say it, "fsid:" and the statfs identifier of the file systems that make it of their UUID (ext2
// to ext4, btrfs). None for any other, which only its device number tells. Read once per mount
// 
std::optional<QString> fileSystemIdentity(const QByteArray &path);
std::optional<QString> fileSystemIdentity(int descriptor);

// Whether a folder that held a journal's files can take work on them now.
enum class FolderReach {
    // There, on the file system recorded, searchable and writable.
    writable,
    // There and searchable, but not writable (a disk mounted read-only, a share without write access).
    readOnly,
    // Missing, not a folder, not searchable, or on another file system than the one recorded (an
    // empty mount point is its parent's).
    unreachable,
};
// The reach of a folder that held the file recorded, when one is; without one, only whether it is
// there, searchable and writable.
FolderReach folderReach(const QString &folder, const std::optional<FileIdentity> &recorded);

// A folder that holds a journal's files back: not writable now, its files wait, and nothing is
// judged, moved, removed or copied there until an open finds it back.
struct AwayFolder {
    QString path;
    // There and searchable, but not writable.
    bool reachable = false;
    friend bool operator==(const AwayFolder &, const AwayFolder &) = default;
    // The folder and why it holds its files back, as a sentence names it.
    QString text() const;
};

} // namespace pondlark
