// Regular files opened with O_NONBLOCK and checked with fstat.
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace pondlark {

namespace {

bool hasDescriptorFolder()
{
    static const bool present = ::access("/proc/self/fd", X_OK) == 0;
    return present;
}

} // namespace

namespace {

// Opened without blocking (a FIFO in a file's place must not hold the reader), then kept only
// when fstat shows a regular file.
std::optional<std::pair<int, FileEntryValues>> openedRegularDescriptor(int directoryDescriptor,
                                                                       const char *name, int extraFlags)
{
    int descriptor = -1;
    do {
        descriptor =
            ::openat(directoryDescriptor, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::nullopt;
    const std::optional<FileEntryValues> values = readOpenFileValues(descriptor);
    if (!values || values->kind != FileKind::regularFile) {
        ::close(descriptor);
        return std::nullopt;
    }
    // Non-blocking means nothing for a regular file; it is cleared so reads behave plainly.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return std::pair(descriptor, *values);
}

} // namespace

std::optional<RegularFile> RegularFile::open(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray encoded = QFile::encodeName(path);
    const auto opened = openedRegularDescriptor(AT_FDCWD, encoded.constData(), 0);
    if (!opened)
        return std::nullopt;
    return RegularFile(opened->first, opened->second, std::move(encoded));
}

std::optional<RegularFile> RegularFile::openWithoutFollowing(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray encoded = QFile::encodeName(path);
    const auto opened = openedRegularDescriptor(AT_FDCWD, encoded.constData(), O_NOFOLLOW);
    if (!opened)
        return std::nullopt;
    return RegularFile(opened->first, opened->second, std::move(encoded));
}

std::optional<RegularFile> RegularFile::openEntry(int directoryDescriptor, const char *name)
{
    const auto opened = openedRegularDescriptor(directoryDescriptor, name, O_NOFOLLOW);
    if (!opened)
        return std::nullopt;
    return RegularFile(opened->first, opened->second, QByteArray());
}

bool RegularFile::openInto(const QString &path, QFile &file, bool unbuffered)
{
    std::optional<RegularFile> regular = open(path);
    return regular && regular->moveInto(file, unbuffered);
}

std::optional<QByteArray> RegularFile::readWhole(const QString &path)
{
    const std::optional<RegularFile> file = open(path);
    if (!file)
        return std::nullopt;
    return file->read(0, file->size());
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), values_(other.values_), path_(std::move(other.path_))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        values_ = other.values_;
        path_ = std::move(other.path_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<FileEntryValues> RegularFile::currentValues() const
{
    if (descriptor_ < 0)
        return std::nullopt;
    return readOpenFileValues(descriptor_);
}

QByteArray RegularFile::reopenablePath() const
{
    // The descriptor's entry names the open file itself, so a rename or a swap of the path after
    // the check cannot put another file in its place.
    if (descriptor_ >= 0 && hasDescriptorFolder())
        return "/proc/self/fd/" + QByteArray::number(descriptor_);
    return path_;
}

std::optional<QByteArray> RegularFile::read(qint64 offset, qint64 length) const
{
    if (descriptor_ < 0 || offset < 0 || length < 0)
        return std::nullopt;
    // Sized by the file as it was opened, so that a long range over a short file allocates little.
    length = std::min(length, std::max<qint64>(0, size() - offset));
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(descriptor_, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

std::ptrdiff_t RegularFile::readNext(void *buffer, std::size_t size)
{
    if (descriptor_ < 0)
        return -1;
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

void RegularFile::adviseSequentialRead()
{
    if (descriptor_ >= 0)
        ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool RegularFile::isInMemory() const
{
    if (descriptor_ < 0 || size() <= 0)
        return true;
    // The last byte stands for the file: files are read from their start, so one whose last byte
    // is in memory is most likely there whole.
    char last = 0;
    iovec vector{&last, 1};
    return ::preadv2(descriptor_, &vector, 1, off_t(size() - 1), RWF_NOWAIT) == 1;
}

void RegularFile::adviseReadSoon() const
{
    if (descriptor_ >= 0)
        ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_WILLNEED);
}

bool RegularFile::moveInto(QFile &file, bool unbuffered)
{
    if (descriptor_ < 0)
        return false;
    const QIODevice::OpenMode mode = unbuffered ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly;
    if (!file.open(descriptor_, mode, QFileDevice::AutoCloseHandle))
        return false;
    descriptor_ = -1;
    return true;
}

} // namespace pondlark
