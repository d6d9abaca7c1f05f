// A run over ten originals, JPEGs, PNGs and HEICs, four of them written in place, killed with
// SIGKILL at each step in turn. The next open's recovery must leave every original byte-identical to before or carrying
// its new tag over the same picture, every backup equal to its original, no staged, partial or
// restore file and no journal, and report as completed exactly the files that were written.
#include "WriteRotationFixture.h"

#include "support/HEICPictures.h"
#include "support/KilledChild.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include "maintenance/OriginalOperations.h"
#include "platform/DurableFileWrites.h"
#include "platform/WholeImageDecode.h"

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

const char *const childTest = "WriteRotationKill.DISABLED_Child";
const std::vector<std::pair<const char *, int>> files{
    {"open/a.jpg", 90}, {"open/b.jpg", 180}, {"open/c.jpg", 270},
    {"locked/d.jpg", 90}, {"locked/e.jpg", 180}, {"open/f.jpg", 90},
    {"open/g.png", 90},   {"locked/h.png", 270},
    {"open/i.heic", 270}, {"locked/j.heic", 90},
};

bool isHEIC(const QString &path)
{
    return path.endsWith(QLatin1String(".heic"));
}

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

std::vector<WriteRotationCandidate> candidatesIn(const fs::path &folder)
{
    std::vector<WriteRotationCandidate> candidates;
    for (const auto &[name, rotation] : files)
        candidates.push_back(testing::candidateFor(qPath(folder / name), rotation,
                                                   !std::string_view(name).starts_with("locked")));
    return candidates;
}

WriteRotationService serviceIn(const fs::path &folder)
{
    return WriteRotationService(qPath(folder / "journals"), qPath(folder / "support"));
}

QUrl catalogIn(const fs::path &folder)
{
    return QUrl::fromLocalFile(qPath(folder / "Cat.pondlark"));
}

// One worker: one order of steps, so each kill lands where it is meant to.
void writeInChild(const fs::path &root, const std::vector<WriteRotationCandidate> &candidates)
{
    WriteRotationService service = serviceIn(root);
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    options.catalogURL = catalogIn(root);
    options.maxConcurrentFiles = 1;
    service.write(candidates, options);
}

TEST(WriteRotationKill, DISABLED_Child)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    writeInChild(folder.toStdString(), candidatesIn(folder.toStdString()));
}

// A file the recovery did not touch keeps its inode and modification time.
std::pair<ino_t, std::int64_t> fileStamp(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return {status.st_ino, std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The save of the catalog that took the recovery's corrections, which removes the settled journal.
void saveAfter(const WriteRotationService &service, const std::vector<WriteRotationRecovery> &recoveries)
{
    for (const WriteRotationRecovery &recovery : recoveries)
        if (recovery.settledJournal)
            service.deleteJournal(*recovery.settledJournal);
}

bool hasOwnLeftovers(const fs::path &folder)
{
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".pondlark-rotation"))
            return true;
    return false;
}

TEST(WriteRotationKill, EveryStepIsRecoveredAtTheNextOpen)
{
    struct Kill {
        WriteCheckpoint step;
        int pass;
    };
    const std::vector<Kill> kills{
        {WriteCheckpoint::rotationJournalWritten, 1}, {WriteCheckpoint::rotationBackupCopying, 2},
        {WriteCheckpoint::rotationBackedUp, 3},       {WriteCheckpoint::rotationStagedCopying, 1},
        {WriteCheckpoint::rotationReplacing, 2},      {WriteCheckpoint::rotationInPlaceCopying, 1},
        {WriteCheckpoint::rotationDone, 4},           {WriteCheckpoint::rotationFinalJournal, 1},
        // Replaced while later files wait their turn, and every file replaced with none yet done.
        {WriteCheckpoint::rotationReplaced, 3},       {WriteCheckpoint::rotationReplaced, 10},
        // The rest of the batch, recorded replacing together after its first file: some of its
        // files replaced and the others not.
        {WriteCheckpoint::rotationReplacing, 3},      {WriteCheckpoint::rotationReplacing, 6},
        // The same steps on the HEICs, the ninth file and the fourth written in place.
        {WriteCheckpoint::rotationBackupCopying, 9},  {WriteCheckpoint::rotationStagedCopying, 9},
        {WriteCheckpoint::rotationReplacing, 9},      {WriteCheckpoint::rotationInPlaceCopying, 4},
        {WriteCheckpoint::rotationDone, 10},
    };
    const QByteArray heic = testing::encodedHEIC(testing::cornerPicture(128, 64));
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    for (const Kill &kill : kills) {
        SCOPED_TRACE(::testing::Message() << "step " << int(kill.step) << " pass " << kill.pass);
        testing::TemporaryDirectory folder;
        std::vector<QByteArray> originals;
        int seed = 0;
        for (const auto &[name, rotation] : files) {
            const QString path = qPath(folder / name);
            fs::create_directories(fs::path(path.toStdString()).parent_path());
            if (isHEIC(path))
                testing::writeFile(path, heic);
            else
                testing::writeTaggedPicture(path, 1, testing::qtFormatOf(path), seed++);
            originals.push_back(readFile(path));
        }
        const std::vector<WriteRotationCandidate> candidates = candidatesIn(folder.path());
        ASSERT_TRUE(testing::runKilledChild(childTest, folder.path(), kill.step, kill.pass));
        std::vector<std::pair<ino_t, std::int64_t>> stampsAfterKill;
        for (const WriteRotationCandidate &candidate : candidates)
            stampsAfterKill.push_back(fileStamp(candidate.filePath));

        WriteRotationService service = serviceIn(folder.path());
        const std::vector<WriteRotationRecovery> recoveries = service.recover(catalogIn(folder.path()));
        ASSERT_LE(recoveries.size(), 1u);
        // The child made its own item identifiers; the files name the entries.
        std::set<QString> completed;
        std::set<QString> restored;
        for (const auto &recovery : recoveries) {
            for (const auto &entry : recovery.completed)
                completed.insert(entry.filePath);
            restored.insert(recovery.restored.begin(), recovery.restored.end());
        }
        // Only files actually put back count as restored.
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const QString &path = candidates[i].filePath;
            EXPECT_EQ(restored.count(path) == 1, fileStamp(path) != stampsAfterKill[i]) << i;
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const QString &path = candidates[i].filePath;
            const QByteArray now = readFile(path);
            if (now == originals[i]) {
                EXPECT_FALSE(completed.count(path)) << i << ": cleared but not written";
            } else {
                EXPECT_EQ(OrientationTag::read(path), candidates[i].newOrientation.exifValue()) << i;
                EXPECT_EQ(testing::codedPictureOf(path, now), testing::codedPictureOf(path, originals[i]))
                    << i;
                EXPECT_FALSE(testing::codedPictureOf(path, now).isEmpty()) << i;
                EXPECT_TRUE(completed.count(path)) << i << ": written but not cleared";
            }
        }
        const auto plan = service.planBackups(candidates, QStringLiteral("20240305T141502"));
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // The names planned afresh step past the backups a run made; those are whole.
            for (const QString &backupFolder : plan.folders) {
                const fs::path backup = fs::path(backupFolder.toStdString()) / fs::path(files[i].first).filename();
                if (fs::exists(backup)) {
                    EXPECT_EQ(readFile(qPath(backup)), originals[i]) << backup;
                }
            }
        }
        EXPECT_FALSE(hasOwnLeftovers(folder.path()));

        // The recovering open killed before any save: the next open finds the same files written,
        // puts nothing back and touches no file.
        std::vector<std::pair<ino_t, std::int64_t>> stampsAfterRecovery;
        for (const WriteRotationCandidate &candidate : candidates)
            stampsAfterRecovery.push_back(fileStamp(candidate.filePath));
        const std::vector<WriteRotationRecovery> again = service.recover(catalogIn(folder.path()));
        std::set<QString> completedAgain;
        for (const auto &recovery : again) {
            EXPECT_TRUE(recovery.restored.empty());
            for (const auto &entry : recovery.completed)
                completedAgain.insert(entry.filePath);
        }
        EXPECT_EQ(completedAgain, completed);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            EXPECT_EQ(fileStamp(candidates[i].filePath), stampsAfterRecovery[i]) << i;
        saveAfter(service, again);
        EXPECT_TRUE(service.pendingJournalPaths().empty());
    }
}

// A picture large enough that overwriting it in place takes several chunks of writing.
void writeLargePicture(const QString &path)
{
    QImage image(1800, 1200, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = QRgb(0xFF000000u | (state >> 8));
        }
    }
    ASSERT_TRUE(image.save(path, "JPEG", 100));
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 1));
    ASSERT_GT(QFileInfo(path).size(), 2 * (1 << 20));
}

TEST(WriteRotationKill, DISABLED_InPlaceChild)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    const fs::path root = folder.toStdString();
    writeInChild(root, {testing::candidateFor(qPath(root / "locked" / "big.jpg"), 90, false)});
}

// A kill after the truncation or any chunk of an in-place overwrite leaves the original cut short
// with its new tag already in its first chunk: the next open puts it back from its backup and
// says so, and only a whole written file counts as written. A picture someone else saves at the
// name after the kill, in place or as a new file (which may take a number the run freed), is
// left byte for byte and named.
TEST(WriteRotationKill, EveryInPlaceWriteIsRecoveredByTheStagedCopysBytes)
{
    enum class After { nothing, savedInPlace, savedAsANewFile };
    for (const After after : {After::nothing, After::savedInPlace, After::savedAsANewFile}) {
        for (int pass = 1;; ++pass) {
            SCOPED_TRACE(::testing::Message() << "write " << pass << ", afterwards " << int(after));
            testing::TemporaryDirectory folder;
            const QString path = qPath(folder / "locked" / "big.jpg");
            fs::create_directories(folder / "locked");
            writeLargePicture(path);
            const QByteArray original = readFile(path);
            const bool killed =
                testing::runKilledChild("WriteRotationKill.DISABLED_InPlaceChild", folder.path(),
                                        WriteCheckpoint::rotationInPlaceWriting, pass);
            QByteArray someoneElses;
            if (after != After::nothing) {
                const QString other = qPath(folder / "other.jpg");
                testing::writeTaggedPicture(other, 1, "JPEG", 5);
                someoneElses = readFile(other);
                if (after == After::savedAsANewFile) {
                    ASSERT_TRUE(QFile::remove(path));
                    ASSERT_TRUE(QFile::rename(other, path));
                } else {
                    testing::writeFile(path, someoneElses);
                }
            }

            WriteRotationService service = serviceIn(folder.path());
            const std::vector<WriteRotationRecovery> recoveries = service.recover(catalogIn(folder.path()));
            const QByteArray now = readFile(path);
            if (!killed) {
                // Past the last write: the run finished and its journal waits for the save.
                ASSERT_GT(pass, 2);
                if (after == After::nothing) {
                    EXPECT_EQ(OrientationTag::read(path), 6);
                }
                break;
            }
            ASSERT_EQ(recoveries.size(), 1u);
            if (after != After::nothing) {
                EXPECT_EQ(now, someoneElses);
                EXPECT_TRUE(recoveries[0].restored.empty());
                EXPECT_TRUE(recoveries[0].completed.empty());
                ASSERT_EQ(recoveries[0].damaged.size(), 1u);
                EXPECT_EQ(recoveries[0].damaged[0].filePath, path);
            } else if (now == original) {
                EXPECT_EQ(recoveries[0].restored, std::vector<QString>{path});
                EXPECT_TRUE(recoveries[0].completed.empty());
            } else {
                EXPECT_EQ(OrientationTag::read(path), 6);
                EXPECT_EQ(testing::jpegScanData(now), testing::jpegScanData(original));
                EXPECT_TRUE(recoveries[0].restored.empty());
                ASSERT_EQ(recoveries[0].completed.size(), 1u);
            }
            saveAfter(service, recoveries);
            EXPECT_TRUE(service.pendingJournalPaths().empty());
        }
    }
}

TEST(WriteRotationKill, DISABLED_RecoveryChild)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    const fs::path root = folder.toStdString();
    serviceIn(root).recover(catalogIn(root));
}

// The recovering open killed at each write of its own copy in place over a file the run's copy
// cut: the staged copy and the cut file it proves stay until the copy is whole, so the next open
// tells the file cut by the recovery's copy (a beginning of the backup) and finishes it.
TEST(WriteRotationKill, ARecoveryKilledWhilePuttingBackACutFileIsFinishedByTheNextOpen)
{
    for (int pass = 1;; ++pass) {
        SCOPED_TRACE(::testing::Message() << "recovery write " << pass);
        testing::TemporaryDirectory folder;
        const QString path = qPath(folder / "locked" / "big.jpg");
        fs::create_directories(folder / "locked");
        writeLargePicture(path);
        const QByteArray original = readFile(path);
        ASSERT_TRUE(testing::runKilledChild("WriteRotationKill.DISABLED_InPlaceChild", folder.path(),
                                            WriteCheckpoint::rotationInPlaceWriting, 2));
        ASSERT_NE(readFile(path), original);
        const bool killed = testing::runKilledChild("WriteRotationKill.DISABLED_RecoveryChild", folder.path(),
                                                    WriteCheckpoint::rotationInPlaceWriting, pass);
        WriteRotationService service = serviceIn(folder.path());
        const std::vector<WriteRotationRecovery> recoveries = service.recover(catalogIn(folder.path()));
        EXPECT_EQ(readFile(path), original);
        for (const WriteRotationRecovery &recovery : recoveries) {
            EXPECT_TRUE(recovery.damaged.empty());
            EXPECT_TRUE(recovery.completed.empty());
        }
        EXPECT_FALSE(hasOwnLeftovers(folder.path()));
        EXPECT_TRUE(service.pendingJournalPaths().empty());
        if (!killed) {
            ASSERT_GT(pass, 1);
            break;
        }
    }
}

// The undo of a finished run over big.jpg, which a second name makes it overwrite in place: the
// written file and its backup as the run left them.
TEST(WriteRotationKill, DISABLED_UndoChild)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    const fs::path root = folder.toStdString();
    WriteRotationWrittenFile written;
    written.itemID = Uuid::random();
    written.filePath = qPath(root / "locked" / "big.jpg");
    written.newOrientation = fileOrientationFromEXIF(6);
    written.catalogRotation = 90;
    written.size = QFileInfo(written.filePath).size();
    written.sha256 = DurableFiles::sha256OfFile(written.filePath);
    written.backupPath = qPath(root / "support" / "20240305T141502" / "big.jpg");
    written.backupSize = QFileInfo(written.backupPath).size();
    written.backupSHA256 = DurableFiles::sha256OfFile(written.backupPath);
    serviceIn(root).undoWrite({written}, Uuid::random(), catalogIn(root));
}

// A run, and an undo, killed halfway through overwriting big.jpg in place, with another program's
// hand before the next open. Whatever the hand, nothing it put at a name changes; the original is
// never left cut while a whole copy of it lies anywhere; the file carries the turn exactly when
// the recovery says its record drops it (a run) or takes it back (an undo), and each such record
// takes the file's own hash; a file left alone is named with the copies that lie where they are
// said to; a folder away, or one the open cannot write, waits, blocking only its own files, and
// is settled by the first open that can.
TEST(WriteRotationKill, AnotherProgramsHandBetweenTheKillAndTheOpen)
{
    enum class Hand {
        none,
        stagedCopyDeleted,
        backupDeleted,
        backupFolderDeleted,
        keywordAddedInPlace,
        folderAway,
        readOnly,
        folderReadOnlyFileWritable,
    };
    enum class Outcome { putBack, finished, leftAlone };
    struct Case {
        const char *name;
        bool undo;
        Hand hand;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"run", false, Hand::none, Outcome::putBack},
        {"run, staged copy deleted", false, Hand::stagedCopyDeleted, Outcome::leftAlone},
        {"run, backup deleted", false, Hand::backupDeleted, Outcome::finished},
        {"run, backup folder deleted", false, Hand::backupFolderDeleted, Outcome::leftAlone},
        {"run, keyword added in place", false, Hand::keywordAddedInPlace, Outcome::leftAlone},
        {"run, folder away at the first open", false, Hand::folderAway, Outcome::putBack},
        {"run, folder read-only at the first open", false, Hand::readOnly, Outcome::putBack},
        {"run, folder read-only and the file writable, as written in place", false, Hand::folderReadOnlyFileWritable,
         Outcome::putBack},
        {"undo", true, Hand::none, Outcome::putBack},
        {"undo, staged copy deleted", true, Hand::stagedCopyDeleted, Outcome::putBack},
        {"undo, backup deleted", true, Hand::backupDeleted, Outcome::putBack},
        {"undo, backup folder deleted", true, Hand::backupFolderDeleted, Outcome::putBack},
        {"undo, keyword added in place", true, Hand::keywordAddedInPlace, Outcome::leftAlone},
        {"undo, folder away at the first open", true, Hand::folderAway, Outcome::putBack},
        {"undo, folder read-only at the first open", true, Hand::readOnly, Outcome::putBack},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        const fs::path locked = folder / "locked";
        const QString path = qPath(locked / "big.jpg");
        fs::create_directories(locked);
        writeLargePicture(path);
        const QByteArray original = readFile(path);
        const QString backup = qPath(folder / "support" / "20240305T141502" / "big.jpg");
        WriteRotationService service = serviceIn(folder.path());
        if (test.undo) {
            writeInChild(folder.path(), {testing::candidateFor(path, 90, false)});
            // Saved: only the undo's journal is left.
            for (const QString &journal : service.pendingJournalPaths())
                ASSERT_TRUE(QFile::remove(journal));
            // A second name has the undo overwrite the file in place, and keep its staged copy
            // beside it.
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(qPath(folder / "second.jpg")).constData()), 0);
            ASSERT_TRUE(testing::runKilledChild("WriteRotationKill.DISABLED_UndoChild", folder.path(),
                                                WriteCheckpoint::rotationInPlaceWriting, 2));
        } else {
            ASSERT_TRUE(testing::runKilledChild("WriteRotationKill.DISABLED_InPlaceChild", folder.path(),
                                                WriteCheckpoint::rotationInPlaceWriting, 2));
        }
        const QByteArray cut = readFile(path);
        ASSERT_LT(cut.size(), original.size());
        ASSERT_EQ(service.pendingJournalPaths().size(), 1u);
        const WriteRotationJournalEntry entry = service.readJournal(service.pendingJournalPaths()[0]).entries.at(0);
        ASSERT_TRUE(QFileInfo::exists(entry.stagedPath));

        // Another program's hand.
        QByteArray someoneElses;
        switch (test.hand) {
        case Hand::none:
        case Hand::folderAway:
        case Hand::readOnly:
        case Hand::folderReadOnlyFileWritable:
            break;
        case Hand::stagedCopyDeleted:
            ASSERT_TRUE(QFile::remove(entry.stagedPath));
            break;
        case Hand::backupDeleted:
            ASSERT_TRUE(QFile::remove(backup));
            break;
        case Hand::backupFolderDeleted:
            fs::remove_all(fs::path(backup.toStdString()).parent_path());
            break;
        case Hand::keywordAddedInPlace: {
            // A comment segment after the start marker, written over the same file.
            someoneElses = cut.left(2) + QByteArray("\xFF\xFE\x00\x0A" "holiday!", 12) + cut.mid(2);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(someoneElses), someoneElses.size());
            break;
        }
        }

        std::vector<WriteRotationRecovery> recoveries;
        if (test.hand == Hand::folderAway) {
            fs::rename(locked, folder / "away");
            recoveries = service.recover(catalogIn(folder.path()));
            ASSERT_EQ(recoveries.size(), 1u);
            EXPECT_EQ(recoveries[0].waitingFor, (std::vector<AwayFolder>{{qPath(locked), false}}));
            EXPECT_TRUE(recoveries[0].restored.empty() && recoveries[0].completed.empty() && recoveries[0].damaged.empty());
            fs::rename(folder / "away", locked);
        } else if (test.hand == Hand::readOnly) {
            // Another user's open, which can write neither the file nor its folder.
            for (const auto &item : fs::recursive_directory_iterator(folder.path()))
                ASSERT_EQ(::lchown(item.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedGroupID), 0);
            ASSERT_EQ(::chown(folder.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedGroupID), 0);
            ::chmod(QFile::encodeName(path).constData(), 0444);
            ::chmod(locked.c_str(), 0555);
            testing::runUnprivileged([&] {
                const std::vector<WriteRotationRecovery> refused = serviceIn(folder.path()).recover(catalogIn(folder.path()));
                // A folder that cannot be written waits, as one that is away does: nothing is
                // judged or removed there.
                ASSERT_EQ(refused.size(), 1u);
                EXPECT_FALSE(refused[0].failure);
                EXPECT_EQ(refused[0].waitingFor, (std::vector<AwayFolder>{{qPath(locked), true}}));
                EXPECT_EQ(readFile(path), cut);
            });
            // It holds back work on its own file, saying what settles it, and no other work of
            // the catalog.
            const OriginalOperations engine({qPath(folder / "renames"), qPath(folder / "journals")});
            const auto refusal = engine.refusal({{path, std::nullopt}}, OperationCatalog::at(catalogIn(folder.path())));
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->settledBy(),
                      QStringLiteral("the next open of a catalog that can reach and write ") + qPath(locked) +
                          QStringLiteral(" settles it"));
            EXPECT_FALSE(engine.refusal({{qPath(folder / "open" / "x.jpg"), std::nullopt}},
                                        OperationCatalog::at(catalogIn(folder.path()))));
            ::chmod(QFile::encodeName(path).constData(), 0644);
            ::chmod(locked.c_str(), 0755);
        }
        if (test.hand == Hand::folderReadOnlyFileWritable) {
            // A file written in place needs no write of its folder: the open that can write the
            // file itself settles it at once.
            for (const auto &item : fs::recursive_directory_iterator(folder.path()))
                ASSERT_EQ(::lchown(item.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedGroupID), 0);
            ASSERT_EQ(::chown(folder.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedGroupID), 0);
            ::chmod(locked.c_str(), 0555);
            testing::runUnprivileged([&] {
                const std::vector<WriteRotationRecovery> settled = serviceIn(folder.path()).recover(catalogIn(folder.path()));
                ASSERT_EQ(settled.size(), 1u);
                EXPECT_FALSE(settled[0].failure);
                EXPECT_TRUE(settled[0].waitingFor.empty());
                EXPECT_EQ(settled[0].restored, std::vector<QString>{path});
                EXPECT_EQ(readFile(path), original);
            });
            ::chmod(locked.c_str(), 0755);
            EXPECT_TRUE(service.pendingJournalPaths().empty());
            continue;
        }
        if (recoveries.empty() || test.hand == Hand::folderAway)
            recoveries = service.recover(catalogIn(folder.path()));
        ASSERT_EQ(recoveries.size(), 1u);
        const WriteRotationRecovery &recovery = recoveries[0];
        EXPECT_FALSE(recovery.failure);
        EXPECT_TRUE(recovery.waitingFor.empty());
        const QByteArray now = readFile(path);
        const bool completed = recovery.completed.size() == 1;
        switch (test.outcome) {
        case Outcome::putBack:
            EXPECT_EQ(recovery.restored, std::vector<QString>{path});
            EXPECT_EQ(now, original);
            EXPECT_EQ(completed, test.undo);
            break;
        case Outcome::finished:
            EXPECT_TRUE(recovery.restored.empty());
            EXPECT_TRUE(completed);
            EXPECT_EQ(testing::jpegScanData(now), testing::jpegScanData(original));
            break;
        case Outcome::leftAlone:
            EXPECT_TRUE(recovery.restored.empty());
            EXPECT_FALSE(completed);
            EXPECT_EQ(now, test.hand == Hand::keywordAddedInPlace ? someoneElses : cut);
            ASSERT_EQ(recovery.damaged.size(), 1u);
            EXPECT_EQ(recovery.damaged[0].filePath, path);
            EXPECT_TRUE(recovery.damaged[0].reason.startsWith(QStringLiteral("it may be incomplete")))
                << recovery.damaged[0].reason.toStdString();
            // Named exactly where its copies lie.
            EXPECT_EQ(recovery.damaged[0].backupPath, QFileInfo::exists(backup) ? backup : QString());
            EXPECT_EQ(recovery.damaged[0].stagedPath,
                      QFileInfo::exists(entry.stagedPath) ? entry.stagedPath : QString());
            break;
        }
        if (test.outcome != Outcome::leftAlone) {
            EXPECT_FALSE(wholeImageDecodeFailure(path));
            EXPECT_TRUE(recovery.damaged.empty());
        }
        // Its turn once: a run's record drops it exactly when the file carries it, an undo's
        // takes it back exactly when the file no longer does; and the record knows the file.
        if (test.outcome != Outcome::leftAlone) {
            EXPECT_EQ(OrientationTag::read(path) == 6, completed != test.undo);
        }
        if (completed) {
            EXPECT_EQ(recovery.completed[0].sha256, DurableFiles::sha256OfFile(path));
        }
        if (QFileInfo::exists(backup)) {
            EXPECT_EQ(readFile(backup), original);
        }
        saveAfter(service, recoveries);
        EXPECT_TRUE(service.pendingJournalPaths().empty());
    }
}

} // namespace
} // namespace pondlark
