// Regular files opened with O_NONBLOCK and checked with fstat.
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

bool hasDescriptorFolder()
{
    static const bool present = ::access("/proc/self/fd", X_OK) == 0;
    return present;
}

} // namespace

std::optional<RegularFile> RegularFile::open(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray encoded = QFile::encodeName(path);
    int descriptor = -1;
    do {
        descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return RegularFile(descriptor, qint64(status.st_size), std::move(encoded));
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_), path_(std::move(other.path_))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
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
    length = std::min(length, std::max<qint64>(0, size_ - offset));
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, size_t(length - done), off_t(offset + done));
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

bool RegularFile::moveInto(QFile &file)
{
    if (descriptor_ < 0)
        return false;
    if (!file.open(descriptor_, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    descriptor_ = -1;
    return true;
}

} // namespace pondlark
