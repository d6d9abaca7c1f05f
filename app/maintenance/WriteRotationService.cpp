// The service's setup and the steps a run and its undo share: the backup plan, the journals on
// disk, the one check before an operation starts, the journal's updates while files are in flight,
// and the staged copy that takes an original's place.
#include "maintenance/WriteRotationService.h"

#include "items/ImportPathExclusion.h"
#include "maintenance/FileOperationError.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/DurableFileWrites.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/WholeImageDecode.h"
#include "platform/WriteCheckpoint.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

using namespace DurableFiles;

namespace {

std::mutex guardMutex;
bool guardActive = false;

std::atomic<bool> reencodesOnlyChangedEntries = true;
std::atomic<bool> thumbnailsFromTheCheck = true;

// The bytes of text without a copy, for as long as text stands unchanged.
QByteArray bytesOf(const std::string &text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

} // namespace

namespace writerotation {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString messageOf(const std::exception &error)
{
    if (const auto *rotation = dynamic_cast<const WriteRotationError *>(&error))
        return rotation->description();
    if (const auto *file = dynamic_cast<const FileOperationError *>(&error))
        return file->description();
    if (const auto *durable = dynamic_cast<const DurableFileError *>(&error))
        return durable->description();
    return QString::fromUtf8(error.what());
}

QString partialBackupPath(const WriteRotationJournalEntry &entry)
{
    QString name = QFileInfo(entry.stagedPath).fileName();
    name.replace(QStringLiteral(".pondlark-rotation-"), QStringLiteral(".pondlark-rotation-backup-"));
    return QFileInfo(entry.backupPath).absolutePath() + u'/' + name;
}

void recordStagedTail(WriteRotationJournalEntry &entry)
{
    if (!entry.inPlace)
        return;
    const std::optional<PictureTail> tail = pictureTailOf(entry.stagedPath);
    entry.stagedTailSize = tail ? std::optional(tail->size) : std::nullopt;
    entry.stagedTailSHA256 = tail ? std::optional(tail->sha256) : std::nullopt;
}

// Where a restore builds the original's copy before it takes the original's name: beside it,
// named after the entry's staged copy, so that a recovery after a kill finds and removes it.
QString restoreCopyPath(const WriteRotationJournalEntry &entry)
{
    QString name = QFileInfo(entry.stagedPath).fileName();
    name.replace(QStringLiteral(".pondlark-rotation-"), QStringLiteral(".pondlark-rotation-restore-"));
    return QFileInfo(entry.filePath).absolutePath() + u'/' + name;
}

std::optional<QByteArray> thumbnailJPEG(const QString &path, int maxPixelSize)
{
    const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(path);
    if (!source)
        return std::nullopt;
    const std::optional<QImage> image = source->thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image)
        return std::nullopt;
    return thumbnailJPEG(*image);
}

std::optional<QByteArray> thumbnailJPEG(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", 85))
        return std::nullopt;
    return bytes;
}

bool makesThumbnailsFromTheCheck()
{
    return thumbnailsFromTheCheck;
}

QString standardizedCatalog(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace writerotation

using namespace writerotation;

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

void WriteRotationService::setMakesThumbnailsFromTheCheck(bool fromCheck)
{
    thumbnailsFromTheCheck = fromCheck;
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
    try {
        return DurableFiles::sha256OfFile(path);
    } catch (const DurableFileError &error) {
        throw WriteRotationError::other(error.description());
    }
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
        throw WriteRotationError::journalExists(refusal->journalPath, refusal->settledBy());
    if (refusal->isUnreadable)
        throw WriteRotationError(WriteRotationError::Case::journalExists,
                                 QStringLiteral("An unfinished rename must be recovered first: ") + refusal->journalPath);
    if (!refusal->waitsFor.empty())
        throw WriteRotationError(WriteRotationError::Case::journalExists,
                                 QStringLiteral("A rename of these originals waits for their folders: ") +
                                     refusal->journalPath + QStringLiteral("; ") + refusal->settledBy());
    throw WriteRotationError::renamePending(refusal->journalPath, refusal->catalogName());
}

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

// The staged copy's bytes on record with the replacement about to begin, in one synced update:
// nothing happens between the two states, and a recovery that finds the original untouched puts
// the same bytes back from the backup.
void WriteRotationService::beginReplacing(Run &run, std::size_t index, const WriteRotationJournalEntry &staged)
{
    recordStates(run, {{index, WriteRotationEntryState::replacing, [&](WriteRotationJournalEntry &changed) {
                            changed.stagedSize = staged.stagedSize;
                            changed.stagedSHA256 = staged.stagedSHA256;
                            changed.stagedIdentity = staged.stagedIdentity;
                            changed.stagedTailSize = staged.stagedTailSize;
                            changed.stagedTailSHA256 = staged.stagedTailSHA256;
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
    copyContentsInPlace(entry.filePath, entry.stagedPath, WriteCheckpoint::rotationInPlaceWriting,
                        WriteCheckpoint::rotationInPlaceCopying);
    removeOwnFile(entry.stagedPath);
    if (sha256OfFile(entry.filePath) != entry.stagedSHA256)
        throw WriteRotationError::other(orientationVerificationFailedText(
            entry.filePath, QStringLiteral("the written bytes differ from the staged copy")));
}

} // namespace pondlark
