// Files are opened with O_NOFOLLOW and every file the run makes is created with O_EXCL, so that no
// backup, staged or restore path follows a link and only files made here are ever removed.
#include "maintenance/WriteRotationService.h"

#include "items/ImportPathExclusion.h"
#include "maintenance/FileOperationError.h"
#include "maintenance/OriginalOperations.h"
#include "database/ParallelFor.h"
#include "platform/FileMoves.h"
#include "platform/FileValues.h"
#include "platform/ConcurrentResult.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/OrientationTag.h"
#include "platform/SHA256.h"
#include "platform/WriteCheckpoint.h"

#include <QBuffer>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pondlark {
namespace {

constexpr std::size_t chunkBytes = 1 << 20;

std::mutex guardMutex;
bool guardActive = false;

std::atomic<bool> reencodesOnlyChangedEntries = true;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failWithErrno(int error)
{
    throw WriteRotationError::other(errorNumberDescription(error));
}

void syncOrThrow(const QString &path)
{
    if (const auto failure = syncToStableStorage(path))
        throw WriteRotationError::other(failure->description);
}

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

int openOrThrow(const QString &path, int flags, mode_t mode = 0600)
{
    const int descriptor = ::open(encoded(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        failWithErrno(errno);
    return descriptor;
}

void writeAll(int descriptor, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(errno);
        }
        bytes += count;
        size -= std::size_t(count);
    }
}

// Up to a buffer's worth of bytes; 0 at the end.
std::size_t readChunk(int descriptor, std::vector<char> &buffer)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count >= 0)
            return std::size_t(count);
        if (errno != EINTR)
            failWithErrno(errno);
    }
}

enum class TargetSync { synced, left };

// Copies every byte of from into to in 1 MiB reads, hashing them when asked; checkpoint is passed
// halfway through the first chunk written. The target is synced before it returns unless the
// caller rewrites it and syncs it after that.
void copyBytes(int from, int to, SHA256Context *hash, WriteCheckpoint checkpoint,
               TargetSync sync = TargetSync::synced)
{
    std::vector<char> buffer(chunkBytes);
    bool first = true;
    for (;;) {
        const std::size_t count = readChunk(from, buffer);
        if (count == 0)
            break;
        if (hash)
            hash->update(buffer.data(), count);
        if (first) {
            const std::size_t half = count / 2;
            writeAll(to, buffer.data(), half);
            WriteCheckpoints::reach(checkpoint);
            writeAll(to, buffer.data() + half, count - half);
            first = false;
        } else {
            writeAll(to, buffer.data(), count);
        }
    }
    if (sync == TargetSync::synced && ::fsync(to) != 0)
        failWithErrno(errno);
}

// Overwrites target's bytes with source's, keeping the target file itself; checkpoint is passed
// halfway through the first chunk.
void copyContentsInPlace(const QString &target, const QString &source, WriteCheckpoint checkpoint)
{
    const Descriptor from(openOrThrow(source, O_RDONLY));
    const Descriptor to(openOrThrow(target, O_WRONLY));
    if (::ftruncate(to.get(), 0) != 0)
        failWithErrno(errno);
    std::vector<char> buffer(chunkBytes);
    bool first = true;
    while (const std::size_t count = readChunk(from.get(), buffer)) {
        WriteCheckpoints::reach(WriteCheckpoint::rotationInPlaceWriting);
        const std::size_t half = first ? count / 2 : 0;
        writeAll(to.get(), buffer.data(), half);
        if (first)
            WriteCheckpoints::reach(checkpoint);
        writeAll(to.get(), buffer.data() + half, count - half);
        first = false;
    }
    if (::fsync(to.get()) != 0)
        failWithErrno(errno);
}

void removeOwnFile(const QString &path)
{
    ::unlink(encoded(path).constData());
}

// The staged file takes the original's mode, owner and group where allowed, and its user
// attributes, so that the rename changes nothing but the bytes.
void takeOverAttributes(int staged, const QString &original)
{
    struct stat status {};
    if (::stat(encoded(original).constData(), &status) != 0)
        failWithErrno(errno);
    if (::fchown(staged, status.st_uid, status.st_gid) != 0)
        (void)::fchown(staged, uid_t(-1), status.st_gid);
    if (::fchmod(staged, status.st_mode & 07777) != 0)
        failWithErrno(errno);
    const QByteArray path = encoded(original);
    const ssize_t listSize = ::listxattr(path.constData(), nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(path.constData(), names.data(), names.size());
    for (ssize_t at = 0; at < got;) {
        const char *name = names.data() + at;
        at += ssize_t(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t valueSize = ::getxattr(path.constData(), name, nullptr, 0);
        if (valueSize < 0)
            continue;
        std::vector<char> value(std::size_t(valueSize) + 1);
        const ssize_t read = ::getxattr(path.constData(), name, value.data(), value.size());
        if (read >= 0 && ::fsetxattr(staged, name, value.data(), std::size_t(read), 0) != 0)
            failWithErrno(errno);
    }
}

// The copy at staged takes the original's attributes where the original is there.
void takeAttributesOf(const QString &staged, const QString &original)
{
    const Descriptor file(openOrThrow(staged, O_RDONLY));
    if (QFileInfo::exists(original))
        takeOverAttributes(file.get(), original);
}

void syncWithAttributesOf(const QString &staged, const QString &original)
{
    takeAttributesOf(staged, original);
    syncOrThrow(staged);
}

// Writing back the file's bytes begins now, so that the sync that waits for them later finds
// less to wait for.
void startWritingBack(const QString &path)
{
    const Descriptor file(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file)
        pondlark::startWritingBack(file.get());
}

// The synced copy at staged takes the original's place; the folder is synced after.
void renameOver(const QString &original, const QString &staged)
{
    if (::rename(encoded(staged).constData(), encoded(original).constData()) != 0)
        failWithErrno(errno);
    syncOrThrow(QFileInfo(original).absolutePath());
}

// Makes the folder and any missing above it, each made one synced into its parent.
void makeFolders(const QString &folder)
{
    std::vector<QString> made;
    QString probe = QDir::cleanPath(folder);
    while (!QFileInfo::exists(probe)) {
        made.push_back(probe);
        probe = QFileInfo(probe).absolutePath();
    }
    if (made.empty())
        return;
    if (!QDir().mkpath(folder))
        throw WriteRotationError::other(QStringLiteral("Could not create the folder ") + folder + u'.');
    for (const QString &path : made) {
        syncOrThrow(path);
        syncOrThrow(QFileInfo(path).absolutePath());
    }
}

QString messageOf(const std::exception &error)
{
    if (const auto *rotation = dynamic_cast<const WriteRotationError *>(&error))
        return rotation->description();
    if (const auto *file = dynamic_cast<const FileOperationError *>(&error))
        return file->description();
    return QString::fromUtf8(error.what());
}

// A failure after the original was recorded done: the file already carries its new orientation.
struct FailedAfterWrite : WriteRotationError {
    explicit FailedAfterWrite(const QString &message) : WriteRotationError(Case::other, message) {}
};

// Where an entry's backup is built before it takes its name: beside it, named after the entry's
// staged copy, so that it is this run's own.
QString partialBackupPath(const WriteRotationJournalEntry &entry)
{
    QString name = QFileInfo(entry.stagedPath).fileName();
    name.replace(QStringLiteral(".pondlark-rotation-"), QStringLiteral(".pondlark-rotation-backup-"));
    return QFileInfo(entry.backupPath).absolutePath() + u'/' + name;
}

// Where a restore builds the original's copy before it takes the original's name: beside it,
// named after the entry's staged copy, so that a recovery after a kill finds and removes it.
QString restoreCopyPath(const WriteRotationJournalEntry &entry)
{
    QString name = QFileInfo(entry.stagedPath).fileName();
    name.replace(QStringLiteral(".pondlark-rotation-"), QStringLiteral(".pondlark-rotation-restore-"));
    return QFileInfo(entry.filePath).absolutePath() + u'/' + name;
}

// Whether the file at path holds exactly the bytes of the given size and hash. Throws
// WriteRotationError when a file of that size cannot be read (a link is never read).
bool holdsBytes(const QString &path, std::int64_t size, const QString &sha256)
{
    const FileValues values = readFileValues(path);
    return values.sizeBytes && *values.sizeBytes == size && WriteRotationService::sha256OfFile(path) == sha256;
}

// Whether an entry's original holds what the run wrote. With the staged copy's size and hash on
// record only exactly those bytes are (a kill while bytes were overwritten in place leaves a
// file cut short whose tag still reads right); a file found otherwise after the run recorded it
// done was changed since by someone else and is left as it is when it still carries the turn.
// A journal without them (written before they were recorded) is judged by the tag.
bool isWritten(const WriteRotationJournalEntry &entry)
{
    const bool tagIsWritten = !OrientationTag::verify(entry.filePath, entry.newOrientation);
    if (!entry.stagedSize || !entry.stagedSHA256)
        return tagIsWritten;
    try {
        if (holdsBytes(entry.filePath, *entry.stagedSize, *entry.stagedSHA256))
            return true;
    } catch (const WriteRotationError &) {
        return false;
    }
    return entry.state == WriteRotationEntryState::done && tagIsWritten;
}

// Whether an entry's original still holds exactly the bytes its backup was made of: such a file
// was never touched and is left as it is, with its dates.
bool holdsOriginalBytes(const WriteRotationJournalEntry &entry)
{
    try {
        return entry.originalSize && entry.originalSHA256 &&
               holdsBytes(entry.filePath, *entry.originalSize, *entry.originalSHA256);
    } catch (const WriteRotationError &) {
        return false;
    }
}

// The catalog's new thumbnail, decoded from the written file with its new orientation applied.
std::optional<QByteArray> thumbnailJPEG(const QString &path, int maxPixelSize)
{
    const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(path);
    if (!source)
        return std::nullopt;
    const std::optional<QImage> image = source->thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image)
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "JPEG", 85))
        return std::nullopt;
    return bytes;
}

// The bytes of text without a copy, for as long as text stands unchanged.
QByteArray bytesOf(const std::string &text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

QString standardizedCatalog(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

QString writeRotationBackupTimestamp(CatalogTime time)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(time * 1000)), QTimeZone::systemTimeZone());
    return QLocale::c().toString(local, QStringLiteral("yyyyMMdd'T'HHmmss"));
}

WriteRotationGuard::WriteRotationGuard()
{
    const std::lock_guard lock(guardMutex);
    if (guardActive)
        throw WriteRotationError::operationInProgress();
    guardActive = true;
}

WriteRotationGuard::~WriteRotationGuard()
{
    const std::lock_guard lock(guardMutex);
    guardActive = false;
}

QString WriteRotationService::defaultJournalFolder()
{
    return OperationJournalStore::defaultFolder(QStringLiteral("Rotation Operations"));
}

WriteRotationService::WriteRotationService(std::optional<QString> journalFolder, std::optional<QString> backupFolder,
                                           std::optional<QString> renameJournalFolder)
    : journals_(journalFolder.value_or(defaultJournalFolder()), writeRotationJournalPrefix),
      backups_(backupFolder.value_or(OperationJournalStore::defaultFolder(QStringLiteral("Backups")))),
      renameJournals_(renameJournalFolder.value_or(BatchOriginalRenameService::defaultJournalDirectory()))
{
    try {
        journals_.createFolder();
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
}

void WriteRotationService::setReencodesOnlyChangedEntries(bool onlyChanged)
{
    reencodesOnlyChangedEntries = onlyChanged;
}

WriteRotationService::BackupPlan WriteRotationService::planBackups(const std::vector<WriteRotationCandidate> &candidates,
                                                                   const QString &folderName) const
{
    BackupPlan plan;
    std::map<QString, std::set<QString>> usedNames;
    bool besideUsed = false;
    bool supportUsed = false;
    for (const WriteRotationCandidate &candidate : candidates) {
        const QFileInfo original(candidate.filePath);
        QString folder;
        if (candidate.directoryIsWritable) {
            folder = original.absolutePath() + u'/' + ImportPathExclusion::backupFolderName() + u'/' + folderName;
            besideUsed = true;
        } else {
            folder = backups_ + u'/' + folderName;
            supportUsed = true;
        }
        if (std::find(plan.folders.begin(), plan.folders.end(), folder) == plan.folders.end())
            plan.folders.push_back(folder);
        std::set<QString> &used = usedNames[folder];
        const QString fileName = original.fileName();
        const QString base = original.completeBaseName();
        const QString suffix = original.suffix();
        QString name = fileName;
        const auto taken = [&](const QString &candidateName) {
            const QFileInfo existing(folder + u'/' + candidateName);
            return used.count(candidateName.toLower()) > 0 || existing.exists() || existing.isSymLink();
        };
        for (int n = 2; taken(name); ++n)
            name = base + u'-' + QString::number(n) + (suffix.isEmpty() ? QString() : u'.' + suffix);
        used.insert(name.toLower());
        plan.backupPaths[candidate.itemID] = folder + u'/' + name;
    }
    if (besideUsed && supportUsed)
        plan.location = WriteRotationBackupLocation::mixed;
    else if (supportUsed)
        plan.location = WriteRotationBackupLocation::applicationSupport;
    return plan;
}

std::vector<QString> WriteRotationService::pendingJournalPaths() const
{
    try {
        return journals_.journalPaths();
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
}

void WriteRotationService::writeJournal(const WriteRotationJournal &journal, const QString &path) const
{
    writeJournalText(journal.encoded(), path);
}

void WriteRotationService::writeJournalText(const QByteArray &text, const QString &path) const
{
    try {
        journals_.write(path, text);
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
}

WriteRotationJournal WriteRotationService::readJournal(const QString &path) const
{
    QByteArray bytes;
    try {
        bytes = journals_.read(path);
    } catch (const FileOperationError &error) {
        throw WriteRotationError::invalidJournal(error.description());
    }
    return WriteRotationJournal::decoded(bytes);
}

void WriteRotationService::deleteJournal(const Uuid &operationID) const
{
    const QString path = journals_.journalPath(operationID);
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return;
    try {
        journals_.remove(path);
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
}

QString WriteRotationService::sha256OfFile(const QString &path)
{
    const Descriptor file(openOrThrow(path, O_RDONLY));
    SHA256Context context;
    std::vector<char> buffer(chunkBytes);
    while (const std::size_t count = readChunk(file.get(), buffer))
        context.update(buffer.data(), count);
    return sha256HexString(context.finish());
}

void WriteRotationService::refuseIfPending(const WriteRotationJournal &journal, const std::optional<Uuid> &undoing) const
{
    const OriginalOperations engine({renameJournals_, journals_.folder()});
    if (!engine.anyPending())
        return;
    const OperationJournal record = OperationJournal::of({}, journal);
    const auto refusal = engine.refusal(record.files, record.catalog, undoing);
    if (!refusal)
        return;
    if (!refusal->isRename)
        throw WriteRotationError::journalExists(refusal->journalPath);
    if (refusal->isUnreadable)
        throw WriteRotationError(WriteRotationError::Case::journalExists,
                                 QStringLiteral("An unfinished rename must be recovered first: ") + refusal->journalPath);
    throw WriteRotationError::renamePending(refusal->journalPath);
}

// ---- The run

// Each worker keeps a batch of files in flight, so that the syncs of their backups, staged copies
// and folders are waited for together; two workers take every other file of the plan each, so
// that which files a worker holds does not depend on how fast the other goes.
constexpr std::size_t batchFiles = 16;
constexpr std::int64_t batchBytes = std::int64_t(256) << 20;

struct WriteRotationService::Run {
    QString journalPath;
    const RunOptions *options = nullptr;
    std::mutex journalBoxLock;
    WriteRotationJournal journal;
    // Under journalBoxLock with journal: its text, and how many changes it has seen.
    std::optional<WriteRotationJournalText> text;
    std::uint64_t changes = 0;
    // Under the service's journal lock: the buffer the journal's text is assembled in, and the
    // changes the file on disk holds.
    std::string journalBytes;
    std::uint64_t durableChanges = 0;
    std::mutex stateLock;
    std::map<std::size_t, WriteRotationWrittenFile> writtenByIndex;
    std::optional<std::size_t> failedIndex;
    std::optional<WriteRotationFailure> failure;
    bool failureLeftFileWritten = false;
    bool crashed = false;
};

// A file of a batch with its backup, under its partial name, and its staged copy made and
// checked; neither is synced yet and the original is untouched.
struct WriteRotationService::PreparedFile {
    std::size_t index = 0;
    WriteRotationJournalEntry entry;
    QString partialBackup;
    bool backupPlaced = false;
    // Decoded from the staged copy, which holds the bytes the original will, while the batch's
    // syncs are waited for.
    QFuture<std::optional<QByteArray>> thumbnail;
    std::optional<QByteArray> thumbnailJPEG;
};

// The journal write assembles its text from the newest states while it holds the journal lock, so
// the file on disk always ends with every entry's latest state, whichever worker writes last; a
// change that a write begun after it already carried is durable without another. Only the changed
// entries are encoded anew, outside both locks: an entry changes on its own worker only.
void WriteRotationService::recordStates(Run &run, const std::vector<StateChange> &changes)
{
    std::vector<WriteRotationJournalEntry> entries;
    {
        const std::lock_guard box(run.journalBoxLock);
        for (const StateChange &change : changes)
            entries.push_back(run.journal.entries[change.index]);
    }
    const bool onlyChanged = reencodesOnlyChangedEntries;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < changes.size(); ++at) {
        if (changes[at].change)
            changes[at].change(entries[at]);
        entries[at].state = changes[at].state;
        if (onlyChanged)
            texts.push_back(WriteRotationJournalText::entryText(entries[at]));
    }
    std::uint64_t change = 0;
    {
        const std::lock_guard box(run.journalBoxLock);
        for (std::size_t at = 0; at < changes.size(); ++at) {
            run.journal.entries[changes[at].index] = std::move(entries[at]);
            if (onlyChanged)
                run.text->setEntryText(changes[at].index, std::move(texts[at]));
        }
        if (!onlyChanged)
            run.text.emplace(run.journal);
        change = ++run.changes;
    }
    const std::lock_guard writing(journalLock_);
    if (run.durableChanges >= change)
        return;
    std::uint64_t carried = 0;
    {
        const std::lock_guard box(run.journalBoxLock);
        run.text->assemble(run.journalBytes);
        carried = run.changes;
    }
    writeJournalText(bytesOf(run.journalBytes), run.journalPath);
    run.durableChanges = carried;
}

// The staged copy of an entry, copied from source under the entry's staged name (a new file of
// ours) and turned by finish, takes the attributes of the original it is to replace. It is synced
// unless the caller syncs it later with others, and removed when any step fails, except at a
// simulated crash, which leaves it as a crash would.
void WriteRotationService::stageCopy(const WriteRotationJournalEntry &entry, const QString &source,
                                     const std::function<void(const QString &staged)> &finish, bool synced) const
{
    const QString &staged = entry.stagedPath;
    bool stagedCreated = false;
    try {
        makeFolders(QFileInfo(staged).absolutePath());
        {
            const Descriptor to(openOrThrow(staged, O_WRONLY | O_CREAT | O_EXCL));
            stagedCreated = true;
            const Descriptor from(openOrThrow(source, O_RDONLY));
            // finish may rewrite the whole copy; it is synced once that is done.
            copyBytes(from.get(), to.get(), nullptr, WriteCheckpoint::rotationStagedCopying, TargetSync::left);
        }
        if (finish)
            finish(staged);
        // The copy that is to be renamed over the original takes its attributes now, so that one
        // sync makes both the bytes and the attributes durable.
        if (!entry.inPlace)
            takeAttributesOf(staged, entry.filePath);
        if (synced)
            syncOrThrow(staged);
        else
            startWritingBack(staged);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        if (stagedCreated)
            removeOwnFile(staged);
        throw;
    }
}

// Steps 1 to 9 of a file, with nothing synced: the change check, the backup under its partial
// name with the original's hash, and the staged copy with the new tag, verified, and its bytes on
// record in the entry.
WriteRotationService::PreparedFile WriteRotationService::prepareFile(Run &run, std::size_t index,
                                                                     const WriteRotationCandidate &candidate)
{
    PreparedFile file;
    file.index = index;
    {
        const std::lock_guard box(run.journalBoxLock);
        file.entry = run.journal.entries[index];
    }
    WriteRotationJournalEntry &entry = file.entry;
    const QString &original = candidate.filePath;
    const int newValue = candidate.newOrientation.exifValue();

    // 1. The file must be the one the review showed: another file put at its name with the same
    // size and date is not.
    const FileValues observed = readFileValues(original);
    if (!observed.sizeBytes || !observed.modifiedAt || *observed.sizeBytes != candidate.observedSize ||
        std::abs(*observed.modifiedAt - candidate.observedModified) > 0.001)
        throw WriteRotationError::changedSincePreview(original);
    if (candidate.observedIdentity) {
        struct stat status {};
        if (::stat(encoded(original).constData(), &status) != 0 ||
            OperationFileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)} !=
                *candidate.observedIdentity)
            throw WriteRotationError::changedSincePreview(original);
    }

    // 2-4. The backup's bytes go to a partial name of this run; they take the backup's name only
    // whole and synced, never over a file already there (an earlier run's backup), so that a
    // backup at its name is always complete.
    try {
        makeFolders(QFileInfo(entry.backupPath).absolutePath());
    } catch (const WriteRotationError &error) {
        throw WriteRotationError::backupFailed(original, error.description());
    }
    file.partialBackup = partialBackupPath(entry);
    {
        const int created = ::open(encoded(file.partialBackup).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0)
            throw WriteRotationError::backupFailed(original, errorNumberDescription(errno));
        const Descriptor backup(created);
        try {
            const Descriptor from(openOrThrow(original, O_RDONLY));
            SHA256Context context;
            copyBytes(from.get(), backup.get(), &context, WriteCheckpoint::rotationBackupCopying, TargetSync::left);
            pondlark::startWritingBack(backup.get());
            entry.originalSHA256 = sha256HexString(context.finish());
        } catch (const WriteRotationError &error) {
            removeOwnFile(file.partialBackup);
            throw WriteRotationError::backupFailed(original, error.description());
        }
    }
    const FileValues backupValues = readFileValues(file.partialBackup);
    if (!backupValues.sizeBytes || *backupValues.sizeBytes != candidate.observedSize) {
        removeOwnFile(file.partialBackup);
        throw WriteRotationError::backupMismatch(original);
    }
    entry.originalSize = candidate.observedSize;

    // 6-9. The staged copy, tagged and verified; the original is untouched.
    try {
        if (run.options->hooks.beforeStage)
            run.options->hooks.beforeStage(original);
        stageCopy(
            entry, original,
            [&](const QString &staged) {
                if (const auto failure = OrientationTag::writeInCopy(staged, newValue)) {
                    switch (failure->failure) {
                    case OrientationTag::WriteFailure::unreadable:
                        throw WriteRotationError::other(orientationUnreadableText(original));
                    case OrientationTag::WriteFailure::unsupportedType:
                        throw WriteRotationError::other(orientationUnsupportedTypeText(original));
                    case OrientationTag::WriteFailure::writeFailed:
                        throw WriteRotationError::other(orientationWriteFailedText(staged, failure->message));
                    }
                }
                if (const auto message = OrientationTag::verify(staged, newValue))
                    throw WriteRotationError::other(orientationVerificationFailedText(staged, *message));
                // The check reads the first image only; a writer that dropped a page must not pass.
                if (const int pages = OrientationTag::imageCount(staged), expected = OrientationTag::imageCount(original);
                    pages != expected)
                    throw WriteRotationError::other(orientationVerificationFailedText(
                        staged, QStringLiteral("the file holds %1 images, expected %2").arg(pages).arg(expected)));
                // What the original must hold once it is written, recorded before its first byte
                // changes: a recovery accepts an original only when it holds exactly these bytes.
                entry.stagedSHA256 = sha256OfFile(staged);
                const FileValues stagedValues = readFileValues(staged);
                if (!stagedValues.sizeBytes)
                    throw WriteRotationError::other(
                        orientationVerificationFailedText(staged, QStringLiteral("could not stat the staged copy")));
                entry.stagedSize = *stagedValues.sizeBytes;
            },
            false);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        // The backup is kept, as every backup is, once it is whole.
        std::vector<PreparedFile> alone{file};
        if (placeBackups(alone) && !alone[0].backupPlaced)
            removeOwnFile(file.partialBackup);
        throw;
    }
    file.thumbnail = QtConcurrent::run([staged = entry.stagedPath] { return thumbnailJPEG(staged, 480); });
    return file;
}

// The backups of the files, synced under their partial names, take their names, and their
// folders are synced once each. Stops at the first file whose backup cannot be placed and
// gives its position, with the error; the files before it have their backups.
std::optional<std::pair<std::size_t, QString>> WriteRotationService::placeBackups(std::vector<PreparedFile> &files)
{
    std::set<QString> folders;
    std::optional<std::pair<std::size_t, QString>> failed;
    for (std::size_t at = 0; at < files.size(); ++at) {
        PreparedFile &file = files[at];
        if (const auto failure = syncToStableStorage(file.partialBackup)) {
            failed.emplace(at, failure->description);
            break;
        }
        if (const auto failure = moveWithoutReplacing(file.partialBackup, file.entry.backupPath)) {
            failed.emplace(at, failure->description);
            break;
        }
        file.backupPlaced = true;
        folders.insert(QFileInfo(file.entry.backupPath).absolutePath());
    }
    for (const QString &folder : folders) {
        if (const auto failure = syncToStableStorage(folder))
            return std::pair{std::size_t(0), failure->description};
    }
    return failed;
}

// Steps 10 to 18 of a batch of prepared files: their backups and staged copies made durable
// together, then the files recorded replacing before their replacements, and once every replaced
// original's folder is synced, all of them recorded done in one update. A file that fails
// ends the batch: the files after it are given up untouched, as files never taken.
void WriteRotationService::writeBatch(Run &run, std::vector<PreparedFile> &batch,
                                      const std::vector<WriteRotationCandidate> &candidates,
                                      const std::function<void(std::size_t, const std::exception &)> &fail)
{
    // How many files of the batch the journal records replacing.
    std::size_t recorded = 0;
    const auto giveUp = [&](std::size_t from) {
        // Recorded replacing with the file before them, they go out of the journal again: their
        // originals were never touched.
        if (from < recorded) {
            const std::lock_guard box(run.journalBoxLock);
            for (std::size_t at = from; at < recorded; ++at)
                run.journal.entries[batch[at].index].state = WriteRotationEntryState::planned;
            ++run.changes;
        }
        for (std::size_t at = from; at < batch.size(); ++at) {
            batch[at].thumbnail.waitForFinished();
            removeOwnFile(batch[at].entry.stagedPath);
            if (!batch[at].backupPlaced)
                removeOwnFile(batch[at].partialBackup);
        }
        batch.resize(from);
    };
    // 10. Every staged copy and backup on the disk before the journal names either.
    for (std::size_t at = 0; at < batch.size(); ++at) {
        if (const auto failure = syncToStableStorage(batch[at].entry.stagedPath)) {
            fail(batch[at].index, WriteRotationError::other(failure->description));
            giveUp(at);
            break;
        }
    }
    if (const auto failed = placeBackups(batch)) {
        const PreparedFile &file = batch[failed->first];
        fail(file.index, WriteRotationError::backupFailed(file.entry.filePath, failed->second));
        giveUp(failed->first);
    }
    for (std::size_t at = 0; at < batch.size(); ++at)
        WriteCheckpoints::reach(WriteCheckpoint::rotationBackedUp);

    // 11-13. Each replacement, verified, or the original put back from its backup. The first file
    // is recorded replacing on its own and the rest of the batch together once it is replaced, so
    // that a batch stopped at its first replacement has recorded no other file, and the others
    // cost one synced update between them. A file recorded replacing whose original is untouched
    // is found by its size and hash at recovery and keeps its bytes.
    std::set<QString> replacedFolders;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const WriteRotationJournalEntry &entry = batch[at].entry;
        // The staged copy's name goes with the replacement.
        if (batch[at].thumbnail.isValid())
            batch[at].thumbnailJPEG = takeConcurrentResult(batch[at].thumbnail);
        try {
            if (at == recorded) {
                const std::size_t through = at == 0 ? 1 : batch.size();
                std::vector<StateChange> replacing;
                for (std::size_t next = at; next < through; ++next)
                    replacing.push_back({batch[next].index, WriteRotationEntryState::replacing,
                                         [&prepared = batch[next].entry](WriteRotationJournalEntry &changed) {
                                             changed = prepared;
                                         }});
                recorded = through;
                recordStates(run, replacing);
            }
            WriteCheckpoints::reach(WriteCheckpoint::rotationReplacing);
            if (run.options->hooks.beforeReplace)
                run.options->hooks.beforeReplace(entry.filePath);
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            // The hook's failure leaves its file as it is.
            fail(batch[at].index, error);
            giveUp(at + 1);
            batch.resize(at);
            break;
        }
        try {
            replaceWithStaged(entry);
            if (const auto message = OrientationTag::verify(entry.filePath, entry.newOrientation))
                throw WriteRotationError::other(orientationVerificationFailedText(entry.filePath, *message));
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            const QString message = messageOf(error);
            try {
                restoreFromBackup(entry);
                if (entry.inPlace)
                    removeOwnFile(entry.stagedPath);
                fail(batch[at].index, WriteRotationError::other(message));
            } catch (const std::exception &restore) {
                fail(batch[at].index, restore);
            }
            giveUp(at + 1);
            batch.resize(at);
            break;
        }
        WriteCheckpoints::reach(WriteCheckpoint::rotationReplaced);
        if (!entry.inPlace)
            replacedFolders.insert(QFileInfo(entry.filePath).absolutePath());
    }
    if (batch.empty())
        return;

    // 14. Done, once the new names are durable.
    try {
        for (const QString &folder : replacedFolders)
            syncOrThrow(folder);
        std::vector<StateChange> done;
        for (const PreparedFile &file : batch)
            done.push_back({file.index, WriteRotationEntryState::done, {}});
        recordStates(run, done);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (const std::exception &error) {
        // Every original of the batch carries its new orientation already: the first file takes
        // the failure, the others are written all the same.
        fail(batch.front().index, FailedAfterWrite(messageOf(error)));
        batch.erase(batch.begin());
    }
    for (std::size_t at = 0; at < batch.size(); ++at)
        WriteCheckpoints::reach(WriteCheckpoint::rotationDone);

    // 15-18. What the catalog needs of each written file.
    for (PreparedFile &file : batch) {
        const WriteRotationCandidate &candidate = candidates[file.index];
        const QString &original = candidate.filePath;
        const FileValues written = readFileValues(original);
        if (!written.sizeBytes || !written.modifiedAt) {
            fail(file.index, FailedAfterWrite(orientationVerificationFailedText(
                                 original, QStringLiteral("could not stat the written file"))));
            continue;
        }
        WriteRotationWrittenFile result;
        result.itemID = candidate.itemID;
        result.filePath = original;
        result.newOrientation = candidate.newOrientation;
        result.catalogRotation = candidate.catalogRotation;
        result.flippedHorizontally = candidate.flippedHorizontally;
        result.flippedVertically = candidate.flippedVertically;
        result.size = *written.sizeBytes;
        result.modified = *written.modifiedAt;
        // Renamed over the original, the staged copy is the original now; written in place, its
        // bytes were read back.
        result.sha256 = *file.entry.stagedSHA256;
        result.backupPath = file.entry.backupPath;
        result.thumbnailJPEG = std::move(file.thumbnailJPEG);
        int count = 0;
        {
            const std::lock_guard lock(run.stateLock);
            run.writtenByIndex.emplace(file.index, std::move(result));
            count = int(run.writtenByIndex.size());
        }
        if (run.options->progress)
            run.options->progress(count);
    }
}

void WriteRotationService::startJournal(Run &run, const std::optional<Uuid> &undoing)
{
    run.journalPath = journals_.journalPath(run.journal.operationID);
    run.text.emplace(run.journal);
    run.text->assemble(run.journalBytes);
    const std::lock_guard starting(OriginalOperations::startLock());
    refuseIfPending(run.journal, undoing);
    writeJournalText(bytesOf(run.journalBytes), run.journalPath);
}

bool WriteRotationService::finishJournal(Run &run)
{
    WriteCheckpoints::reach(WriteCheckpoint::rotationFinalJournal);
    const auto started = [](const WriteRotationJournalEntry &entry) {
        return entry.state != WriteRotationEntryState::planned;
    };
    if (std::all_of(run.journal.entries.begin(), run.journal.entries.end(), started) && !run.journal.entries.empty() &&
        run.durableChanges == run.changes)
        return true; // the file on disk holds exactly this already
    if (std::any_of(run.journal.entries.begin(), run.journal.entries.end(), started)) {
        run.text->assemble(run.journalBytes, [&](std::size_t index) { return started(run.journal.entries[index]); });
        writeJournalText(bytesOf(run.journalBytes), run.journalPath);
        return true;
    }
    try {
        journals_.remove(run.journalPath);
        return false;
    } catch (const FileOperationError &) {
        // An empty journal left behind is settled by the next recovery.
        return true;
    }
}

WriteRotationOutcome WriteRotationService::write(const std::vector<WriteRotationCandidate> &candidates,
                                                 const RunOptions &options)
{
    const WriteRotationGuard guard;
    const BackupPlan backups = planBackups(candidates, options.backupFolderName);

    Run run;
    run.options = &options;
    run.journal.operationID = Uuid::random();
    run.journal.createdAt = catalogNow();
    if (options.catalogURL) {
        run.journal.catalogURL = QUrl::fromLocalFile(standardizedCatalog(*options.catalogURL));
        run.journal.catalogIdentity = OperationCatalog::at(run.journal.catalogURL).identity;
    }
    run.journal.backupLocation = backups.location;
    run.journal.backupFolders = backups.folders;
    for (const WriteRotationCandidate &candidate : candidates) {
        WriteRotationJournalEntry entry;
        entry.itemID = candidate.itemID;
        entry.title = candidate.title;
        entry.filePath = candidate.filePath;
        entry.backupPath = backups.backupPaths.at(candidate.itemID);
        const QString stagedFolder = candidate.directoryIsWritable ? QFileInfo(candidate.filePath).absolutePath()
                                                                   : backups_ + u'/' + options.backupFolderName;
        entry.stagedPath = stagedFolder + QStringLiteral("/.pondlark-rotation-") +
                           QString::fromStdString(Uuid::random().uuidString()) + QStringLiteral(".tmp");
        entry.currentOrientation = candidate.currentOrientation.exifValue();
        entry.newOrientation = candidate.newOrientation.exifValue();
        entry.catalogRotation = candidate.catalogRotation;
        entry.flippedHorizontally = candidate.flippedHorizontally;
        entry.flippedVertically = candidate.flippedVertically;
        entry.inPlace = !candidate.directoryIsWritable || candidate.hasOtherLinks;
        entry.identity = candidate.observedIdentity;
        run.journal.entries.push_back(entry);
    }
    startJournal(run);
    WriteCheckpoints::reach(WriteCheckpoint::rotationJournalWritten);

    const auto stopRequested = [&] { return options.isStopRequested && options.isStopRequested(); };
    // Among files that fail at once, the one earliest in the plan is reported.
    const auto fail = [&](std::size_t index, const std::exception &error) {
        const WriteRotationCandidate &candidate = candidates[index];
        const std::lock_guard lock(run.stateLock);
        if (!run.failure || *run.failedIndex >= index) {
            run.failureLeftFileWritten = dynamic_cast<const FailedAfterWrite *>(&error) != nullptr;
            run.failedIndex = index;
            run.failure = WriteRotationFailure{candidate.itemID, candidate.title, candidate.filePath, messageOf(error)};
        }
    };
    const unsigned workers = options.maxConcurrentFiles >= 2 && candidates.size() >= 2 ? 2 : 1;
    const auto work = [&](std::size_t worker) {
        std::size_t next = worker;
        for (;;) {
            std::vector<PreparedFile> batch;
            std::int64_t bytes = 0;
            while (batch.size() < batchFiles && bytes < batchBytes) {
                {
                    const std::lock_guard lock(run.stateLock);
                    if (run.failure || run.crashed)
                        break;
                }
                if (stopRequested())
                    break;
                const std::size_t index = next;
                next += workers;
                if (index >= candidates.size())
                    break;
                try {
                    batch.push_back(prepareFile(run, index, candidates[index]));
                    bytes += candidates[index].observedSize;
                } catch (const SimulatedCrash &) {
                    const std::lock_guard lock(run.stateLock);
                    run.crashed = true;
                    return;
                } catch (const std::exception &error) {
                    fail(index, error);
                    break;
                }
            }
            if (batch.empty())
                return;
            try {
                writeBatch(run, batch, candidates, fail);
            } catch (const SimulatedCrash &) {
                const std::lock_guard lock(run.stateLock);
                run.crashed = true;
                return;
            }
        }
    };
    parallelFor(workers, workers, work);
    if (run.crashed)
        throw SimulatedCrash();

    WriteRotationOutcome outcome;
    outcome.journalOperationID = run.journal.operationID;
    outcome.backupLocation = backups.location;
    outcome.backupFolders = backups.folders;
    outcome.failure = run.failure;
    outcome.failureLeftFileWritten = run.failure && run.failureLeftFileWritten;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        if (const auto found = run.writtenByIndex.find(index); found != run.writtenByIndex.end())
            outcome.written.push_back(found->second);
        else if (index != run.failedIndex)
            outcome.notWritten.push_back(candidates[index].filePath);
    }
    finishJournal(run);
    outcome.wasStopped = !outcome.failure && !outcome.notWritten.empty() && stopRequested();
    return outcome;
}

// The staged copy's bytes on record with the replacement about to begin, in one synced update:
// nothing happens between the two states, and a recovery that finds the original untouched puts
// the same bytes back from the backup.
void WriteRotationService::beginReplacing(Run &run, std::size_t index, std::int64_t stagedSize, const QString &stagedHash)
{
    recordStates(run, {{index, WriteRotationEntryState::replacing, [&](WriteRotationJournalEntry &changed) {
                            changed.stagedSize = stagedSize;
                            changed.stagedSHA256 = stagedHash;
                        }}});
    WriteCheckpoints::reach(WriteCheckpoint::rotationReplacing);
    if (run.options->hooks.beforeReplace)
        run.options->hooks.beforeReplace(run.journal.entries[index].filePath);
}

// The staged copy takes the original's place; bytes overwritten in place are read back, so that
// a short or torn write does not pass. A renamed copy's folder is for the caller to sync.
void WriteRotationService::replaceWithStaged(const WriteRotationJournalEntry &entry)
{
    if (!entry.inPlace) {
        if (::rename(encoded(entry.stagedPath).constData(), encoded(entry.filePath).constData()) != 0)
            failWithErrno(errno);
        return;
    }
    copyContentsInPlace(entry.filePath, entry.stagedPath, WriteCheckpoint::rotationInPlaceCopying);
    removeOwnFile(entry.stagedPath);
    if (sha256OfFile(entry.filePath) != entry.stagedSHA256)
        throw WriteRotationError::other(orientationVerificationFailedText(
            entry.filePath, QStringLiteral("the written bytes differ from the staged copy")));
}

// ---- Undo of a run

// The run's backup copied to the staged name, synced and checked, then put in the original's
// place as a run puts its staged copy; the journal records each step before the next.
void WriteRotationService::undoFile(Run &run, std::size_t index)
{
    WriteRotationJournalEntry entry;
    {
        const std::lock_guard box(run.journalBoxLock);
        entry = run.journal.entries[index];
    }
    const QString &original = entry.filePath;
    if (run.options->hooks.beforeStage)
        run.options->hooks.beforeStage(original);
    stageCopy(
        entry, entry.backupPath,
        [&](const QString &staged) {
            if (sha256OfFile(staged) != *entry.originalSHA256)
                throw WriteRotationError::restoreFailed(original, QStringLiteral("backup does not match the journal"));
        },
        true);
    syncOrThrow(QFileInfo(entry.stagedPath).absolutePath());
    entry.stagedSize = entry.originalSize;
    entry.stagedSHA256 = entry.originalSHA256;
    beginReplacing(run, index, entry.originalSize.value_or(0), *entry.originalSHA256);
    try {
        replaceWithStaged(entry);
        WriteCheckpoints::reach(WriteCheckpoint::rotationReplaced);
        if (!entry.inPlace)
            syncOrThrow(QFileInfo(original).absolutePath());
    } catch (const SimulatedCrash &) {
        throw;
    } catch (const std::exception &) {
        // Half put back is only ever finished: the backup holds the bytes wanted.
        removeOwnFile(entry.stagedPath);
        restoreFromBackup(entry);
    }
    recordStates(run, {{index, WriteRotationEntryState::done, {}}});
    WriteCheckpoints::reach(WriteCheckpoint::rotationDone);
}

WriteRotationService::UndoOutcome WriteRotationService::undoWrite(const std::vector<WriteRotationWrittenFile> &written,
                                                                  const Uuid &undoneRun,
                                                                  const std::optional<QUrl> &catalogURL,
                                                                  const Hooks &hooks)
{
    const WriteRotationGuard guard;
    UndoOutcome outcome;
    RunOptions options;
    options.hooks = hooks;
    Run run;
    run.options = &options;
    run.journal.operationID = Uuid::random();
    run.journal.createdAt = catalogNow();
    run.journal.undoes = undoneRun;
    if (catalogURL) {
        run.journal.catalogURL = QUrl::fromLocalFile(standardizedCatalog(*catalogURL));
        run.journal.catalogIdentity = OperationCatalog::at(run.journal.catalogURL).identity;
    }
    std::vector<Uuid> items;
    for (const WriteRotationWrittenFile &file : written) {
        // Only the file the run wrote goes back; one changed since is the user's now.
        const std::optional<WriteRotationFileFacts> facts = WriteRotationFileFacts::collect(file.filePath);
        QString why;
        QString backupHash;
        try {
            if (!facts || facts->size != file.size || sha256OfFile(file.filePath) != file.sha256)
                why = QStringLiteral("it changed after the rotation was written");
            else if (!QFileInfo(file.backupPath).isFile() || QFileInfo(file.backupPath).isSymLink())
                why = QStringLiteral("its backup is missing at ") + file.backupPath;
            else
                backupHash = sha256OfFile(file.backupPath);
        } catch (const WriteRotationError &error) {
            why = error.description();
        }
        if (!why.isEmpty()) {
            outcome.leftAlone.emplace_back(file, why);
            continue;
        }
        WriteRotationJournalEntry entry;
        entry.itemID = file.itemID;
        entry.title = QFileInfo(file.filePath).fileName();
        entry.filePath = facts->canonicalPath;
        entry.backupPath = file.backupPath;
        const QString backupFolder = QFileInfo(file.backupPath).absolutePath();
        const bool ownFolder = facts->directoryIsWritable;
        entry.stagedPath = (ownFolder ? QFileInfo(entry.filePath).absolutePath() : backupFolder) +
                           QStringLiteral("/.pondlark-rotation-") + QString::fromStdString(Uuid::random().uuidString()) +
                           QStringLiteral(".tmp");
        entry.currentOrientation = file.newOrientation.exifValue();
        entry.newOrientation = OrientationTag::read(file.backupPath).value_or(1);
        entry.catalogRotation = file.catalogRotation;
        entry.flippedHorizontally = file.flippedHorizontally;
        entry.flippedVertically = file.flippedVertically;
        entry.inPlace = !ownFolder || facts->hasOtherLinks;
        entry.identity = facts->identity;
        entry.originalSize = readFileValues(file.backupPath).sizeBytes;
        entry.originalSHA256 = backupHash;
        if (std::find(run.journal.backupFolders.begin(), run.journal.backupFolders.end(), backupFolder) ==
            run.journal.backupFolders.end())
            run.journal.backupFolders.push_back(backupFolder);
        run.journal.entries.push_back(entry);
        items.push_back(file.itemID);
    }
    if (run.journal.entries.empty())
        return outcome;
    startJournal(run, undoneRun);
    outcome.journalOperationID = run.journal.operationID;
    WriteCheckpoints::reach(WriteCheckpoint::rotationJournalWritten);
    for (std::size_t index = 0; index < run.journal.entries.size(); ++index) {
        try {
            undoFile(run, index);
            outcome.restored.push_back(items[index]);
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            const WriteRotationJournalEntry &entry = run.journal.entries[index];
            outcome.failure = WriteRotationFailure{entry.itemID, entry.title, entry.filePath, messageOf(error)};
            break;
        }
    }
    if (!finishJournal(run))
        outcome.journalOperationID.reset();
    return outcome;
}

// ---- Restore and recovery

void WriteRotationService::restoreFromBackup(const WriteRotationJournalEntry &entry) const
{
    const QString &original = entry.filePath;
    const QFileInfo backup(entry.backupPath);
    if (!backup.exists() || backup.isSymLink())
        throw WriteRotationError::restoreFailed(original, QStringLiteral("backup is missing at ") + entry.backupPath);
    if (entry.originalSHA256 && sha256OfFile(entry.backupPath) != *entry.originalSHA256)
        throw WriteRotationError::restoreFailed(original, QStringLiteral("backup does not match the journal"));
    if (holdsOriginalBytes(entry))
        return;
    try {
        if (entry.inPlace) {
            copyContentsInPlace(original, entry.backupPath, WriteCheckpoint::rotationInPlaceCopying);
            return;
        }
        const QString temporary = restoreCopyPath(entry);
        try {
            {
                const Descriptor to(openOrThrow(temporary, O_WRONLY | O_CREAT | O_EXCL));
                const Descriptor from(openOrThrow(entry.backupPath, O_RDONLY));
                copyBytes(from.get(), to.get(), nullptr, WriteCheckpoint::rotationBackupCopying);
            }
            syncWithAttributesOf(temporary, original);
            renameOver(original, temporary);
        } catch (...) {
            removeOwnFile(temporary);
            throw;
        }
    } catch (const WriteRotationError &error) {
        if (error.kind() != WriteRotationError::Case::other)
            throw;
        throw WriteRotationError::restoreFailed(original, error.description());
    }
}

bool WriteRotationService::namesOwnFiles(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry) const
{
    const auto isOwnName = [](const QString &name, QStringView prefix) {
        if (!name.startsWith(prefix) || !name.endsWith(u".tmp"))
            return false;
        const QString identifier = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        const auto parsed = Uuid::parse(identifier.toStdString());
        return parsed && QString::fromStdString(parsed->uuidString()) == identifier;
    };
    const QString originalFolder = QFileInfo(entry.filePath).absolutePath();
    const auto isBackupFolder = [&](const QString &folder) {
        if (std::find(journal.backupFolders.begin(), journal.backupFolders.end(), folder) == journal.backupFolders.end())
            return false;
        const QFileInfo info(folder);
        const QString parent = info.absolutePath();
        return !info.fileName().isEmpty() &&
               (parent == originalFolder + QStringLiteral("/Pondlark Backups") || parent == QDir::cleanPath(backups_));
    };
    const QFileInfo staged(entry.stagedPath);
    const QString stagedFolder = staged.absolutePath();
    return isOwnName(staged.fileName(), u".pondlark-rotation-") &&
           (stagedFolder == originalFolder || isBackupFolder(stagedFolder)) &&
           isBackupFolder(QFileInfo(entry.backupPath).absolutePath());
}

WriteRotationRecovery WriteRotationService::recoverJournal(const QString &path, const std::optional<QUrl> &openedCatalog)
{
    WriteRotationJournal journal = readJournal(path);
    WriteRotationRecovery recovery;
    recovery.catalogURL = journal.catalogURL;
    const OperationCatalog own{journal.catalogURL, journal.catalogIdentity};
    const OperationCatalog opened = OperationCatalog::at(openedCatalog);
    recovery.forOpenedCatalog = !own.isKnown() || own.isSameAs(opened);
    recovery.undoesWrite = journal.undoes.has_value();
    std::vector<WriteRotationJournalEntry> completedEntries;
    std::vector<WriteRotationJournalEntry> damagedEntries;
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        // A journal is found where anything may have been left: it removes and restores only
        // through the names the run itself gives its files.
        if (!namesOwnFiles(journal, entry)) {
            recovery.damaged.push_back(entry.filePath);
            damagedEntries.push_back(entry);
            continue;
        }
        const FileOrientation orientation = fileOrientationFromEXIF(entry.newOrientation);
        // Only the staged copy, partial backup and restore copy this run made can be at their
        // names (O_EXCL).
        for (const QString &own : {entry.stagedPath, partialBackupPath(entry), restoreCopyPath(entry)})
            if (!QFileInfo(own).isSymLink())
                removeOwnFile(own);
        if (entry.state != WriteRotationEntryState::replacing && entry.state != WriteRotationEntryState::done)
            continue;
        // An undo is only ever finished: the backup holds the bytes it puts back.
        if (journal.undoes && entry.state == WriteRotationEntryState::replacing && !isWritten(entry))
            restoreFromBackup(entry);
        if (journal.undoes || isWritten(entry)) {
            recovery.completed.push_back({entry.itemID, entry.filePath, orientation, entry.catalogRotation,
                                          entry.flippedHorizontally, entry.flippedVertically});
            WriteRotationJournalEntry completed = entry;
            completed.state = WriteRotationEntryState::done;
            completedEntries.push_back(completed);
        } else {
            restoreFromBackup(entry);
            recovery.restored.push_back(entry.filePath);
        }
    }
    // Another catalog that still exists needs the corrections of its completed entries.
    const bool forAnotherCatalog = !recovery.forOpenedCatalog && journal.catalogURL &&
                                   QFileInfo::exists(journal.catalogURL->toLocalFile());
    std::vector<WriteRotationJournalEntry> kept = damagedEntries;
    if (forAnotherCatalog && !completedEntries.empty()) {
        kept.insert(kept.end(), completedEntries.begin(), completedEntries.end());
        recovery.keptForItsCatalog = true;
    }
    if (!kept.empty()) {
        journal.entries = std::move(kept);
        writeJournal(journal, path);
        return recovery;
    }
    try {
        journals_.remove(path);
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
    return recovery;
}

std::vector<WriteRotationRecovery> WriteRotationService::recover(const std::optional<QUrl> &openedCatalog)
{
    const WriteRotationGuard guard;
    std::vector<WriteRotationRecovery> recoveries;
    for (const QString &path : pendingJournalPaths())
        recoveries.push_back(recoverJournal(path, openedCatalog));
    return recoveries;
}

} // namespace pondlark
