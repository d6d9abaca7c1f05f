// Hidden names opened exclusively beside their targets, fdatasync spread over threads, rename, then
// fsync of the folders, every step at the folder's descriptor.
#include "platform/AtomicFileBatch.h"

#include "database/ParallelFor.h"
#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QFile>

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

// What stands at a name that is not a regular file, as the reason it is not written.
MoveFailure notRegularFile(mode_t mode)
{
    if (S_ISLNK(mode))
        return MoveFailure{ELOOP, QStringLiteral("Its name holds a symbolic link, not a regular file.")};
    if (S_ISDIR(mode))
        return MoveFailure{EISDIR, QStringLiteral("Its name holds a folder, not a regular file.")};
    return MoveFailure{EINVAL, QStringLiteral("Its name holds a FIFO, device or socket, not a regular file.")};
}

} // namespace

AtomicFileBatch::AtomicFileBatch(Sync sync) : sync_(sync) {}

AtomicFileBatch::~AtomicFileBatch()
{
    for (Staged &file : staged_)
        discard(file);
    closeFolders();
}

std::optional<MoveFailure> AtomicFileBatch::stage(const QString &path, const QByteArray &bytes)
{
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    Staged file;
    file.name = encoded.mid(slash + 1);
    if (file.name.isEmpty() || file.name == "." || file.name == "..")
        return failure(EISDIR);
    const QByteArray folderPath = slash > 0 ? encoded.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    file.folder = openFolder(folderPath);
    if (file.folder < 0)
        return failure(errno);
    // What killed writes left in the folder goes before this batch first stages there.
    if (sweptFolders_.insert(folderPath).second)
        StagingNames::removeAbandoned(file.folder);

    mode_t mode = 0666;
    bool keepsMode = false;
    struct stat existing {};
    if (::fstatat(file.folder, file.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(existing.st_mode))
            return notRegularFile(existing.st_mode);
        // A file someone made read-only is not replaced behind their back.
        if (::faccessat(file.folder, file.name.constData(), W_OK, 0) != 0)
            return failure(errno);
        mode = existing.st_mode & 07777;
        keepsMode = true;
    } else if (errno != ENOENT) {
        return failure(errno);
    }
    for (int attempt = 0; file.descriptor < 0; ++attempt) {
        file.temporary = QFile::encodeName(StagingNames::make(StagingKind::replacement, QFile::decodeName(file.name)));
        file.descriptor = ::openat(file.folder, file.temporary.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    std::set<int> folders;
    for (const Staged &file : staged_) {
        if (!file.failure)
            folders.insert(file.folder);
    }
    // The renames are durable only once their folders are; until then a crash may still show the
    // old files, so a folder that cannot be synced fails the files renamed into it. Some file
    // systems cannot sync a folder; their entries are as durable as they can be made.
    for (const int folder : folders) {
        if (::fsync(folder) != 0 && errno != EINVAL) {
            const MoveFailure unsynced = failure(errno);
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
    closeFolders();
    return answers;
}

int AtomicFileBatch::openFolder(const QByteArray &path)
{
    if (const auto known = folders_.find(path); known != folders_.end())
        return known->second;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
        folders_.emplace(path, descriptor);
    return descriptor;
}

void AtomicFileBatch::closeFolders()
{
    for (const auto &[path, descriptor] : folders_)
        ::close(descriptor);
    folders_.clear();
}

void AtomicFileBatch::install(Staged &file)
{
    if (!file.failure && ::close(std::exchange(file.descriptor, -1)) != 0)
        file.failure = failure(errno);
    // Rename never follows a link at its target name: whatever was swapped in there meanwhile is
    // what gets replaced, inside this folder, and a folder there refuses it.
    if (!file.failure &&
        ::renameat(file.folder, file.temporary.constData(), file.folder, file.name.constData()) != 0)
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
        ::unlinkat(file.folder, file.temporary.constData(), 0);
    file.temporary.clear();
}

} // namespace pondlark
