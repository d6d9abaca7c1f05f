// One journal of the journal of operations on originals as every kind reads: what it is (a
// rename, the undo of a rename, a written rotation), which catalog it serves, every file it may
// touch with the identity it recorded, and its kind's own record, the payload that settles it.
#pragma once

#include "maintenance/BatchRenameJournal.h"
#include "maintenance/OperationJournalJSON.h"
#include "maintenance/WriteRotationRecords.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace pondlark {

// A catalog as an operation names it: its URL in standardized form and, once it is on disk, the
// identity of its package, which a move of the package keeps.
struct OperationCatalog {
    std::optional<QUrl> url;
    std::optional<FileIdentity> identity;
    friend bool operator==(const OperationCatalog &, const OperationCatalog &) = default;

    // The catalog at the URL as it stands now; none names no catalog.
    static OperationCatalog at(const std::optional<QUrl> &url);
    bool isKnown() const { return url || identity; }
    // The same package, or the same place (a catalog file written anew under its name is another
    // file but the same catalog).
    bool isSameAs(const OperationCatalog &other) const;
};

struct OperationJournal {
    enum class Kind { rename, renameUndo, writtenRotation };
    struct File {
        QString path;
        std::optional<FileIdentity> identity;
        friend bool operator==(const File &, const File &) = default;
    };

    QString path;
    Kind kind = Kind::rename;
    Uuid operationID;
    OperationCatalog catalog;
    std::vector<File> files;
    std::variant<BatchRenameJournal, WriteRotationJournal> payload;

    static OperationJournal of(QString path, BatchRenameJournal journal);
    static OperationJournal of(QString path, WriteRotationJournal journal);

    bool isRename() const { return kind != Kind::writtenRotation; }
    // The folders of the journal's files that are away: missing, not a folder, on another file
    // system than the one its files were on (a disk not mounted over its empty mount point, told
    // by the name a remount keeps), or that cannot be searched or written. The one rule of both
    // kinds, in folder order.
    std::vector<AwayFolder> awayFolders() const;
    static std::vector<AwayFolder> awayFoldersOf(const std::vector<File> &files);
    // A file of the journal has one of the paths, or is one of the files (a new file given a
    // number the journal's file freed is another file, where the file system tells them apart).
    bool touchesAny(const std::vector<File> &files) const;
};

// A name the program gives its own temporary files: the prefix, an upper-case UUID, ".tmp".
bool isOwnTemporaryName(const QString &name, QStringView prefix);

} // namespace pondlark
