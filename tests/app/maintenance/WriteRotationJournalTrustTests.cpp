// What a rotation run and its recovery take on trust: a journal found at open removes and restores
// only through the names the run gives its own files, and a file put in an original's place with
// the same size and date between the review and the run is not written.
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
    EXPECT_EQ(recoveries[0].damaged, std::vector<QString>(3, original));
    EXPECT_EQ(readFile(victim), "not the program's");
    EXPECT_FALSE(QFileInfo::exists(ownStaged));
    // The damaged entries stay for the user; the sound one is settled.
    const WriteRotationJournal kept = service.readJournal(path);
    ASSERT_EQ(kept.entries.size(), 3u);
    EXPECT_EQ(kept.entries[0].stagedPath, victim);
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
