// The one store of the journals that operations on originals write before they touch a file (batch
// renames, written rotation): one JSON file per operation in a folder of the program's data, written
// whole under a temporary name, synced with its folder before the operation goes on, and removed
// (the folder synced again) once the operation is settled.
#pragma once

#include "records/Uuid.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace pondlark {

class OperationJournalStore {
public:
    // The journals named prefix + operation identifier + ".json" in folder. Makes no folder.
    OperationJournalStore(QString folder, QString prefix);

    // The folder of the program's data holding one kind of journal ("Rename Operations").
    static QString defaultFolder(const QString &kindFolderName);

    const QString &folder() const { return folder_; }
    // Makes the folder with the missing ones above it; FileOperationError when it cannot.
    void createFolder() const;
    QString journalPath(const Uuid &operationID) const;
    // The journals in the folder, in ascending path order: names with the prefix and exactly the
    // extension "json". Every failure here throws FileOperationError.
    std::vector<QString> journalPaths() const;
    // Whole and durable before it returns: the bytes under a temporary name, synced, renamed over
    // the name, and the folder synced.
    void write(const QString &path, const QByteArray &bytes) const;
    QByteArray read(const QString &path) const;
    // The journal goes, with any temporary copy of it a killed write left, and its folder is synced,
    // so that a later crash cannot bring it back.
    void remove(const QString &path) const;

private:
    QString folder_;
    QString prefix_;
};

} // namespace pondlark
