/*
 * Copies, replaces, hashes and compares files through raw descriptors, keeping no state between
 * calls. A replacement is built in a staged file: copyBytes fills it, syncWithAttributesOf gives
 * it the original's attributes and syncs it, and renameOver then puts it in place, in that order,
 * so that the name never leads to unsynced bytes. copyContentsInPlace instead rewrites the target
 * itself, which can leave it cut short; holdsCutCopyOf recognises that state afterwards.
 */
#include "platform/DurableFileWrites.h"

#include "platform/FileMoves.h"
#include "platform/FileValues.h"
#include "platform/SHA256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pondlark::DurableFiles {
namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

void takeOverAttributes(int staged, const QString &original)
{
    struct stat status {};
    if (::stat(encoded(original).constData(), &status) != 0)
        failWithErrno(errno);
    // Changing the owner usually needs privileges. The second try leaves the owner as it is, which
    // is what -1 means, and sets just the group; its failure is accepted.
    if (::fchown(staged, status.st_uid, status.st_gid) != 0)
        (void)::fchown(staged, uid_t(-1), status.st_gid);
    // The mode comes after the owner because a change of owner can clear the set-user-ID and
    // set-group-ID bits. The mask drops the file type: 0100644 becomes 0644.
    if (::fchmod(staged, status.st_mode & 07777) != 0)
        failWithErrno(errno);
    const QByteArray path = encoded(original);
    // A null buffer asks for the size alone. No attributes, or a file system without them, ends
    // the work here without an error.
    const ssize_t listSize = ::listxattr(path.constData(), nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(path.constData(), names.data(), names.size());
    // The names lie back to back, each ended by a zero byte: for "user.a" and "user.bc" the
    // position goes 0, 7, 15. A failed listing gives -1 and the loop does not run.
    for (ssize_t at = 0; at < got;) {
        const char *name = names.data() + at;
        at += ssize_t(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t valueSize = ::getxattr(path.constData(), name, nullptr, 0);
        if (valueSize < 0)
            continue;
        // The spare byte keeps the buffer from being empty for an empty value, since a size of 0
        // would turn the read into another size query.
        std::vector<char> value(std::size_t(valueSize) + 1);
        const ssize_t read = ::getxattr(path.constData(), name, value.data(), value.size());
        if (read >= 0 && ::fsetxattr(staged, name, value.data(), std::size_t(read), 0) != 0)
            failWithErrno(errno);
    }
}

} // namespace

Descriptor::~Descriptor()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void failWithErrno(int error)
{
    throw DurableFileError(errorNumberDescription(error));
}

void syncOrThrow(const QString &path)
{
    if (const auto failure = syncToStableStorage(path))
        throw DurableFileError(failure->description);
}

// The caller owns the descriptor returned. O_NOFOLLOW refuses a link as the last part of the path
// only; folders above it may still be links. The mode matters just when flags hold O_CREAT.
int openOrThrow(const QString &path, int flags, mode_t mode)
{
    const int descriptor = ::open(encoded(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        failWithErrno(errno);
    return descriptor;
}

void writeAll(int descriptor, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(errno);
        }
        bytes += count;
        size -= std::size_t(count);
    }
}

// The buffer must not be empty, or the 0 that read returns would look like the end of the file. A
// count below the buffer's size is not the end.
std::size_t readChunk(int descriptor, std::vector<char> &buffer)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count >= 0)
            return std::size_t(count);
        if (errno != EINTR)
            failWithErrno(errno);
    }
}

void copyBytes(int from, int to, SHA256Context *hash, WriteCheckpoint checkpoint, TargetSync sync)
{
    std::vector<char> buffer(chunkBytes);
    bool first = true;
    for (;;) {
        const std::size_t count = readChunk(from, buffer);
        if (count == 0)
            break;
        if (hash)
            hash->update(buffer.data(), count);
        if (first) {
            // The checkpoint falls between two writes: a first chunk of 5 bytes goes out as 2 and
            // then 3. An empty source never reaches it.
            const std::size_t half = count / 2;
            writeAll(to, buffer.data(), half);
            WriteCheckpoints::reach(checkpoint);
            writeAll(to, buffer.data() + half, count - half);
            first = false;
        } else {
            writeAll(to, buffer.data(), count);
        }
    }
    if (sync == TargetSync::synced && ::fsync(to) != 0)
        failWithErrno(errno);
}

void copyContentsInPlace(const QString &target, const QString &source, WriteCheckpoint eachChunk,
                         WriteCheckpoint halfway)
{
    // The source is opened first, so a missing one throws before the target is truncated. The two
    // must be different files, since truncating would empty both.
    const Descriptor from(openOrThrow(source, O_RDONLY));
    const Descriptor to(openOrThrow(target, O_WRONLY));
    if (::ftruncate(to.get(), 0) != 0)
        failWithErrno(errno);
    std::vector<char> buffer(chunkBytes);
    bool first = true;
    while (const std::size_t count = readChunk(from.get(), buffer)) {
        WriteCheckpoints::reach(eachChunk);
        // Later chunks have a half of 0, so the first write does nothing and the second takes the
        // whole chunk.
        const std::size_t half = first ? count / 2 : 0;
        writeAll(to.get(), buffer.data(), half);
        if (first)
            WriteCheckpoints::reach(halfway);
        writeAll(to.get(), buffer.data() + half, count - half);
        first = false;
    }
    if (::fsync(to.get()) != 0)
        failWithErrno(errno);
}

void removeOwnFile(const QString &path)
{
    ::unlink(encoded(path).constData());
}

void takeAttributesOf(const QString &staged, const QString &original)
{
    // Reading rights on the descriptor are enough, since changing mode, owner or attributes
    // depends on rights to the file, not on how it was opened.
    const Descriptor file(openOrThrow(staged, O_RDONLY));
    if (QFileInfo::exists(original))
        takeOverAttributes(file.get(), original);
}

void syncWithAttributesOf(const QString &staged, const QString &original)
{
    // Attributes go first so that the sync covers them too.
    takeAttributesOf(staged, original);
    syncOrThrow(staged);
}

void startWritingBack(const QString &path)
{
    // A failed open is ignored, because this is just a head start and the later sync reports real
    // errors.
    const Descriptor file(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file)
        pondlark::startWritingBack(file.get());
}

void renameOver(const QString &target, const QString &staged)
{
    if (::rename(encoded(staged).constData(), encoded(target).constData()) != 0)
        failWithErrno(errno);
    // Syncing the folder makes the new name durable. If this throws, the rename has already
    // happened and is not undone.
    syncOrThrow(QFileInfo(target).absolutePath());
}

void makeFolders(const QString &folder)
{
    // Missing folders are gathered before mkpath, as afterwards they could not be told from old
    // ones. With only /a present, /a/b/c gives /a/b/c and then /a/b, and each is synced along with
    // its parent.
    std::vector<QString> made;
    QString probe = QDir::cleanPath(folder);
    while (!QFileInfo::exists(probe)) {
        made.push_back(probe);
        probe = QFileInfo(probe).absolutePath();
    }
    if (made.empty())
        return;
    if (!QDir().mkpath(folder))
        throw DurableFileError(QStringLiteral("Could not create the folder ") + folder + u'.');
    for (const QString &path : made) {
        syncOrThrow(path);
        syncOrThrow(QFileInfo(path).absolutePath());
    }
}

QString sha256OfFile(const QString &path)
{
    const Descriptor file(openOrThrow(path, O_RDONLY));
    SHA256Context context;
    std::vector<char> buffer(chunkBytes);
    while (const std::size_t count = readChunk(file.get(), buffer))
        context.update(buffer.data(), count);
    return sha256HexString(context.finish());
}

bool holdsBytes(const QString &path, std::int64_t size, const QString &sha256)
{
    const FileValues values = readFileValues(path);
    // The size is compared first, so a file of another size is never hashed.
    return values.sizeBytes && *values.sizeBytes == size && sha256OfFile(path) == sha256;
}

bool holdsCutCopyOf(const QString &path, const QString &source, std::int64_t sourceSize, const QString &sourceSHA256)
{
    try {
        const Descriptor file(openOrThrow(path, O_RDONLY));
        struct stat status {};
        // The beginning must be proper, so a file as long as the source is refused, while an empty
        // one passes here.
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size >= sourceSize)
            return false;
        const Descriptor from(openOrThrow(source, O_RDONLY));
        SHA256Context fileHash;
        SHA256Context beginningHash;
        SHA256Context sourceHash;
        std::vector<char> buffer(chunkBytes);
        std::int64_t fileBytes = 0;
        while (const std::size_t count = readChunk(file.get(), buffer)) {
            fileHash.update(buffer.data(), count);
            fileBytes += std::int64_t(count);
            // Checked again while reading, as the file may have grown since its size was taken.
            if (fileBytes >= sourceSize)
                return false;
        }
        std::int64_t sourceBytes = 0;
        while (const std::size_t count = readChunk(from.get(), buffer)) {
            // Takes the part of this chunk that lies within the file's length. For a file of
            // 1500000 bytes, the chunks of 1048576 give 1048576, then 451424, then 0, so one pass
            // over the source feeds both hashes.
            const std::int64_t inBeginning = std::clamp<std::int64_t>(fileBytes - sourceBytes, 0, std::int64_t(count));
            beginningHash.update(buffer.data(), std::size_t(inBeginning));
            sourceHash.update(buffer.data(), count);
            sourceBytes += std::int64_t(count);
        }
        return sourceBytes == sourceSize && sha256HexString(sourceHash.finish()) == sourceSHA256 &&
               fileHash.finish() == beginningHash.finish();
    } catch (const DurableFileError &) {
        return false;
    }
}

} // namespace pondlark::DurableFiles
