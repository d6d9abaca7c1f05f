// Execution, undo, finalizing, recovery and reconciliation of batch renames. Between any two steps
// the file of every move is at exactly one of its source, temporary or destination, so the journal
// written once before the first move tells where to look for it. It is found there by the device
// and inode the journal recorded: another program may have written into it since, and its bytes
// tell only whether it is as the preview saw it before a run or an undo.
#include "maintenance/BatchOriginalRenameService.h"

#include "items/FolderPaths.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationService.h"
#include "platform/ConcurrentChunks.h"
#include "platform/ConcurrentResult.h"
#include "platform/FileMoves.h"
#include "platform/SHA256.h"
#include "platform/WriteCheckpoint.h"
#include "records/CatalogTime.h"

#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <exception>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pondlark {
namespace {

QByteArray nativePath(const QUrl &url)
{
    return QFile::encodeName(filePath(url));
}

// Every test of "nothing is there" sees a link, a dangling one too.
bool somethingExists(const QByteArray &path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

bool somethingExists(const QUrl &url)
{
    return somethingExists(nativePath(url));
}

// The digest and the count of the bytes read from an open file of the size given, to its end.
struct ReadContent {
    SHA256Digest digest;
    std::uint64_t byteCount = 0;
};

ReadContent readContent(int descriptor, off_t size, bool isRegular)
{
    thread_local SHA256Context context;
    thread_local std::vector<std::byte> buffer;
    // At most 1 MiB at a time; a small file needs no more than its size and the read of its end.
    buffer.resize(
        std::clamp<std::size_t>(std::size_t(std::max<off_t>(size, 0)) + 1, 4096, std::size_t(1) << 20));
    ReadContent content;
    for (;;) {
        const ssize_t read = ::read(descriptor, buffer.data(), buffer.size());
        if (read < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            context.finish();
            throw FileOperationError(errorNumberDescription(error));
        }
        if (read == 0)
            break;
        context.update(buffer.data(), std::size_t(read));
        content.byteCount += std::uint64_t(read);
        // A regular file gives less than was asked for only at its end.
        if (isRegular && std::size_t(read) < buffer.size())
            break;
    }
    content.digest = context.finish();
    return content;
}

// Never through a link, and never blocked by a FIFO put in a file's place.
int openForFingerprint(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// The content's part of the fingerprint of the file whose lstat status is given.
BatchRenameFingerprint fingerprintOf(const QByteArray &path, const struct stat &status)
{
    const int descriptor = openForFingerprint(path);
    if (descriptor < 0)
        throw FileOperationError(errorNumberDescription(errno));
    ReadContent content;
    try {
        content = readContent(descriptor, status.st_size, S_ISREG(status.st_mode));
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), content.byteCount,
            sha256HexString(content.digest)};
}

// The lstat status a fingerprint is read under; a file that cannot be examined throws.
struct stat describedForFingerprint(const QByteArray &path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(path.constData(), &status) != 0)
        throw FileOperationError(errorNumberDescription(path.isEmpty() ? ENOENT : errno));
    return status;
}

// Another file or a changed size needs no reading.
bool sameFileAndSize(const struct stat &status, const BatchRenameFingerprint &fingerprint)
{
    return std::uint64_t(status.st_dev) == fingerprint.device &&
           std::uint64_t(status.st_ino) == fingerprint.inode &&
           (!S_ISREG(status.st_mode) || std::uint64_t(status.st_size) == fingerprint.byteCount);
}

bool sameDigest(const SHA256Digest &digest, const QString &sha256)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::array<char, 64> text{};
    for (std::size_t index = 0; index < digest.size(); ++index) {
        text[2 * index] = digits[digest[index] >> 4];
        text[2 * index + 1] = digits[digest[index] & 0x0f];
    }
    return sha256 == QLatin1StringView(text.data(), qsizetype(text.size()));
}

// The file is opened first and described from the open file, so that a check costs one lookup of
// its path; what cannot be opened is looked at as lstat sees it, as a fingerprint is made.
bool matchesFingerprint(const QByteArray &path, const BatchRenameFingerprint &fingerprint)
{
    const int descriptor = openForFingerprint(path);
    if (descriptor < 0) {
        const int error = errno;
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !sameFileAndSize(status, fingerprint))
            return false;
        throw FileOperationError(errorNumberDescription(error));
    }
    struct stat status {};
    bool matches = false;
    try {
        if (::fstat(descriptor, &status) != 0)
            throw FileOperationError(errorNumberDescription(errno));
        if (sameFileAndSize(status, fingerprint)) {
            const ReadContent content = readContent(descriptor, status.st_size, S_ISREG(status.st_mode));
            matches =
                content.byteCount == fingerprint.byteCount && sameDigest(content.digest, fingerprint.sha256);
        }
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
    return matches;
}

// The rename's own file, by the identity it recorded: the same device and inode, whatever its bytes
// became since (another program may have written into it); a link or a copy in its place is
// another file.
bool hasRecordedIdentity(const QByteArray &path, const BatchRenameFingerprint &fingerprint)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && std::uint64_t(status.st_dev) == fingerprint.device &&
           std::uint64_t(status.st_ino) == fingerprint.inode;
}

// A run's three names of one move in the file system's bytes, made once for its checks and moves.
struct NativeMove {
    QByteArray source;
    QByteArray temporary;
    QByteArray destination;
};

// QFileInfo's path of the file, without making one for each of a run's files.
QString folderOf(const QUrl &url)
{
    const QString path = filePath(url);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

void syncFolders(const std::vector<BatchRenameMove> &moves)
{
    std::set<QString> folders;
    for (const BatchRenameMove &move : moves) {
        folders.insert(folderOf(move.source));
        folders.insert(folderOf(move.destination));
    }
    for (const QString &folder : folders) {
        // A folder moved away since holds none of the names to keep.
        if (!somethingExists(QFile::encodeName(folder)))
            continue;
        if (const auto failure = syncToStableStorage(folder))
            throw FileOperationError(failure->description);
    }
}

std::int64_t systemNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::atomic<bool> trustsUnchangedSources{true};

BatchRenameSourceStatus sourceStatusOf(const struct stat &status)
{
    return {std::uint64_t(status.st_dev),         std::uint64_t(status.st_ino),
            std::int64_t(status.st_size),         std::int64_t(status.st_mtim.tv_sec),
            std::int64_t(status.st_mtim.tv_nsec), std::int64_t(status.st_ctim.tv_sec),
            std::int64_t(status.st_ctim.tv_nsec)};
}

// Whether the status of a source, taken just before its fingerprint was read, stands for those
// bytes until the file changes again: every write or other change of a file sets its change time
// to the kernel's clock at that moment, which the local file systems named here keep to the
// nanosecond. A change more than a second before the plan cannot share its time with a change
// after it, so the same change time shows that none came since. A change time of a whole second is
// taken for a file system that keeps only seconds, whose times two changes may share.
bool standsForItsBytes(const QByteArray &path, const struct stat &status, std::int64_t plannedAt)
{
    constexpr std::int64_t settled = 1'000'000'000;
    const std::int64_t changed = std::int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    if (!S_ISREG(status.st_mode) || status.st_ctim.tv_nsec == 0 || changed > plannedAt - settled)
        return false;
    struct statfs system {};
    if (::statfs(path.constData(), &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The source stands at its name as lstat described it when its fingerprint was read.
bool unchangedSince(const QByteArray &path, const BatchRenameSourceStatus &readUnder)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           sourceStatusOf(status) == readUnder;
}

std::optional<QUrl> standardizedCatalogURL(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    return standardizedFileURL(*url);
}

// A journal that cannot be settled, set aside with what the open says of it, so that an open
// killed before its window shows that says it again.
BatchRenameError unsettledAside(const OperationJournalStore &store, const QUrl &journal, const QString &what)
{
    return BatchRenameError::unsettled(what, QUrl::fromLocalFile(store.setAside(filePath(journal), what)));
}

} // namespace

BatchOriginalRenameService::BatchOriginalRenameService(std::optional<QString> journalDirectory,
                                                       MoveOperation moveOperation,
                                                       std::function<Uuid()> temporaryIdentifiers,
                                                       std::optional<QString> rotationJournalDirectory,
                                                       Clock clock)
    : store_(journalDirectory.value_or(defaultJournalDirectory()), batchRenameJournalPrefix),
      rotationJournals_(rotationJournalDirectory.value_or(WriteRotationService::defaultJournalFolder())),
      moveOperation_(std::move(moveOperation)),
      temporaryIdentifiers_(temporaryIdentifiers ? std::move(temporaryIdentifiers)
                                                 : std::function<Uuid()>(&Uuid::random)),
      clock_(clock ? std::move(clock) : Clock(&systemNanoseconds))
{
    store_.createFolder();
}

void BatchOriginalRenameService::setTrustsUnchangedSources(bool on)
{
    trustsUnchangedSources.store(on, std::memory_order_relaxed);
}

QString BatchOriginalRenameService::defaultJournalDirectory()
{
    return OperationJournalStore::defaultFolder(QStringLiteral("Rename Operations"));
}

void BatchOriginalRenameService::defaultMove(const QUrl &from, const QUrl &to)
{
    defaultMove(nativePath(from), nativePath(to));
}

void BatchOriginalRenameService::defaultMove(const QByteArray &from, const QByteArray &to)
{
    if (const auto failure = moveWithoutReplacing(from.constData(), to.constData()))
        throw FileOperationError(failure->description);
}

void BatchOriginalRenameService::move(const QUrl &from, const QUrl &to) const
{
    move(from, to, nativePath(from), nativePath(to));
}

void BatchOriginalRenameService::move(const QUrl &from, const QUrl &to, const QByteArray &fromPath,
                                      const QByteArray &toPath) const
{
    WriteCheckpoints::reach(WriteCheckpoint::renameFileMoving);
    if (moveOperation_)
        moveOperation_(from, to);
    else
        defaultMove(fromPath, toPath);
}

QUrl BatchOriginalRenameService::reserveTemporaryURL(const QUrl &url, ReservedKeys &reserved) const
{
    const QString folder = folderOf(url);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QUrl candidate = QUrl::fromLocalFile(folder + QStringLiteral("/.pondlark-rename-") +
                                                   QString::fromStdString(temporaryIdentifiers_().uuidString()) +
                                                   QStringLiteral(".tmp"));
        const QString key = foldedPathKey(candidate);
        if (!reserved.contains(key) && !somethingExists(candidate)) {
            reserved.insert(key);
            return candidate;
        }
    }
    throw BatchRenameError::moveFailed(QStringLiteral("Could not reserve a temporary filename beside ") +
                                       filePath(url) + u'.');
}

std::optional<BatchRenameMove> BatchOriginalRenameService::prepareMove(const QUrl &source, const QUrl &destination,
                                                                       bool isSidecar, ReservedKeys &reserved) const
{
    if (filePath(source) == filePath(destination))
        return std::nullopt;
    std::vector<QString> folders{folderOf(source)};
    if (folderOf(destination) != folders.front())
        folders.push_back(folderOf(destination));
    for (const QString &folder : folders) {
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            throw BatchRenameError::unwritableDirectory(QUrl::fromLocalFile(folder));
    }
    BatchRenameMove move;
    move.id = Uuid::random();
    move.source = source;
    move.temporary = reserveTemporaryURL(source, reserved);
    move.destination = destination;
    const std::int64_t plannedAt = clock_();
    const QByteArray path = nativePath(source);
    const struct stat status = describedForFingerprint(path);
    move.fingerprint = fingerprintOf(path, status);
    if (standsForItsBytes(path, status, plannedAt))
        move.readUnder = sourceStatusOf(status);
    move.isSidecar = isSidecar;
    return move;
}

BatchRenameFingerprint BatchOriginalRenameService::makeFingerprint(const QUrl &url)
{
    const QByteArray path = nativePath(url);
    return fingerprintOf(path, describedForFingerprint(path));
}

bool BatchOriginalRenameService::fileMatchesFingerprint(const QUrl &url, const BatchRenameFingerprint &fingerprint)
{
    return matchesFingerprint(nativePath(url), fingerprint);
}

std::vector<QUrl> BatchOriginalRenameService::journalURLs() const
{
    std::vector<QUrl> urls;
    for (const QString &path : store_.journalPaths())
        urls.push_back(QUrl::fromLocalFile(path));
    return urls;
}

QUrl BatchOriginalRenameService::journalURL(const Uuid &operationID) const
{
    return QUrl::fromLocalFile(store_.journalPath(operationID));
}

void BatchOriginalRenameService::writeJournal(const BatchRenameJournal &journal, const QUrl &url) const
{
    store_.write(filePath(url), journal.encoded());
}

BatchRenameJournal BatchOriginalRenameService::readJournal(const QUrl &url) const
{
    try {
        return BatchRenameJournal::decoded(store_.read(filePath(url)));
    } catch (const BatchRenameError &) {
        throw;
    } catch (const std::exception &error) {
        throw BatchRenameError::invalidJournal(renameErrorDescription(error));
    }
}

void BatchOriginalRenameService::removeJournal(const QUrl &url, const std::vector<BatchRenameMove> &moves) const
{
    // The names the moves made must outlive a crash once nothing else records them.
    syncFolders(moves);
    WriteCheckpoints::reach(WriteCheckpoint::renameJournalRemoving);
    store_.remove(filePath(url));
}

void BatchOriginalRenameService::refuseIfPending(const BatchRenameJournal &journal) const
{
    const OriginalOperations engine({store_.folder(), rotationJournals_});
    if (!engine.anyPending())
        return;
    const OperationJournal record = OperationJournal::of({}, journal);
    const auto refusal = engine.refusal(record.files, record.catalog);
    if (!refusal)
        return;
    const QUrl pending = QUrl::fromLocalFile(refusal->journalPath);
    if (refusal->isRename)
        throw BatchRenameError::journalExists(pending, refusal->settledBy());
    throw BatchRenameError::rotationPending(pending, refusal->isUnreadable, refusal->catalogName());
}

void BatchOriginalRenameService::runJournal(const BatchRenameJournal &journal, bool keepJournal) const
{
    // An empty journal would read back as invalid and block every later rename.
    if (journal.moves.empty())
        throw BatchRenameError::moveFailed(QStringLiteral("There are no files to rename."));
    // Asked before the sources are read and again, under the start lock, right before the journal
    // is written.
    refuseIfPending(journal);
    // The journal is written and synced under its temporary name while the sources are checked; it
    // takes its name only once they all passed.
    const QUrl url = journalURL(journal.operationID);
    const QByteArray encoded = journal.encoded();
    QFuture<OperationJournalStore::Staged> staging =
        QtConcurrent::run([&] { return store_.stage(filePath(url), encoded); });
    // A source unchanged since the plan read it is only looked at, on this thread: a look costs
    // less than handing it to the pool. Every other source is read whole, on the pool. The first
    // failure in list order is the one reported. The moves' paths are made here too, so that the
    // moves only move.
    std::vector<std::exception_ptr> failures(journal.moves.size());
    std::vector<NativeMove> paths(journal.moves.size());
    const bool trusts = trustsUnchangedSources.load(std::memory_order_relaxed);
    const auto checkTemporary = [&](std::size_t index) {
        if (somethingExists(paths[index].temporary))
            throw BatchRenameError::destinationExists(journal.moves[index].temporary);
    };
    std::vector<std::size_t> toRead;
    for (std::size_t index = 0; index < journal.moves.size(); ++index) {
        const BatchRenameMove &move = journal.moves[index];
        NativeMove &path = paths[index];
        try {
            path = {nativePath(move.source), nativePath(move.temporary), nativePath(move.destination)};
            if (trusts && move.readUnder && unchangedSince(path.source, *move.readUnder))
                checkTemporary(index);
            else
                toRead.push_back(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    }
    forEachChunkOnPool(toRead.size(), 8, [&](std::size_t begin, std::size_t end) {
        for (std::size_t at = begin; at < end; ++at) {
            const std::size_t index = toRead[at];
            try {
                // A source that is gone counts as changed, as one with other bytes does.
                if (!matchesFingerprint(paths[index].source, journal.moves[index].fingerprint))
                    throw BatchRenameError::changed(journal.moves[index].source);
                checkTemporary(index);
            } catch (...) {
                failures[index] = std::current_exception();
            }
        }
    });
    std::optional<OperationJournalStore::Staged> staged;
    std::exception_ptr stagingFailure;
    try {
        staged = takeConcurrentResult(staging);
    } catch (...) {
        stagingFailure = std::current_exception();
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure) {
            if (staged)
                store_.discard(*staged);
            std::rethrow_exception(failure);
        }
    }
    if (stagingFailure)
        std::rethrow_exception(stagingFailure);
    {
        const std::lock_guard starting(OriginalOperations::startLock());
        try {
            refuseIfPending(journal);
        } catch (...) {
            store_.discard(*staged);
            throw;
        }
        store_.commit(*staged);
    }
    WriteCheckpoints::reach(WriteCheckpoint::renameJournalWritten);
    try {
        for (std::size_t index = 0; index < journal.moves.size(); ++index)
            move(journal.moves[index].source, journal.moves[index].temporary, paths[index].source,
                 paths[index].temporary);
        for (std::size_t index = 0; index < journal.moves.size(); ++index)
            move(journal.moves[index].temporary, journal.moves[index].destination, paths[index].temporary,
                 paths[index].destination);
        WriteCheckpoints::reach(WriteCheckpoint::renameMovesFinished);
        if (keepJournal) {
            syncFolders(journal.moves);
            return;
        }
        removeJournal(url, journal.moves);
    } catch (const std::exception &error) {
        const QString operation = renameErrorDescription(error);
        try {
            rollBackMoves(journal.moves);
        } catch (const std::exception &rollback) {
            throw BatchRenameError::rollbackFailed(operation, renameErrorDescription(rollback), url);
        }
        try {
            removeJournal(url, journal.moves);
        } catch (const std::exception &removal) {
            throw BatchRenameError::rollbackFailed(operation, renameErrorDescription(removal), url);
        }
        throw BatchRenameError::moveFailed(QStringLiteral("The rename failed and was rolled back: ") + operation);
    }
}

std::optional<QUrl> BatchOriginalRenameService::entryMatchingName(const QUrl &url) const
{
    const QString path = filePath(url);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A name no normalization can spell otherwise is found without listing its folder.
    if (std::ranges::all_of(name, [](QChar character) { return character.unicode() < 0x300; })) {
        if (somethingExists(url))
            return url;
        return std::nullopt;
    }
    const QString wanted = foldedName(url);
    DIR *listing = ::opendir(QFile::encodeName(info.path()).constData());
    if (!listing)
        throw FileOperationError(errorNumberDescription(errno));
    std::optional<QUrl> found;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.normalized(QString::NormalizationForm_C) == wanted) {
            found = QUrl::fromLocalFile(info.path() + u'/' + entryName);
            break;
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (!found && error != 0)
        throw FileOperationError(errorNumberDescription(error));
    return found;
}

BatchOriginalRenameService::Located BatchOriginalRenameService::locate(const BatchRenameMove &move) const
{
    struct Candidate {
        int place;
        QUrl url;
    };
    std::vector<Candidate> remembered;
    const QUrl candidates[] = {move.source, move.temporary, move.destination};
    for (int place = 0; place < 3; ++place) {
        const std::optional<QUrl> entry = entryMatchingName(candidates[place]);
        if (!entry || !hasRecordedIdentity(nativePath(*entry), move.fingerprint))
            continue;
        if (std::ranges::none_of(remembered, [&](const Candidate &seen) { return filePath(seen.url) == filePath(*entry); }))
            remembered.push_back({place, *entry});
    }
    if (remembered.size() == 1)
        return {remembered.front().url, std::nullopt};
    // A move by link then unlink cut short leaves the file under two neighbouring names, the later
    // of them ours; the source and the destination together are another file's doing.
    if (remembered.size() == 2 && remembered[1].place == remembered[0].place + 1)
        return {remembered[0].url, remembered[1].url};
    throw BatchRenameError::invalidJournal(QStringLiteral("file identity is missing or ambiguous for ") +
                                           filePath(move.source));
}

QUrl BatchOriginalRenameService::locateMovedFile(const BatchRenameMove &move) const
{
    return locate(move).place;
}

void BatchOriginalRenameService::verifyMoveLocations(const std::vector<BatchRenameMove> &moves) const
{
    for (const BatchRenameMove &move : moves)
        locate(move);
}

void BatchOriginalRenameService::rollBackMoves(const std::vector<BatchRenameMove> &moves) const
{
    for (auto step = moves.rbegin(); step != moves.rend(); ++step) {
        const Located located = locate(*step);
        if (located.extraLink && ::unlink(nativePath(*located.extraLink).constData()) != 0)
            throw FileOperationError(errorNumberDescription(errno));
        const QString place = locationKey(located.place);
        if (place == locationKey(step->source) || place == locationKey(step->temporary))
            continue;
        if (somethingExists(step->temporary))
            throw BatchRenameError::invalidJournal(QStringLiteral("temporary path is occupied: ") +
                                                   filePath(step->temporary));
        move(located.place, step->temporary);
    }
    for (const BatchRenameMove &step : moves) {
        if (!somethingExists(step.temporary))
            continue;
        if (somethingExists(step.source))
            throw BatchRenameError::invalidJournal(QStringLiteral("original path is occupied: ") +
                                                   filePath(step.source));
        if (!hasRecordedIdentity(nativePath(step.temporary), step.fingerprint))
            throw BatchRenameError::changed(step.temporary);
        move(step.temporary, step.source);
    }
}

BatchRenamePlan BatchOriginalRenameService::execute(const BatchRenamePlan &plan,
                                                    const std::optional<QUrl> &catalogURL) const
{
    BatchRenamePlan executed = plan;
    BatchRenameOperationState::runGuarded([&] {
        BatchRenameJournal journal;
        journal.version = 2;
        journal.operationID = Uuid::random();
        journal.createdAt = catalogNow();
        journal.kind = BatchRenameJournal::Kind::rename;
        journal.moves = plan.moves;
        journal.purpose = QStringLiteral("rename-originals");
        journal.catalogURL = standardizedCatalogURL(catalogURL);
        journal.catalogIdentity = OperationCatalog::at(catalogURL).identity;
        journal.references = plan.references;
        runJournal(journal, true);
        executed.journalOperationID = journal.operationID;
    });
    return executed;
}

BatchRenamePlan BatchOriginalRenameService::undo(const BatchRenamePlan &plan,
                                                 const std::optional<QUrl> &catalogURL) const
{
    BatchRenamePlan reversed;
    BatchRenameOperationState::runGuarded([&] {
        ReservedKeys reserved;
        for (const BatchRenameMove &step : plan.moves) {
            reserved.insert(foldedPathKey(step.source));
            reserved.insert(foldedPathKey(step.destination));
        }
        std::vector<BatchRenameMove> moves;
        for (auto step = plan.moves.rbegin(); step != plan.moves.rend(); ++step) {
            const BatchRenameFingerprint fingerprint = makeFingerprint(step->destination);
            if (fingerprint != step->fingerprint)
                throw BatchRenameError::changed(step->destination);
            BatchRenameMove back;
            back.id = Uuid::random();
            back.source = step->destination;
            back.temporary = reserveTemporaryURL(step->destination, reserved);
            back.destination = step->source;
            back.fingerprint = fingerprint;
            back.isSidecar = step->isSidecar;
            moves.push_back(std::move(back));
        }
        std::vector<BatchRenameReference> references;
        for (const BatchRenameReference &reference : plan.references)
            references.push_back({reference.itemID, reference.destination, reference.source,
                                  reference.sidecarDestination, reference.sidecarSource});
        BatchRenameJournal journal;
        journal.operationID = Uuid::random();
        journal.createdAt = catalogNow();
        journal.kind = BatchRenameJournal::Kind::undo;
        journal.moves = moves;
        journal.purpose = QStringLiteral("undo-rename-originals");
        journal.catalogURL = standardizedCatalogURL(catalogURL);
        journal.catalogIdentity = OperationCatalog::at(catalogURL).identity;
        journal.references = references;
        // Kept like a rename's: the saved catalog still names the renamed files until it is saved again.
        runJournal(journal, true);
        reversed.request = plan.request;
        reversed.references = std::move(references);
        reversed.moves = std::move(moves);
        reversed.journalOperationID = journal.operationID;
    });
    return reversed;
}

void BatchOriginalRenameService::finalize(const BatchRenamePlan &plan) const
{
    BatchRenameOperationState::runGuarded([&] {
        if (!plan.journalOperationID)
            throw BatchRenameError::invalidJournal(QStringLiteral("completed plan has no journal identifier"));
        const QUrl url = journalURL(*plan.journalOperationID);
        const BatchRenameJournal journal = readJournal(url);
        if (journal.operationID != *plan.journalOperationID)
            throw BatchRenameError::invalidJournal(QStringLiteral("operation identifier mismatch"));
        retireRecordedRename(url, journal);
    });
}

bool BatchOriginalRenameService::recoverInterrupted(const std::optional<Uuid> &operationID) const
{
    bool recovered = false;
    BatchRenameOperationState::runGuarded([&] {
        QUrl url;
        if (operationID) {
            url = journalURL(*operationID);
            if (!somethingExists(url))
                return;
        } else {
            const std::vector<QUrl> urls = journalURLs();
            if (urls.empty())
                return;
            url = urls.front();
        }
        const BatchRenameJournal journal = readJournal(url);
        try {
            verifyMoveLocations(journal.moves);
            rollBackMoves(journal.moves);
            removeJournal(url, journal.moves);
        } catch (const std::exception &error) {
            throw BatchRenameError::rollbackFailed(QStringLiteral("interrupted operation"),
                                                   renameErrorDescription(error), url);
        }
        recovered = true;
    });
    return recovered;
}

void BatchOriginalRenameService::retireRecordedRename(const QUrl &url, const BatchRenameJournal &journal) const
{
    // The saved catalog records the new names: whatever became of a file since (written into,
    // replaced, moved away) is no longer the rename's to settle. Only a file under its hidden
    // temporary name, which nothing but the journal records, still needs it: it takes the new name
    // the catalog records.
    for (const BatchRenameMove &step : journal.moves) {
        if (!hasRecordedIdentity(nativePath(step.temporary), step.fingerprint))
            continue;
        if (somethingExists(step.destination))
            throw BatchRenameError::invalidJournal(QStringLiteral("temporary path is occupied: ") +
                                                   filePath(step.temporary));
        move(step.temporary, step.destination);
    }
    removeJournal(url, journal.moves);
}

std::vector<BatchRenameMove> BatchOriginalRenameService::restorableMoves(const std::vector<BatchRenameMove> &moves,
                                                                         QStringList &leftAlone) const
{
    struct Found {
        const BatchRenameMove *move;
        QString place;
        bool atDestination;
    };
    std::vector<Found> found;
    for (const BatchRenameMove &step : moves) {
        try {
            const QString place = locationKey(locate(step).place);
            found.push_back({&step, place, place != locationKey(step.source) && place != locationKey(step.temporary)});
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            leftAlone << filePath(step.source) +
                             QStringLiteral(" (no file with the identity the rename recorded at its old, temporary or "
                                            "new name, or at more than one)");
        }
    }
    // A move leaves its new name in the first pass of the rollback, so that another may take it as
    // its old name in the second; one left alone frees nothing.
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::unordered_set<QString> freed;
        for (const Found &each : found) {
            if (each.atDestination)
                freed.insert(each.place);
        }
        for (auto each = found.begin(); each != found.end(); ++each) {
            const BatchRenameMove &step = *each->move;
            QString why;
            if (each->atDestination && somethingExists(step.temporary))
                why = QStringLiteral(" (its temporary name is taken: ") + filePath(step.temporary) + u')';
            else if (each->place != locationKey(step.source) && somethingExists(step.source) &&
                     !freed.contains(locationKey(step.source)))
                why = QStringLiteral(" (its old name is taken: ") + filePath(step.source) + u')';
            if (why.isEmpty())
                continue;
            leftAlone << (each->atDestination ? filePath(step.destination) : filePath(step.temporary)) + why;
            found.erase(each);
            dropped = true;
            break;
        }
    }
    std::vector<BatchRenameMove> restorable;
    for (const Found &each : found)
        restorable.push_back(*each.move);
    return restorable;
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::reconcileJournal(const QUrl &url, const BatchRenameJournal &journal,
                                             const std::unordered_map<Uuid, QUrl> &recordedPaths) const
{
    if (!journal.references || journal.references->empty())
        return ReconciliationResult::none;
    bool allOld = true;
    bool allNew = true;
    QStringList oldNames;
    QStringList newNames;
    QStringList neither;
    for (const BatchRenameReference &reference : *journal.references) {
        const auto recorded = recordedPaths.find(reference.itemID);
        const QString key = recorded == recordedPaths.end() ? QString() : foldedPathKey(recorded->second);
        const bool isOld = recorded != recordedPaths.end() && key == foldedPathKey(reference.source);
        const bool isNew = recorded != recordedPaths.end() && key == foldedPathKey(reference.destination);
        allOld = allOld && isOld;
        allNew = allNew && isNew;
        (isOld == isNew ? neither : isOld ? oldNames : newNames) << filePath(reference.source);
    }
    if (allOld == allNew) {
        QString detail = QStringLiteral("catalog has mixed or ambiguous paths for a pending rename");
        const auto add = [&](const char *what, const QStringList &paths) {
            if (!paths.isEmpty())
                detail += QLatin1StringView(what) + paths.join(QStringLiteral(", "));
        };
        add("; the catalog records the old names of ", oldNames);
        add("; the new names of the originals once at ", newNames);
        add("; neither name, or no item, for the originals once at ", neither);
        throw unsettledAside(store_, url, BatchRenameError::invalidJournal(detail).errorDescription());
    }
    if (allNew) {
        try {
            retireRecordedRename(url, journal);
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            throw unsettledAside(store_, url, error.errorDescription());
        }
        return ReconciliationResult::acknowledgedNewPaths;
    }
    return restoreOldNames(url, journal);
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::restoreOldNames(const QUrl &url, const BatchRenameJournal &journal) const
{
    QStringList leftAlone;
    rollBackMoves(restorableMoves(journal.moves, leftAlone));
    if (!leftAlone.isEmpty())
        throw unsettledAside(
            store_, url,
            QStringLiteral("Put back the files of an interrupted unsaved rename but left alone ") +
                leftAlone.join(QStringLiteral(", ")));
    removeJournal(url, journal.moves);
    return ReconciliationResult::restoredOldPaths;
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::reconcile(const QUrl &catalogURL, const std::unordered_map<Uuid, QUrl> &recordedPaths) const
{
    ReconciliationResult result = ReconciliationResult::none;
    QStringList unsettled;
    BatchRenameOperationState::runGuarded([&] {
        const OperationCatalog opened = OperationCatalog::at(catalogURL);
        for (const QUrl &url : journalURLs()) {
            BatchRenameJournal journal;
            try {
                journal = readJournal(url);
            } catch (const BatchRenameError &error) {
                // Nothing tells whose it is or what it holds: named, and set aside.
                unsettled << unsettledAside(store_, url, error.errorDescription()).errorDescription();
                continue;
            }
            const OperationCatalog owner{journal.catalogURL, journal.catalogIdentity};
            // A journal of another catalog waits for that catalog's open. One that names none (an
            // undo, or a rename, written before journals named their catalog) is no catalog's to
            // open and would hold every rename back: it is put back as the explicit recovery does.
            if (owner.isKnown() && !owner.isSameAs(opened))
                continue;
            try {
                if (const ReconciliationResult settled = owner.isKnown()
                                                             ? reconcileJournal(url, journal, recordedPaths)
                                                             : restoreOldNames(url, journal);
                    settled != ReconciliationResult::none)
                    result = settled;
            } catch (const BatchRenameError &error) {
                if (error.errorCase() != BatchRenameError::Case::unsettled)
                    throw;
                unsettled << error.errorDescription();
            }
        }
    });
    if (!unsettled.isEmpty())
        throw BatchRenameError::unsettled(unsettled.join(QStringLiteral("; ")));
    return result;
}

} // namespace pondlark
