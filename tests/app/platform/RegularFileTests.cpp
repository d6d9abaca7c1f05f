// Regular files only: FIFOs, folders and devices are refused without blocking, and what is read
// is the file that was checked.
#include "platform/RegularFile.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

using namespace pondlark;

TEST(RegularFile, OpensOnlyRegularFilesAndReadsWithinThem)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "data.bin").string());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
    }
    const QString fifo = QString::fromStdString((folder / "pipe.jpg").string());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &refused : {fifo, QString::fromStdString(folder.path().string()), QStringLiteral("/dev/zero"),
                                   QString::fromStdString((folder / "missing").string()), QString()})
        EXPECT_FALSE(RegularFile::open(refused)) << refused.toStdString();

    auto file = RegularFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10);
    EXPECT_EQ(file->read(3, 4), QByteArray("3456"));
    EXPECT_EQ(file->read(8, 1'000'000'000), QByteArray("89"));
    EXPECT_EQ(file->read(20, 5), QByteArray());
    EXPECT_FALSE(file->read(-1, 5));

    // The name handed to libraries opens the checked file even after the path has been replaced.
    const QByteArray reopenable = file->reopenablePath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QFile again(QFile::decodeName(reopenable));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("0123456789"));

    QFile device;
    ASSERT_TRUE(file->moveInto(device));
    EXPECT_EQ(device.readAll(), QByteArray("0123456789"));
    EXPECT_EQ(file->descriptor(), -1);
}
