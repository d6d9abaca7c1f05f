// The rename service's own steps: construction, moves prepared for a plan, fingerprints, the
// journal's file, the check before a run, and how a move's file is found again. The run, its
// finish after a save and the recovery of what a run left each have a file of their own
// (BatchRenameRun.cpp, BatchRenameFinish.cpp, BatchRenameRecovery.cpp).
#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameServiceParts.h"

#include "items/FolderPaths.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationService.h"
#include "platform/FileMoves.h"
#include "platform/SHA256.h"
#include "platform/WriteCheckpoint.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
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
    std::optional<FileIdentity> opened;
    try {
        opened = FileIdentity::ofOpenFile(descriptor);
        content = readContent(descriptor, status.st_size, S_ISREG(status.st_mode));
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
    BatchRenameFingerprint fingerprint{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), content.byteCount,
                                       sha256HexString(content.digest), std::nullopt, std::nullopt};
    // What tells the file from a later one given its number, of the file the status describes.
    if (opened && opened->device == fingerprint.device && opened->inode == fingerprint.inode) {
        fingerprint.birthTime = opened->birthTime;
        fingerprint.generation = opened->generation;
        fingerprint.fileSystem = opened->fileSystem;
    }
    return fingerprint;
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

std::int64_t systemNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::atomic<bool> trustsUnchanged{true};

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


} // namespace

namespace batchrename {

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
        // The same disk mounted again comes back under another device number, with its name.
        if (sameFileAndSize(status, fingerprint) ||
            (fingerprint.fileSystem && std::uint64_t(status.st_ino) == fingerprint.inode &&
             (!S_ISREG(status.st_mode) || std::uint64_t(status.st_size) == fingerprint.byteCount) &&
             fileSystemIdentity(descriptor) == fingerprint.fileSystem)) {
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

// The rename's own file, by the identity it recorded: the same device and inode born at the same
// time (or of the same generation), whatever its bytes became since (another program may have
// written into it); a link, a copy or a new file given the freed number is another file. Where the
// file system records neither, its bytes must be the recorded ones too.
bool hasRecordedIdentity(const QByteArray &path, const BatchRenameFingerprint &fingerprint)
{
    bool isRegular = false;
    const std::optional<FileIdentity> now = FileIdentity::of(path, &isRegular);
    const FileIdentity recorded = fingerprint.identity();
    // A rename moves regular files only: a link at the name is another's, whatever its number.
    if (!now || !isRegular || !now->isSameFileAs(recorded))
        return false;
    // Where nothing tells a reused number apart, only the whole fingerprint names the file.
    return now->tellsReuseApartFrom(recorded) || matchesFingerprint(path, fingerprint);
}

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

bool trustsUnchangedSources()
{
    return trustsUnchanged.load(std::memory_order_relaxed);
}

} // namespace batchrename

using namespace batchrename;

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
    trustsUnchanged.store(on, std::memory_order_relaxed);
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
    throw BatchRenameError::rotationPending(pending, refusal->isUnreadable, refusal->catalogName(),
                                            refusal->waitsFor.empty() ? QString() : refusal->settledBy());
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

} // namespace pondlark
