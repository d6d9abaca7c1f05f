// renameat2 with RENAME_NOREPLACE, and link then unlink where the file system refuses it; copies
// as clones (FICLONE), with copy_file_range, and read and write where the kernel cannot copy.
#include "platform/FileMoves.h"

#include "platform/SHA256.h"
#include "platform/WriteCheckpoint.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pondlark {
namespace {

// Called by number rather than through a C library wrapper. It returns 0, or -1 with errno set,
// and a taken target gives EEXIST.
int renameNoReplace(const char *from, const char *to)
{
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}

MoveFailure failure(int errorNumber)
{
    return MoveFailure{errorNumber, errorNumberDescription(errorNumber)};
}

} // namespace

QString errorNumberDescription(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber)) + u'.';
}

std::optional<MoveFailure> syncToStableStorage(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Read access is enough for fsync and lets a folder be opened as well; a final link is refused
    // rather than followed.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return failure(errno);
    const int result = ::fsync(descriptor);
    // Saved at once, since close may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder; their entries are as durable as they can be made.
    if (result != 0 && error != EINVAL)
        return failure(error);
    return std::nullopt;
}

// Offset 0 with length 0 covers the file to its end. This only starts the writing and does not
// wait for it, so it does not replace syncToStableStorage.
void startWritingBack(int descriptor)
{
    (void)::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

namespace {

struct CopyRequest {
    // Carries over the permission bits and the access and modification times; without it the new
    // file gets 0644 less the umask.
    bool keepsAttributes = false;
    // Borrowed, so the function must outlive the copy. Null or an empty function means the copy
    // cannot be stopped.
    const std::function<bool()> *shouldStop = nullptr;
};

// folder is AT_FDCWD for a path, else the descriptor the name is created under.
std::optional<MoveFailure> copyIntoNewFile(const QString &from, int folder, const QString &to,
                                           const CopyRequest &request)
{
    // One mebibyte a round, which is also how much may be copied between two calls of shouldStop.
    constexpr std::size_t step = std::size_t(1) << 20;
    const QByteArray target = QFile::encodeName(to);
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return failure(errno);
    struct stat status {};
    if (::fstat(source, &status) != 0) {
        const int error = errno;
        ::close(source);
        return failure(error);
    }
    // The owner's write bit is added at creation only. A 0444 source starts as 0644 at most, and
    // the fchmod at the end brings it back to 0444.
    const mode_t mode = request.keepsAttributes ? (status.st_mode & 07777) : 0644;
    // O_EXCL fails with EEXIST on a taken name, even a dangling link. Past this point the target
    // is therefore a file made here, which is what allows the unlinkat at the end.
    const int destination =
        ::openat(folder, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode | S_IWUSR);
    if (destination < 0) {
        const int error = errno;
        ::close(source);
        return failure(error);
    }
    const auto stopped = [&] { return request.shouldStop && *request.shouldStop && (*request.shouldStop)(); };
    int error = 0;
    // A clone shares the blocks and costs nothing; only some file systems offer it.
    bool done = !stopped() && status.st_size > 0 && ::ioctl(destination, FICLONE, source) == 0;
    bool inKernel = true;
    std::vector<char> buffer;
    // An empty source skips the clone and ends in the first round, when the copy returns 0.
    while (!done) {
        if (stopped()) {
            error = ECANCELED;
            break;
        }
        ssize_t copied = 0;
        if (inKernel) {
            // With null offsets both file positions move along with the copy, so a switch to read
            // and write goes on from where the kernel stopped.
            copied = ::copy_file_range(source, nullptr, destination, nullptr, step, 0);
            // Some file system pairs cannot copy in the kernel; their bytes go through memory.
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(step);
            copied = ::read(source, buffer.data(), buffer.size());
            // A write may take less than it was given: if 1000000 of 1048576 bytes go out, the
            // next round writes the other 48576. An interrupted write counts as zero bytes and is
            // tried again.
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t part = ::write(destination, buffer.data() + written, std::size_t(copied - written));
                if (part < 0 && errno != EINTR) {
                    // Hands the failed write to the check below, which still finds its errno.
                    copied = -1;
                    break;
                }
                written += std::max<ssize_t>(part, 0);
            }
        }
        if (copied == 0)
            break;
        if (copied < 0 && errno != EINTR) {
            error = errno;
            break;
        }
    }
    // Done after the last write, which would otherwise set a new modification time.
    if (error == 0 && request.keepsAttributes) {
        const timespec times[2] = {status.st_atim, status.st_mtim};
        if (::futimens(destination, times) != 0 || ::fchmod(destination, mode) != 0)
            error = errno;
    }
    ::close(source);
    // Some file systems report a failed write only at close. An earlier error is kept, as it is
    // the cause.
    if (::close(destination) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    ::unlinkat(folder, target.constData(), 0);
    return failure(error);
}

} // namespace

std::optional<MoveFailure> copyToNewFile(const QString &from, const QString &to)
{
    return copyIntoNewFile(from, AT_FDCWD, to, {});
}

std::optional<MoveFailure> copyFileNoReplace(const QString &from, const QString &to,
                                             const std::function<bool()> &shouldStop)
{
    return copyIntoNewFile(from, AT_FDCWD, to, {true, &shouldStop});
}

std::optional<MoveFailure> copyFileNoReplace(const QString &from, int folder, const QString &name,
                                             const std::function<bool()> &shouldStop)
{
    // A slash would let the name lead out of the folder the descriptor stands for.
    if (name.contains(u'/'))
        return failure(EINVAL);
    return copyIntoNewFile(from, folder, name, {true, &shouldStop});
}

std::optional<MoveFailure> moveWithoutReplacingIn(int folder, const QString &from, const QString &to)
{
    if (from.contains(u'/') || to.contains(u'/'))
        return failure(EINVAL);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::syscall(SYS_renameat2, folder, source.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    // Only these errors say that the flag or the call is not supported. Others, such as EEXIST,
    // are the real answer and go back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failure(errno);
    // A hard link fails with EEXIST when the name is taken, which is the guarantee we need.
    if (::linkat(folder, source.constData(), folder, target.constData(), 0) != 0)
        return failure(errno);
    // If the old name cannot be removed, the new one is taken back, so that a failed move leaves
    // the file under its old name.
    if (::unlinkat(folder, source.constData(), 0) != 0) {
        const int error = errno;
        ::unlinkat(folder, target.constData(), 0);
        return failure(error);
    }
    return std::nullopt;
}

std::optional<MoveFailure> moveWithoutReplacing(const QString &from, const QString &to)
{
    return moveWithoutReplacing(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

std::optional<MoveFailure> moveWithoutReplacing(const char *source, const char *target)
{
    if (renameNoReplace(source, target) == 0)
        return std::nullopt;
    // EXDEV goes back unchanged too; moveAcrossFileSystemsWithoutReplacing waits for it to start a
    // copy.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failure(errno);
    struct stat status {};
    if (::lstat(source, &status) != 0)
        return failure(errno);
    if (!S_ISDIR(status.st_mode)) {
        // A hard link fails with EEXIST when the name is taken, which is the guarantee we need.
        if (::link(source, target) != 0)
            return failure(errno);
        if (::unlink(source) != 0) {
            const int error = errno;
            ::unlink(target);
            return failure(error);
        }
        return std::nullopt;
    }
    // Folders cannot be linked; on such a file system only a check just before the rename is left.
    struct stat existing {};
    if (::lstat(target, &existing) == 0)
        return failure(EEXIST);
    if (::rename(source, target) != 0)
        return failure(errno);
    return std::nullopt;
}

std::optional<MoveFailure> copyFileIntoPlace(const QString &from, const QString &to, StagingKind staging)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat original {};
    if (::lstat(source.constData(), &original) != 0)
        return failure(errno);
    if (!S_ISREG(original.st_mode))
        return failure(EINVAL);
    struct stat occupied {};
    // Spares copying a large file for nothing. The name may still be taken later, and then
    // moveWithoutReplacing at the end refuses it.
    if (::lstat(QFile::encodeName(to).constData(), &occupied) == 0)
        return failure(EEXIST);
    // Staged in the target's own folder, so that the last step is a rename within one folder and
    // not another copy.
    const QString folder = QFileInfo(to).path();
    // A fresh hidden name each try: copyToNewFile refuses a name that is taken.
    QString temporary;
    std::optional<MoveFailure> copied;
    // Only a taken staging name is worth another try; any other failure ends the loop at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = folder + u'/' + StagingNames::make(staging);
        copied = copyToNewFile(from, temporary);
        if (!copied || copied->errorNumber != EEXIST)
            break;
    }
    // Nothing to discard here: copyIntoNewFile removes its own unfinished file.
    if (copied)
        return copied;
    const QByteArray made = QFile::encodeName(temporary);
    // The reason is built before the call, so the unlink in here cannot disturb the errno it was
    // made from.
    const auto discard = [&](MoveFailure reason) {
        ::unlink(made.constData());
        return std::optional<MoveFailure>(std::move(reason));
    };
    // The contents must reach the disk before the final name does, or a crash could leave that
    // name on an incomplete file.
    if (const std::optional<MoveFailure> synced = syncToStableStorage(temporary))
        return discard(*synced);
    WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
    struct stat landed {};
    if (::lstat(made.constData(), &landed) != 0)
        return discard(failure(errno));
    // Catches a source that grew or shrank between the first lstat and the end of the copy.
    if (landed.st_size != original.st_size)
        return discard(MoveFailure{EIO, QStringLiteral("The copy is not the size of the original.")});
    const timespec times[2] = {original.st_atim, original.st_mtim};
    if (::chmod(made.constData(), original.st_mode & 07777) != 0 ||
        ::utimensat(AT_FDCWD, made.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return discard(failure(errno));
    if (const std::optional<MoveFailure> placed = moveWithoutReplacing(temporary, to))
        return discard(*placed);
    // The new name is durable only with its folder; a folder that cannot say so still holds it.
    syncToStableStorage(folder);
    return std::nullopt;
}

std::optional<MoveFailure> moveAcrossFileSystemsWithoutReplacing(const QString &from, const QString &to)
{
    std::optional<MoveFailure> moved = moveWithoutReplacing(from, to);
    if (!moved || moved->errorNumber != EXDEV)
        return moved;
    struct stat status {};
    if (::lstat(QFile::encodeName(from).constData(), &status) != 0)
        return failure(errno);
    // Only regular files are copied across; a folder or a link returns the EXDEV of the first
    // attempt.
    if (!S_ISREG(status.st_mode))
        return moved;
    if (const std::optional<MoveFailure> copied = copyFileIntoPlace(from, to, StagingKind::move))
        return copied;
    WriteCheckpoints::reach(WriteCheckpoint::unlinkingMovedSource);
    // The source goes only after the copy is in place under its final name. Stopped in between,
    // both files exist, which is the state completeInterruptedMove looks for. If the source cannot
    // be removed, the copy is, and the move counts as failed.
    if (::unlink(QFile::encodeName(from).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(to).constData());
        return failure(error);
    }
    return std::nullopt;
}

// Removes the source only when the target is proven to be its full copy; true means that the
// source is gone.
bool completeInterruptedMove(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat original {};
    struct stat copy {};
    // The cheap checks come before any hashing. Equal device numbers rule out a copy across file
    // systems, and also two hard links to one file. Times are compared in whole seconds, so 100.9
    // and 100.0 still match where the target keeps coarser times.
    if (::lstat(source.constData(), &original) != 0 || ::lstat(QFile::encodeName(to).constData(), &copy) != 0 ||
        !S_ISREG(original.st_mode) || !S_ISREG(copy.st_mode) || original.st_dev == copy.st_dev ||
        original.st_size != copy.st_size || original.st_mtim.tv_sec != copy.st_mtim.tv_sec)
        return false;
    const std::optional<RegularFileDigest> sourceDigest = regularFileSHA256(from);
    // The second file is hashed only if the first could be, and a missing digest on either side
    // leaves both files alone.
    const std::optional<RegularFileDigest> copyDigest = sourceDigest ? regularFileSHA256(to) : std::nullopt;
    if (!copyDigest || copyDigest->sizeBytes != sourceDigest->sizeBytes ||
        copyDigest->sha256Hex != sourceDigest->sha256Hex)
        return false;
    return ::unlink(source.constData()) == 0;
}

} // namespace pondlark
