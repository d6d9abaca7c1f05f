// Copying into a new file: the bytes arrive whole, an occupied destination is left alone, and a
// copy that cannot be finished leaves nothing; a move to another file system keeps its source
// until the copy stands verified in place.
#include "platform/FileMoves.h"

#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

namespace pondlark {
namespace {

// Copies and moves real files and checks both the reported failure and what is left on disk. The
// calls under test return an empty value on success, so EXPECT_FALSE means the operation worked
// and a returned failure carries the error number. withFileSizeLimit makes a write stop partway,
// and holdsOnlyTheNames then shows whether a partial or temporary file stayed behind.
QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// A file that cannot be opened reads as empty bytes, so an empty result does not prove that the
// file exists; tests that care check existence separately.
QByteArray contents(const std::filesystem::path &path)
{
    QFile file(qPath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the call with files limited to the size, as a full disk would stop a copy.
template <class Call> auto withFileSizeLimit(rlim_t limit, Call &&call)
{
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the tests expect.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    // The limit holds for the whole process, so the call should do nothing but the copy. Its
    // result is kept until limit and handler are restored.
    auto result = call();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

// Takes the set by value and strikes off each name found. An unexpected entry, hidden ones
// included, fails at once, and a name left over at the end was missing.
bool holdsOnlyTheNames(const std::filesystem::path &folder, std::set<std::string> names)
{
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (names.erase(entry.path().filename().string()) == 0)
            return false;
    return names.empty();
}

TEST(FileCopyTests, CopiesIntoANewFileOnly)
{
    testing::TemporaryDirectory folder;
    // The odd 17 bytes leave a short last piece after 3 MiB. The fill runs through all 256 byte
    // values before it repeats, since 7 is odd.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype index = 0; index < bytes.size(); ++index)
        bytes[index] = char(index * 7);
    std::ofstream(folder.path() / "from", std::ios::binary).write(bytes.constData(), bytes.size());
    std::ofstream(folder.path() / "empty", std::ios::binary);

    EXPECT_FALSE(copyToNewFile(qPath(folder.path() / "from"), qPath(folder.path() / "to")));
    EXPECT_EQ(contents(folder.path() / "to"), bytes);
    EXPECT_FALSE(copyToNewFile(qPath(folder.path() / "empty"), qPath(folder.path() / "empty copy")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "empty copy"));

    // An occupied destination, a link included, is neither replaced nor followed.
    std::ofstream(folder.path() / "kept", std::ios::binary) << "kept";
    std::filesystem::create_symlink(folder.path() / "kept", folder.path() / "link");
    // Three occupied names: a plain file, a link to it, and the copy made above.
    for (const char *name : {"kept", "link", "to"}) {
        const auto failure = copyToNewFile(qPath(folder.path() / "from"), qPath(folder.path() / name));
        ASSERT_TRUE(failure) << name;
        EXPECT_EQ(failure->errorNumber, EEXIST);
    }
    EXPECT_EQ(contents(folder.path() / "kept"), QByteArray("kept"));
    EXPECT_TRUE(copyToNewFile(qPath(folder.path() / "missing"), qPath(folder.path() / "new")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "new"));
}

TEST(FileCopyTests, ACopyThatCannotBeFinishedLeavesNothing)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "from", std::ios::binary) << std::string(100'000, 'x');
    // Half of the 100,000 bytes fit under the limit, so the copy has begun and has something to
    // take away when it fails.
    const auto failure = withFileSizeLimit(
        50'000, [&] { return copyToNewFile(qPath(folder.path() / "from"), qPath(folder.path() / "to")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorNumber, EFBIG);
    EXPECT_FALSE(failure->description.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "to"));
}

TEST(FileCopyTests, AMoveToAnotherFileSystemKeepsItsSourceUntilTheCopyIsInPlace)
{
    testing::TemporaryDirectory disk;
    char pattern[] = "/dev/shm/pondlark-move-XXXXXX";
    struct stat memory {};
    struct stat onDisk {};
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm here";
    const std::filesystem::path shm(pattern);
    // Differing device numbers show that the two folders lie on separate file systems; on the same
    // one this move would not be put to the test.
    if (::stat(pattern, &memory) != 0 || ::stat(disk.path().c_str(), &onDisk) != 0 || memory.st_dev == onDisk.st_dev) {
        // The skip returns from the test, so the folder must be removed first; TemporaryDirectory
        // looks after disk only.
        std::filesystem::remove_all(shm);
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    }
    const QByteArray bytes(200'000, 'p');
    std::ofstream(shm / "photo.jpg", std::ios::binary).write(bytes.constData(), bytes.size());
    // Two days back, so that a copy stamped with the present time cannot pass for one that kept
    // its time.
    const auto old = std::filesystem::last_write_time(shm / "photo.jpg") - std::chrono::hours(48);
    std::filesystem::last_write_time(shm / "photo.jpg", old);

    // The copy cannot be finished: the source stays, nothing is left at the target.
    const auto stopped = withFileSizeLimit(50'000, [&] {
        return moveAcrossFileSystemsWithoutReplacing(qPath(shm / "photo.jpg"), qPath(disk.path() / "photo.jpg"));
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->errorNumber, EFBIG);
    EXPECT_EQ(contents(shm / "photo.jpg"), bytes);
    // An empty set asks for an empty folder: no partial file may remain, under whatever name.
    EXPECT_TRUE(holdsOnlyTheNames(disk.path(), {}));

    // An occupied target, a dangling link included, stops it before anything is copied.
    std::filesystem::create_symlink(disk.path() / "nowhere", disk.path() / "taken.jpg");
    // The target of this link does not exist, so a check that follows links would take the name
    // for free.
    const auto taken = moveAcrossFileSystemsWithoutReplacing(qPath(shm / "photo.jpg"), qPath(disk.path() / "taken.jpg"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->errorNumber, EEXIST);
    EXPECT_TRUE(std::filesystem::exists(shm / "photo.jpg"));

    EXPECT_FALSE(moveAcrossFileSystemsWithoutReplacing(qPath(shm / "photo.jpg"), qPath(disk.path() / "photo.jpg")));
    EXPECT_FALSE(std::filesystem::exists(shm / "photo.jpg"));
    EXPECT_EQ(contents(disk.path() / "photo.jpg"), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(disk.path() / "photo.jpg"), old) << "the times come along";
    // The link from the refused move is still there, untouched by the move that succeeded.
    EXPECT_TRUE(holdsOnlyTheNames(disk.path(), {"photo.jpg", "taken.jpg"})) << "no hidden copy is left";
    std::filesystem::remove_all(shm);
}

TEST(FileCopyTests, ACopyIntoPlaceKeepsTheTimesAndNeverReplaces)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "from", std::ios::binary) << "original";
    const auto old = std::filesystem::last_write_time(folder.path() / "from") - std::chrono::hours(24);
    std::filesystem::last_write_time(folder.path() / "from", old);
    EXPECT_FALSE(copyFileIntoPlace(qPath(folder.path() / "from"), qPath(folder.path() / "to")));
    EXPECT_EQ(contents(folder.path() / "to"), QByteArray("original"));
    EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "to"), old);
    std::ofstream(folder.path() / "kept", std::ios::binary) << "kept";
    const auto failure = copyFileIntoPlace(qPath(folder.path() / "from"), qPath(folder.path() / "kept"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorNumber, EEXIST);
    EXPECT_EQ(contents(folder.path() / "kept"), QByteArray("kept"));
    // The refused copy must also leave no temporary file beside the three known names.
    EXPECT_TRUE(holdsOnlyTheNames(folder.path(), {"from", "to", "kept"}));
}

} // namespace
} // namespace pondlark
