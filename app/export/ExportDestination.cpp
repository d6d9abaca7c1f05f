#include "export/ExportDestination.h"

#include "export/ExportImageConversion.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

namespace {

// Writes all of the bytes; the error number of the first failure, else 0.
int writeAll(int descriptor, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

// Creates and fills a new file; the error number of the failing step, else 0. What was created
// is removed again on failure.
int createFile(const QByteArray &name, const char *data, qsizetype size)
{
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno;
    int failure = writeAll(descriptor, data, size);
    if (::close(descriptor) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure != 0)
        ::unlink(name.constData());
    return failure;
}

} // namespace

std::optional<QString> destinationWriteProblem(const QString &folder)
{
    // A staging name of this program, so a probe left by a killed check is cleared like any other.
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(StagingNames::make(StagingKind::mediaExport)));
    int failure = createFile(probe, "\0", 1);
    if (failure == 0 && ::unlink(probe.constData()) != 0)
        failure = errno;
    if (failure == 0)
        return std::nullopt;
    return QStringLiteral("Cannot write to ") + QFileInfo(folder).fileName() + QStringLiteral(": ")
           + errorNumberDescription(failure);
}

void writeNewExportFile(const QString &path, const QByteArray &bytes)
{
    if (const int failure = createFile(QFile::encodeName(path), bytes.constData(), bytes.size()))
        throw CollectionExportFailure(errorNumberDescription(failure));
}

} // namespace pondlark
