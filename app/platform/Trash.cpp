// The Trash over QFile::moveToTrash.
#include "platform/Trash.h"

#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pondlark::Trash {
namespace {

std::atomic<bool> direct{true};

QString dataHomeFolder()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".local/share"));
}

// A folder of the Trash: made with the owner's rights only when missing, and never a link.
bool trashFolder(const QByteArray &path, struct stat &status)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Our info records name their writer, in a key the Trash's readers pass over, so that a record whose
// move was killed before the item came in can be told from another program's record in the making.
constexpr QByteArrayView ownerKey = "X-Pondlark-Owner=";
constexpr QByteArrayView infoSuffix = ".trashinfo";

// Removes the info record of that name when it is ours, its writer is gone and no item is at its
// paired name in files; true when it went.
bool removeIfAbandonedRecord(const QString &infoFolder, const QString &filesFolder, const QByteArray &recordName)
{
    const QByteArray itemName = recordName.chopped(infoSuffix.size());
    struct stat item {};
    if (::lstat(QFile::encodeName(filesFolder + QFile::decodeName(itemName)).constData(), &item) == 0 || errno != ENOENT)
        return false;
    const QByteArray recordPath = QFile::encodeName(infoFolder) + recordName;
    const int descriptor = ::open(recordPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    QByteArray text(4096, '\0');
    const ssize_t length = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
                               ? ::read(descriptor, text.data(), std::size_t(text.size()))
                               : -1;
    ::close(descriptor);
    if (length <= 0)
        return false;
    text.truncate(length);
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(ownerKey))
            continue;
        const std::optional<StagingNames::Owner> owner =
            StagingNames::parseOwnerToken(QString::fromLatin1(line.sliced(ownerKey.size())));
        return owner && StagingNames::isAbandoned(*owner) && ::unlink(recordPath.constData()) == 0;
    }
    return false;
}

// Each Trash is looked through once a run; a record in the way of a new one is looked at then.
void removeAbandonedRecordsOnce(const QString &infoFolder, const QString &filesFolder)
{
    static std::mutex guard;
    static std::set<QString> swept;
    {
        const std::lock_guard lock(guard);
        if (!swept.insert(infoFolder).second)
            return;
    }
    DIR *directory = ::opendir(QFile::encodeName(infoFolder).constData());
    if (directory == nullptr)
        return;
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name.size() > infoSuffix.size() && name.endsWith(infoSuffix))
            names.push_back(name);
    }
    ::closedir(directory);
    for (const QByteArray &name : names)
        removeIfAbandonedRecord(infoFolder, filesFolder, name);
}

// Whether the folder holding the item lies on a file system mounted read-only.
bool isOnReadOnlyDisk(const QString &path)
{
    struct statvfs volume {};
    return ::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &volume) == 0 &&
           (volume.f_flag & ST_RDONLY) != 0;
}

// The item moved into the home Trash, a failure, or none when the item is on another file system
// (or the home Trash cannot be made), which Qt then handles.
std::optional<MoveOutcome> moveIntoHomeTrash(const QString &path)
{
    const QString trash = QDir(dataHomeFolder()).filePath(QStringLiteral("Trash"));
    struct stat status {};
    if (!trashFolder(QFile::encodeName(trash), status))
        return std::nullopt;
    struct stat files {}, info {}, item {};
    const QString filesFolder = trash + QStringLiteral("/files/");
    const QString infoFolder = trash + QStringLiteral("/info/");
    if (!trashFolder(QFile::encodeName(filesFolder), files) || !trashFolder(QFile::encodeName(infoFolder), info) ||
        files.st_dev != info.st_dev)
        return std::nullopt;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (::lstat(QFile::encodeName(absolute).constData(), &item) != 0)
        return MoveOutcome{std::nullopt, errorNumberDescription(errno)};
    if (item.st_dev != files.st_dev)
        return std::nullopt;
    removeAbandonedRecordsOnce(infoFolder, filesFolder);
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() +
                              "\n" + ownerKey.toByteArray() +
                              StagingNames::ownerToken(StagingNames::current()).toLatin1() + "\n";
    const QFileInfo named(absolute);
    const QString stem = named.completeBaseName();
    const QString suffix = named.suffix().isEmpty() || stem.isEmpty() ? QString() : u'.' + named.suffix();
    for (int attempt = 1; attempt < 10'000; ++attempt) {
        const QString name = attempt == 1 ? named.fileName()
                                          : (stem.isEmpty() ? named.fileName() : stem) + u'-' +
                                                QString::number(attempt) + suffix;
        const QByteArray recordName = QFile::encodeName(name) + infoSuffix.toByteArray();
        const QByteArray infoPath = QFile::encodeName(infoFolder) + recordName;
        const auto create = [&] {
            return ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        };
        int descriptor = create();
        int openError = errno;
        if (descriptor < 0 && openError == EEXIST && removeIfAbandonedRecord(infoFolder, filesFolder, recordName)) {
            descriptor = create();
            openError = errno;
        }
        if (descriptor < 0) {
            if (openError == EEXIST)
                continue;
            return MoveOutcome{std::nullopt, errorNumberDescription(openError)};
        }
        const bool written = ::write(descriptor, record.constData(), std::size_t(record.size())) == record.size();
        const int writeError = errno;
        ::close(descriptor);
        if (!written) {
            ::unlink(infoPath.constData());
            return MoveOutcome{std::nullopt, errorNumberDescription(writeError)};
        }
        WriteCheckpoints::reach(WriteCheckpoint::trashRecordWritten);
        const QString target = filesFolder + name;
        const std::optional<MoveFailure> failure = moveWithoutReplacing(absolute, target);
        if (!failure)
            return MoveOutcome{target, {}};
        ::unlink(infoPath.constData());
        if (failure->errorNumber != EEXIST)
            return MoveOutcome{std::nullopt, failure->description};
    }
    return MoveOutcome{std::nullopt, errorNumberDescription(EEXIST)};
}

} // namespace

void setMovesIntoHomeTrashDirectly(bool moves)
{
    direct.store(moves, std::memory_order_relaxed);
}

MoveOutcome moveToTrash(const QString &path)
{
    if (!QDir().mkpath(dataHomeFolder()))
        return {std::nullopt, QStringLiteral("The Trash folder could not be created.")};
    if (direct.load(std::memory_order_relaxed))
        if (std::optional<MoveOutcome> moved = moveIntoHomeTrash(path))
            return *moved;
    QFile file(path);
    QString pathInTrash;
    if (!file.moveToTrash()) {
        // Qt falls back to the home Trash, on another disk, when the item's own disk can hold no
        // Trash, and reports that move's failure; on a read-only disk the reason is the disk.
        if (isOnReadOnlyDisk(path))
            return {std::nullopt, errorNumberDescription(EROFS)};
        return {std::nullopt, file.errorString()};
    }
    pathInTrash = file.fileName();
    if (pathInTrash.isEmpty() || !QDir::isAbsolutePath(pathInTrash)) {
        const QString landed = QFileInfo(pathInTrash).absoluteFilePath();
        if (!pathInTrash.isEmpty())
            moveWithoutReplacing(landed, path);
        return {std::nullopt, QStringLiteral("The item could not be moved to the Trash.")};
    }
    return {pathInTrash, {}};
}

std::optional<MoveFailure> putBack(const QString &trashedPath, const QString &originalPath)
{
    if (auto failure = moveWithoutReplacing(trashedPath, originalPath))
        return failure;
    // The Trash keeps what it knows of the item beside its files; the item left, so does that.
    const QFileInfo trashed(trashedPath);
    if (trashed.dir().dirName() == u"files") {
        QDir trashFolder = trashed.dir();
        if (trashFolder.cdUp())
            QFile::remove(trashFolder.filePath(QStringLiteral("info/") + trashed.fileName() +
                                               QStringLiteral(".trashinfo")));
    }
    return std::nullopt;
}

} // namespace pondlark::Trash
