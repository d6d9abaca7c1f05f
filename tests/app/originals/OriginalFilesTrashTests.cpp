// Originals to the Trash and back, file by file: a failure among several keeps the order and
// leaves the others alone, and a Trash emptied before the undo fails only the files it held.
#include "originals/OriginalFilesTrash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Moves real files to the Trash and restores them, inside a temporary directory. The fixture
// points XDG_DATA_HOME there for the length of each test, since the freedesktop.org Trash of the
// home directory lives under that path, and puts the saved value back afterwards. The tests hand
// targets of item ID and path to the move, read its receipts and failures, and the second feeds
// the receipts to the restore.
class OriginalFilesTrashRows : public ::testing::Test {
protected:
    OriginalFilesTrashRows()
    {
        // Must be read before the next line overwrites it, as the destructor needs the old value.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
        QDir().mkpath(temporary.filePath(QStringLiteral("photos")));
    }
    ~OriginalFilesTrashRows() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    // Only builds the path, so a test can name a photo that does not exist.
    QString photo(const QString &name) const { return temporary.filePath(QStringLiteral("photos/") + name); }
    // Creates the photo with its own name as content. The local QFile closes on return, so the
    // data is written out before the caller uses the path.
    QString write(const QString &name)
    {
        QFile file(photo(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        return photo(name);
    }

    QTemporaryDir temporary;
    QByteArray previousDataHome;
};

TEST_F(OriginalFilesTrashRows, ThreeFilesTheSecondFailingKeepTheirOrder)
{
    const OriginalFilesTrash::Target a{Uuid::random(), write(QStringLiteral("a.jpg"))};
    // Uses photo() instead of write(): with no file at this path, the middle move has to fail.
    const OriginalFilesTrash::Target b{Uuid::random(), photo(QStringLiteral("b.jpg"))};
    const OriginalFilesTrash::Target c{Uuid::random(), write(QStringLiteral("c.jpg"))};
    const OriginalFilesTrash::Moved moved = OriginalFilesTrash::moveToTrash({a, b, c});

    // Receipts hold successes only, so c follows a directly at index 1, and b appears only among
    // the failures.
    ASSERT_EQ(moved.receipts.size(), 2u);
    EXPECT_EQ(moved.receipts[0].originalPath, a.path);
    EXPECT_EQ(moved.receipts[1].originalPath, c.path);
    EXPECT_EQ(moved.receipts[0].itemIDs, std::unordered_set<Uuid>{a.itemID});
    ASSERT_EQ(moved.failures.size(), 1u);
    EXPECT_EQ(moved.failures[0].itemIDs, std::unordered_set<Uuid>{b.itemID});
    EXPECT_FALSE(moved.failures[0].message.isEmpty());
    EXPECT_FALSE(QFile::exists(a.path));
    EXPECT_FALSE(QFile::exists(c.path));
}

TEST_F(OriginalFilesTrashRows, ATrashEmptiedBeforeTheUndoFailsOnlyItsFiles)
{
    const Uuid first = Uuid::random();
    const Uuid shared = Uuid::random();
    const QString a = write(QStringLiteral("a.jpg"));
    const QString c = write(QStringLiteral("c.jpg"));
    // Two items share a.jpg, so three targets give two receipts: the file is moved once and its
    // receipt stands for both IDs.
    const OriginalFilesTrash::Moved moved =
        OriginalFilesTrash::moveToTrash({{first, a}, {shared, a}, {Uuid::random(), c}});
    ASSERT_EQ(moved.receipts.size(), 2u);
    // The trashed path is optional and is dereferenced below, so the test stops here if it is
    // absent.
    ASSERT_TRUE(moved.receipts[0].trashedPath);
    // The Trash is emptied of a.jpg.
    ASSERT_TRUE(QFile::remove(*moved.receipts[0].trashedPath));

    const OriginalFilesTrash::Restoration restoration = OriginalFilesTrash::restore(moved.receipts);
    ASSERT_EQ(restoration.failures.size(), 1u);
    // The single failure for a.jpg names both items that shared it.
    EXPECT_EQ(restoration.failures[0].itemIDs, (std::unordered_set<Uuid>{first, shared}));
    ASSERT_EQ(restoration.restored.size(), 1u);
    EXPECT_EQ(restoration.restored[0].originalPath, c);
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_FALSE(QFile::exists(a));
}

} // namespace
} // namespace pondlark
