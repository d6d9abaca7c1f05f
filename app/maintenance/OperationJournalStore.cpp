// A journal is written under a temporary name beside it and renamed; fsync makes the file and then
// the new name durable.
#include "maintenance/OperationJournalStore.h"

#include "maintenance/FileOperationError.h"
#include "platform/FileIdentity.h"
#include "platform/FileMoves.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"
#include "platform/StagingNames.h"
#include "platform/StandardLocations.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>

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

namespace {

// The bytes of a file of the program's own (a journal, a note, a mark): a regular file, opened
// without following a link at its name or waiting on a FIFO, of at most the size given; otherwise
// why it cannot be read, naming it.
struct OwnFileBytes {
    std::optional<QByteArray> bytes;
    QString problem;
};

OwnFileBytes readOwnFile(const QString &path, qint64 maximumSize, const QString &kind)
{
    const std::optional<RegularFile> file = RegularFile::openWithoutFollowing(path);
    if (!file) {
        const int error = errno;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            return {std::nullopt, path + QStringLiteral(" is not a regular file")};
        return {std::nullopt, path + QStringLiteral(": ") + errorNumberDescription(error)};
    }
    if (file->size() > maximumSize)
        return {std::nullopt, path + QStringLiteral(" is larger than any ") + kind + QStringLiteral(" (") +
                                  QString::number(file->size()) + QStringLiteral(" bytes)")};
    std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        return {std::nullopt, path + QStringLiteral(": ") + errorNumberDescription(errno)};
    return {std::move(bytes), {}};
}

} // namespace

QByteArray OperationJournalStore::read(const QString &path) const
{
    OwnFileBytes read = readOwnFile(path, maximumJournalSize, QStringLiteral("journal"));
    if (!read.bytes)
        throw FileOperationError(read.problem);
    return std::move(*read.bytes);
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

// A note, and the mark it becomes once told, begins with the line that names the journal it
// speaks of and its own text after the line, each by its SHA-256: a note is never taken for
// another journal's, nor read when it was cut or changed, and a mark silences only its journal.
// Notes written before they named their journal begin with their text.
const QByteArray stampStart = QByteArrayLiteral("journal-sha256 ");

QByteArray stamped(const QString &identity, const QByteArray &text)
{
    return stampStart + identity.toLatin1() + " text-sha256 " + sha256Hex(text).toLatin1() + '\n' + text;
}

struct Stamp {
    QString identity;
    QByteArray text;
};

// What a stamped note or mark names and says; none when its stamp is damaged or its text is not
// the one the stamp names.
std::optional<Stamp> unstamped(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (!bytes.startsWith(stampStart) || end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = bytes.left(end).split(' ');
    Stamp stamp{QString::fromLatin1(fields.value(1)), bytes.mid(end + 1)};
    if (fields.size() != 4 || fields[2] != "text-sha256" || stamp.identity.size() != 64 ||
        QString::fromLatin1(fields[3]) != sha256Hex(stamp.text))
        return std::nullopt;
    return stamp;
}

// A note of the largest text is read whole, its stamp with it.
OwnFileBytes readNote(const QString &path)
{
    const qint64 stampSize = stamped(QString(64, u'0'), {}).size();
    return readOwnFile(path, OperationJournalStore::maximumNoteSize + stampSize, QStringLiteral("note"));
}

// The journal a told mark names; none when the mark is no mark the program wrote.
std::optional<QString> markedIdentity(const QString &mark)
{
    if (!isRegularFileAtName(mark))
        return std::nullopt;
    const OwnFileBytes read = readNote(mark);
    const std::optional<Stamp> stamp = read.bytes ? unstamped(*read.bytes) : std::nullopt;
    return stamp ? std::optional<QString>(stamp->identity) : std::nullopt;
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
}

// What the note beside the journal says of it, or why it cannot be used.
void readNoteOf(OperationJournalStore::Untold &journal)
{
    const QString path = untoldNotePath(journal.path);
    if (!somethingAtName(path))
        return;
    const OwnFileBytes read = readNote(path);
    if (!read.bytes) {
        journal.noteProblem = read.problem;
        return;
    }
    const bool isStamped = read.bytes->startsWith(stampStart);
    const std::optional<Stamp> stamp = isStamped ? unstamped(*read.bytes) : std::nullopt;
    if (isStamped && !stamp) {
        journal.noteProblem = path + QStringLiteral(" is damaged");
        return;
    }
    if (stamp && stamp->identity != journal.identity) {
        journal.noteProblem = path + QStringLiteral(" speaks of another journal than the one beside it");
        return;
    }
    const std::optional<QString> text = utf8Text(stamp ? stamp->text : *read.bytes);
    if (!text) {
        journal.noteProblem = path + QStringLiteral(" is not UTF-8 text");
    } else if (!text->isEmpty()) {
        journal.note = *text;
        journal.noteNamesJournal = stamp.has_value();
    }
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
    if (!somethingAtName(own))
        return own;
    const QString stem = stemOf(name);
    QString other;
    do {
        other = aside.folder() + u'/' + stem + u'-' + QString::fromStdString(Uuid::random().uuidString()) +
                QStringLiteral(".json");
    } while (somethingAtName(other));
    return other;
}

// Before the journal takes its name, so that it is never there without what its open said of it:
// the note, naming the journal by its identity, and no told mark of one that had the name before
// and was removed by the user.
void noteUntold(const OperationJournalStore &aside, const QString &kept, const QString &note,
                const QString &identity)
{
    if (note.isEmpty()) {
        ::unlink(QFile::encodeName(untoldNotePath(kept)).constData());
    } else {
        aside.write(untoldNotePath(kept), stamped(identity, note.toUtf8()));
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
        if ((eachName != name && !eachName.startsWith(namedAfter)) || !isRegularFileAtName(each))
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
QString moveAside(const OperationJournalStore &aside, const QString &path, const QString &note,
                  const QString &identity, Move move)
{
    for (;;) {
        const QString kept = freeAsidePath(aside, path);
        noteUntold(aside, kept, note, identity);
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
    const QString kept =
        moveAside(aside, path, note, sha256Hex(bytes), [&](const QString &to) -> std::optional<MoveFailure> {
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
    // What moves is what is at the name now; a file put there meanwhile is not the one its note
    // names, and is told by what it holds.
    const QString kept = moveAside(aside, path, note, identityAt(path).value_or(QString()),
                                   [&](const QString &to) { return moveWithoutReplacing(path, to); });
    for (const QString &folder : {aside.folder(), folder_})
        syncFolder(folder);
    WriteCheckpoints::reach(WriteCheckpoint::journalSetAside);
    return kept;
}

std::optional<QString> OperationJournalStore::identityAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return std::nullopt;
    if (S_ISLNK(status.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), std::size_t(target.size()));
        return sha256Hex("link to " + target.left(std::max<ssize_t>(length, 0)));
    }
    if (S_ISREG(status.st_mode) && status.st_size <= maximumJournalSize) {
        if (const std::optional<RegularFile> file = RegularFile::openWithoutFollowing(path)) {
            if (const std::optional<QByteArray> bytes = file->read(0, file->size()))
                return sha256Hex(*bytes);
        }
    }
    // Too large to be a journal, another kind of file, or one that cannot be read: named by what it is.
    return sha256Hex("mode " + QByteArray::number(status.st_mode, 8) + " size " +
                     QByteArray::number(qint64(status.st_size)));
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
        const std::optional<QString> marked = markedIdentity(toldMarkPath(path));
        std::optional<QString> identity;
        if (marked) {
            identity = identityAt(path);
            if (!identity || *identity == *marked)
                continue;
        }
        if (listing.journals.size() >= limit) {
            ++listing.more;
            continue;
        }
        if (!identity)
            identity = identityAt(path);
        // Gone since the folder was listed.
        if (!identity)
            continue;
        Untold journal{path, std::nullopt, std::nullopt, false, *identity};
        readNoteOf(journal);
        listing.journals.push_back(std::move(journal));
    }
    return listing;
}

void OperationJournalStore::markTold(const Untold &journal) const
{
    const OperationJournalStore aside(setAsideFolder(), prefix_);
    if (QFileInfo(journal.path).path() != aside.folder())
        throw FileOperationError(journal.path + QStringLiteral(" is not in ") + aside.folder());
    if (journal.identity.isEmpty())
        throw FileOperationError(journal.path + QStringLiteral(" was not listed as set aside"));
    const QString note = untoldNotePath(journal.path);
    const QString mark = toldMarkPath(journal.path);
    // The note becomes the mark, a record of what was told, when it speaks of the journal told;
    // any other is replaced by a mark that only names the journal. A journal that took the name
    // since it was listed is not the one told: the mark does not name it.
    const OwnFileBytes read = isRegularFileAtName(note) ? readNote(note) : OwnFileBytes{};
    const std::optional<Stamp> stamp = read.bytes ? unstamped(*read.bytes) : std::nullopt;
    if (!stamp || stamp->identity != journal.identity ||
        ::rename(QFile::encodeName(note).constData(), QFile::encodeName(mark).constData()) != 0) {
        aside.write(mark, stamped(journal.identity, {}));
        ::unlink(QFile::encodeName(note).constData());
    }
    syncFolder(aside.folder());
}

} // namespace pondlark
