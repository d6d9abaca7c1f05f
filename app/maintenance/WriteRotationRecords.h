// The records of writing the catalog's turns into the originals' orientation tags: what the file
// system says of each original, the plan of files to write and items left out, the journal of a
// run, and what a run and a recovery give back.
#pragma once

#include "maintenance/FileOrientation.h"
#include "maintenance/OperationJournalJSON.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pondlark {

struct BrowserItem;

struct WriteRotationFileFacts {
    // Absolute, with symbolic links resolved.
    QString canonicalPath;
    bool isReadable = false;
    bool isWritable = false;
    // Write and search permission on the folder that holds the file.
    bool directoryIsWritable = false;
    // Other names (hard links) of the same file see a replacement only when it is written in place.
    bool hasOtherLinks = false;
    // The name asked about is a symbolic link: writing would go through it, to a file that may lie
    // anywhere, so it is never written.
    bool isSymbolicLink = false;
    // The tag as read; absent when the file cannot be read as an image.
    std::optional<int> orientation;
    // False for a HEIF file whose image data is too deep for its decoder to mirror.
    bool canShowMirrored = true;
    std::int64_t size = 0;
    CatalogTime modified = 0;
    FileIdentity identity;
    friend bool operator==(const WriteRotationFileFacts &, const WriteRotationFileFacts &) = default;

    // None when the path is no regular file or its size and date cannot be read.
    static std::optional<WriteRotationFileFacts> collect(const QString &path);
};

struct WriteRotationCandidate {
    Uuid itemID;
    QString title;
    QString filePath; // the facts' canonical path
    FileOrientation currentOrientation;
    FileOrientation newOrientation;
    int catalogRotation = 0; // 0 to 359
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    std::int64_t observedSize = 0;
    CatalogTime observedModified = 0;
    // Which file the review showed: another file put at the name with the same size and date is
    // not it. Absent: not observed.
    std::optional<FileIdentity> observedIdentity;
    bool directoryIsWritable = false;
    bool hasOtherLinks = false;
    friend bool operator==(const WriteRotationCandidate &, const WriteRotationCandidate &) = default;
};

enum class WriteRotationSkipReason {
    nothingToWrite,
    catalogNotSaved,
    missingOriginal,
    unsupportedFormat,
    unreadable,
    readOnly,
    duplicateOriginal,
    // The item's file is a symbolic link, which the program never writes through.
    symbolicLink,
    // The file would carry a mirror its decoder cannot apply, and show nothing.
    mirrorNotShowable,
};
QString writeRotationSkipDescription(WriteRotationSkipReason reason);

struct WriteRotationSkipped {
    Uuid itemID;
    QString title;
    std::optional<QString> filePath;
    WriteRotationSkipReason reason = WriteRotationSkipReason::nothingToWrite;
    friend bool operator==(const WriteRotationSkipped &, const WriteRotationSkipped &) = default;
};

struct WriteRotationPlan {
    std::vector<WriteRotationCandidate> candidates;
    std::vector<WriteRotationSkipped> skipped;
    friend bool operator==(const WriteRotationPlan &, const WriteRotationPlan &) = default;

    // items in the session's order; facts keyed by each item's cleaned file path. Touches no file.
    static WriteRotationPlan build(const std::vector<BrowserItem> &items, bool catalogIsSaved,
                                   const std::map<QString, WriteRotationFileFacts> &facts);
};

enum class WriteRotationBackupLocation { besideOriginals, applicationSupport, mixed };

// In the order an entry advances; an entry never goes back.
enum class WriteRotationEntryState { planned, backedUp, staged, replacing, done };

struct WriteRotationJournalEntry {
    Uuid itemID;
    QString title;
    QString filePath;
    QString backupPath;
    QString stagedPath;
    int currentOrientation = 1; // EXIF values
    int newOrientation = 1;
    int catalogRotation = 0;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    // The original's bytes are overwritten instead of the file being swapped: its folder is not
    // writable, or other names share the file.
    bool inPlace = false;
    std::optional<std::int64_t> originalSize;
    std::optional<QString> originalSHA256;
    // The original as the review saw it.
    std::optional<FileIdentity> identity;
    // The staged copy's bytes, recorded with the staged state, before the original is touched: an
    // original that holds exactly them is written, whatever its tag says.
    std::optional<std::int64_t> stagedSize;
    std::optional<QString> stagedSHA256;
    // The staged copy as the file system knows it: once renamed over the original, the original is
    // this file. A run's own rollback restores only into the original or its staged copy; a
    // recovery after a crash trusts no identity, since the file system gives freed numbers to new
    // files, and goes by bytes alone.
    std::optional<FileIdentity> stagedIdentity;
    // Recorded with the staged bytes where they are written over the original in place, the one
    // write a kill can cut: the bytes the staged copy holds after its first picture. A cut file
    // keeps its whole first picture and its new tag; only these tell it from a written one.
    std::optional<std::int64_t> stagedTailSize;
    std::optional<QString> stagedTailSHA256;
    // An undo's: the bytes the undone run wrote, which the original held when the undo began. A
    // recovery finishes the undo only over exactly those bytes (or over its own cut copy).
    std::optional<std::int64_t> writtenSize;
    std::optional<QString> writtenSHA256;
    WriteRotationEntryState state = WriteRotationEntryState::planned;
    friend bool operator==(const WriteRotationJournalEntry &, const WriteRotationJournalEntry &) = default;
};

struct WriteRotationJournal {
    int version = 1;
    Uuid operationID;
    CatalogTime createdAt = 0; // seconds since 1970, stored as seconds since 2001
    std::optional<QUrl> catalogURL;
    // The catalog package's identity, so that a moved package still finds its journal.
    std::optional<FileIdentity> catalogIdentity;
    // The run this one undoes: each entry puts its original back from the run's backup, and a
    // recovery finishes that (a file found otherwise is put back all the same).
    std::optional<Uuid> undoes;
    // Every entry was found finished by a recovery, whose corrections of the catalog wait for its
    // save: a later recovery only reads the entries again and never restores a file.
    bool settled = false;
    // A recovery kept these entries for a later open: their folder was away, or putting a file
    // back failed (a folder that cannot be written). Nothing of the catalog waits on them, so they
    // hold back only work on their own files, and only an open that can reach and write their
    // folders settles them.
    bool waitsForFiles = false;
    WriteRotationBackupLocation backupLocation = WriteRotationBackupLocation::besideOriginals;
    std::vector<QString> backupFolders;
    std::vector<WriteRotationJournalEntry> entries;
    friend bool operator==(const WriteRotationJournal &, const WriteRotationJournal &) = default;

    // Pretty JSON with sorted keys; paths as file URLs, absent values left out.
    QByteArray encoded() const;
    // Throws WriteRotationError invalidJournal.
    static WriteRotationJournal decoded(const QByteArray &bytes);
};

// A journal's text in pieces, so that a run re-encodes only the entry that changed: the text
// before the entries, each entry's text and the text after them. Joined, the pieces are byte for
// byte what WriteRotationJournal::encoded gives for the same values.
class WriteRotationJournalText {
public:
    explicit WriteRotationJournalText(const WriteRotationJournal &journal);
    // An entry's text as it stands inside the journal's list (indented, without separator).
    static std::string entryText(const WriteRotationJournalEntry &entry);
    void setEntryText(std::size_t index, std::string text) { entries_[index] = std::move(text); }
    // The whole text into out (replacing what it held), with only the entries keeps answers true
    // for when it is given.
    void assemble(std::string &out, const std::function<bool(std::size_t)> &keeps = {}) const;

private:
    std::string head_;
    std::string tail_;
    std::vector<std::string> entries_;
};

inline const QString writeRotationJournalPrefix = QStringLiteral("write-rotation-");

struct WriteRotationWrittenFile {
    Uuid itemID;
    QString filePath;
    FileOrientation newOrientation;
    int catalogRotation = 0;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    std::int64_t size = 0;
    CatalogTime modified = 0;
    QString sha256;
    QString backupPath;
    // The backup's bytes as the run made it: an undo copies back only a backup that still holds them.
    std::int64_t backupSize = 0;
    QString backupSHA256;
    // A JPEG of at most 480 pixels made from the written file; none when it could not be made.
    std::optional<QByteArray> thumbnailJPEG;
    friend bool operator==(const WriteRotationWrittenFile &, const WriteRotationWrittenFile &) = default;
};

struct WriteRotationFailure {
    Uuid itemID;
    QString title;
    QString filePath;
    QString message;
    friend bool operator==(const WriteRotationFailure &, const WriteRotationFailure &) = default;
};

struct WriteRotationOutcome {
    std::vector<WriteRotationWrittenFile> written;
    std::optional<WriteRotationFailure> failure;
    // The failed file already carries its new orientation (it failed after the replacement was
    // recorded done): its catalog record must not keep the turn, and the journal must stay for the
    // next open to settle.
    bool failureLeftFileWritten = false;
    std::vector<QString> notWritten;
    bool wasStopped = false;
    WriteRotationBackupLocation backupLocation = WriteRotationBackupLocation::besideOriginals;
    std::vector<QString> backupFolders;
    Uuid journalOperationID;
};

struct WriteRotationCompletedEntry {
    Uuid itemID;
    QString filePath;
    FileOrientation newOrientation;
    int catalogRotation = 0;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    // The file as the recovery found it, for its record: a record that holds this hash already
    // knows the file and is left as it is.
    std::int64_t size = 0;
    CatalogTime modified = 0;
    QString sha256;
    std::optional<QByteArray> thumbnailJPEG;
    friend bool operator==(const WriteRotationCompletedEntry &, const WriteRotationCompletedEntry &) = default;
};

struct WriteRotationRecovery {
    // The originals whose bytes were put back from their backups (an original found untouched is
    // not among them).
    std::vector<QString> restored;
    std::vector<WriteRotationCompletedEntry> completed;
    std::optional<QUrl> catalogURL;
    // The journal names the catalog that was opened, by its identity or its URL.
    bool forOpenedCatalog = false;
    // An undo's journal: its completed entries are originals put back, whose records take their
    // turn again.
    bool undoesWrite = false;
    // The journal stays, holding only its completed entries, for the other catalog it names.
    bool keptForItsCatalog = false;
    // An undo cut short: the originals it never came to, which keep the written turn, each with
    // the backup that still holds its picture as it was.
    struct KeptWritten {
        QString filePath;
        QString backupPath;
        friend bool operator==(const KeptWritten &, const KeptWritten &) = default;
    };
    std::vector<KeptWritten> keptWritten;
    // The originals of entries that cannot be settled (naming files this program does not make,
    // a file at the name that is not what the run left or that may be cut short, a backup that is
    // not the one it made), each with why and where its copies lie: nothing was copied for them,
    // and their journal is set aside for the user, where it holds no work back.
    struct Damaged {
        QString filePath;
        QString reason;
        // Empty where no file is there.
        QString backupPath;
        // The copy being written, left where it lies because it may be the only whole picture;
        // empty when none was left.
        QString stagedPath;
        friend bool operator==(const Damaged &, const Damaged &) = default;
    };
    std::vector<Damaged> damaged;
    // The folders of entries that wait, missing, out of reach or not writable at this open: their
    // journal stays for the first open that finds them back.
    std::vector<AwayFolder> waitingFor;
    // The damaged entries as an open names them, one after another: the file, why, and every copy
    // of it that lies anywhere.
    QString leftAloneText() const;
    // Where the journal of the damaged entries, or the whole journal when it cannot be read, was
    // set aside.
    std::optional<QString> setAsidePath;
    // Why the journal, or some of its entries, could not be settled at this open (a restore that
    // failed, a journal that cannot be read): what is left of it stays pending for the next open,
    // and the other journals are recovered all the same.
    std::optional<QString> failure;
    // The journal that holds the completed entries, settled, until the catalog that records them
    // is saved; none when it was removed.
    std::optional<Uuid> settledJournal;
    friend bool operator==(const WriteRotationRecovery &, const WriteRotationRecovery &) = default;
};

class WriteRotationError : public std::runtime_error {
public:
    enum class Case {
        journalExists,
        invalidJournal,
        changedSincePreview,
        backupFailed,
        backupMismatch,
        restoreFailed,
        operationInProgress,
        // A failure of the file system or the orientation writer, carrying its own text.
        other,
    };
    WriteRotationError(Case kind, const QString &description)
        : std::runtime_error(description.toStdString()), case_(kind)
    {
    }
    Case kind() const { return case_; }
    QString description() const { return QString::fromUtf8(what()); }

    // settledBy: what settles the journal, said after its path.
    static WriteRotationError journalExists(const QString &journalPath, const QString &settledBy = {});
    // A rename of these originals, or in this catalog, waits for its catalog's save (a
    // journalExists); the catalog is named where the journal names it.
    static WriteRotationError renamePending(const QString &journalPath, const std::optional<QString> &catalogName = {});
    static WriteRotationError invalidJournal(const QString &text);
    static WriteRotationError changedSincePreview(const QString &filePath);
    static WriteRotationError backupFailed(const QString &filePath, const QString &text);
    static WriteRotationError backupMismatch(const QString &filePath);
    static WriteRotationError restoreFailed(const QString &filePath, const QString &text);
    static WriteRotationError operationInProgress();
    static WriteRotationError other(const QString &text) { return {Case::other, text}; }

private:
    Case case_;
};

// The orientation writer's and checker's texts ("name" is the file's last path component).
QString orientationUnreadableText(const QString &path);
QString orientationUnsupportedTypeText(const QString &path);
QString orientationWriteFailedText(const QString &path, const QString &message);
QString orientationVerificationFailedText(const QString &path, const QString &message);

} // namespace pondlark
