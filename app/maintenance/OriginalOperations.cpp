/*
 * Decides from the journals in the rename and rotation folders whether a new operation may start,
 * what a catalog's open reconciles and what a finished save clears. pending decodes both folders
 * afresh at each call and refusal judges the new operation against that listing, so its answer
 * holds just while the caller keeps startLock. reconcileAtOpen settles renames, then rotations,
 * then collects the set-aside journals no window has shown, which markTold records once they are
 * shown. Apart from the folder paths and the lock, the state lives in the journals on disk, and
 * the two services do the settling.
 */
#include "maintenance/OriginalOperations.h"

#include "legacy/LegacyCatalogWriter.h"
#include "maintenance/FileOperationError.h"
#include "maintenance/WriteRotationService.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace pondlark {

bool isKeptInLegacyJSON(const std::optional<QUrl> &savedCatalogURL)
{
    // A catalog not saved yet has no URL and counts as not legacy.
    return savedCatalogURL && isLegacyJSONCatalogURL(*savedCatalogURL);
}

OperationJournalFolders OperationJournalFolders::defaults()
{
    return {BatchOriginalRenameService::defaultJournalDirectory(), WriteRotationService::defaultJournalFolder()};
}

OriginalOperations::OriginalOperations(OperationJournalFolders folders) : folders_(std::move(folders)) {}

std::mutex &OriginalOperations::startLock()
{
    // A function-local static gives one mutex to the whole process, whichever instance asks, and
    // its first use is thread-safe. It is not recursive; refusal does not take it, so a caller
    // that holds it can call refusal.
    static std::mutex lock;
    return lock;
}

namespace {

// A folder not made yet holds no journal.
std::vector<QString> journalPathsIn(const QString &folder, const QString &prefix)
{
    // An existing folder that cannot be listed still throws from journalPaths, so it is not
    // mistaken for an empty one.
    if (!QFileInfo(folder).isDir())
        return {};
    return OperationJournalStore(folder, prefix).journalPaths();
}

// The folders of a rotation journal's originals, in entry order.
std::vector<QString> foldersOf(const WriteRotationJournal &journal)
{
    // Unique folders in the order they first appear: /a/1.jpg, /b/2.jpg, /a/3.jpg give /a, /b. A
    // journal without entries gives an empty list, which refusal takes as waiting for nothing
    // here.
    std::vector<QString> folders;
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        const QString folder = QFileInfo(entry.filePath).absolutePath();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

} // namespace

OriginalOperations::Listing OriginalOperations::pending() const
{
    Listing listing;
    const OperationJournalStore renames(folders_.renames, batchRenameJournalPrefix);
    for (const QString &path : journalPathsIn(folders_.renames, batchRenameJournalPrefix)) {
        // The try stands inside the loop, so a journal that fails to read or decode becomes an
        // unreadable entry and the ones after it are still listed. Listing the folder happens
        // outside it and throws to the caller.
        try {
            listing.journals.push_back(OperationJournal::of(path, BatchRenameJournal::decoded(renames.read(path))));
        } catch (const std::exception &error) {
            listing.unreadable.push_back({path, true, renameErrorDescription(error)});
        }
    }
    const OperationJournalStore rotations(folders_.rotations, writeRotationJournalPrefix);
    for (const QString &path : journalPathsIn(folders_.rotations, writeRotationJournalPrefix)) {
        try {
            listing.journals.push_back(
                OperationJournal::of(path, WriteRotationJournal::decoded(rotations.read(path))));
        } catch (const FileOperationError &error) {
            listing.unreadable.push_back({path, false, error.description()});
        } catch (const std::exception &error) {
            listing.unreadable.push_back({path, false, QString::fromUtf8(error.what())});
        }
    }
    return listing;
}

bool OriginalOperations::anyPending() const
{
    // Goes by names alone and opens no journal. A rename journal found ends the check before the
    // rotations folder is listed; a folder that cannot be listed throws.
    return !journalPathsIn(folders_.renames, batchRenameJournalPrefix).empty() ||
           !journalPathsIn(folders_.rotations, writeRotationJournalPrefix).empty();
}

std::optional<OriginalOperations::Refusal> OriginalOperations::refusal(const std::vector<OperationJournal::File> &files,
                                                                       const OperationCatalog &catalog,
                                                                       const std::optional<Uuid> &undoing) const
{
    const Listing listing = pending();
    // Stands before the exemption for undoing, so an unreadable journal refuses an undo too. The
    // first one listed is reported, a rename ahead of a rotation.
    if (!listing.unreadable.empty())
        return Refusal{listing.unreadable.front().path, listing.unreadable.front().isRename, true, std::nullopt, {}};
    for (const OperationJournal &journal : listing.journals) {
        if (undoing && journal.operationID == *undoing)
            continue;
        // Where either side names no catalog, nothing tells that they serve different ones. A
        // journal waiting for files that are away (entries a rotation recovery kept for a later
        // open, a rename whose folder is missing or out of reach) holds back only its own files.
        // Only an open that finds such folders back settles the journal, whatever its kind.
        const auto *rotation = std::get_if<WriteRotationJournal>(&journal.payload);
        // Two sources of waiting: the flag a rotation journal carries, and, when that yields no
        // folder, the folders awayFolders reports for a journal of either kind. An empty result
        // means the journal waits for nothing and the catalog comparison below applies.
        std::vector<QString> waitsFor = rotation && rotation->waitsForFiles ? foldersOf(*rotation) : std::vector<QString>{};
        if (waitsFor.empty())
            for (const AwayFolder &away : journal.awayFolders())
                waitsFor.push_back(away.path);
        // Say a journal of catalog A holds /a/1.jpg and waits for nothing. Work on /b/2.jpg is
        // refused in A, and in a catalog that is not known, but passes in a known catalog B; work
        // on /a/1.jpg is refused everywhere. Once waitsFor has a folder, the first half is false
        // and just the files decide, even within A.
        if ((waitsFor.empty() && (!catalog.isKnown() || !journal.catalog.isKnown() || journal.catalog.isSameAs(catalog))) ||
            journal.touchesAny(files))
            return Refusal{journal.path, journal.isRename(), false, journal.catalog.url, std::move(waitsFor)};
    }
    return std::nullopt;
}

std::optional<QString> OriginalOperations::Refusal::catalogName() const
{
    if (!catalogURL)
        return std::nullopt;
    // A URL that is not a local file, or whose path ends in a slash, gives an empty file name;
    // that is returned as none so that no sentence quotes an empty name.
    const QString name = QFileInfo(catalogURL->toLocalFile()).fileName();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

namespace {

// Kept as a clause without its full stop, since unreadableText ends a sentence with it and
// settledBy returns it for a caller's sentence.
const QString nextOpenSetsItAside = QStringLiteral("the next open of a catalog sets it aside");

} // namespace

QString OriginalOperations::Refusal::unreadableText() const
{
    return (isRename ? QStringLiteral("An earlier rename of originals cannot be read: ")
                     : QStringLiteral("An earlier write to originals cannot be read: ")) +
           journalPath + QStringLiteral("; ") + nextOpenSetsItAside + u'.';
}

QString OriginalOperations::Refusal::settledBy() const
{
    if (isUnreadable)
        return QStringLiteral("it cannot be read; ") + nextOpenSetsItAside;
    // Tested ahead of catalogURL because refusal can fill both, and naming the save of the catalog
    // would then promise something that does not settle a waiting journal.
    if (!waitsFor.empty())
        return QStringLiteral("the next open of a catalog that can reach and write ") +
               QStringList(waitsFor.begin(), waitsFor.end()).join(QStringLiteral(", ")) + QStringLiteral(" settles it");
    if (catalogURL)
        return (isRename ? QStringLiteral("saving or opening the catalog ") : QStringLiteral("saving the catalog ")) +
               QDir::cleanPath(catalogURL->toLocalFile()) + QStringLiteral(" settles it");
    return QStringLiteral("opening a catalog settles it");
}

OriginalOperations::OpenReconciliation
OriginalOperations::reconcileAtOpen(const QUrl &catalogURL, const std::unordered_map<Uuid, QUrl> &recordedPaths) const
{
    // Three separate try blocks, so a failure in one step leaves its text and the next still runs.
    // The set-aside listing has to come last: the two recoveries before it may set journals aside,
    // and those are to be told by this same open.
    OpenReconciliation result;
    try {
        result.rename = BatchOriginalRenameService(folders_.renames, {}, {}, folders_.rotations)
                            .reconcile(catalogURL, recordedPaths);
    } catch (const std::exception &error) {
        result.renameError = renameErrorDescription(error);
    }
    try {
        WriteRotationService service(folders_.rotations, folders_.rotationBackups, folders_.renames);
        // With no rotation journal pending, recover is not called and rotations stays empty.
        if (!service.pendingJournalPaths().empty())
            result.rotations = service.recover(catalogURL);
    } catch (const std::exception &error) {
        result.rotationError = QString::fromUtf8(error.what());
    }
    try {
        for (const auto &[folder, prefix, isRename] :
             {std::tuple{folders_.renames, batchRenameJournalPrefix, true},
              std::tuple{folders_.rotations, writeRotationJournalPrefix, false}}) {
            // Both kinds share one allowance, renames first: 7 untold renames leave room for 3
            // rotations, and 10 leave 0, when the rotations are just counted in more. The min
            // keeps the unsigned subtraction from wrapping below zero.
            const std::size_t room = untoldPerOpen - std::min(untoldPerOpen, result.untold.size());
            const OperationJournalStore store(folder, prefix);
            OperationJournalStore::UntoldListing listing = store.untold(room);
            for (OperationJournalStore::Untold &found : listing.journals)
                result.untold.push_back(UntoldJournal::read(std::move(found), isRename, store));
            result.moreUntold += listing.more;
        }
    } catch (const std::exception &error) {
        // Journals gathered before the failure stay in untold, so the result can hold both them
        // and an error.
        result.untoldError = QString::fromUtf8(error.what());
    }
    return result;
}

namespace {

// The most files a set-aside journal names of itself: the journal's path is told with them, and a
// rename of a whole library must not fill the status line.
constexpr std::size_t namedFilesAtMost = 20;

// Takes the journal's full count, not the number listed: 23 gives ", and 3 more", 20 or fewer
// gives nothing.
QString andMore(std::size_t count)
{
    return count > namedFilesAtMost
               ? QStringLiteral(", and %1 more").arg(count - namedFilesAtMost)
               : QString();
}

// Each file a rename journal moves, by its old name, with the names among its old, temporary and
// new ones where something is now.
QString namedByRename(const BatchRenameJournal &journal)
{
    // Looks at the disk as it is now, not at how far the journal says the rename got. More than
    // one name can be occupied, as in "/p/a.jpg (found at its old name and at its new name
    // /p/b.jpg)". A journal without moves gives an empty string, which UntoldJournal::read words
    // as naming no file.
    QStringList names;
    for (const BatchRenameMove &move : journal.moves) {
        if (std::size_t(names.size()) == namedFilesAtMost)
            break;
        QStringList found;
        if (somethingAtName(filePath(move.source)))
            found << QStringLiteral("at its old name");
        if (somethingAtName(filePath(move.temporary)))
            found << QStringLiteral("under its temporary name ") + filePath(move.temporary);
        if (somethingAtName(filePath(move.destination)))
            found << QStringLiteral("at its new name ") + filePath(move.destination);
        names << filePath(move.source) + QStringLiteral(" (") +
                     (found.isEmpty() ? QStringLiteral("no file at its old, temporary or new name")
                                      : QStringLiteral("found ") + found.join(QStringLiteral(" and "))) +
                     u')';
    }
    return names.join(QStringLiteral(", ")) + andMore(journal.moves.size());
}

// Each original a rotation journal names, as a recovery names a file it leaves alone: where it
// lies, with its backup and the copy being written where they are.
QString namedByRotation(const WriteRotationJournal &journal)
{
    // Nothing is recovered here: the record is filled just to borrow leftAloneText, so that these
    // files are worded as a recovery words them.
    WriteRotationRecovery named;
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        if (named.damaged.size() == namedFilesAtMost)
            break;
        // A backup or staged path is passed on only when a regular file stands there now;
        // otherwise it is left empty, so the text does not send the user to a copy that is gone.
        named.damaged.push_back({entry.filePath, QStringLiteral("in ") + QFileInfo(entry.filePath).absolutePath(),
                                 isRegularFileAtName(entry.backupPath) ? entry.backupPath : QString(),
                                 isRegularFileAtName(entry.stagedPath) ? entry.stagedPath : QString()});
    }
    return named.leftAloneText() + andMore(journal.entries.size());
}

} // namespace

OriginalOperations::UntoldJournal OriginalOperations::UntoldJournal::read(OperationJournalStore::Untold listed,
                                                                          bool isRename,
                                                                          const OperationJournalStore &store)
{
    UntoldJournal journal;
    // Assigns just the base part, moving the listed path, note and identity in; markTold later
    // needs that identity unchanged.
    static_cast<OperationJournalStore::Untold &>(journal) = std::move(listed);
    journal.isRename = isRename;
    // The journal's own note already says what happened, so the journal is not opened and
    // journalNames stays none.
    if (journal.noteNamesJournal)
        return journal;
    const QString cannotBeRead = QStringLiteral("the journal itself cannot be read: ");
    // Failures end up as text in journalNames instead of being thrown, so one damaged journal does
    // not cut short the listing in reconcileAtOpen.
    try {
        const QByteArray bytes = store.read(journal.path);
        const QString names =
            isRename ? namedByRename(BatchRenameJournal::decoded(bytes)) : namedByRotation(WriteRotationJournal::decoded(bytes));
        journal.journalNames = names.isEmpty() ? QStringLiteral("the journal itself names no file")
                                               : QStringLiteral("the journal itself names ") + names;
    } catch (const FileOperationError &error) {
        journal.journalNames = cannotBeRead + error.description();
    } catch (const std::exception &error) {
        journal.journalNames = cannotBeRead + QString::fromUtf8(error.what());
    }
    return journal;
}

QString OriginalOperations::UntoldJournal::sentence() const
{
    // A readable note wins, then the reason it could not be read, then the bare fact. What the
    // journal itself names is added after any of the three.
    QString said =
        note ? *note
        : noteProblem
            ? QStringLiteral("an earlier open set this journal aside, and what it said cannot be read: ") +
                  *noteProblem
            : QStringLiteral("an earlier open set this journal aside");
    if (journalNames)
        said += QStringLiteral("; ") + *journalNames;
    // For a rename the path goes into the error, whose description forms the sentence; for a
    // rotation the path is written out below.
    if (isRename)
        return QStringLiteral("rename recovery needs attention: ") +
               BatchRenameError::unsettled(said, QUrl::fromLocalFile(path)).errorDescription();
    return QStringLiteral("write-rotation recovery needs attention: ") + said +
           QStringLiteral("; the journal was set aside at ") + path +
           QStringLiteral(" and holds no work back");
}

void OriginalOperations::markTold(const std::vector<UntoldJournal> &journals) const
{
    // Stops at the first failure: if the third of five throws, the first two stay recorded and the
    // other three are told again.
    for (const UntoldJournal &journal : journals)
        OperationJournalStore(journal.isRename ? folders_.renames : folders_.rotations,
                              journal.isRename ? batchRenameJournalPrefix : writeRotationJournalPrefix)
            .markTold(journal);
}

OriginalOperations::SaveFinish OriginalOperations::finishAfterSave(const std::optional<BatchRenamePlan> &pendingRename,
                                                                   const std::vector<Uuid> &rotationJournals) const
{
    SaveFinish result;
    // Without a pending rename, renameFinalized stays false and renameError none, so false alone
    // does not mean failure.
    if (pendingRename) {
        try {
            BatchOriginalRenameService(folders_.renames, {}, {}, folders_.rotations).finalize(*pendingRename);
            // Reached only when finalize returned without throwing. A failure here does not keep
            // the rotation journals below from being removed.
            result.renameFinalized = true;
        } catch (const std::exception &error) {
            result.renameError = renameErrorDescription(error);
        }
    }
    if (!rotationJournals.empty()) {
        try {
            const WriteRotationService service(folders_.rotations, folders_.rotationBackups, folders_.renames);
            for (const Uuid &id : rotationJournals) {
                // Taken anew for each journal and released at the end of each pass, so it is not
                // held across the whole list. A throw from deleteJournal leaves the loop, and the
                // identifiers after it are not tried.
                const WriteRotationGuard guard;
                service.deleteJournal(id);
            }
        } catch (const std::exception &error) {
            result.rotationError = QString::fromUtf8(error.what());
        }
    }
    return result;
}

} // namespace pondlark
