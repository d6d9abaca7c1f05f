// Hidden names opened exclusively, fdatasync spread over threads, rename, then fsync of the folders.
#include "platform/AtomicFileBatch.h"

#include "database/ParallelFor.h"
#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

// The syncs wait for the disk, not for a core: more of them in flight let the file system gather
// them into fewer journal commits.
constexpr unsigned syncThreads = 16;

MoveFailure failure(int errorNumber)
{
    return MoveFailure{errorNumber, errorNumberDescription(errorNumber)};
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        left -= std::size_t(written);
    }
    return true;
}

} // namespace

AtomicFileBatch::AtomicFileBatch(Sync sync) : sync_(sync) {}

AtomicFileBatch::~AtomicFileBatch()
{
    for (Staged &file : staged_)
        discard(file);
}

std::optional<MoveFailure> AtomicFileBatch::stage(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString resolved = info.isSymLink() ? info.symLinkTarget() : path;
    Staged file;
    file.target = QFile::encodeName(resolved);
    const qsizetype slash = resolved.lastIndexOf(u'/');
    const QString folder = slash > 0 ? resolved.left(slash) : (slash == 0 ? QStringLiteral("/") : QStringLiteral("."));
    const QString name = resolved.mid(slash + 1);
    file.folder = QFile::encodeName(folder);
    // What killed writes left in the folder goes before this batch first stages there.
    if (sweptFolders_.insert(file.folder).second)
        StagingNames::removeAbandoned(folder);

    mode_t mode = 0666;
    bool keepsMode = false;
    struct stat existing {};
    if (::stat(file.target.constData(), &existing) == 0) {
        // A file someone made read-only is not replaced behind their back.
        if (::access(file.target.constData(), W_OK) != 0)
            return failure(errno);
        mode = existing.st_mode & 07777;
        keepsMode = true;
    } else if (errno != ENOENT) {
        return failure(errno);
    }
    for (int attempt = 0; file.descriptor < 0; ++attempt) {
        file.temporary = QFile::encodeName(folder + u'/' + StagingNames::make(StagingKind::replacement, name));
        file.descriptor =
            ::open(file.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file.descriptor < 0 && (errno != EEXIST || attempt == 8))
            return failure(errno);
    }
    // The mode given to open is narrowed by the umask; a replaced file keeps its own exactly.
    const bool written = (!keepsMode || ::fchmod(file.descriptor, mode) == 0) && writeAll(file.descriptor, bytes);
    if (!written) {
        const int error = errno;
        discard(file);
        return failure(error);
    }
    WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
    if (sync_ == Sync::eachFile) {
        if (::fdatasync(file.descriptor) != 0)
            file.failure = failure(errno);
        install(file);
    }
    staged_.push_back(std::move(file));
    return std::nullopt;
}

std::vector<std::optional<MoveFailure>> AtomicFileBatch::commit()
{
    if (sync_ == Sync::together) {
        parallelFor(staged_.size(), syncThreads, [this](std::size_t index) {
            Staged &file = staged_[index];
            if (::fdatasync(file.descriptor) != 0)
                file.failure = failure(errno);
        });
        for (Staged &file : staged_)
            install(file);
    }
    std::set<QByteArray> folders;
    for (const Staged &file : staged_) {
        if (!file.failure)
            folders.insert(file.folder);
    }
    // The renames are durable only once their folders are; until then a crash may still show the
    // old files, so a folder that cannot be synced fails the files renamed into it.
    for (const QByteArray &folder : folders) {
        if (const std::optional<MoveFailure> unsynced = syncToStableStorage(QFile::decodeName(folder))) {
            for (Staged &file : staged_) {
                if (!file.failure && file.folder == folder)
                    file.failure = unsynced;
            }
        }
    }
    std::vector<std::optional<MoveFailure>> answers;
    answers.reserve(staged_.size());
    for (Staged &file : staged_)
        answers.push_back(std::move(file.failure));
    staged_.clear();
    return answers;
}

void AtomicFileBatch::install(Staged &file)
{
    if (!file.failure && ::close(std::exchange(file.descriptor, -1)) != 0)
        file.failure = failure(errno);
    if (!file.failure && ::rename(file.temporary.constData(), file.target.constData()) != 0)
        file.failure = failure(errno);
    if (file.failure)
        discard(file);
    file.temporary.clear();
}

void AtomicFileBatch::discard(Staged &file)
{
    if (file.descriptor >= 0)
        ::close(std::exchange(file.descriptor, -1));
    if (!file.temporary.isEmpty())
        ::unlink(file.temporary.constData());
    file.temporary.clear();
}

} // namespace pondlark
