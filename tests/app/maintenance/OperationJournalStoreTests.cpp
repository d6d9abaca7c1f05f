// What the journal store leaves on the disk: the temporary copies killed writes left go (at a
// journal's removal, and at the next open when their writer is gone), and only regular files of a
// journal's size are read, without waiting on a FIFO or following a link.
#include "maintenance/OperationJournalStore.h"

#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameJournal.h"
#include "maintenance/FileOperationError.h"
#include "maintenance/WriteRotationService.h"
#include "platform/StagingNames.h"
#include "support/FileBytes.h"
#include "support/KilledChild.h"
#include "support/ReturnsWithoutBlocking.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <sys/stat.h>

namespace pondlark {
namespace {

QString journalFolder(const testing::TemporaryDirectory &directory)
{
    return QString::fromStdString((directory.path() / "Operations").string());
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Things at a journal's name that are no journal of ours; each is made at the path given.
struct NotAJournal {
    const char *name;
    std::function<void(const QString &)> make;
};

const std::vector<NotAJournal> &notJournals()
{
    static const std::vector<NotAJournal> cases{
        {"a FIFO",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"a sparse file above the limit",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(OperationJournalStore::maximumJournalSize + 1));
         }},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    return cases;
}

TEST(OperationJournalStore, ReadsNothingButARegularFileOfAJournalsSize)
{
    for (const NotAJournal &thing : notJournals()) {
        SCOPED_TRACE(thing.name);
        const testing::TemporaryDirectory directory;
        const OperationJournalStore store(journalFolder(directory), QStringLiteral("write-rotation-"));
        store.createFolder();
        const QString path = store.journalPath(Uuid::random());
        thing.make(path);
        QString failure;
        testing::expectReturnsWithoutBlocking(path.toStdString(), [&] {
            try {
                (void)store.read(path);
            } catch (const FileOperationError &error) {
                failure = error.description();
            }
        });
        EXPECT_TRUE(failure.startsWith(path)) << failure.toStdString();
        // Kept for the user to see, and still listed, so that no operation starts past it.
        EXPECT_EQ(store.journalPaths(), std::vector<QString>{path});
    }
    // A journal at the limit is still one.
    const testing::TemporaryDirectory directory;
    const OperationJournalStore store(journalFolder(directory), QStringLiteral("write-rotation-"));
    store.createFolder();
    const QString path = store.journalPath(Uuid::random());
    store.write(path, "{\"entries\": []}");
    EXPECT_EQ(store.read(path), QByteArray("{\"entries\": []}"));
}

TEST(OperationJournalStore, BothRecoveriesCallAJournalThatIsNoFileInvalid)
{
    const testing::TemporaryDirectory directory;
    const QString renames = journalFolder(directory) + QStringLiteral("/Rename Operations");
    const BatchOriginalRenameService renameService(renames);
    const QString renameJournal = renames + u'/' + batchRenameJournalPrefix +
                                  QString::fromStdString(Uuid::random().uuidString()) +
                                  QStringLiteral(".json");
    notJournals()[0].make(renameJournal);
    testing::expectReturnsWithoutBlocking(renameJournal.toStdString(), [&] {
        try {
            (void)renameService.recoverInterrupted();
            ADD_FAILURE() << "a FIFO was taken for a rename journal";
        } catch (const BatchRenameError &error) {
            EXPECT_EQ(error.errorCase(), BatchRenameError::Case::invalidJournal);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("The rename recovery journal is invalid: ") +
                                                    renameJournal + QStringLiteral(" is not a regular file"));
        }
    });

    const QString rotations = journalFolder(directory) + QStringLiteral("/Rotation Operations");
    WriteRotationService rotationService(rotations, journalFolder(directory) + QStringLiteral("/Backups"));
    const QString rotationJournal = rotations + u'/' + writeRotationJournalPrefix +
                                    QString::fromStdString(Uuid::random().uuidString()) +
                                    QStringLiteral(".json");
    notJournals()[1].make(rotationJournal);
    // Nothing settles what cannot be read: it is named once and the link itself, never what it
    // points at, is set aside, where it holds no work back.
    const std::vector<WriteRotationRecovery> recoveries = rotationService.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].failure, QStringLiteral("The rotation recovery journal is invalid: ") + rotationJournal +
                                         QStringLiteral(" is not a regular file"));
    ASSERT_TRUE(recoveries[0].setAsidePath);
    EXPECT_TRUE(QFileInfo(*recoveries[0].setAsidePath).isSymLink());
    EXPECT_FALSE(QFileInfo(rotationJournal).isSymLink());
    EXPECT_TRUE(rotationService.pendingJournalPaths().empty());
}

// The child: a store's first write of a journal, killed before its copy takes the journal's name.
TEST(OperationJournalStore, DISABLED_FirstWriteKilled)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of FirstWriteKilledLeavesNothingAfterTheNextOpen";
    const OperationJournalStore store(folder, QStringLiteral("write-rotation-"));
    store.createFolder();
    store.write(store.journalPath(Uuid::random()), "{\"entries\": []}");
    ADD_FAILURE() << "the write was not killed";
}

TEST(OperationJournalStore, FirstWriteKilledLeavesNothingAfterTheNextOpen)
{
    const testing::TemporaryDirectory directory;
    const QString folder = journalFolder(directory);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testing::runKilledChild("OperationJournalStore.DISABLED_FirstWriteKilled",
                                        folder.toStdString(), WriteCheckpoint::stagingWritten));
    const QStringList leftover = folderEntries(folder);
    ASSERT_EQ(leftover.size(), 1);
    // A copy this process is writing now looks the same, and stays.
    const QString live =
        folder + u'/' +
        StagingNames::make(StagingKind::replacement, QStringLiteral("write-rotation-") +
                                                         QString::fromStdString(Uuid::random().uuidString()) +
                                                         QStringLiteral(".json"));
    testing::writeFile(live, "{\"entries\"");

    const OperationJournalStore store(folder, QStringLiteral("write-rotation-"));
    store.createFolder();
    EXPECT_EQ(folderEntries(folder), QStringList{QFileInfo(live).fileName()});
    EXPECT_TRUE(store.journalPaths().empty());
}

TEST(OperationJournalStore, RemovingAJournalTakesTheCopyAKilledRewriteLeft)
{
    const testing::TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "Rotation Operations").string());
    const OperationJournalStore store(folder, QStringLiteral("write-rotation-"));
    store.createFolder();
    const QString settled = store.journalPath(Uuid::random());
    const QString running = store.journalPath(Uuid::random());
    store.write(settled, "{}");
    store.write(running, "{}");
    // What a kill between the temporary's write and its rename leaves beside each journal.
    testing::writeFile(settled + QStringLiteral(".0F3C2B8A-1D7E-4B6A-9C51-2E8F7A3D4B60.tmp"), "{\"entries\"");
    testing::writeFile(running + QStringLiteral(".5A9E1C3D-7B2F-4E8A-A6D0-3C1B9F2E7D45.tmp"), "{\"entries\"");

    store.remove(settled);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList{QFileInfo(running).fileName(),
                                 QFileInfo(running).fileName() + QStringLiteral(".5A9E1C3D-7B2F-4E8A-A6D0-3C1B9F2E7D45.tmp")}));
    EXPECT_EQ(store.journalPaths(), std::vector<QString>{running});
}

std::vector<QString> untoldPaths(const OperationJournalStore &store)
{
    std::vector<QString> paths;
    for (const OperationJournalStore::Untold &journal : store.untold(100).journals)
        paths.push_back(journal.path);
    return paths;
}

// The set-aside journal as the store lists it untold.
OperationJournalStore::Untold listed(const OperationJournalStore &store, const QString &path)
{
    for (const OperationJournalStore::Untold &journal : store.untold(100).journals)
        if (journal.path == path)
            return journal;
    ADD_FAILURE() << path.toStdString() << " is not listed untold";
    return {};
}

// Two journals of one name (one copied in from another data folder, or one rewritten under its
// name and set aside again) both stay, each with its own note, each told until it is marked; the
// same entries kept aside again by a recovery killed before it rewrote their journal stay one.
TEST(OperationJournalStore, JournalsSetAsideUnderOneNameAreAllKeptAndEachIsUntoldUntilMarked)
{
    const testing::TemporaryDirectory directory;
    const OperationJournalStore store(journalFolder(directory), QStringLiteral("write-rotation-"));
    store.createFolder();
    const QString path = store.journalPath(Uuid::random());
    store.write(path, "first");
    const QString first = store.setAside(path, QStringLiteral("left alone a.jpg"));
    store.write(path, "second");
    const QString second = store.setAside(path, QStringLiteral("left alone b.jpg"));
    const QString third = store.keepAside(path, "third", QStringLiteral("left alone c.jpg"));
    EXPECT_EQ(store.keepAside(path, "third", QStringLiteral("left alone c.jpg")), third);
    EXPECT_EQ(first, store.setAsideFolder() + u'/' + QFileInfo(path).fileName());
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(testing::readFile(first), "first");
    EXPECT_EQ(testing::readFile(second), "second");
    EXPECT_EQ(testing::readFile(third), "third");
    EXPECT_TRUE(store.journalPaths().empty());

    std::map<QString, std::optional<QString>> notes;
    for (const OperationJournalStore::Untold &journal : store.untold(100).journals)
        notes[journal.path] = journal.note;
    EXPECT_EQ(notes,
              (std::map<QString, std::optional<QString>>{{first, QStringLiteral("left alone a.jpg")},
                                                         {second, QStringLiteral("left alone b.jpg")},
                                                         {third, QStringLiteral("left alone c.jpg")}}));
    const OperationJournalStore::UntoldListing some = store.untold(2);
    EXPECT_EQ(some.journals.size(), 2u);
    EXPECT_EQ(some.more, 1u);

    store.markTold(listed(store, second));
    std::vector<QString> left{first, third};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(untoldPaths(store), left);
    // A journal the user took out of the folder leaves its mark; the next one set aside under its
    // name is untold all the same.
    store.markTold(listed(store, first));
    ASSERT_TRUE(QFile::remove(first));
    store.write(path, "fourth");
    EXPECT_EQ(store.setAside(path), first);
    left = {first, third};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(untoldPaths(store), left);
    OperationJournalStore::Untold elsewhere = listed(store, first);
    elsewhere.path = path;
    EXPECT_THROW(store.markTold(elsewhere), FileOperationError);
}

// A note that is no note of ours (a FIFO, a link, a file too large to be one, a folder, bytes
// that are no text) is never followed or waited on: its journal is told plainly, and marked told.
TEST(OperationJournalStore, ANoteThatCannotBeReadOnlyMakesItsJournalToldPlainly)
{
    std::vector<NotAJournal> notNotes = notJournals();
    notNotes.push_back(
        {"bytes that are no UTF-8 text", [](const QString &path) { testing::writeFile(path, "\xff\xfe"); }});
    for (const NotAJournal &thing : notNotes) {
        SCOPED_TRACE(thing.name);
        const testing::TemporaryDirectory directory;
        const OperationJournalStore store(journalFolder(directory), QStringLiteral("write-rotation-"));
        store.createFolder();
        const QString path = store.journalPath(Uuid::random());
        store.write(path, "{");
        const QString kept = store.setAside(path);
        thing.make(kept + QStringLiteral(".untold"));
        OperationJournalStore::UntoldListing listing;
        testing::expectReturnsWithoutBlocking(kept.toStdString(), [&] { listing = store.untold(10); });
        ASSERT_EQ(listing.journals.size(), 1u);
        EXPECT_EQ(listing.journals[0].path, kept);
        EXPECT_FALSE(listing.journals[0].note);
        ASSERT_TRUE(listing.journals[0].noteProblem);
        EXPECT_TRUE(listing.journals[0].noteProblem->startsWith(kept + QStringLiteral(".untold ")))
            << listing.journals[0].noteProblem->toStdString();
        store.markTold(listing.journals[0]);
        EXPECT_TRUE(store.untold(10).journals.empty());
    }
}

// A journal is marked told as it was listed: one that took its name before the window showed the
// first (rewritten in place, or put there by hand) is told in its turn, and a mark copied beside
// another journal does not silence it.
TEST(OperationJournalStore, AToldMarkSilencesOnlyTheJournalItWasWrittenFor)
{
    const testing::TemporaryDirectory directory;
    const OperationJournalStore store(journalFolder(directory), QStringLiteral("write-rotation-"));
    store.createFolder();
    const QString path = store.journalPath(Uuid::random());
    store.write(path, "first");
    const QString kept = store.setAside(path, QStringLiteral("left alone a.jpg"));
    const OperationJournalStore::Untold shown = listed(store, kept);
    testing::writeFile(kept, "replaced");
    store.markTold(shown);
    ASSERT_EQ(untoldPaths(store), std::vector<QString>{kept});
    EXPECT_FALSE(listed(store, kept).noteNamesJournal);
    store.markTold(listed(store, kept));
    EXPECT_TRUE(untoldPaths(store).empty());

    store.write(path, "second");
    const QString other = store.setAside(path, QStringLiteral("left alone b.jpg"));
    testing::writeFile(other + QStringLiteral(".told"), testing::readFile(kept + QStringLiteral(".told")));
    EXPECT_EQ(untoldPaths(store), std::vector<QString>{other});
    EXPECT_EQ(listed(store, other).note, QStringLiteral("left alone b.jpg"));
}

} // namespace
} // namespace pondlark
