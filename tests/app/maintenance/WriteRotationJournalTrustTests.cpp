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
    // The damaged entries stay for the user; the sound one is settled.
    const WriteRotationJournal kept = service.readJournal(path);
    ASSERT_EQ(kept.entries.size(), 3u);
    EXPECT_EQ(kept.entries[0].stagedPath, victim);
}

// A journal the run did not write (copied from another machine, planted, damaged) may name any
// file with a backup in one of the program's backup folders and that backup's own hash: the
// recovery copies a backup only into the file the run changed, by its device and inode, and only
// from a backup holding the bytes recorded for it; anything else is named and kept.
TEST(WriteRotationJournalTrust, APlantedJournalCopiesNothingOverAFileTheRunDidNotChange)
{
    struct Case {
        const char *name;
        bool backupInSupport;
        // Which identity the entry records: none, another file's, the victim's.
        enum class Identity { none, another, victims } identity;
        bool recordsTheBackupsBytes;
        const char *reason; // none: the restore goes ahead
    };
    const std::vector<Case> cases{
        {"no identity, backup beside", false, Case::Identity::none, true,
         "the journal does not record which file the write changed"},
        {"no identity, backup in the program's folder", true, Case::Identity::none, true,
         "the journal does not record which file the write changed"},
        {"another file's identity", false, Case::Identity::another, true, "it is not the file the write changed"},
        {"backup bytes not the recorded ones", false, Case::Identity::victims, false,
         "backup does not match the journal"},
        {"the run's own facts", true, Case::Identity::victims, true, nullptr},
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
            entry.identity = OperationFileIdentity::of(other);
        else if (test.identity == Case::Identity::victims)
            entry.identity = OperationFileIdentity::of(victim);
        entry.state = WriteRotationEntryState::replacing;
        journal.entries = {entry};
        WriteRotationService service(qPath(folder / "journals"), support);
        service.writeJournal(journal, service.journalPath(journal.operationID));

        const std::vector<WriteRotationRecovery> recoveries = service.recover(std::nullopt);
        ASSERT_EQ(recoveries.size(), 1u);
        if (test.reason) {
            EXPECT_EQ(readFile(victim), "the user's own words");
            EXPECT_TRUE(recoveries[0].restored.empty());
            ASSERT_EQ(recoveries[0].damaged.size(), 1u);
            EXPECT_EQ(recoveries[0].damaged[0].filePath, victim);
            EXPECT_EQ(recoveries[0].damaged[0].reason, QString::fromUtf8(test.reason));
            // Kept for the user, as it came.
            ASSERT_EQ(service.pendingJournalPaths().size(), 1u);
            EXPECT_EQ(service.readJournal(service.pendingJournalPaths()[0]).entries, journal.entries);
        } else {
            EXPECT_EQ(readFile(victim), planted);
            EXPECT_EQ(recoveries[0].restored, std::vector<QString>{victim});
            EXPECT_TRUE(recoveries[0].damaged.empty());
        }
        EXPECT_EQ(readFile(backup), planted);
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
