// A written rotation, its undo and a rename of two originals on a disk of their own (an ext4 image
// on a loop device), killed with SIGKILL at the steps that matter, and the disk taken away, brought
// back under the same or another device number, or made read-only and writable again before the
// next opens. While the disk is away or cannot be written an open changes nothing of it, in the
// files or in the catalog, and its journals wait; the first open that finds it back and writable
// settles them: every original whole, showing its turn once, every record holding its file's hash,
// nothing another program put there changed, and nothing left that no open names.
#include "OriginalOperationsKillFixture.h"

#include "support/LoopMountedDisk.h"
#include "support/TemporaryDirectory.h"

#include <map>

namespace pondlark {
namespace {

using namespace testing;

// Entered as the test program loads, before it starts a thread: every thread an open starts must
// see the disk its test mounted.
[[maybe_unused]] const bool ownMounts = privateMountsRefusal().empty();

enum class Operation { run, undo, rename };
// What happens to the disk between the kill and the opens.
enum class Disk { awayThenSameDevice, awayThenAnotherDevice, readOnlyThenWritable };
// What another program does to the files while the disk is away: so far nothing.
enum class Hand { none };

struct KillCase {
    const char *name;
    Operation operation;
    Kill kill;
    Hand hand = Hand::none;
};

// The run and the undo pass each step once per file, the undo's passes after the run's.
const std::vector<KillCase> killCases{
    {"run, a staged copy half written", Operation::run, {WriteCheckpoint::rotationStagedCopying, 1}},
    {"run, the first file replacing", Operation::run, {WriteCheckpoint::rotationReplacing, 1}},
    {"run, the second file replaced", Operation::run, {WriteCheckpoint::rotationReplaced, 2}},
    {"run, every file done, not saved", Operation::run, {WriteCheckpoint::rotationFinalJournal, 1}},
    {"undo, a staged copy half written", Operation::undo, {WriteCheckpoint::rotationStagedCopying, 3}},
    {"undo, the first file replacing", Operation::undo, {WriteCheckpoint::rotationReplacing, 3}},
    {"undo, the second file replaced", Operation::undo, {WriteCheckpoint::rotationReplaced, 4}},
    {"undo, every file put back, not saved", Operation::undo, {WriteCheckpoint::rotationFinalJournal, 2}},
    {"rename, journal written", Operation::rename, {WriteCheckpoint::renameJournalWritten, 1}},
    {"rename, between its two phases", Operation::rename, {WriteCheckpoint::renameFileMoving, 3}},
    {"rename, every file moved, not saved", Operation::rename, {WriteCheckpoint::renameMovesFinished, 1}},
};

const std::vector<std::pair<const char *, Disk>> diskCases{
    {"away, then back on the same device", Disk::awayThenSameDevice},
    {"away, then back on another device", Disk::awayThenAnotherDevice},
    {"read-only, then writable", Disk::readOnlyThenWritable},
};

QString orderOf(Operation operation)
{
    switch (operation) {
    case Operation::run:
        return QStringLiteral("rotation first");
    case Operation::undo:
        return QStringLiteral("rotation undone");
    case Operation::rename:
        break;
    }
    return QStringLiteral("rename first");
}

// Every file on the disk with its bytes, its own lost+found aside.
std::map<std::string, QByteArray> filesOn(const fs::path &disk)
{
    std::map<std::string, QByteArray> files;
    for (const auto &entry : fs::recursive_directory_iterator(disk))
        if (entry.is_regular_file() && !entry.path().string().starts_with((disk / "lost+found").string()))
            files[entry.path().string()] = readFile(qPath(entry.path()));
    return files;
}

std::vector<std::string> pendingJournals(const Case &at)
{
    std::vector<std::string> paths;
    const OriginalOperations::Listing listing = OriginalOperations(at.folders()).pending();
    for (const OperationJournal &journal : listing.journals)
        paths.push_back(journal.path.toStdString());
    for (const auto &unreadable : listing.unreadable)
        paths.push_back(unreadable.path.toStdString());
    return paths;
}

// An open while the disk is away or cannot be written: nothing of it is judged, no file changes
// and no record, every journal waits as it was, and the window says what it waits for.
void expectOpenThatWaits(const Case &at, bool rotates, const fs::path &disk)
{
    const Catalog before = at.saved();
    const std::vector<std::string> journals = pendingJournals(at);
    ASSERT_FALSE(journals.empty());
    const Opened opened = openOnce(at, at.catalogURL(), true, false);
    EXPECT_EQ(opened.catalog, before);
    EXPECT_EQ(at.saved(), before);
    EXPECT_EQ(pendingJournals(at), journals);
    EXPECT_FALSE(opened.reconciled.rotationError) << opened.reconciled.rotationError->toStdString();
    for (const WriteRotationRecovery &recovery : opened.reconciled.rotations) {
        EXPECT_TRUE(recovery.restored.empty());
        EXPECT_TRUE(recovery.completed.empty());
        EXPECT_TRUE(recovery.damaged.empty()) << recovery.leftAloneText().toStdString();
        EXPECT_FALSE(recovery.setAsidePath);
    }
    EXPECT_TRUE(opened.reconciled.untold.empty());
    if (rotates) {
        EXPECT_TRUE(opened.shown.contains(qPath(disk))) << opened.shown.toStdString();
    }
}

// Every name this program left on the disk is one the window showed.
void expectEveryLeftoverNamed(const fs::path &disk, const QString &shown)
{
    for (const auto &entry : fs::recursive_directory_iterator(disk))
        if (entry.path().filename().string().starts_with(".pondlark-")) {
            EXPECT_TRUE(shown.contains(qPath(entry.path()))) << entry.path() << " is named by no open";
        }
}

TEST(OriginalsOnRemovableDiskKill, TheFirstOpenThatFindsTheDiskBackAndWritableSettlesIt)
{
    for (const KillCase &test : killCases) {
        for (const auto &[diskName, diskCase] : diskCases) {
            SCOPED_TRACE(::testing::Message() << test.name << "; " << diskName);
            TemporaryDirectory folder;
            LoopMountedDisk disk(folder.path(), folder / "disk");
            if (!disk.mounted())
                GTEST_SKIP() << "no disk of its own can be mounted here: " << disk.refusal();
            std::vector<QByteArray> originals;
            const Case at = prepare(folder.path(), orderOf(test.operation), originals, 2, "disk/originals");
            const QString strangers = qPath(at.originals() / "notes.txt");
            writeFile(strangers, "another program's notes");
            ASSERT_TRUE(runKilledChild(childTest, folder.path(), test.kill.step, test.kill.pass));
            const std::map<std::string, QByteArray> killed = filesOn(disk.mountPoint());

            const bool rotates = test.operation != Operation::rename;
            if (diskCase == Disk::readOnlyThenWritable) {
                ASSERT_TRUE(disk.remountReadOnly()) << disk.error();
                expectOpenThatWaits(at, rotates, disk.mountPoint());
                EXPECT_EQ(filesOn(disk.mountPoint()), killed);
                ASSERT_TRUE(disk.remountWritable()) << disk.error();
            } else {
                ASSERT_TRUE(disk.unmount()) << disk.error();
                expectOpenThatWaits(at, rotates, disk.mountPoint());
                // Nothing was made at the empty mount point.
                EXPECT_TRUE(fs::is_empty(disk.mountPoint()));
                if (diskCase == Disk::awayThenSameDevice) {
                    ASSERT_TRUE(disk.mountAgain()) << disk.error();
                } else {
                    ASSERT_TRUE(disk.mountOnAnotherDevice()) << disk.error();
                }
                EXPECT_EQ(filesOn(disk.mountPoint()), killed);
            }

            const Opened settled = openOnce(at, at.catalogURL(), true, true);
            expectWholeOriginals(at, settled.catalog, originals);
            expectEveryLeftoverNamed(disk.mountPoint(), settled.shown);
            EXPECT_EQ(readFile(strangers), "another program's notes");
            // A second open finds nothing left to do.
            EXPECT_EQ(openCatalog(at, at.catalogURL()), settled.catalog);
        }
    }
}

} // namespace
} // namespace pondlark
