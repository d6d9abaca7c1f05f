// renameat2 with RENAME_NOREPLACE, and link then unlink where the file system refuses it.
#include "platform/FileMoves.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pondlark {
namespace {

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
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return failure(errno);
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder; their entries are as durable as they can be made.
    if (result != 0 && error != EINVAL)
        return failure(error);
    return std::nullopt;
}

std::optional<MoveFailure> moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (renameNoReplace(source.constData(), target.constData()) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failure(errno);
    struct stat status {};
    if (::lstat(source.constData(), &status) != 0)
        return failure(errno);
    if (!S_ISDIR(status.st_mode)) {
        // A hard link fails with EEXIST when the name is taken, which is the guarantee we need.
        if (::link(source.constData(), target.constData()) != 0)
            return failure(errno);
        if (::unlink(source.constData()) != 0) {
            const int error = errno;
            ::unlink(target.constData());
            return failure(error);
        }
        return std::nullopt;
    }
    // Folders cannot be linked; on such a file system only a check just before the rename is left.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0)
        return failure(EEXIST);
    if (::rename(source.constData(), target.constData()) != 0)
        return failure(errno);
    return std::nullopt;
}

} // namespace pondlark
