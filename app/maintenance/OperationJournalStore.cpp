// A journal is written under a temporary name beside it and renamed; fsync makes the file and then
// the new name durable.
#include "maintenance/OperationJournalStore.h"

#include "maintenance/FileOperationError.h"
#include "platform/FileMoves.h"
#include "platform/RegularFile.h"
#include "platform/StagingNames.h"
#include "platform/StandardLocations.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

OperationJournalStore::OperationJournalStore(QString folder, QString prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix))
{
}

QString OperationJournalStore::defaultFolder(const QString &kindFolderName)
{
    return StandardLocations::applicationSupportFolder() + u'/' + kindFolderName;
}

void OperationJournalStore::createFolder() const
{
    if (!QDir().mkpath(folder_))
        throw FileOperationError(QStringLiteral("Could not create the folder ") + folder_ + u'.');
    // Nothing else removes the copy a write killed before its rename left: its journal may never
    // have come to be, or may be settled by another process.
    StagingNames::removeAbandoned(folder_);
}

QString OperationJournalStore::journalPath(const Uuid &operationID) const
{
    return folder_ + u'/' + prefix_ + QString::fromStdString(operationID.uuidString()) + QStringLiteral(".json");
}

std::vector<QString> OperationJournalStore::journalPaths() const
{
    DIR *listing = ::opendir(QFile::encodeName(folder_).constData());
    if (!listing)
        throw FileOperationError(errorNumberDescription(errno));
    std::vector<QString> paths;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(prefix_) && name.size() > prefix_.size() && name.endsWith(QStringLiteral(".json")) &&
            QFileInfo(name).suffix() == QStringLiteral("json"))
            paths.push_back(folder_ + u'/' + name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw FileOperationError(errorNumberDescription(error));
    std::sort(paths.begin(), paths.end());
    return paths;
}

OperationJournalStore::Staged OperationJournalStore::stage(const QString &path, const QByteArray &bytes) const
{
    // A fresh name of our own, never a link: O_EXCL and O_NOFOLLOW. The rename then replaces
    // whatever is at the journal's name, a link included, without following it. The staging name
    // carries this process's owner token, so that a later open can tell a killed write's leftover
    // from a write still going on in another process.
    const QFileInfo target(path);
    const QString temporary =
        target.path() + u'/' + StagingNames::make(StagingKind::replacement, target.fileName());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int descriptor =
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw FileOperationError(errorNumberDescription(errno));
    const auto fail = [&](int error) {
        ::close(descriptor);
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    };
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count < 0 && errno != EINTR)
            fail(errno);
        if (count > 0)
            written += count;
    }
    WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
    // The bytes must be on the disk before the name points at them.
    if (::fsync(descriptor) != 0)
        fail(errno);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    }
    return {temporary, path};
}

void OperationJournalStore::commit(const Staged &staged) const
{
    const QByteArray temporaryName = QFile::encodeName(staged.temporary);
    if (::rename(temporaryName.constData(), QFile::encodeName(staged.path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileOperationError(errorNumberDescription(error));
    }
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

void OperationJournalStore::discard(const Staged &staged) const
{
    ::unlink(QFile::encodeName(staged.temporary).constData());
}

void OperationJournalStore::write(const QString &path, const QByteArray &bytes) const
{
    commit(stage(path, bytes));
}

QByteArray OperationJournalStore::read(const QString &path) const
{
    const std::optional<RegularFile> file = RegularFile::openWithoutFollowing(path);
    if (!file) {
        const int error = errno;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            throw FileOperationError(path + QStringLiteral(" is not a regular file"));
        throw FileOperationError(path + QStringLiteral(": ") + errorNumberDescription(error));
    }
    if (file->size() > maximumJournalSize)
        throw FileOperationError(path + QStringLiteral(" is larger than any journal (") +
                                 QString::number(file->size()) + QStringLiteral(" bytes)"));
    std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        throw FileOperationError(path + QStringLiteral(": ") + errorNumberDescription(errno));
    return std::move(*bytes);
}

void OperationJournalStore::remove(const QString &path) const
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw FileOperationError(errorNumberDescription(errno));
    // A process killed while it rewrote the journal left its temporary copy behind; the operation
    // is settled now, so no writer of this journal is left to finish one, in any process.
    const QString journalName = QFileInfo(path).fileName();
    const QString olderPrefix = journalName + u'.';
    if (DIR *listing = ::opendir(QFile::encodeName(folder_).constData())) {
        std::vector<QByteArray> leftovers;
        while (const dirent *entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            const auto staged = StagingNames::parse(name);
            const bool ownStaging = staged && staged->kind == StagingKind::replacement &&
                                    name.startsWith(u'.' + journalName + QStringLiteral(".pondlark-"));
            // Journals written before their copies carried an owner: "<journal>.<UUID>.tmp".
            const bool olderCopy = name.startsWith(olderPrefix) && name.endsWith(QStringLiteral(".tmp"));
            if (ownStaging || olderCopy)
                leftovers.push_back(QFile::encodeName(folder_ + u'/' + name));
        }
        ::closedir(listing);
        for (const QByteArray &leftover : leftovers)
            ::unlink(leftover.constData());
    }
    if (const auto failure = syncToStableStorage(folder_))
        throw FileOperationError(failure->description);
}

QString OperationJournalStore::setAsideFolder() const
{
    return folder_ + QStringLiteral("/Left Alone");
}

namespace {

// Beside each set-aside journal: what its open said of it, until a window has shown it, and then
// the mark that it was told.
QString untoldNotePath(const QString &kept)
{
    return kept + QStringLiteral(".untold");
}

QString toldMarkPath(const QString &kept)
{
    return kept + QStringLiteral(".told");
}

// lstat: a link is never followed.
bool somethingAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool isRegularFileAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

void syncFolder(const QString &folder)
{
    if (const auto failure = syncToStableStorage(folder))
        throw FileOperationError(failure->description);
}

// The set-aside folder made and durable.
OperationJournalStore madeAside(const OperationJournalStore &journals, const QString &prefix)
{
    const OperationJournalStore aside(journals.setAsideFolder(), prefix);
    aside.createFolder();
    syncFolder(journals.folder());
    return aside;
}

QString stemOf(const QString &name)
{
    return name.endsWith(QStringLiteral(".json")) ? name.chopped(5) : name;
}

// The journal's own name in the folder, or, when another journal set aside under that name is
// there, the name with a fresh identifier before its extension, so that both are kept.
QString freeAsidePath(const OperationJournalStore &aside, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString own = aside.folder() + u'/' + name;
    if (!somethingAt(own))
        return own;
    const QString stem = stemOf(name);
    QString other;
    do {
        other = aside.folder() + u'/' + stem + u'-' + QString::fromStdString(Uuid::random().uuidString()) +
                QStringLiteral(".json");
    } while (somethingAt(other));
    return other;
}

// Before the journal takes its name, so that it is never there without what its open said of it:
// the note, and no told mark of one that had the name before and was removed by the user.
void noteUntold(const OperationJournalStore &aside, const QString &kept, const QString &note)
{
    if (note.isEmpty()) {
        ::unlink(QFile::encodeName(untoldNotePath(kept)).constData());
    } else {
        aside.write(untoldNotePath(kept), note.toUtf8());
    }
    ::unlink(QFile::encodeName(toldMarkPath(kept)).constData());
    syncFolder(aside.folder());
}

// A journal set aside under the journal's name, or under that name with an identifier, that holds
// these bytes: a recovery killed after it kept its entries aside keeps the same entries again, and
// they are one journal, not two.
std::optional<QString> keptAlready(const OperationJournalStore &aside, const QString &path,
                                   const QByteArray &bytes)
{
    const QString name = QFileInfo(path).fileName();
    const QString namedAfter = stemOf(name) + u'-';
    for (const QString &each : aside.journalPaths()) {
        const QString eachName = QFileInfo(each).fileName();
        if ((eachName != name && !eachName.startsWith(namedAfter)) || !isRegularFileAt(each))
            continue;
        try {
            if (aside.read(each) == bytes)
                return each;
        } catch (const FileOperationError &) {
        }
    }
    return std::nullopt;
}

// Moves what is at the journal's path to a free name in the set-aside folder, noted first; a name
// another process took meanwhile is stepped past.
template <class Move>
QString moveAside(const OperationJournalStore &aside, const QString &path, const QString &note, Move move)
{
    for (;;) {
        const QString kept = freeAsidePath(aside, path);
        noteUntold(aside, kept, note);
        const std::optional<MoveFailure> failure = move(kept);
        if (!failure)
            return kept;
        if (failure->errorNumber != EEXIST)
            throw FileOperationError(failure->description);
    }
}

} // namespace

QString OperationJournalStore::keepAside(const QString &path, const QByteArray &bytes,
                                         const QString &note) const
{
    const OperationJournalStore aside = madeAside(*this, prefix_);
    if (const std::optional<QString> kept = keptAlready(aside, path, bytes))
        return *kept;
    const QString kept = moveAside(aside, path, note, [&](const QString &to) -> std::optional<MoveFailure> {
        const Staged staged = aside.stage(to, bytes);
        const std::optional<MoveFailure> failure = moveWithoutReplacing(staged.temporary, to);
        if (failure)
            aside.discard(staged);
        return failure;
    });
    syncFolder(aside.folder());
    WriteCheckpoints::reach(WriteCheckpoint::journalSetAside);
    return kept;
}

QString OperationJournalStore::setAside(const QString &path, const QString &note) const
{
    const OperationJournalStore aside = madeAside(*this, prefix_);
    const QString kept =
        moveAside(aside, path, note, [&](const QString &to) { return moveWithoutReplacing(path, to); });
    for (const QString &folder : {aside.folder(), folder_})
        syncFolder(folder);
    WriteCheckpoints::reach(WriteCheckpoint::journalSetAside);
    return kept;
}

OperationJournalStore::UntoldListing OperationJournalStore::untold(std::size_t limit) const
{
    UntoldListing listing;
    struct stat status {};
    // Nothing set aside yet; and a folder a link stands for is nobody's set-aside folder.
    if (::lstat(QFile::encodeName(setAsideFolder()).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return listing;
    const OperationJournalStore aside(setAsideFolder(), prefix_);
    for (const QString &path : aside.journalPaths()) {
        if (isRegularFileAt(toldMarkPath(path)))
            continue;
        if (listing.journals.size() >= limit) {
            ++listing.more;
            continue;
        }
        Untold journal{path, std::nullopt, std::nullopt};
        const QString notePath = untoldNotePath(path);
        if (somethingAt(notePath)) {
            const std::optional<RegularFile> file = RegularFile::openWithoutFollowing(notePath);
            std::optional<QByteArray> bytes;
            if (!file)
                journal.noteProblem = notePath + QStringLiteral(" is not a regular file");
            else if (file->size() > maximumNoteSize)
                journal.noteProblem = notePath + QStringLiteral(" is larger than any note (") +
                                      QString::number(file->size()) + QStringLiteral(" bytes)");
            else if (!(bytes = file->read(0, file->size())))
                journal.noteProblem = notePath + QStringLiteral(": ") + errorNumberDescription(errno);
            if (bytes) {
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString text = decoder.decode(*bytes);
                if (decoder.hasError())
                    journal.noteProblem = notePath + QStringLiteral(" is not UTF-8 text");
                else if (!text.isEmpty())
                    journal.note = text;
            }
        }
        listing.journals.push_back(std::move(journal));
    }
    return listing;
}

void OperationJournalStore::markTold(const QString &setAsidePath) const
{
    const OperationJournalStore aside(setAsideFolder(), prefix_);
    if (QFileInfo(setAsidePath).path() != aside.folder())
        throw FileOperationError(setAsidePath + QStringLiteral(" is not in ") + aside.folder());
    const QString note = untoldNotePath(setAsidePath);
    // The note becomes the mark, a record of what was told; a note that is no file of ours is
    // replaced by an empty mark.
    if (!isRegularFileAt(note) || ::rename(QFile::encodeName(note).constData(),
                                           QFile::encodeName(toldMarkPath(setAsidePath)).constData()) != 0) {
        aside.write(toldMarkPath(setAsidePath), {});
        ::unlink(QFile::encodeName(note).constData());
    }
    syncFolder(aside.folder());
}

} // namespace pondlark
