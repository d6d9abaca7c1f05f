// QSaveFile writes beside the journal and renames; fsync makes the file and then the new name durable.
#include "maintenance/OperationJournalStore.h"

#include "maintenance/FileOperationError.h"
#include "platform/FileMoves.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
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

void OperationJournalStore::write(const QString &path, const QByteArray &bytes) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw FileOperationError(file.errorString());
    // The bytes must be on the disk before the name points at them.
    if (::fsync(file.handle()) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    if (!file.commit())
        throw FileOperationError(file.errorString());
    if (const auto failure = syncToStableStorage(path))
        throw FileOperationError(failure->description);
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

QByteArray OperationJournalStore::read(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileOperationError(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileOperationError(file.errorString());
    return bytes;
}

void OperationJournalStore::remove(const QString &path) const
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

} // namespace pondlark
