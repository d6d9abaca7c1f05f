// Copying into a new file: the bytes arrive whole, an occupied destination is left alone, and a
// copy that cannot be finished leaves nothing.
#include "platform/FileMoves.h"

#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/resource.h>

namespace pondlark {
namespace {

QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

QByteArray contents(const std::filesystem::path &path)
{
    QFile file(qPath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FileCopyTests, CopiesIntoANewFileOnly)
{
    testing::TemporaryDirectory folder;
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
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 50'000;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto failure = copyToNewFile(qPath(folder.path() / "from"), qPath(folder.path() / "to"));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorNumber, EFBIG);
    EXPECT_FALSE(failure->description.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "to"));
}

} // namespace
} // namespace pondlark
