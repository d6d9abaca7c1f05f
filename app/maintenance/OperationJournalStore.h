// The one store of the journals that operations on originals write before they touch a file (batch
// renames, written rotation): one JSON file per operation in a folder of the program's data, written
// whole under a temporary name, synced with its folder before the operation goes on, and removed
// (the folder synced again) once the operation is settled.
#pragma once

#include <QtGlobal>

#include "records/Uuid.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace pondlark {

class OperationJournalStore {
public:
    // Far above the largest journal the program writes (a rename of a million files); a bigger
    // file at a journal's name is no journal of ours and is never read.
    static constexpr qint64 maximumJournalSize = qint64(64) * 1024 * 1024;

    // The journals named prefix + operation identifier + ".json" in folder. Makes no folder.
    OperationJournalStore(QString folder, QString prefix);

    // The folder of the program's data holding one kind of journal ("Rename Operations").
    static QString defaultFolder(const QString &kindFolderName);

    const QString &folder() const { return folder_; }
    // Makes the folder with the missing ones above it, and clears from it the temporary copies that
    // killed writes left (those of processes that are gone); FileOperationError when it cannot.
    void createFolder() const;
    QString journalPath(const Uuid &operationID) const;
    // The journals in the folder, in ascending path order: names with the prefix and exactly the
    // extension "json". Every failure here throws FileOperationError.
    std::vector<QString> journalPaths() const;
    // Whole and durable before it returns: the bytes under a temporary name, synced, renamed over
    // the name, and the folder synced.
    void write(const QString &path, const QByteArray &bytes) const;
    // The two halves of write, for an operation that prepares its journal while it checks its
    // files: the bytes synced under the temporary name, which is no journal yet; then the name
    // taken and the folder synced, or the temporary copy removed.
    struct Staged {
        QString temporary;
        QString path;
    };
    Staged stage(const QString &path, const QByteArray &bytes) const;
    void commit(const Staged &staged) const;
    void discard(const Staged &staged) const;
    // The journal's bytes. Only a regular file is read, opened without following a link at its name
    // and without waiting on whatever else is there (a FIFO), and only up to maximumJournalSize;
    // anything else throws FileOperationError naming the journal, which stays where it is.
    QByteArray read(const QString &path) const;
    // The journal goes, with any temporary copy of it a killed write left, and its folder is synced,
    // so that a later crash cannot bring it back.
    void remove(const QString &path) const;
    // Where journals that cannot be settled are kept for the user ("Left Alone" inside the
    // folder): no longer pending, so that they hold no work back. Each stays untold until a window
    // has shown what its open said of it (markTold), so that an open killed between the two does
    // not lose it: a kill at any step leaves the journal pending, or set aside and untold.
    QString setAsideFolder() const;
    // Whatever is at the journal's name (a journal that cannot be read, even a link) moves to a
    // free name in setAsideFolder (made when missing), both folders synced: its own name, or that
    // name with a fresh identifier when another journal set aside under it is there. The note,
    // what the open says of it, is durable beside it before the move. The set-aside path.
    QString setAside(const QString &path, const QString &note = {}) const;
    // The bytes, a journal's entries that cannot be settled, whole and durable at a free name in
    // setAsideFolder, as setAside names and notes it; the journal stays where it is for the caller
    // to rewrite or remove once its other steps are durable too, so that a crash between leaves
    // both and the next recovery does the same again, finding its own bytes kept already. The
    // set-aside path.
    QString keepAside(const QString &path, const QByteArray &bytes, const QString &note = {}) const;

    // Far above the text of any note an open writes; a note of a larger text is told as unreadable.
    static constexpr qint64 maximumNoteSize = qint64(256) * 1024;
    // What a set-aside journal's note and told mark name it by: the SHA-256 of its bytes, or, for
    // what is no regular file of a journal's size, of what stands at its name (a link's target, a
    // size, a kind of file), never read through a link. None when nothing is there.
    static std::optional<QString> identityAt(const QString &path);
    // A journal in setAsideFolder that no window has shown yet.
    struct Untold {
        QString path;
        // What its open said of it; none when it was set aside without a note, or when the note
        // cannot be read, and then why.
        std::optional<QString> note;
        std::optional<QString> noteProblem;
        // Whether the note is this journal's own, by the identity it names; a note written before
        // notes named their journal, or none, leaves the journal to be read for what it names.
        bool noteNamesJournal = false;
        // The journal's identity as it was listed: the mark of its telling names it, so that a
        // journal that took its name meanwhile is told in its turn.
        QString identity;
        friend bool operator==(const Untold &, const Untold &) = default;
    };
    struct UntoldListing {
        // In path order, at most the limit asked for.
        std::vector<Untold> journals;
        // How many more are untold.
        std::size_t more = 0;
    };
    // Nothing in the folder is followed through a link or read past maximumNoteSize; a note that
    // cannot be read, or names another journal, only makes its journal told plainly. A told mark
    // counts only when it names the journal; any other (one put beside it, one of a journal that
    // had the name before) is left and the journal told. A folder that cannot be listed throws
    // FileOperationError.
    UntoldListing untold(std::size_t limit) const;
    // The set-aside journal, as listed, is told, durably; FileOperationError when that cannot be
    // recorded, and then it is told again at the next open.
    void markTold(const Untold &journal) const;

private:
    QString folder_;
    QString prefix_;
};

} // namespace pondlark
