// Replacing files together: what stands where before and after commit, the modes kept, and a
// refused file among written ones.
#include "platform/AtomicFileBatch.h"
#include "support/FileBytes.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace pondlark {
namespace {

using testing::readFile;
using testing::writeFile;

// Stages new contents for several files, commits them together and compares contents, permission
// bits and folder listings before and after. stage() reports a refusal at once, and a refused file
// is left out of the batch without holding up the rest; commit() then gives one answer per staged
// file, empty on success. The main case runs under both sync modes. The helper below masks off the
// file type, so its result compares directly with an octal mode.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

// Every name in the folder, hidden ones included: a temporary left behind shows here.
QStringList namesIn(const QTemporaryDir &folder)
{
    // Sorting by name gives the lists a fixed order to compare. A link to a file is listed as a
    // file, so linked.xmp appears too.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The parameter is the sync mode, so a test written for this class runs once for each mode listed
// below.
class AtomicFileBatchModes : public ::testing::TestWithParam<AtomicFileBatch::Sync> {};

TEST_P(AtomicFileBatchModes, ReplacesAndCreatesFilesKeepingTheirModesAndNoTemporaries)
{
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept.xmp"));
    const QString fresh = folder.filePath(QStringLiteral("fresh.xmp"));
    const QString linked = folder.filePath(QStringLiteral("linked.xmp"));
    const QString linkTarget = folder.filePath(QStringLiteral("target.xmp"));
    writeFile(kept, "old kept");
    // 0640 differs from what a new file gets under the common umask 022, which is 0644, so a mode
    // that was not carried over would show.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    writeFile(linkTarget, "old target");
    ASSERT_TRUE(QFile::link(linkTarget, linked));

    AtomicFileBatch batch(GetParam());
    ASSERT_EQ(batch.stage(kept, "new kept"), std::nullopt);
    ASSERT_EQ(batch.stage(fresh, "new fresh"), std::nullopt);
    // Only the name itself is ever replaced, and a link there is refused, never written through.
    const std::optional<MoveFailure> throughLink = batch.stage(linked, QByteArray());
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(throughLink->errorNumber, ELOOP);
    // The refused link is not counted, so commit() owes two answers.
    EXPECT_EQ(batch.stagedCount(), 2u);
    // Only this mode is held to leaving everything in place until commit; for eachFile the test
    // makes no such claim.
    if (GetParam() == AtomicFileBatch::Sync::together) {
        EXPECT_EQ(readFile(kept), "old kept") << "nothing stands in place before the commit";
        EXPECT_FALSE(QFile::exists(fresh));
    }
    const std::vector<std::optional<MoveFailure>> answers = batch.commit();
    ASSERT_EQ(answers.size(), 2u);
    // The description is read only when the comparison fails, so an empty answer is not
    // dereferenced.
    for (const std::optional<MoveFailure> &answer : answers)
        EXPECT_EQ(answer, std::nullopt) << answer->description.toStdString();
    EXPECT_EQ(batch.stagedCount(), 0u);

    EXPECT_EQ(readFile(kept), "new kept");
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(readFile(fresh), "new fresh");
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With 022,
    // the new file should have 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
    EXPECT_TRUE(QFileInfo(linked).isSymLink()) << "the link still names its file";
    EXPECT_EQ(readFile(linkTarget), "old target");
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("fresh.xmp"), QStringLiteral("kept.xmp"),
                                            QStringLiteral("linked.xmp"), QStringLiteral("target.xmp")}));
}

INSTANTIATE_TEST_SUITE_P(BothSyncs, AtomicFileBatchModes,
                         ::testing::Values(AtomicFileBatch::Sync::together, AtomicFileBatch::Sync::eachFile));

TEST(AtomicFileBatch, ABatchNeverCommittedLeavesEveryFileAsItWas)
{
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept.xmp"));
    writeFile(kept, "old kept");
    {
        // The batch is destroyed at the end of this block, and the folder is listed only after
        // that, so its cleanup is part of the test.
        AtomicFileBatch batch;
        ASSERT_EQ(batch.stage(kept, "new kept"), std::nullopt);
        ASSERT_EQ(batch.stage(folder.filePath(QStringLiteral("fresh.xmp")), "new fresh"), std::nullopt);
    }
    EXPECT_EQ(readFile(kept), "old kept");
    EXPECT_EQ(namesIn(folder), QStringList{QStringLiteral("kept.xmp")});
}

TEST(AtomicFileBatch, AReadOnlyFileIsRefusedByteForByteWhileTheOthersAreWritten)
{
    QTemporaryDir folder;
    const QString locked = folder.filePath(QStringLiteral("locked.xmp"));
    const QString open = folder.filePath(QStringLiteral("open.xmp"));
    const QString missingFolder = folder.filePath(QStringLiteral("gone/new.xmp"));
    writeFile(locked, "old locked");
    writeFile(open, "old open");
    // QTemporaryDir makes a folder for its owner alone. The unprivileged child must be able to
    // create and rename files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0666), 0);
    // Root passes over permission bits, so the read-only file would not be refused without
    // dropping privileges.
    testing::runUnprivileged([&] {
        AtomicFileBatch batch;
        // The folder is writable, so a plain rename could replace this file. The refusal has to
        // come from the file's own mode.
        const std::optional<MoveFailure> refused = batch.stage(locked, "new locked");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->errorNumber, EACCES);
        const std::optional<MoveFailure> nowhere = batch.stage(missingFolder, "new");
        ASSERT_TRUE(nowhere);
        // A missing folder is reported and not created.
        EXPECT_EQ(nowhere->errorNumber, ENOENT);
        ASSERT_EQ(batch.stage(open, "new open"), std::nullopt);
        const std::vector<std::optional<MoveFailure>> answers = batch.commit();
        // Three were staged and two refused, so only open.xmp has an answer.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers.front(), std::nullopt);
    });
    EXPECT_EQ(readFile(locked), "old locked");
    EXPECT_EQ(readFile(open), "new open");
    // Under a umask of 022 a new file would have 0644, so 0666 shows that the old mode was carried
    // over.
    EXPECT_EQ(modeOf(open), 0666u);
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("locked.xmp"), QStringLiteral("open.xmp")}));
}

} // namespace
} // namespace pondlark
