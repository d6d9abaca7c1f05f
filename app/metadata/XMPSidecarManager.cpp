// Sidecar files on disk.
#include "metadata/XMPSidecarManager.h"

#include "platform/FileValues.h"
#include "platform/XMPPacketMerge.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

// The properties the packet writes, under Exiv2's keys; the merge replaces exactly these. A rating
// the reader does not take (another tool's -1, rejected) reads as 0 and stays while 0 is written.
const XMPPacketMerge::Managed &XMPSidecarManager::managedProperties()
{
    static const XMPPacketMerge::Managed managed{
        {"Xmp.dc.subject", "Xmp.lr.hierarchicalSubject", "Xmp.xmp.Rating", "Xmp.xmp.Label", "Xmp.dc.title",
         "Xmp.dc.creator", "Xmp.dc.description", "Xmp.dc.rights", "Xmp.photoshop.Headline", "Xmp.iptc.Location",
         "Xmp.photoshop.City", "Xmp.photoshop.State", "Xmp.photoshop.Country"},
        {{"Xmp.xmp.Rating",
          [](const std::string &text) {
              return XMPSidecarFormat::takenRating(QString::fromStdString(text).trimmed()).has_value();
          },
          "0"}}};
    return managed;
}

namespace {

QByteArray readBounded(const QString &path)
{
    const auto unreadable = [&](const QString &reason) {
        return XMPSidecarReadError(
            QStringLiteral("The sidecar %1 could not be read: %2").arg(QFileInfo(path).fileName(), reason));
    };
    // Straight through the system: a read pass opens every sidecar of the catalog, and the bytes
    // go into the array without a buffer between. Opened without blocking and checked on the open
    // descriptor, so a FIFO or a device put at the name after it was looked at holds no one; a
    // sidecar is the file at its name, never one a link there points to.
    int descriptor = -1;
    do {
        descriptor = ::open(QFile::encodeName(path).constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        throw unreadable(errno == ELOOP ? QStringLiteral("it is a symbolic link, not a regular file")
                                        : qt_error_string(errno));
    struct stat status {};
    const bool examined = ::fstat(descriptor, &status) == 0;
    const int error = errno;
    if (!examined || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw unreadable(examined ? QStringLiteral("it is not a regular file") : qt_error_string(error));
    }
    // Non-blocking means nothing for a regular file; it is cleared so reads behave plainly.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    const qint64 size = qint64(status.st_size);
    // One byte more than allowed tells a file at the limit from a larger one. The array starts at
    // the file's size and one byte, to see its end in the second read; it grows only for a file
    // that grew meanwhile, never to the limit for every small file.
    constexpr qint64 limit = XMPSidecarFormat::maximumSidecarBytes + 1;
    qint64 capacity = std::clamp<qint64>(size + 1, 1, limit);
    QByteArray bytes(qsizetype(capacity), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < limit) {
        if (filled == capacity) {
            capacity = std::min(limit, capacity * 2);
            bytes.resize(qsizetype(capacity));
        }
        const ssize_t got = ::read(descriptor, bytes.data() + filled, std::size_t(capacity - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(descriptor);
            throw unreadable(qt_error_string(error));
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(descriptor);
    bytes.truncate(qsizetype(filled));
    return bytes;
}

std::atomic<bool> syncsTogether = true;

XMPSidecarWriteError unwritten(const QString &path, const QString &reason)
{
    return XMPSidecarWriteError(
        QStringLiteral("The sidecar %1 could not be written: %2").arg(QFileInfo(path).fileName(), reason));
}

bool isRegularFileAt(const QString &path)
{
    const std::optional<FileEntryValues> entry = readFileEntryValues(path);
    return entry && entry->kind == FileKind::regularFile;
}

// The packet, or its merge over what another tool keeps in the file there. Anything else at the
// name is not read: the batch refuses to write there.
QByteArray bytesFor(const XMPSidecar &sidecar, const QString &path)
{
    QByteArray bytes = XMPSidecarFormat::packet(sidecar);
    if (!isRegularFileAt(path))
        return bytes;
    QByteArray existing;
    try {
        existing = readBounded(path);
    } catch (const XMPSidecarReadError &error) {
        throw XMPSidecarWriteError(error.description());
    }
    if (existing.size() > XMPSidecarFormat::maximumSidecarBytes)
        throw XMPSidecarWriteError(
            QStringLiteral("The sidecar %1 is larger than 16 MB and was left as it is.").arg(QFileInfo(path).fileName()));
    if (existing.trimmed().isEmpty())
        return bytes;
    const XMPPacketMerge::Result merged = XMPPacketMerge::merge(existing, bytes, XMPSidecarManager::managedProperties());
    if (const auto *failure = std::get_if<XMPPacketMerge::Undecodable>(&merged))
        throw XMPSidecarWriteError(failure->description + QStringLiteral(" The sidecar was left as it is."));
    if (const auto *packet = std::get_if<XMPPacketMerge::Merged>(&merged))
        return packet->packet;
    return bytes;
}

} // namespace

XMPSidecarWriteError::XMPSidecarWriteError(const QString &description)
    : std::runtime_error(description.toStdString())
{
}

namespace XMPSidecarManager {

QString sidecarPath(const QString &originalPath)
{
    const qsizetype slash = originalPath.lastIndexOf(u'/');
    const qsizetype dot = originalPath.lastIndexOf(u'.');
    // A dot that opens the name (".hidden") is no extension.
    const bool hasExtension = dot > slash + 1;
    return (hasExtension ? originalPath.left(dot) : originalPath) + QStringLiteral(".xmp");
}

std::optional<QString> existingSidecarPath(const QString &originalPath)
{
    const QString exact = sidecarPath(originalPath);
    const QString stem = exact.chopped(3);
    // The extension in any letter case, the exact one first: eight names to try, never a listing
    // of a folder that may hold thousands of files.
    for (int variant = 0; variant < 8; ++variant) {
        QString candidate = stem;
        candidate.append(variant & 1 ? u'X' : u'x');
        candidate.append(variant & 2 ? u'M' : u'm');
        candidate.append(variant & 4 ? u'P' : u'p');
        if (isRegularFileAt(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString writePath(const QString &originalPath)
{
    return existingSidecarPath(originalPath).value_or(sidecarPath(originalPath));
}

std::optional<XMPSidecar> readSidecar(const QString &originalPath)
{
    const std::optional<QString> path = existingSidecarPath(originalPath);
    if (!path)
        return std::nullopt;
    return readSidecarAt(*path);
}

XMPSidecar readSidecarAt(const QString &sidecarPath)
{
    return XMPSidecarFormat::parse(readBounded(sidecarPath));
}

void write(const XMPSidecar &sidecar, const QString &originalPath)
{
    writeAt(sidecar, writePath(originalPath));
}

void writeAt(const XMPSidecar &sidecar, const QString &path)
{
    WriteBatch batch;
    batch.add(sidecar, path);
    std::vector<std::optional<XMPSidecarWriteError>> answers = batch.commit();
    if (answers.front())
        throw *answers.front();
}

void setSyncsBatchesTogether(bool together)
{
    syncsTogether = together;
}

WriteBatch::WriteBatch()
    : files_(syncsTogether ? AtomicFileBatch::Sync::together : AtomicFileBatch::Sync::eachFile)
{
}

void WriteBatch::add(const XMPSidecar &sidecar, const QString &path)
{
    if (const std::optional<MoveFailure> failure = files_.stage(path, bytesFor(sidecar, path)))
        throw unwritten(path, failure->description);
    paths_.push_back(path);
}

std::vector<std::optional<XMPSidecarWriteError>> WriteBatch::commit()
{
    const std::vector<std::optional<MoveFailure>> failures = files_.commit();
    std::vector<std::optional<XMPSidecarWriteError>> answers;
    answers.reserve(failures.size());
    for (std::size_t index = 0; index < failures.size(); ++index) {
        if (failures[index])
            answers.push_back(unwritten(paths_[index], failures[index]->description));
        else
            answers.push_back(std::nullopt);
    }
    paths_.clear();
    return answers;
}

} // namespace XMPSidecarManager

} // namespace pondlark
