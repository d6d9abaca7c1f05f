#include "maintenance/OperationJournal.h"

#include "items/FolderPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

namespace pondlark {

OperationCatalog OperationCatalog::at(const std::optional<QUrl> &url)
{
    OperationCatalog catalog;
    if (!url || !url->isLocalFile())
        return catalog;
    catalog.url = standardizedFileURL(*url);
    catalog.identity = OperationFileIdentity::of(catalog.url->toLocalFile());
    return catalog;
}

bool OperationCatalog::isSameAs(const OperationCatalog &other) const
{
    if (identity && other.identity && identity->isSameFileAs(*other.identity))
        return true;
    return url && other.url && standardizedFileURL(*url) == standardizedFileURL(*other.url);
}

OperationJournal OperationJournal::of(QString path, BatchRenameJournal journal)
{
    OperationJournal record;
    record.path = std::move(path);
    record.kind = journal.kind == BatchRenameJournal::Kind::rename ? Kind::rename : Kind::renameUndo;
    record.operationID = journal.operationID;
    record.catalog.url = journal.catalogURL;
    record.catalog.identity = journal.catalogIdentity;
    for (const BatchRenameMove &move : journal.moves) {
        const OperationFileIdentity identity = move.fingerprint.identity();
        for (const QUrl *url : {&move.source, &move.temporary, &move.destination})
            record.files.push_back({QDir::cleanPath(url->toLocalFile()), identity});
    }
    record.payload = std::move(journal);
    return record;
}

OperationJournal OperationJournal::of(QString path, WriteRotationJournal journal)
{
    OperationJournal record;
    record.path = std::move(path);
    record.kind = Kind::writtenRotation;
    record.operationID = journal.operationID;
    record.catalog.url = journal.catalogURL;
    record.catalog.identity = journal.catalogIdentity;
    for (const WriteRotationJournalEntry &entry : journal.entries)
        record.files.push_back({QDir::cleanPath(entry.filePath), entry.identity});
    record.payload = std::move(journal);
    return record;
}

bool OperationJournal::touchesAny(const std::vector<File> &others) const
{
    std::unordered_set<QString> paths;
    for (const File &file : files)
        paths.insert(file.path);
    for (const File &other : others) {
        if (paths.contains(QDir::cleanPath(other.path)))
            return true;
        if (!other.identity)
            continue;
        for (const File &file : files)
            if (file.identity && file.identity->isSameFileAs(*other.identity))
                return true;
    }
    return false;
}

std::vector<OperationJournal::AwayFolder> OperationJournal::awayFolders() const
{
    std::vector<AwayFolder> away;
    if (!isRename())
        return away;
    std::map<QString, std::optional<std::uint64_t>> devices;
    for (const File &file : files)
        devices.emplace(QFileInfo(file.path).path(), file.identity ? std::optional(file.identity->device) : std::nullopt);
    for (const auto &[folder, device] : devices) {
        const QByteArray path = QFile::encodeName(folder);
        struct stat status {};
        if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            (device && std::uint64_t(status.st_dev) != *device) || ::access(path.constData(), X_OK) != 0)
            away.push_back({folder, false});
        else if (::access(path.constData(), W_OK | X_OK) != 0)
            away.push_back({folder, true});
    }
    return away;
}

bool isOwnTemporaryName(const QString &name, QStringView prefix)
{
    if (!name.startsWith(prefix) || !name.endsWith(u".tmp"))
        return false;
    const QString identifier = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    const auto parsed = Uuid::parse(identifier.toStdString());
    return parsed && QString::fromStdString(parsed->uuidString()) == identifier;
}

} // namespace pondlark
