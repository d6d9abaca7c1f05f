// Staging names and their owners: which names are this program's, whose owner is gone, and a
// sweep that takes what killed writes left and nothing else; a sidecar write killed with its
// staging file written leaves nothing after the next write into its folder.
#include "platform/AtomicFileBatch.h"
#include "platform/StagingNames.h"
#include "support/KilledChild.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace pondlark {
namespace {

using StagingNames::Owner;

// The name a writer of that owner would take.
QString ownedBy(const QString &head, const Owner &owner)
{
    // The head must bring its own closing hyphen. The last part is fixed, so the same head and
    // owner give the same name again; tests that need a second file of one kind have to vary the
    // owner. An empty head gives the bare token and ending, from which near misses are built.
    return head + StagingNames::ownerToken(owner) + QStringLiteral("-0123456789abcdef");
}

// A process id no process has: one just reaped.
std::uint64_t deadProcessID()
{
    // The child leaves through _exit so that it neither runs the test program's exit handlers nor
    // flushes its copied buffers. Until waitpid collects it, it stays a zombie and its id still
    // counts as a process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The kernel may hand the id out again later, so it is meant for use soon after the call.
    return std::uint64_t(child);
}

// Lists the folder's direct entries, hidden ones included, without descending. A set makes the
// comparison independent of the order in which the folder is read.
std::set<std::string> namesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A name goes through make and parse and must come back with its kind and owner. The replaced name
// is passed for all six kinds, but only a replacement carries it; the others parse to an empty
// one.
TEST(StagingNames, EachKindIsMadeAndReadBackWhileOtherNamesAreNotOurs)
{
    const Owner &self = StagingNames::current();
    EXPECT_EQ(self.processID, std::uint64_t(::getpid()));
    // Zero stands for an unknown start time in the check for abandoned owners, so the running
    // process must have a real one.
    EXPECT_NE(self.startTime, 0u);
    for (const StagingKind kind : {StagingKind::collectionExport, StagingKind::mediaExport, StagingKind::pdf,
                                   StagingKind::move, StagingKind::copy, StagingKind::replacement}) {
        const QString name = StagingNames::make(kind, u"IMG_0.xmp");
        SCOPED_TRACE(name.toStdString());
        const std::optional<StagingNames::Parsed> parsed = StagingNames::parse(name);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->kind, kind);
        EXPECT_EQ(parsed->owner, self);
        EXPECT_EQ(parsed->replacedName, kind == StagingKind::replacement ? QStringLiteral("IMG_0.xmp") : QString());
        EXPECT_NE(StagingNames::make(kind, u"IMG_0.xmp"), name) << "each name is fresh";
    }
    // A replaced file's own name may look like a staging name.
    EXPECT_EQ(StagingNames::parse(StagingNames::make(StagingKind::replacement, u"a.pondlark-b"))->replacedName,
              QStringLiteral("a.pondlark-b"));
    EXPECT_TRUE(StagingNames::make(StagingKind::replacement, u"IMG_0.xmp").startsWith(u".IMG_0.xmp.pondlark-"));
    EXPECT_TRUE(StagingNames::make(StagingKind::collectionExport).startsWith(u".pondlark-export-"));

    // Most of the near misses below carry this valid token, so what refuses them is the rest of
    // the name: no kind, no leading dot, an unknown kind, upper case, one digit too many or an
    // added suffix. The one starting with two dots has the form of a replacement whose replaced
    // name is empty.
    const QString token = ownedBy({}, self);
    for (const QString &other :
         {QStringLiteral("IMG_0.jpg"), QStringLiteral(".pondlark-copy-1f2e3d4c5b6a7988"),
          QStringLiteral(".pondlark-export-0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F9"), QStringLiteral(".IMG_0.xmp.pondlark-9a8b"),
          QStringLiteral(".pondlark-") + token, QStringLiteral("..pondlark-") + token, QStringLiteral(".pondlark-copies-") + token,
          QStringLiteral("pondlark-copy-") + token, QStringLiteral(".pondlark-copy-") + token.toUpper(),
          QStringLiteral(".pondlark-copy-") + token + u'0', QStringLiteral(".pondlark-copy-") + token + QStringLiteral(".jpg"),
          QStringLiteral(".pondlark-copy-1f2e3d4c5b6a7988-03e8-1-0123456789abcdef")}) {
        EXPECT_FALSE(StagingNames::parse(other)) << other.toStdString();
    }
}

TEST(StagingNames, AnOwnerIsGoneWithItsProcessItsBootOrItsStartTimeButNeverOnAnotherMachine)
{
    const Owner &self = StagingNames::current();
    // Changes a copy of the current owner, so that an expectation rests on just the fields its
    // lambda sets; the others still describe this running process.
    const auto with = [&](auto change) {
        Owner owner = self;
        change(owner);
        return owner;
    };
    EXPECT_FALSE(StagingNames::isAbandoned(self));
    EXPECT_TRUE(StagingNames::isAbandoned(with([](Owner &o) { o.processID = deadProcessID(); })));
    // The process id is that of a live process here, yet another boot is enough to make the owner
    // gone.
    EXPECT_TRUE(StagingNames::isAbandoned(with([](Owner &o) { o.boot = QStringLiteral("00000000"); })));
    EXPECT_TRUE(StagingNames::isAbandoned(with([](Owner &o) { ++o.startTime; })))
        << "an earlier process of this id";
    // The parent runs, with its own start time; a process of that id started at another time is gone.
    const Owner parent = with([](Owner &o) {
        o.processID = std::uint64_t(::getppid());
        // Zero means the start time is not known. The owner then counts as alive as long as a
        // process with its id runs, which keeps a sweep from taking a live writer's file.
        o.startTime = 0;
    });
    EXPECT_FALSE(StagingNames::isAbandoned(parent)) << "an unknown start time of a running process";
    EXPECT_TRUE(StagingNames::isAbandoned(with([](Owner &o) {
        o.processID = std::uint64_t(::getppid());
        // The same running parent, but now with a known start time that is not its own: the id has
        // been reused, and the owner is gone.
        o.startTime = 1;
    })));
    EXPECT_FALSE(StagingNames::isAbandoned(with([](Owner &o) {
        // The host decides before the process id does: the id is dead on this machine, but that
        // says nothing about the other one.
        o.host = QStringLiteral("00000000");
        o.processID = deadProcessID();
    }))) << "another machine's processes cannot be checked from here";
}

// The folder is filled with leftovers to be taken and with entries that differ from them in one
// respect. A narrowed sweep runs first, then a full one, and the names that remain are compared as
// a whole.
TEST(StagingNames, TheSweepTakesOnlyTheLeftoversOfGoneWriters)
{
    testing::TemporaryDirectory folder;
    // Target of the links planted below. Its one file must survive, which shows that the sweep
    // removes links without following them.
    const testing::TemporaryDirectory outside;
    std::ofstream(outside / "kept.jpg") << "elsewhere";
    Owner gone = StagingNames::current();
    gone.processID = deadProcessID();

    const std::set<std::string> goneNames{
        ownedBy(QStringLiteral(".pondlark-media-export-"), gone).toStdString(),
        ownedBy(QStringLiteral(".pondlark-pdf-"), gone).toStdString(),
        ownedBy(QStringLiteral(".pondlark-move-"), gone).toStdString(),
        ownedBy(QStringLiteral(".pondlark-copy-"), gone).toStdString(),
        ownedBy(QStringLiteral(".IMG_0.xmp.pondlark-"), gone).toStdString(),
    };
    for (const std::string &name : goneNames)
        std::ofstream(folder / name) << "part";
    // An export is staged as a folder, so its leftover has to go with its contents. The links
    // inside lead to a folder and to a file elsewhere.
    const std::filesystem::path exportFolder = folder / ownedBy(QStringLiteral(".pondlark-export-"), gone).toStdString();
    std::filesystem::create_directories(exportFolder / "Trip" / "Images");
    std::ofstream(exportFolder / "Trip" / "Images" / "a.jpg") << "copy";
    std::filesystem::create_symlink(outside.path(), exportFolder / "Trip" / "Images" / "through");
    std::filesystem::create_symlink(outside / "kept.jpg", exportFolder / "Trip" / "Images" / "b.jpg");

    // The process id is dead here too, but the other host keeps this owner's copy from being
    // taken.
    Owner remote = gone;
    remote.host = QStringLiteral("00000000");
    const std::string live = StagingNames::make(StagingKind::copy).toStdString();
    const std::string liveExport = StagingNames::make(StagingKind::collectionExport).toStdString();
    const std::string remoteCopy = ownedBy(QStringLiteral(".pondlark-copy-"), remote).toStdString();
    // The owner is gone, but the extra x before the token means the name does not parse.
    const std::string otherForm = ownedBy(QStringLiteral(".pondlark-move-x"), gone).toStdString();
    // The names of gone writers on entries of the wrong type for their kind.
    Owner goneToo = gone;
    // Changes the token, so that the names below do not collide with those in goneNames. The owner
    // is still gone, since its process id is dead either way.
    goneToo.startTime += 1;
    const std::string folderForFile = ownedBy(QStringLiteral(".pondlark-copy-"), goneToo).toStdString();
    const std::string linkForFile = ownedBy(QStringLiteral(".pondlark-pdf-"), goneToo).toStdString();
    const std::string fileForFolder = ownedBy(QStringLiteral(".pondlark-export-"), goneToo).toStdString();
    const std::string notOurs = ".pondlark-copy-1f2e3d4c5b6a7988";
    std::ofstream(folder / "IMG_0.jpg") << "theirs";
    std::ofstream(folder / notOurs) << "theirs";
    std::ofstream(folder / live) << "live";
    std::filesystem::create_directory(folder / liveExport);
    std::ofstream(folder / remoteCopy) << "remote";
    std::ofstream(folder / otherForm) << "not quite our form";
    std::filesystem::create_directory(folder / folderForFile);
    // The link points at a regular file, but the entry itself is a link, so it does not pass for a
    // staged PDF.
    std::filesystem::create_symlink(outside / "kept.jpg", folder / linkForFile);
    std::ofstream(folder / fileForFolder) << "a file where a folder is staged";
    const std::set<std::string> kept{"IMG_0.jpg", notOurs,    live,          liveExport,
                                     remoteCopy,  otherForm, folderForFile, linkForFile, fileForFolder};

    // Narrowed to one replaced file, the sweep takes its leftover alone.
    const std::string otherFile = ownedBy(QStringLiteral(".IMG_0.xmp.pondlark-x.pondlark-"), gone).toStdString();
    std::ofstream(folder / otherFile) << "part";
    EXPECT_EQ(StagingNames::removeAbandoned(QFile::decodeName(folder.path().c_str()), QStringLiteral("IMG_0.xmp")), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / ownedBy(QStringLiteral(".IMG_0.xmp.pondlark-"), gone).toStdString()));
    EXPECT_TRUE(std::filesystem::exists(folder / otherFile));
    // Put back after the narrowed sweep, so that the full sweep finds the complete set of
    // goneNames again.
    std::ofstream(folder / ownedBy(QStringLiteral(".IMG_0.xmp.pondlark-"), gone).toStdString()) << "part";

    // Five files from goneNames, the export folder and otherFile make 7. The folder counts once,
    // whatever it holds.
    EXPECT_EQ(StagingNames::removeAbandoned(QFile::decodeName(folder.path().c_str())), int(goneNames.size()) + 2);
    EXPECT_EQ(namesIn(folder.path()), kept);
    EXPECT_EQ(namesIn(outside.path()), std::set<std::string>{"kept.jpg"});
}

// ---- A sidecar write killed with its staging file written ----

TEST(StagingNamesKill, DISABLED_SidecarWriteKilledWhenStaged)
{
    // The folder is set only when another test launches this one as its child; the DISABLED_
    // prefix keeps it out of ordinary runs. The results of stage and commit go unchecked because
    // the process is to be killed on the way, and the launching test examines the folder
    // afterwards.
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    AtomicFileBatch batch;
    batch.stage(folder + QStringLiteral("/IMG_0.xmp"), "new packet");
    batch.commit();
}

// Runs the disabled test above in a child that is killed at the stagingWritten checkpoint, then
// writes a different file into the same folder from this process.
TEST(StagingNames, ASidecarWriteKilledWhenStagedLeavesNothingAfterTheNextWriteIntoItsFolder)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder / "IMG_0.xmp") << "old packet";
    ASSERT_TRUE(testing::runKilledChild("StagingNamesKill.DISABLED_SidecarWriteKilledWhenStaged", folder.path(),
                                        WriteCheckpoint::stagingWritten));
    // Without this check the end of the test would also pass if the killed child had left nothing
    // to clear away.
    EXPECT_EQ(testing::stagingLeftovers(folder.path()).size(), 1u);
    EXPECT_TRUE(testing::stagingLeftovers(folder.path()).front().starts_with(".IMG_0.xmp.pondlark-"));

    AtomicFileBatch batch;
    // The next write goes to IMG_1.xmp, not to the file whose write was killed, so the clearing
    // has to cover the folder and not just leftovers of the file being written. Both calls must
    // report no failure.
    ASSERT_FALSE(batch.stage(QFile::decodeName((folder / "IMG_1.xmp").c_str()), "other packet"));
    ASSERT_FALSE(batch.commit().front());
    // Neither the child's staging file nor the one of this write may remain.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"IMG_0.xmp", "IMG_1.xmp"}));
    // The killed write had not yet replaced its target, so the old contents must still be there in
    // full.
    std::ifstream old(folder / "IMG_0.xmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old packet");
}

} // namespace
} // namespace pondlark
