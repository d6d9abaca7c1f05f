// Regular files through open(2) with O_NONBLOCK and fstat.
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

std::optional<RegularFile> RegularFile::open(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    return RegularFile(descriptor, *values);
}

RegularFile::~RegularFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<FileEntryValues> RegularFile::currentValues() const
{
    return readOpenFileValues(descriptor_);
}

std::ptrdiff_t RegularFile::read(void *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

void RegularFile::adviseSequentialRead()
{
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace pondlark
