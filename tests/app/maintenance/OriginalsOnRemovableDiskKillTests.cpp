// A written rotation, its undo and a rename of two originals on a disk of their own (an ext4 image
// on a loop device), killed with SIGKILL at the steps that matter, the rotation and its undo also
// overwriting the originals in place, and the disk taken away, brought back under the same or
// another device number, or made read-only and writable again before the next opens. While the
// disk is away or cannot be written an open changes nothing of it, in the files or in the catalog,
// and its journals wait; the first open that finds it back and writable settles them: every
// original whole, showing its turn once, every record holding its file's hash, nothing another
// program put there changed, and nothing left that no open names. A file another program cut or
// saved over is left alone with its record, and named by every open until the window has shown
// it, whatever became of the note its journal was set aside with.
#include "OriginalOperationsKillFixture.h"

#include "platform/DurableFileWrites.h"
#include "platform/PictureStructure.h"
#include "support/LoopMountedDisk.h"
#include "support/TemporaryDirectory.h"

#include <algorithm>
#include <map>
#include <set>

namespace pondlark {
namespace {

using namespace testing;

// Entered as the test program loads, before it starts a thread: every thread an open starts must
// see the disk its test mounted.
[[maybe_unused]] const bool ownMounts = privateMountsRefusal().empty();

enum class Operation { run, undo, rename, runInPlace, undoInPlace };
// What happens to the disk between the kill and the opens.
enum class Disk { awayThenSameDevice, awayThenAnotherDevice, readOnlyThenWritable };
// What another program does between the kill and the opens.
enum class Hand {
    none,
    // A phone's picture, the one original, written in place and cut right after its first picture
    // with its new tag, as an overwrite cut off there leaves it, and its staged copy removed: a
    // JPEG with a second picture appended, a HEIC of two image items.
    jpegWithSecondPictureCut,
    heicOfTwoItemsCut,
    // The original the kill caught replacing saved over with a picture of its own; after the open
    // that set its journal aside, the journal's note deleted, damaged or replaced by another
    // journal's, or another journal's told mark put beside it.
    savedOverNoteDeleted,
    savedOverNoteDamaged,
    savedOverNoteReplaced,
    savedOverToldMarkBeside,
};

bool cutsAPhonePicture(Hand hand)
{
    return hand == Hand::jpegWithSecondPictureCut || hand == Hand::heicOfTwoItemsCut;
}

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
    // Each original small enough to be overwritten in one chunk: halfway through it, or cut to
    // nothing with the file before it written.
    {"run in place, the first file half overwritten", Operation::runInPlace,
     {WriteCheckpoint::rotationInPlaceCopying, 1}},
    {"run in place, the second file cut to nothing", Operation::runInPlace,
     {WriteCheckpoint::rotationInPlaceWriting, 2}},
    {"undo in place, the first file half overwritten", Operation::undoInPlace,
     {WriteCheckpoint::rotationInPlaceCopying, 3}},
    {"undo in place, the second file cut to nothing", Operation::undoInPlace,
     {WriteCheckpoint::rotationInPlaceWriting, 4}},
    {"run in place, a JPEG with a second picture cut after its first, its staged copy removed",
     Operation::runInPlace, {WriteCheckpoint::rotationInPlaceWriting, 1}, Hand::jpegWithSecondPictureCut},
    {"run in place, a HEIC of two items cut after its first picture, its staged copy removed",
     Operation::runInPlace, {WriteCheckpoint::rotationInPlaceWriting, 1}, Hand::heicOfTwoItemsCut},
    {"run, a file saved over, then its set-aside note deleted", Operation::run,
     {WriteCheckpoint::rotationReplacing, 1}, Hand::savedOverNoteDeleted},
    {"run, a file saved over, then its set-aside note damaged", Operation::run,
     {WriteCheckpoint::rotationReplacing, 1}, Hand::savedOverNoteDamaged},
    {"run, a file saved over, then its set-aside note replaced by another journal's", Operation::run,
     {WriteCheckpoint::rotationReplacing, 1}, Hand::savedOverNoteReplaced},
    {"run, a file saved over, then another journal's told mark put beside it", Operation::run,
     {WriteCheckpoint::rotationReplacing, 1}, Hand::savedOverToldMarkBeside},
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
    case Operation::runInPlace:
        return QStringLiteral("rotation in place");
    case Operation::undoInPlace:
        return QStringLiteral("rotation in place undone");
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

// The phone's picture of the case, the one original, by its name.
std::vector<std::pair<QString, QByteArray>> phonePictures(Hand hand)
{
    if (hand == Hand::jpegWithSecondPictureCut)
        return {{QStringLiteral("IMG_0.jpg"), jpegWithSecondPicture(false)}};
    if (hand == Hand::heicOfTwoItemsCut)
        return {{QStringLiteral("IMG_0.heic"),
                 encodedHEIC(cornerPicture(128, 64), {.second = cornerPicture(96, 64)})}};
    return {};
}

// The entries of the one rotation journal the kill left.
std::vector<WriteRotationJournalEntry> killedRotationEntries(const Case &at)
{
    const WriteRotationService service = at.rotations();
    const std::vector<QString> journals = service.pendingJournalPaths();
    EXPECT_EQ(journals.size(), 1u);
    return journals.empty() ? std::vector<WriteRotationJournalEntry>{}
                            : service.readJournal(journals[0]).entries;
}

// The entry the kill caught halfway: recorded replacing, its file not yet holding its staged copy.
WriteRotationJournalEntry entryCaughtReplacing(const Case &at)
{
    for (const WriteRotationJournalEntry &entry : killedRotationEntries(at))
        if (entry.state == WriteRotationEntryState::replacing && entry.stagedSize && entry.stagedSHA256 &&
            !DurableFiles::holdsBytes(entry.filePath, *entry.stagedSize, *entry.stagedSHA256))
            return entry;
    ADD_FAILURE() << "no entry was caught replacing";
    return {};
}

// Another program's hand on the files, before the disk goes: the file it leaves alone for the
// opens, with the bytes it left there.
struct HandLeft {
    QString path;
    QByteArray bytes;
    QString backupPath;
};

std::optional<HandLeft> handOnTheFiles(const Case &at, Hand hand)
{
    if (hand == Hand::none)
        return std::nullopt;
    const WriteRotationJournalEntry entry = entryCaughtReplacing(at);
    HandLeft left{entry.filePath, {}, entry.backupPath};
    if (cutsAPhonePicture(hand)) {
        const QByteArray staged = readFile(entry.stagedPath);
        const std::optional<qint64> firstEnd = PictureStructure::of(staged).firstPictureEnd;
        EXPECT_TRUE(firstEnd && *firstEnd < staged.size());
        left.bytes = staged.left(firstEnd.value_or(0));
        EXPECT_TRUE(QFile::remove(entry.stagedPath));
    } else {
        left.bytes = drawnPicture("JPEG", 7);
    }
    writeFile(entry.filePath, left.bytes);
    return left;
}

// After the open that set the journal aside: what becomes of its note.
void handOnTheNote(const fs::path &root, const QString &setAside, Hand hand)
{
    const QString note = setAside + QStringLiteral(".untold");
    ASSERT_TRUE(QFileInfo::exists(note));
    // Another journal set aside elsewhere, with what its own open said of it.
    const auto othersNote = [&] {
        const QString folder = qPath(root / "elsewhere");
        const OperationJournalStore store(folder, writeRotationJournalPrefix);
        store.createFolder();
        const QString journal = folder + QStringLiteral("/write-rotation-other.json");
        writeFile(journal, "{}");
        return readFile(store.setAside(journal, QStringLiteral("another open's words")) +
                        QStringLiteral(".untold"));
    };
    switch (hand) {
    case Hand::savedOverNoteDeleted:
        ASSERT_TRUE(QFile::remove(note));
        break;
    case Hand::savedOverNoteDamaged: {
        QByteArray bytes = readFile(note);
        bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
        writeFile(note, bytes);
        break;
    }
    case Hand::savedOverNoteReplaced:
        writeFile(note, othersNote());
        break;
    case Hand::savedOverToldMarkBeside:
        writeFile(setAside + QStringLiteral(".told"), othersNote());
        break;
    default:
        break;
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
            const std::vector<std::pair<QString, QByteArray>> pictures = phonePictures(test.hand);
            ASSERT_TRUE(std::all_of(pictures.begin(), pictures.end(), [](const auto &picture) {
                return !picture.second.isEmpty();
            })) << "scripts/setup installs libheif's programs";
            const Case at = prepare(folder.path(), orderOf(test.operation), originals,
                                    pictures.empty() ? 2 : 1, "disk/originals", pictures);
            const QString strangers = qPath(at.originals() / "notes.txt");
            writeFile(strangers, "another program's notes");
            ASSERT_TRUE(runKilledChild(childTest, folder.path(), test.kill.step, test.kill.pass));
            if (test.operation == Operation::runInPlace || test.operation == Operation::undoInPlace) {
                for (const WriteRotationJournalEntry &entry : killedRotationEntries(at))
                    EXPECT_TRUE(entry.inPlace) << entry.filePath.toStdString();
            }
            const std::optional<HandLeft> handLeft = handOnTheFiles(at, test.hand);
            std::set<QString> leftAlone;
            if (handLeft)
                leftAlone.insert(handLeft->path);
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

            const Opened settled = openOnce(at, at.catalogURL(), true, true, leftAlone);
            expectWholeOriginals(at, settled.catalog, originals, leftAlone);
            expectEveryLeftoverNamed(disk.mountPoint(), settled.shown);
            EXPECT_EQ(readFile(strangers), "another program's notes");
            if (handLeft) {
                // Left alone and named with its backup, which holds the original whole.
                EXPECT_TRUE(settled.shown.contains(QFileInfo(handLeft->path).fileName()))
                    << settled.shown.toStdString();
                EXPECT_TRUE(settled.shown.contains(handLeft->backupPath)) << settled.shown.toStdString();
                const int index = QFileInfo(handLeft->path).completeBaseName().back().digitValue();
                EXPECT_EQ(readFile(handLeft->backupPath), originals.at(std::size_t(index)));
                const auto setAside =
                    std::find_if(settled.reconciled.rotations.begin(), settled.reconciled.rotations.end(),
                                 [](const WriteRotationRecovery &recovery) { return recovery.setAsidePath; });
                ASSERT_NE(setAside, settled.reconciled.rotations.end());
                handOnTheNote(folder.path(), *setAside->setAsidePath, test.hand);
            }
            // A second open finds nothing left to do, and names again what no window has shown.
            const Opened again = openOnce(at, at.catalogURL(), true, true, leftAlone);
            EXPECT_EQ(again.catalog, settled.catalog);
            if (handLeft) {
                EXPECT_EQ(readFile(handLeft->path), handLeft->bytes);
                EXPECT_TRUE(again.shown.contains(QFileInfo(handLeft->path).fileName()))
                    << again.shown.toStdString();
            }
        }
    }
}

} // namespace
} // namespace pondlark
