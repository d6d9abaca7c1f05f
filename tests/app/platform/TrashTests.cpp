// The home Trash after a move into it was killed between its info record and the move: the next
// use removes the records of ours whose item never came, and no record of anyone else.
#include "platform/StagingNames.h"
#include "platform/Trash.h"
#include "support/KilledChild.h"
#include "support/TemporaryDirectory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace pondlark {
namespace {

std::set<std::string> namesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void writeRecord(const std::filesystem::path &path, const std::string &extra)
{
    std::ofstream(path) << "[Trash Info]\nPath=/somewhere/x.jpg\nDeletionDate=2024-01-01T00:00:00\n" << extra;
}

QString qPath(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

TEST(TrashKill, DISABLED_MoveKilledWithItsRecordWritten)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    Trash::moveToTrash(folder + QStringLiteral("/photos/IMG_1.jpg"));
}

TEST(TrashTests, AMoveKilledWithItsRecordWrittenLeavesNoRecordAfterTheNextUse)
{
    testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "photos");
    std::ofstream(folder / "photos" / "IMG_1.jpg") << "photo";
    std::ofstream(folder / "photos" / "IMG_2.jpg") << "another";
    std::ofstream(folder / "photos" / "IMG_3.jpg") << "a third";
    ASSERT_TRUE(testing::runKilledChild("TrashKill.DISABLED_MoveKilledWithItsRecordWritten", folder.path(),
                                        WriteCheckpoint::trashRecordWritten));
    const std::filesystem::path info = folder / "data" / "Trash" / "info";
    const std::filesystem::path files = folder / "data" / "Trash" / "files";
    EXPECT_EQ(namesIn(info), std::set<std::string>{"IMG_1.jpg.trashinfo"});
    EXPECT_TRUE(namesIn(files).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "photos" / "IMG_1.jpg"));

    // Beside it: another program's record without its item (in the making, or its own business),
    // ours of a live writer, ours of a gone writer with its item in place, and a gone writer's orphan.
    StagingNames::Owner gone = StagingNames::current();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    gone.processID = std::uint64_t(child);
    const std::string goneOwner = "X-Pondlark-Owner=" + StagingNames::ownerToken(gone).toStdString() + "\n";
    writeRecord(info / "theirs.jpg.trashinfo", "");
    writeRecord(info / "live.jpg.trashinfo",
                "X-Pondlark-Owner=" + StagingNames::ownerToken(StagingNames::current()).toStdString() + "\n");
    writeRecord(info / "kept.jpg.trashinfo", goneOwner);
    std::ofstream(files / "kept.jpg") << "trashed";
    writeRecord(info / "IMG_9.jpg.trashinfo", goneOwner);

    const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(qPath(folder / "data")));
    const Trash::MoveOutcome moved = Trash::moveToTrash(qPath(folder / "photos" / "IMG_2.jpg"));
    ASSERT_TRUE(moved.trashedPath) << moved.errorDescription.toStdString();
    EXPECT_EQ(namesIn(info), (std::set<std::string>{"IMG_2.jpg.trashinfo", "kept.jpg.trashinfo",
                                                     "live.jpg.trashinfo", "theirs.jpg.trashinfo"}));

    // The names the killed moves had taken are free again, also for an orphan that appeared since
    // the Trash was looked through: no "IMG_1-2.jpg".
    writeRecord(info / "IMG_3.jpg.trashinfo", goneOwner);
    for (const char *name : {"IMG_1.jpg", "IMG_3.jpg"}) {
        const Trash::MoveOutcome again = Trash::moveToTrash(qPath(folder / "photos" / name));
        ASSERT_TRUE(again.trashedPath) << again.errorDescription.toStdString();
        EXPECT_EQ(*again.trashedPath, qPath(files / name));
    }
    EXPECT_EQ(namesIn(files), (std::set<std::string>{"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "kept.jpg"}));
    qputenv("XDG_DATA_HOME", previousDataHome);
}

} // namespace
} // namespace pondlark
