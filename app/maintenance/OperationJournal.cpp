/*
 * Gives rename and rotation journals one common record, so that they can be compared by catalog,
 * by the files they touch and by the folders they need. Each factory flattens its journal into a
 * list of paths with identities and keeps the journal itself as payload. The overlap and folder
 * checks then work on that list alone, whatever the kind. Catalogs and files are matched by
 * identity as well as by path, since either can change while the other holds.
 */
#include "maintenance/OperationJournal.h"

#include "items/FolderPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>


#include <unordered_set>

namespace pondlark {

// Without a local URL the result stays empty, and an empty catalog matches nothing, not even
// another empty one.
OperationCatalog OperationCatalog::at(const std::optional<QUrl> &url)
{
    OperationCatalog catalog;
    if (!url || !url->isLocalFile())
        return catalog;
    catalog.url = standardizedFileURL(*url);
    catalog.identity = FileIdentity::of(catalog.url->toLocalFile());
    return catalog;
}

bool OperationCatalog::isSameAs(const OperationCatalog &other) const
{
    // Identity recognizes a catalog that was moved or renamed. Differing identities do not settle
    // the matter: the URL comparison still matches a file replaced at the same path.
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
    // Each move lists its source, temporary and destination paths under one identity, as the file
    // may be at any of them; 2 moves give 6 entries.
    for (const BatchRenameMove &move : journal.moves) {
        const FileIdentity identity = move.fingerprint.identity();
        for (const QUrl *url : {&move.source, &move.temporary, &move.destination})
            record.files.push_back({QDir::cleanPath(url->toLocalFile()), identity});
    }
    // Moved last, because the fields above are read from the journal.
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
        // A file without an identity can match by path only; with one, it is also found under a
        // different name.
        if (!other.identity)
            continue;
        for (const File &file : files)
            if (file.identity && file.identity->isSameFileAs(*other.identity))
                return true;
    }
    return false;
}

std::vector<AwayFolder> OperationJournal::awayFolders() const
{
    return awayFoldersOf(files);
}

std::vector<AwayFolder> OperationJournal::awayFoldersOf(const std::vector<File> &files)
{
    // Each folder is judged by the first of its files that recorded where it was.
    std::map<QString, std::vector<const File *>> folders;
    for (const File &file : files)
        folders[QFileInfo(file.path).path()].push_back(&file);
    std::vector<AwayFolder> away;
    for (const auto &[folder, held] : folders) {
        const auto recorded = std::find_if(held.begin(), held.end(), [](const File *file) { return file->identity; });
        // The identity passed on is that of a file recorded in the folder, or none if no file
        // there has one.
        FolderReach reach = folderReach(folder, recorded == held.end() ? std::nullopt : (*recorded)->identity);
        // A folder that is there and holds the journal's files is never out of reach, whatever
        // its file system now says of itself.
        if (reach == FolderReach::unreachable &&
            std::any_of(held.begin(), held.end(), [](const File *file) {
                const std::optional<FileIdentity> now = file->identity ? FileIdentity::of(file->path) : std::nullopt;
                return now && now->isSameInodeAs(*file->identity);
            }))
            reach = folderReach(folder, std::nullopt);
        // Folders that can be written are left out; for the rest the flag tells read-only from
        // otherwise away.
        if (reach != FolderReach::writable)
            away.push_back({folder, reach == FolderReach::readOnly});
    }
    return away;
}

bool isOwnTemporaryName(const QString &name, QStringView prefix)
{
    if (!name.startsWith(prefix) || !name.endsWith(u".tmp"))
        return false;
    // The 4 is the length of ".tmp": a 43-character name with a 3-character prefix leaves 36, the
    // length of a UUID in text.
    const QString identifier = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    const auto parsed = Uuid::parse(identifier.toStdString());
    // Writing the parsed value back must give the same text, so another spelling of a valid UUID,
    // such as different letter case, is not taken as our own.
    return parsed && QString::fromStdString(parsed->uuidString()) == identifier;
}

} // namespace pondlark
