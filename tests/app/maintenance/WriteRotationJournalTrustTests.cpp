// What a rotation run and its recovery take on trust: a journal found at open removes and restores
// only through the names the run gives its own files, into the file the run changed and from the
// backup it made; an undo puts a file back only from a backup that still holds what the run made;
// and a file put in an original's place with the same size and date between the review and the run
// is not written.
#include "WriteRotationFixture.h"

#include "support/TemporaryDirectory.h"

#include <QDir>

#include <filesystem>

#include <sys/stat.h>
#include <fcntl.h>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

TEST(WriteRotationJournalTrust, RecoveryTouchesOnlyTheRunsOwnNames)
{
    testing::TemporaryDirectory folder;
    fs::create_directories(folder / "photos");
    fs::create_directories(folder / "elsewhere");
    const QString victim = qPath(folder / "elsewhere" / "keep.txt");
    testing::writeFile(victim, "not the program's");
    const QString original = qPath(folder / "photos" / "a.jpg");
    testing::writeTaggedPicture(original, 1);
    const QString photos = qPath(folder / "photos");
    const QString backups = photos + QStringLiteral("/Pondlark Backups/20240305T141502");

    WriteRotationJournal journal;
    journal.operationID = Uuid::random();
    journal.catalogURL = QUrl::fromLocalFile(qPath(folder / "Cat.plk"));
    journal.backupFolders = {backups};
    const auto entryNaming = [&](const QString &staged, const QString &backup) {
        WriteRotationJournalEntry entry;
        entry.itemID = Uuid::random();
        entry.title = QStringLiteral("a.jpg");
        entry.filePath = original;
        entry.backupPath = backup;
        entry.stagedPath = staged;
        entry.newOrientation = 6;
        return entry;
    };
    const QString ownStaged =
        photos + QStringLiteral("/.pondlark-rotation-") + QString::fromStdString(Uuid::random().uuidString()) + ".tmp";
    testing::writeFile(ownStaged, "left by a kill");
    journal.entries = {
        entryNaming(victim, backups + QStringLiteral("/a.jpg")),
        entryNaming(photos + QStringLiteral("/.pondlark-rotation-X.tmp"), backups + QStringLiteral("/a.jpg")),
        entryNaming(ownStaged, victim),
        entryNaming(ownStaged, backups + QStringLiteral("/a.jpg")),
    };
    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
    const QString path = service.journalPath(journal.operationID);
    service.writeJournal(journal, path);

    const std::vector<WriteRotationRecovery> recoveries = service.recover(journal.catalogURL);
    ASSERT_EQ(recoveries.size(), 1u);
    ASSERT_EQ(recoveries[0].damaged.size(), 3u);
    for (const WriteRotationRecovery::Damaged &damaged : recoveries[0].damaged) {
        EXPECT_EQ(damaged.filePath, original);
        EXPECT_EQ(damaged.reason, QStringLiteral("the journal names files Pondlark does not make"));
    }
    EXPECT_EQ(readFile(victim), "not the program's");
    EXPECT_FALSE(QFileInfo::exists(ownStaged));
    // The damaged entries are set aside for the user; the sound one is settled.
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(recoveries[0].setAsidePath);
    const WriteRotationJournal kept = service.readJournal(*recoveries[0].setAsidePath);
    ASSERT_EQ(kept.entries.size(), 3u);
    EXPECT_EQ(kept.entries[0].stagedPath, victim);
}

// A journal the run did not write (copied from another machine, planted, damaged) may name any
// file with a backup in one of the program's backup folders and that backup's own hash, and any
// identity: the recovery copies a backup only over a file its own copy in place cut, and only from
// a backup holding the bytes recorded for it; anything else is named and set aside.
TEST(WriteRotationJournalTrust, APlantedJournalCopiesNothingOverAFileTheRunDidNotChange)
{
    struct Case {
        const char *name;
        bool backupInSupport;
        // Which identity the entry records: none, another file's, the victim's.
        enum class Identity { none, another, victims } identity;
        bool recordsTheBackupsBytes;
        const char *reason; // none: the restore goes ahead
        // The victim holds a beginning of the backup's bytes, as a cut copy in place leaves it.
        bool victimIsCut = false;
    };
    const char *const changed = "another program changed it after the write was interrupted";
    const std::vector<Case> cases{
        {"no identity, backup beside", false, Case::Identity::none, true, changed},
        {"no identity, backup in the program's folder", true, Case::Identity::none, true, changed},
        {"another file's identity", false, Case::Identity::another, true, changed},
        {"backup bytes not the recorded ones", false, Case::Identity::victims, false, changed},
        {"the victim's own identity", true, Case::Identity::victims, true, changed},
        {"a cut copy from the recorded backup", true, Case::Identity::none, true, nullptr, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        fs::create_directories(folder / "notes");
        const QString victim = qPath(folder / "notes" / "victim.txt");
        testing::writeFile(victim, "the user's own words");
        const QString other = qPath(folder / "notes" / "other.txt");
        testing::writeFile(other, "another file");
        const QString support = qPath(folder / "support");
        const QString backupFolder = test.backupInSupport
                                         ? support + QStringLiteral("/20240305T141502")
                                         : qPath(folder / "notes") + QStringLiteral("/Pondlark Backups/20240305T141502");
        fs::create_directories(backupFolder.toStdString());
        const QString backup = backupFolder + QStringLiteral("/victim.txt");
        const QByteArray planted = "bytes put over the file";
        testing::writeFile(backup, planted);
        if (test.victimIsCut)
            testing::writeFile(victim, planted.left(5));
        const QByteArray victimBytes = readFile(victim);

        WriteRotationJournal journal;
        journal.operationID = Uuid::random();
        journal.backupFolders = {backupFolder};
        WriteRotationJournalEntry entry;
        entry.itemID = Uuid::random();
        entry.title = QStringLiteral("victim.txt");
        entry.filePath = victim;
        entry.backupPath = backup;
        entry.stagedPath = (test.backupInSupport ? backupFolder : qPath(folder / "notes")) +
                           QStringLiteral("/.pondlark-rotation-") + QString::fromStdString(Uuid::random().uuidString()) +
                           QStringLiteral(".tmp");
        entry.inPlace = test.backupInSupport;
        entry.newOrientation = 6;
        entry.originalSize = planted.size();
        entry.originalSHA256 = WriteRotationService::sha256OfFile(backup);
        if (!test.recordsTheBackupsBytes)
            entry.originalSHA256 = QString(64, u'0');
        if (test.identity == Case::Identity::another)
            entry.identity = FileIdentity::of(other);
        else if (test.identity == Case::Identity::victims)
            entry.identity = FileIdentity::of(victim);
        entry.state = WriteRotationEntryState::replacing;
        journal.entries = {entry};
        WriteRotationService service(qPath(folder / "journals"), support);
        service.writeJournal(journal, service.journalPath(journal.operationID));

        const std::vector<WriteRotationRecovery> recoveries = service.recover(std::nullopt);
        ASSERT_EQ(recoveries.size(), 1u);
        if (test.reason) {
            EXPECT_EQ(readFile(victim), victimBytes);
            EXPECT_TRUE(recoveries[0].restored.empty());
            ASSERT_EQ(recoveries[0].damaged.size(), 1u);
            EXPECT_EQ(recoveries[0].damaged[0].filePath, victim);
            EXPECT_EQ(recoveries[0].damaged[0].reason, QString::fromUtf8(test.reason));
            // Set aside for the user, as it came, where it holds nothing back.
            EXPECT_TRUE(service.pendingJournalPaths().empty());
            ASSERT_TRUE(recoveries[0].setAsidePath);
            EXPECT_EQ(service.readJournal(*recoveries[0].setAsidePath).entries, journal.entries);
        } else {
            EXPECT_EQ(readFile(victim), planted);
            EXPECT_EQ(recoveries[0].restored, std::vector<QString>{victim});
            EXPECT_TRUE(recoveries[0].damaged.empty());
        }
        EXPECT_EQ(readFile(backup), planted);
    }
}

// After a crash someone else may put anything at an original's name before the next open. A
// rename over the original cannot be cut, so nothing is put back over what its name holds; a file
// written in place is put back only when its bytes are a beginning of what the run's own copy in
// place writes (the staged copy, or the backup a restore copies). Device and inode prove nothing:
// a file written in place keeps them, and a new file may take a number the run freed. Whatever is
// not the run's is left byte for byte and named, with where its backup lies, and its journal is
// set aside, so that it holds no later run back.
TEST(WriteRotationJournalTrust, AfterACrashOnlyWhatTheRunCutIsPutBack)
{
    enum class After {
        nothing,
        cutOverwrite,
        cutRestore,
        pictureWrittenInPlace,
        newFileWithTheStagedCopysNumber,
        newFileWithTheOriginalsNumber,
        deleted,
    };
    enum class Outcome { untouched, restored, completed, leftAlone };
    struct Case {
        const char *name;
        bool inPlace;
        bool runFinished; // every entry done, the journal waiting for the save
        After after;
        Outcome outcome;
        const char *reason = nullptr;
    };
    const char *const changed = "another program changed it after the write was interrupted";
    const std::vector<Case> cases{
        {"renamed, untouched", false, false, After::nothing, Outcome::untouched},
        {"in place, untouched", true, false, After::nothing, Outcome::untouched},
        {"in place, overwrite cut", true, false, After::cutOverwrite, Outcome::restored},
        {"in place, restore cut", true, false, After::cutRestore, Outcome::restored},
        {"renamed, written and untouched since", false, true, After::nothing, Outcome::completed},
        {"renamed, picture written in place", false, false, After::pictureWrittenInPlace, Outcome::leftAlone, changed},
        {"in place, picture written in place", true, false, After::pictureWrittenInPlace, Outcome::leftAlone, changed},
        {"renamed and done, picture written in place", false, true, After::pictureWrittenInPlace, Outcome::leftAlone,
         changed},
        {"in place and done, picture written in place", true, true, After::pictureWrittenInPlace, Outcome::leftAlone,
         changed},
        {"renamed, new file with the staged copy's number", false, false, After::newFileWithTheStagedCopysNumber,
         Outcome::leftAlone, changed},
        {"in place, new file with the staged copy's number", true, false, After::newFileWithTheStagedCopysNumber,
         Outcome::leftAlone, changed},
        {"renamed and done, new file with the replaced original's number", false, true,
         After::newFileWithTheOriginalsNumber, Outcome::leftAlone, changed},
        {"in place, new file with the deleted original's number", true, false, After::newFileWithTheOriginalsNumber,
         Outcome::leftAlone, changed},
        {"renamed, original deleted", false, false, After::deleted, Outcome::leftAlone,
         "the original is no longer there"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        fs::create_directories(folder / "photos");
        const QString original = qPath(folder / "photos" / "a.jpg");
        testing::writeTaggedPicture(original, 1, "JPEG", 1);
        const QByteArray before = readFile(original);
        const QString otherPicture = qPath(folder / "other.jpg");
        testing::writeTaggedPicture(otherPicture, 1, "JPEG", 2);
        const QByteArray someoneElses = readFile(otherPicture);

        WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
        WriteRotationService::RunOptions options;
        options.backupFolderName = QStringLiteral("20240305T141502");
        if (!test.runFinished)
            options.hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
        const WriteRotationCandidate candidate = testing::candidateFor(original, 90, !test.inPlace);
        if (test.runFinished)
            ASSERT_EQ(service.write({candidate}, options).written.size(), 1u);
        else
            EXPECT_THROW(service.write({candidate}, options), WriteRotationService::SimulatedCrash);
        const QString journalPath = service.pendingJournalPaths().at(0);
        WriteRotationJournal journal = service.readJournal(journalPath);
        const WriteRotationJournalEntry &entry = journal.entries.at(0);
        const QByteArray leftByTheRun = readFile(original);

        QByteArray expected = before;
        switch (test.after) {
        case After::nothing:
            expected = leftByTheRun;
            break;
        case After::cutOverwrite: {
            // Truncated, then written in order: a beginning of the staged copy's bytes.
            const QByteArray staged = readFile(entry.stagedPath);
            ASSERT_FALSE(staged.isEmpty());
            testing::writeFile(original, staged.left(staged.size() / 2));
            break;
        }
        case After::cutRestore: {
            const QByteArray backup = readFile(entry.backupPath);
            testing::writeFile(original, backup.left(backup.size() / 3));
            break;
        }
        case After::pictureWrittenInPlace:
            testing::writeFile(original, someoneElses);
            expected = someoneElses;
            break;
        case After::newFileWithTheStagedCopysNumber:
        case After::newFileWithTheOriginalsNumber: {
            // The file system may give a new file the number the run freed: the journal then
            // names the new file's identity.
            ASSERT_TRUE(QFile::remove(original));
            ASSERT_TRUE(QFile::copy(otherPicture, original));
            const auto reused = FileIdentity::of(original);
            if (test.after == After::newFileWithTheStagedCopysNumber)
                journal.entries[0].stagedIdentity = reused;
            else
                journal.entries[0].identity = reused;
            service.writeJournal(journal, journalPath);
            expected = someoneElses;
            break;
        }
        case After::deleted:
            ASSERT_TRUE(QFile::remove(original));
            break;
        }
        const std::optional<FileIdentity> identityBefore = FileIdentity::of(original);

        const std::vector<WriteRotationRecovery> recoveries = service.recover(std::nullopt);
        ASSERT_EQ(recoveries.size(), 1u);
        const WriteRotationRecovery &recovery = recoveries[0];
        EXPECT_FALSE(recovery.failure);
        switch (test.outcome) {
        case Outcome::untouched:
        case Outcome::completed:
            EXPECT_EQ(readFile(original), expected);
            EXPECT_EQ(FileIdentity::of(original), identityBefore);
            EXPECT_TRUE(recovery.restored.empty());
            EXPECT_TRUE(recovery.damaged.empty());
            EXPECT_EQ(recovery.completed.size(), test.outcome == Outcome::completed ? 1u : 0u);
            break;
        case Outcome::restored:
            EXPECT_EQ(readFile(original), before);
            EXPECT_EQ(recovery.restored, std::vector<QString>{original});
            EXPECT_TRUE(recovery.damaged.empty());
            break;
        case Outcome::leftAlone:
            if (test.after == After::deleted)
                EXPECT_FALSE(QFileInfo::exists(original));
            else
                EXPECT_EQ(readFile(original), expected);
            EXPECT_EQ(FileIdentity::of(original), identityBefore);
            EXPECT_TRUE(recovery.restored.empty());
            EXPECT_TRUE(recovery.completed.empty());
            ASSERT_EQ(recovery.damaged.size(), 1u);
            EXPECT_EQ(recovery.damaged[0].filePath, original);
            EXPECT_EQ(recovery.damaged[0].reason, QString::fromUtf8(test.reason));
            EXPECT_EQ(recovery.damaged[0].backupPath, entry.backupPath);
            // Kept for the user, where it holds nothing back.
            ASSERT_TRUE(recovery.setAsidePath);
            EXPECT_EQ(service.readJournal(*recovery.setAsidePath).entries.size(), 1u);
            break;
        }
        EXPECT_EQ(readFile(entry.backupPath), before);
        EXPECT_FALSE(QFileInfo::exists(entry.stagedPath));
        if (test.outcome != Outcome::completed) {
            EXPECT_TRUE(service.pendingJournalPaths().empty());
            // Nothing holds a new run on the same file back.
            if (QFileInfo::exists(original)) {
                options.hooks = {};
                options.backupFolderName = QStringLiteral("20240305T141503");
                const WriteRotationOutcome again = service.write({testing::candidateFor(original, 90, !test.inPlace)}, options);
                EXPECT_FALSE(again.failure) << again.failure->message.toStdString();
            }
        }
    }
}

TEST(WriteRotationJournalTrust, URLsTheWriterWouldNotWriteMakeTheJournalInvalid)
{
    WriteRotationJournal journal;
    journal.operationID = Uuid::random();
    WriteRotationJournalEntry entry;
    entry.filePath = QStringLiteral("/p/a b.jpg");
    entry.backupPath = QStringLiteral("/p/Pondlark Backups/x/a b.jpg");
    entry.stagedPath = QStringLiteral("/p/.pondlark-rotation-X.tmp");
    journal.entries = {entry};
    const QByteArray written = journal.encoded();
    EXPECT_EQ(WriteRotationJournal::decoded(written), journal);
    for (const auto &[from, to] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"a%20b.jpg\"", "a%20b.jpg#x\""},
             {"\"file:\\/\\/\\/p\\/a%20b.jpg\"", "\"file:e:\\/\\/\\/p\\/a%20b.jpg\""},
             {"\"file:\\/\\/\\/p\\/a%20b.jpg\"", "\"file:\\/\\/\\/p\\/a%2Fb.jpg\""},
             {"\"file:\\/\\/\\/p\\/a%20b.jpg\"", "\"file:\\/\\/\\/p\\/a b.jpg\""},
             {"\"file:\\/\\/\\/p\\/a%20b.jpg\"", "\"file:\\/\\/\\/p\\/.\\/a%20b.jpg\""},
             {"\"file:\\/\\/\\/p\\/a%20b.jpg\"", "\"file:\\/\\/\\/p\\/a%20b.jpg?q\""},
         }) {
        SCOPED_TRACE(to.toStdString());
        QByteArray changed = written;
        ASSERT_TRUE(changed.contains(from));
        changed.replace(from, to);
        try {
            WriteRotationJournal::decoded(changed);
            ADD_FAILURE() << "accepted";
        } catch (const WriteRotationError &error) {
            EXPECT_EQ(error.kind(), WriteRotationError::Case::invalidJournal);
        }
    }
}

// Another picture of the same name put in the backup folder since the run is not copied over the
// written original, whose picture would then be nowhere.
TEST(WriteRotationJournalTrust, AnUndoLeavesAFileWhoseBackupWasReplacedAlone)
{
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced);
        testing::TemporaryDirectory folder;
        const QString original = qPath(folder / "a.jpg");
        testing::writeTaggedPicture(original, 1, "JPEG", 1);
        const QByteArray before = readFile(original);
        WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
        WriteRotationService::RunOptions options;
        options.backupFolderName = QStringLiteral("20240305T141502");
        const WriteRotationOutcome outcome = service.write({testing::candidateFor(original, 90)}, options);
        ASSERT_EQ(outcome.written.size(), 1u);
        service.deleteJournal(outcome.journalOperationID);
        const QByteArray written = readFile(original);
        if (replaced) {
            const QString stranger = qPath(folder / "stranger.jpg");
            testing::writeTaggedPicture(stranger, 1, "JPEG", 2);
            ASSERT_TRUE(QFile::remove(outcome.written[0].backupPath));
            ASSERT_TRUE(QFile::rename(stranger, outcome.written[0].backupPath));
        }
        const auto undone = service.undoWrite(outcome.written, outcome.journalOperationID, std::nullopt);
        if (replaced) {
            EXPECT_TRUE(undone.restored.empty());
            ASSERT_EQ(undone.leftAlone.size(), 1u);
            EXPECT_EQ(undone.leftAlone[0].second, QStringLiteral("its backup has changed since the rotation was written"));
            EXPECT_EQ(readFile(original), written);
            EXPECT_FALSE(undone.journalOperationID);
        } else {
            EXPECT_EQ(undone.restored, std::vector<Uuid>{outcome.written[0].itemID});
            EXPECT_EQ(readFile(original), before);
        }
    }
}

TEST(WriteRotationJournalTrust, AnotherFileOfTheSameSizeAndDateIsNotWritten)
{
    testing::TemporaryDirectory folder;
    const QString original = qPath(folder / "a.jpg");
    testing::writeTaggedPicture(original, 1);
    const WriteRotationCandidate candidate = testing::candidateFor(original, 90);
    // Another file takes the name with the same bytes and date: the review saw another inode.
    const QString other = qPath(folder / "other.jpg");
    testing::writeFile(other, readFile(original));
    struct stat seen {};
    ASSERT_EQ(::stat(QFile::encodeName(original).constData(), &seen), 0);
    const struct timespec times[2] = {seen.st_atim, seen.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
    ASSERT_TRUE(QFile::remove(original));
    ASSERT_TRUE(QFile::rename(other, original));

    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    const WriteRotationOutcome outcome = service.write({candidate}, options);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->message, QStringLiteral("The file changed after the review was prepared: a.jpg"));
    EXPECT_EQ(OrientationTag::read(original), 1);
}

} // namespace
} // namespace pondlark
