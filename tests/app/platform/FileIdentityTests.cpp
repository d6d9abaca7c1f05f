// Which file a name holds and on which file system, by what outlasts a remount: a file system's
// name where it has one, its device number only where it has none.
#include "platform/FileIdentity.h"

#include "support/LoopMountedDisk.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace pondlark;
namespace fs = std::filesystem;

namespace {

// Entered as the test program loads, before it starts a thread (see LoopMountedDisk).
[[maybe_unused]] const bool ownMounts = pondlark::testing::privateMountsRefusal().empty();

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace

TEST(FileIdentity, AFileSystemIsToldByItsNameWhereBothRecordOneAndByItsDeviceOnlyWhereNot)
{
    const QString disk = QStringLiteral("uuid:107ae0b15690f24e8ea8b4e2d60899f8");
    const QString other = QStringLiteral("uuid:00000000000000000000000000000001");
    struct Case {
        const char *what;
        FileIdentity recorded;
        FileIdentity now;
        bool sameFile;
    };
    const Case cases[] = {
        {"the same disk mounted again under another device number", {1792, 12, 5, std::nullopt, disk},
         {1793, 12, 5, std::nullopt, disk}, true},
        {"another disk under the device number the first had", {1792, 12, 5, std::nullopt, disk},
         {1792, 12, 5, std::nullopt, other}, false},
        {"a journal written before file systems were named", {1792, 12, 5}, {1792, 12, 5, std::nullopt, disk}, true},
        {"no name on either side and another device number", {1792, 12, 5}, {1793, 12, 5}, false},
        {"a new file given the freed number", {1792, 12, 5, std::nullopt, disk}, {1793, 12, 6, std::nullopt, disk},
         false},
        {"another inode", {1792, 12, 5, std::nullopt, disk}, {1792, 13, 5, std::nullopt, disk}, false},
        {"another generation", {1792, 12, std::nullopt, 7, disk}, {1792, 12, std::nullopt, 8, disk}, false},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(test.recorded.isSameFileAs(test.now), test.sameFile) << test.what;
        EXPECT_EQ(test.now.isSameFileAs(test.recorded), test.sameFile) << test.what;
    }
}

TEST(FileIdentity, AFileAndItsFolderAreNamedByTheirFileSystemAndALinkIsDescribedItself)
{
    pondlark::testing::TemporaryDirectory folder;
    const fs::path file = folder / "a.jpg";
    QFile(qPath(file)).open(QIODevice::WriteOnly);
    fs::create_symlink(file, folder / "link.jpg");

    const std::optional<FileIdentity> identity = FileIdentity::of(qPath(file));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->fileSystem, fileSystemIdentity(QFile::encodeName(qPath(folder.path()))));
    if (identity->fileSystem) {
        EXPECT_TRUE(identity->fileSystem->startsWith(u"uuid:") || identity->fileSystem->startsWith(u"fsid:"));
    }
    const std::optional<FileIdentity> link = FileIdentity::of(qPath(folder / "link.jpg"));
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isSameFileAs(*identity));
    EXPECT_FALSE(FileIdentity::of(qPath(folder / "missing.jpg")));
}

TEST(FileIdentity, AFolderIsReachableOnlyWhereItIsAFolderOnTheFileSystemRecordedAndWritableToo)
{
    pondlark::testing::TemporaryDirectory folder;
    const fs::path photos = folder / "photos";
    fs::create_directories(photos);
    const fs::path file = photos / "a.jpg";
    QFile(qPath(file)).open(QIODevice::WriteOnly);
    const std::optional<FileIdentity> recorded = FileIdentity::of(qPath(file));
    ASSERT_TRUE(recorded);

    EXPECT_EQ(folderReach(qPath(photos), recorded), FolderReach::writable);
    EXPECT_EQ(folderReach(qPath(photos), std::nullopt), FolderReach::writable);
    EXPECT_EQ(folderReach(qPath(folder / "missing"), recorded), FolderReach::unreachable);
    EXPECT_EQ(folderReach(qPath(file), recorded), FolderReach::unreachable);
    EXPECT_EQ(folderReach(QString(), recorded), FolderReach::unreachable);

    // Another file system than the one recorded, as an empty mount point is its parent's.
    FileIdentity elsewhere = *recorded;
    elsewhere.device += 1;
    if (elsewhere.fileSystem)
        elsewhere.fileSystem = QStringLiteral("uuid:00000000000000000000000000000001");
    EXPECT_EQ(folderReach(qPath(photos), elsewhere), FolderReach::unreachable);
    // The same file system under another device number, as after a remount, where it is named.
    if (recorded->fileSystem) {
        FileIdentity remounted = *recorded;
        remounted.device += 1;
        EXPECT_EQ(folderReach(qPath(photos), remounted), FolderReach::writable);
    }

    // Searchable but not writable, and not searchable, to a user who is not its owner.
    fs::permissions(folder.path(), fs::perms::all);
    ::chmod(photos.c_str(), 0555);
    const fs::path closed = folder / "closed";
    fs::create_directories(closed);
    ::chmod(closed.c_str(), 0700);
    pondlark::testing::runUnprivileged([&] {
        EXPECT_EQ(folderReach(qPath(photos), recorded), FolderReach::readOnly);
        EXPECT_EQ(folderReach(qPath(closed), std::nullopt), FolderReach::unreachable);
    });
    ::chmod(photos.c_str(), 0755);
    EXPECT_EQ((AwayFolder{QStringLiteral("/mnt/photos"), false}.text()),
              QStringLiteral("/mnt/photos, which cannot be reached"));
    EXPECT_EQ((AwayFolder{QStringLiteral("/mnt/photos"), true}.text()),
              QStringLiteral("/mnt/photos, which cannot be written"));
}

// A real disk: its folders are there while it is mounted, on whatever device it comes back on; its
// empty mount point is not, though it is a folder that can be searched and written; read-only, it
// is there but cannot be written.
TEST(FileIdentity, ADiskIsTheSameUnderAnotherDeviceNumberAndItsEmptyMountPointIsAway)
{
    pondlark::testing::TemporaryDirectory folder;
    pondlark::testing::LoopMountedDisk disk(folder.path(), folder / "mnt");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    const fs::path photos = disk.mountPoint() / "photos";
    fs::create_directories(photos);
    QFile(qPath(photos / "a.jpg")).open(QIODevice::WriteOnly);
    const std::optional<FileIdentity> file = FileIdentity::of(qPath(photos / "a.jpg"));
    const std::optional<FileIdentity> root = FileIdentity::of(qPath(disk.mountPoint()));
    ASSERT_TRUE(file && root);
    ASSERT_TRUE(file->fileSystem) << "an ext4 disk is named by its UUID";
    EXPECT_EQ(folderReach(qPath(photos), file), FolderReach::writable);

    ASSERT_TRUE(disk.unmount()) << disk.error();
    EXPECT_EQ(folderReach(qPath(disk.mountPoint()), root), FolderReach::unreachable);
    EXPECT_EQ(folderReach(qPath(disk.mountPoint()), std::nullopt), FolderReach::writable);
    EXPECT_EQ(folderReach(qPath(photos), file), FolderReach::unreachable);

    ASSERT_TRUE(disk.mountOnAnotherDevice()) << disk.error();
    const std::optional<FileIdentity> back = FileIdentity::of(qPath(photos / "a.jpg"));
    ASSERT_TRUE(back);
    EXPECT_NE(back->device, file->device);
    EXPECT_TRUE(back->isSameFileAs(*file));
    EXPECT_EQ(folderReach(qPath(photos), file), FolderReach::writable);
    EXPECT_EQ(folderReach(qPath(disk.mountPoint()), root), FolderReach::writable);

    ASSERT_TRUE(disk.remountReadOnly()) << disk.error();
    EXPECT_EQ(folderReach(qPath(photos), file), FolderReach::readOnly);
    ASSERT_TRUE(disk.remountWritable()) << disk.error();
    EXPECT_EQ(folderReach(qPath(photos), file), FolderReach::writable);
}
