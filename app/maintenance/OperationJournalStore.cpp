// A journal is written under a temporary name beside it and renamed; fsync makes the file and then
// the new name durable.
#include "maintenance/OperationJournalStore.h"

#include "maintenance/FileOperationError.h"
#include "platform/FileMoves.h"
#include "platform/RegularFile.h"
#include "platform/StagingNames.h"
#include "platform/StandardLocations.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

OperationJournalStore::OperationJournalStore(QString folder, QString prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix))
{
}

QString OperationJournalStore::defaultFolder(const QString &kindFolderName)
{
    return StandardLocations::applicationSupportFolder() + u'/' + kindFolderName;
}

void OperationJournalStore::createFolder() const
{
    if (!QDir().mkpath(folder_))
        throw FileOperationError(QStringLiteral("Could not create the folder ") + folder_ + u'.');
    // Nothing else removes the copy a write killed before its rename left: its journal may never
    // have come to be, or may be settled by another process.
    StagingNames::removeAbandoned(folder_);
}

QString OperationJournalStore::journalPath(const Uuid &operationID) const
{
    return folder_ + u'/' + prefix_ + QString::fromStdString(operationID.uuidString()) + QStringLiteral(".json");
}

std::vector<QString> OperationJournalStore::journalPaths() const
{
    DIR *listing = ::opendir(QFile::encodeName(folder_).constData());
    if (!listing)
        throw FileOperationError(errorNumberDescription(errno));
    std::vector<QString> paths;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(prefix_) && name.size() > prefix_.size() && name.endsWith(QStringLiteral(".json")) &&
            QFileInfo(name).suffix() == QStringLiteral("json"))
            paths.push_back(folder_ + u'/' + name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw FileOperationError(errorNumberDescription(error));
    std::sort(paths.begin(), paths.end());
    return paths;
}

OperationJournalStore::Staged OperationJournalStore::stage(const QString &path, const QByteArray &bytes) const
{
    // A fresh name of our own, never a link: O_EXCL and O_NOFOLLOW. The rename then replaces
    // whatever is at the journal's name, a link included, without following it. The staging name
    // carries this process's owner token, so that a later open can tell a killed write's leftover
    // from a write still going on in another process.
    const QFileInfo target(path);
    const QString temporary =
        target.path() + u'/' + StagingNames::make(StagingKind::replacement, target.fileName());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int descriptor =
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw FileOperationError(errorNumberDescription(errno));
    const auto fail = [&](int error) {
        ::close(descriptor);
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    };
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count < 0 && errno != EINTR)
            fail(errno);
        if (count > 0)
            written += count;
    }
    WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
    // The bytes must be on the disk before the name points at them.
    if (::fsync(descriptor) != 0)
        fail(errno);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    }
    return {temporary, path};
}

void OperationJournalStore::commit(const Staged &staged) const
{
    const QByteArray temporaryName = QFile::encodeName(staged.temporary);
    if (::rename(temporaryName.constData(), QFile::encodeName(staged.path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    }
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

void OperationJournalStore::discard(const Staged &staged) const
{
    ::unlink(QFile::encodeName(staged.temporary).constData());
}

void OperationJournalStore::write(const QString &path, const QByteArray &bytes) const
{
    commit(stage(path, bytes));
}

QByteArray OperationJournalStore::read(const QString &path) const
{
    const std::optional<RegularFile> file = RegularFile::openWithoutFollowing(path);
    if (!file) {
        const int error = errno;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            throw FileOperationError(path + QStringLiteral(" is not a regular file"));
        throw FileOperationError(path + QStringLiteral(": ") + errorNumberDescription(error));
    }
    if (file->size() > maximumJournalSize)
        throw FileOperationError(path + QStringLiteral(" is larger than any journal (") +
                                 QString::number(file->size()) + QStringLiteral(" bytes)"));
    std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        throw FileOperationError(path + QStringLiteral(": ") + errorNumberDescription(errno));
    return std::move(*bytes);
}

void OperationJournalStore::remove(const QString &path) const
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    // A process killed while it rewrote the journal left its temporary copy behind; the operation
    // is settled now, so no writer of this journal is left to finish one, in any process.
    const QString journalName = QFileInfo(path).fileName();
    const QString olderPrefix = journalName + u'.';
    if (DIR *listing = ::opendir(QFile::encodeName(folder_).constData())) {
        std::vector<QByteArray> leftovers;
        while (const dirent *entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            const auto staged = StagingNames::parse(name);
            const bool ownStaging = staged && staged->kind == StagingKind::replacement &&
                                    name.startsWith(u'.' + journalName + QStringLiteral(".pondlark-"));
            // Journals written before their copies carried an owner: "<journal>.<UUID>.tmp".
            const bool olderCopy = name.startsWith(olderPrefix) && name.endsWith(QStringLiteral(".tmp"));
            if (ownStaging || olderCopy)
                leftovers.push_back(QFile::encodeName(folder_ + u'/' + name));
        }
        ::closedir(listing);
        for (const QByteArray &leftover : leftovers)
            ::unlink(leftover.constData());
    }
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

QString OperationJournalStore::setAsideFolder() const
{
    return folder_ + QStringLiteral("/Left Alone");
}

namespace {

// The set-aside folder made and durable, and the journal's name in it.
QString madeAsidePath(const OperationJournalStore &aside, const QString &journalsFolder, const QString &path)
{
    aside.createFolder();
    if (const auto failure = syncToStableStorage(journalsFolder))
        throw FileOperationError(failure->description);
    return aside.folder() + u'/' + QFileInfo(path).fileName();
}

} // namespace

QString OperationJournalStore::keepAside(const QString &path, const QByteArray &bytes) const
{
    const OperationJournalStore aside(setAsideFolder(), prefix_);
    const QString kept = madeAsidePath(aside, folder_, path);
    aside.write(kept, bytes);
    return kept;
}

QString OperationJournalStore::setAside(const QString &path) const
{
    const OperationJournalStore aside(setAsideFolder(), prefix_);
    const QString kept = madeAsidePath(aside, folder_, path);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    for (const QString &folder : {aside.folder(), folder_})
        if (const auto failure = syncToStableStorage(folder))
            throw FileOperationError(failure->description);
    return kept;
}

} // namespace pondlark
