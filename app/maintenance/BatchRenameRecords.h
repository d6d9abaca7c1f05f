// What a batch rename of originals works with: the request the dialog builds, the plan the planner
// makes of it, the references and moves a plan holds, the identity of a file, the path keys by
// which two files are told apart, the errors with the texts users see, and the one guard through
// which the rename operations on files run one at a time in the process.
#pragma once

#include "items/BrowserItem.h"
#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournalJSON.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pondlark {

struct BatchRenameRequest {
    // In the order they are numbered.
    std::vector<BrowserItem> items;
    // Literal text and the tokens {original}, {title}, {number} and {date}; the name without its
    // extension.
    QString nameTemplate;
    QString search;
    QString replacement;
    std::int64_t start = 1;
    std::int64_t padding = 3;
    // A Unicode date pattern, rendered in the POSIX locale and GMT.
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
    bool includeSidecars = true;

    friend bool operator==(const BatchRenameRequest &, const BatchRenameRequest &) = default;
};

// The catalog side of one item's rename.
struct BatchRenameReference {
    Uuid itemID;
    QUrl source;
    QUrl destination;
    std::optional<QUrl> sidecarSource;
    std::optional<QUrl> sidecarDestination;

    friend bool operator==(const BatchRenameReference &, const BatchRenameReference &) = default;
};

// A file as it was when the plan was made: moving it within one file system keeps every field.
struct BatchRenameFingerprint {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t byteCount = 0;
    QString sha256;
    // What tells the file from a new one given its freed inode number, where the file system
    // records it (see FileIdentity); absent in journals written before.
    std::optional<std::int64_t> birthTime;
    std::optional<std::uint64_t> generation;
    // The name of its file system that a remount keeps, where it has one (see FileIdentity).
    std::optional<QString> fileSystem;

    BatchRenameFingerprint() = default;
    BatchRenameFingerprint(std::uint64_t device, std::uint64_t inode, std::uint64_t byteCount, QString sha256,
                           std::optional<std::int64_t> birthTime = std::nullopt,
                           std::optional<std::uint64_t> generation = std::nullopt,
                           std::optional<QString> fileSystem = std::nullopt)
        : device(device), inode(inode), byteCount(byteCount), sha256(std::move(sha256)), birthTime(birthTime),
          generation(generation), fileSystem(std::move(fileSystem))
    {
    }
    friend bool operator==(const BatchRenameFingerprint &, const BatchRenameFingerprint &) = default;

    FileIdentity identity() const { return {device, inode, birthTime, generation, fileSystem}; }
};

// How lstat described a source just before its fingerprint was read: its identity, size and the
// times of its last write and last change, to the nanosecond.
struct BatchRenameSourceStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    friend bool operator==(const BatchRenameSourceStatus &, const BatchRenameSourceStatus &) = default;
};

struct BatchRenameMove {
    Uuid id;
    QUrl source;
    // Beside the source; the file's name between the two phases.
    QUrl temporary;
    QUrl destination;
    BatchRenameFingerprint fingerprint;
    bool isSidecar = false;
    // Set by the planner when the source's status stands for the bytes its fingerprint was read
    // from until the file changes again (see BatchOriginalRenameService::prepareMove); held in
    // memory only, never in a journal, and no part of a move's equality.
    std::optional<BatchRenameSourceStatus> readUnder;

    friend bool operator==(const BatchRenameMove &a, const BatchRenameMove &b)
    {
        return a.id == b.id && a.source == b.source && a.temporary == b.temporary &&
               a.destination == b.destination && a.fingerprint == b.fingerprint && a.isSidecar == b.isSidecar;
    }
};

struct BatchRenamePlan {
    BatchRenameRequest request;
    std::vector<BatchRenameReference> references;
    // In ascending order of source path.
    std::vector<BatchRenameMove> moves;
    // Set by a run to the operation of the journal it wrote.
    std::optional<Uuid> journalOperationID;

    friend bool operator==(const BatchRenamePlan &, const BatchRenamePlan &) = default;
};

class BatchRenameError : public std::runtime_error {
public:
    enum class Case {
        invalidTemplate,
        missingOriginal,
        unwritableDirectory,
        missingCaptureDate,
        conflictingReferences,
        duplicateDestination,
        destinationExists,
        changed,
        journalExists,
        invalidJournal,
        moveFailed,
        rollbackFailed,
        operationInProgress,
        unsettled,
    };

    static BatchRenameError invalidTemplate(const QString &message);
    static BatchRenameError missingOriginal(const Uuid &itemID);
    static BatchRenameError unwritableDirectory(const QUrl &folder);
    static BatchRenameError missingCaptureDate(const Uuid &itemID);
    static BatchRenameError conflictingReferences(const QUrl &file);
    static BatchRenameError duplicateDestination(const QUrl &destination);
    static BatchRenameError destinationExists(const QUrl &destination);
    static BatchRenameError changed(const QUrl &file);
    // settledBy says what settles it: the save or the open of the catalog it names, or else any open.
    static BatchRenameError journalExists(const QUrl &journal, const QString &settledBy = {});
    // A written rotation of these originals, or in this catalog, waits for its catalog's save, or
    // its journal cannot be read (a journalExists). waitingSettledBy, for a journal that waits for
    // its files instead, says which open settles it.
    static BatchRenameError rotationPending(const QUrl &journal, bool unreadable,
                                            const std::optional<QString> &catalogName = std::nullopt,
                                            const QString &waitingSettledBy = {});
    static BatchRenameError invalidJournal(const QString &detail);
    static BatchRenameError moveFailed(const QString &message);
    static BatchRenameError rollbackFailed(const QString &operation, const QString &rollback, const QUrl &journal);
    static BatchRenameError operationInProgress();
    // What a recovery could not settle, in full; with the place its journal was set aside at.
    static BatchRenameError unsettled(const QString &what, const std::optional<QUrl> &setAsideAt = std::nullopt);

    Case errorCase() const { return case_; }
    // The text payload (a message, a detail), or the path of the URL payload.
    const QString &payload() const { return payload_; }
    const std::optional<Uuid> &itemID() const { return itemID_; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

    friend bool operator==(const BatchRenameError &left, const BatchRenameError &right)
    {
        return left.case_ == right.case_ && left.errorDescription() == right.errorDescription() &&
               left.itemID_ == right.itemID_;
    }

private:
    BatchRenameError(Case errorCase, QString payload, const QString &description, std::optional<Uuid> itemID = {});

    Case case_;
    QString payload_;
    std::optional<Uuid> itemID_;
};

// The text a user sees for any failure of the renaming operations.
QString renameErrorDescription(const std::exception &error);

// Path forms of renaming. The resolved path is the standardized path with its links resolved (as far
// as the path exists), its bytes as the disk holds them. Two paths name the same file when their
// folded keys are equal: the resolved path in NFC. Linux file systems keep letter case apart, so
// nothing is case-folded; a name differing only in case is another name.
QString resolvedPath(const QUrl &fileURL);
QUrl resolvedURL(const QUrl &fileURL);
QString foldedPathKey(const QUrl &fileURL);
QString foldedName(const QUrl &fileURL);
// The resolved parent folder and the last component unchanged: the place spelled as given.
QString locationKey(const QUrl &fileURL);
QString filePath(const QUrl &fileURL);

// The process-wide guard: one of the guarded operations at a time, a second refused at once.
namespace BatchRenameOperationState {
// Runs body unless another guarded operation runs; then throws operationInProgress.
void runGuarded(const std::function<void()> &body);
bool isActive();
} // namespace BatchRenameOperationState

} // namespace pondlark
