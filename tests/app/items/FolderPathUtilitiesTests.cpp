// Folder names, path containment and re-basing, Trash put-back, window width and image zoom.
#include "items/FolderPaths.h"
#include "originals/TrashPutBack.h"
#include "platform/Trash.h"
#include "preview/MediaImageZoom.h"
#include "settings/ProductVersionName.h"
#include "window/MainWindowLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pondlark {
namespace {

// Checks path and name helpers by value, and the Trash code on real files. The plain tests pass
// literal inputs and compare exact results, so a changed rule or sentence shows up here. The Trash
// tests share a fixture that points XDG_DATA_HOME into a temporary folder, move files there
// through Trash::moveToTrash, then hand the returned trashedPath and the original path to the
// put-back calls. Layout and zoom are checked as plain arithmetic, with settings read from a
// temporary file.
TEST(FolderPathUtilitiesTests, NamesAndPaths)
{
    // An empty second part adds no trailing space.
    EXPECT_EQ(productVersionDisplayName("2.1", ""), QStringLiteral("Pondlark 2.1"));
    EXPECT_EQ(productVersionDisplayName("2.1", "Beta 1"), QStringLiteral("Pondlark 2.1 Beta 1"));
    // Surrounding whitespace, the newline included, is trimmed before the name is judged, so a
    // name of spaces alone ends up refused below like one holding a slash or colon.
    EXPECT_EQ(validatedFolderName(" Holiday \n"), QStringLiteral("Holiday"));
    for (const char *bad : {"   ", "a/b", "a:b"})
        EXPECT_EQ(validatedFolderName(bad), std::nullopt) << bad;

    EXPECT_TRUE(isSameOrDescendantPath("/Photos/2024/Trip", "/Photos/2024"));
    // A bare prefix test would accept this, since "/Photos/20245" starts with "/Photos/2024"; the
    // match has to end at a path separator.
    EXPECT_FALSE(isSameOrDescendantPath("/Photos/20245", "/Photos/2024"));
    EXPECT_TRUE(isSameOrDescendantPath("/Photos/2024/", "/Photos/2024"));
    EXPECT_FALSE(isSameOrDescendantPath("/Photos/2024/Trip", "/photos/2024")) << "names are exact here";
    // The first path spells each accented letter as a base letter plus U+0301, so the comparison
    // must treat canonically equivalent spellings as one name even though letter case stays exact.
    EXPECT_TRUE(
        isSameOrDescendantPath(QStringLiteral("/Fotos/E\u0301te\u0301/a.jpg"), QStringLiteral("/Fotos/Été")));
    // The root already ends in a slash. Appending another before the prefix test would look for
    // "//" and miss every ordinary path.
    EXPECT_TRUE(isSameOrDescendantPath("/a", "/"));

    // The part after the old root, "/Trip/a.jpg", is carried over to the new one. The root itself
    // becomes exactly the new root, and a path outside it keeps its place and is only cleaned.
    EXPECT_EQ(rebasedPath("/Photos/2024/Trip/a.jpg", "/Photos/2024", "/Archive/2024"),
              QStringLiteral("/Archive/2024/Trip/a.jpg"));
    EXPECT_EQ(rebasedPath("/Photos/2024", "/Photos/2024", "/Archive/2024"), QStringLiteral("/Archive/2024"));
    EXPECT_EQ(rebasedPath("/Music/./x", "/Photos/2024", "/Archive/2024"), QStringLiteral("/Music/x"));

    // Paths already clean are given back without cleaning; every other one is cleaned as Qt does.
    for (const char *path : {"/", "//", "/a", "/a/", "/a//b", "//a", "/a/.", "/a/./b", "/a/..", "/a/../b", "/a/.b",
                             "/a/..b", "/a/b.", "/.", "/..", "a", "a/b", "./a", "../a", ".", "", "/a b/c.jpg",
                             "/a\\b", "/caf\u00E9/x"})
        EXPECT_EQ(standardizedPath(QString::fromUtf8(path)), QDir::cleanPath(QString::fromUtf8(path))) << path;

    EXPECT_TRUE(containsOnlyHiddenEntries({".DS_Store", ".hidden"}));
    EXPECT_FALSE(containsOnlyHiddenEntries({".DS_Store", ".hidden", "photo.jpg"}));
    // An empty listing counts as only hidden entries, as nothing visible contradicts it.
    EXPECT_TRUE(containsOnlyHiddenEntries({}));
}

// Gives each test its own Trash and a photos/Trip folder holding an empty a.jpg. The environment
// variable belongs to the whole process, so it is saved, redirected and put back around each test,
// while the temporary folder is deleted with the fixture object.
class TrashPutBackTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporary.isValid());
        // Must be read before the override below, or TearDown would put back the temporary path.
        previous = qgetenv("XDG_DATA_HOME");
        // The data folder does not exist yet: the Trash layer must make it, not trash locally.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(QDir().mkpath(temporary.filePath(QStringLiteral("photos/Trip"))));
        QFile file(temporary.filePath(QStringLiteral("photos/Trip/a.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previous); }

    QTemporaryDir temporary;
    QByteArray previous;
};

// The quick local path of a file URL is the one QUrl gives, whatever the URL holds.
TEST(FolderPathUtilitiesTests, ALocalFilePathIsTheOneQUrlGives)
{
    const QUrl withQuery(QStringLiteral("file:///a/b.jpg?x=1"));
    // The cases cover what makes the path differ from the URL's text: percent escapes are decoded,
    // a query or fragment is dropped, a host comes back as a leading "//server", and a scheme
    // other than file yields an empty path.
    for (const QUrl &url :
         {QUrl::fromLocalFile(QStringLiteral("/Photos/IMG 1.jpg")),
          QUrl::fromLocalFile(QStringLiteral("/Photos/100%.jpg")),
          QUrl::fromLocalFile(QStringLiteral("/Photos/Caf\u00e9 #2?.jpg")),
          QUrl(QStringLiteral("file:///Photos/a%2Fb.jpg")), QUrl(QStringLiteral("file:///x%41.jpg")),
          QUrl(QStringLiteral("file://server/share/a.jpg")), withQuery,
          QUrl(QStringLiteral("file:///a/b.jpg#part")), QUrl(QStringLiteral("https://host/a.jpg")),
          QUrl::fromLocalFile(QStringLiteral("//twice/a.jpg")), QUrl()})
        EXPECT_EQ(localFilePath(url), url.toLocalFile()) << url.toString().toStdString();
    // Plain here means a file URL with neither host nor query, as the next two checks show.
    EXPECT_TRUE(isPlainLocalFileURL(QUrl::fromLocalFile(QStringLiteral("/Photos/a.jpg"))));
    EXPECT_FALSE(isPlainLocalFileURL(withQuery));
    EXPECT_FALSE(isPlainLocalFileURL(QUrl(QStringLiteral("file://server/share/a.jpg"))));
}

TEST_F(TrashPutBackTests, PutBackRefusesAnOccupiedPlace)
{
    const QString original = temporary.filePath(QStringLiteral("photos/Trip"));
    const Trash::MoveOutcome trashed = Trash::moveToTrash(original);
    ASSERT_TRUE(trashed.trashedPath) << trashed.errorDescription.toStdString();
    EXPECT_TRUE(trashed.trashedPath->startsWith(temporary.filePath(QStringLiteral("data/Trash/files/"))));
    EXPECT_FALSE(fileOrLinkExists(original));

    // The blocker is an empty folder on purpose: a POSIX rename replaces an empty directory
    // silently, so the refusal has to come from a check made before the move.
    ASSERT_TRUE(QDir().mkpath(original));
    const auto occupied = putBackFromTrash(*trashed.trashedPath, original);
    EXPECT_EQ(trashRestoreFailureText(occupied),
              QStringLiteral(
                  "Something already exists at its original location. Its files are still in the Trash."));
    // A refused put-back must leave the trashed folder whole, because the later attempts reuse the
    // same trashedPath.
    EXPECT_TRUE(QFileInfo::exists(*trashed.trashedPath + QStringLiteral("/a.jpg")));

    const auto parentGone =
        putBackFromTrash(*trashed.trashedPath, temporary.filePath(QStringLiteral("gone/Trip")));
    EXPECT_EQ(
        trashRestoreFailureText(parentGone),
        QStringLiteral("Its original parent folder no longer exists. Its files are still in the Trash."));

    ASSERT_TRUE(QDir(original).removeRecursively());
    EXPECT_EQ(putBackFromTrash(*trashed.trashedPath, original), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(original + QStringLiteral("/a.jpg")));
    // The original place is occupied again by now, yet the missing Trash entry decides the
    // message, so the source has to be looked at before the destination.
    EXPECT_EQ(trashRestoreFailureText(putBackFromTrash(*trashed.trashedPath, original)),
              QStringLiteral("The Trash may have been emptied."));
}

// Moved directly or through Qt, files of one name from two folders (and one with a space and no
// extension) land under distinct names, each with its info file naming where it came from, and
// go back with their info files removed.
TEST_F(TrashPutBackTests, SameNamesLandApartWithTheirInfoFiles)
{
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        Trash::setMovesIntoHomeTrashDirectly(direct);
        QStringList originals;
        for (const QString &relative : {QStringLiteral("photos/One/a.jpg"), QStringLiteral("photos/Two/a.jpg"),
                                         QStringLiteral("photos/Two/read me")}) {
            originals.append(temporary.filePath(relative));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(originals.last()).path()));
            QFile file(originals.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QStringList landed;
        for (const QString &original : originals) {
            const Trash::MoveOutcome trashed = Trash::moveToTrash(original);
            ASSERT_TRUE(trashed.trashedPath) << trashed.errorDescription.toStdString();
            EXPECT_FALSE(fileOrLinkExists(original));
            const QFileInfo inTrash(*trashed.trashedPath);
            EXPECT_EQ(inTrash.path(), temporary.filePath(QStringLiteral("data/Trash/files")));
            // The info file carries the full name in the Trash, extension included, so a.jpg is
            // paired with a.jpg.trashinfo.
            QFile info(temporary.filePath(QStringLiteral("data/Trash/info/")) + inTrash.fileName() +
                       QStringLiteral(".trashinfo"));
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            const QByteArray record = info.readAll();
            EXPECT_TRUE(record.startsWith("[Trash Info]\n")) << record.toStdString();
            // Qt writes the path as it is, the direct move percent-encoded; both read back the same.
            const qsizetype start = record.indexOf("\nPath=") + 6;
            // The value starts 6 bytes past the match, the length of "\nPath=", and runs to the
            // next newline. Decoding turns "read%20me" into "read me" and leaves an already plain
            // "read me" alone.
            EXPECT_EQ(QUrl::fromPercentEncoding(record.mid(start, record.indexOf('\n', start) - start)), original);
            EXPECT_TRUE(record.contains("\nDeletionDate=")) << record.toStdString();
            landed.append(*trashed.trashedPath);
        }
        EXPECT_NE(landed[0], landed[1]);
        for (qsizetype index = 0; index < landed.size(); ++index) {
            EXPECT_EQ(Trash::putBack(landed[index], originals[index]), std::nullopt);
            EXPECT_TRUE(fileOrLinkExists(originals[index]));
            // Clears the restored file so the second round starts without leftovers from the
            // first.
            ASSERT_TRUE(QFile::remove(originals[index]));
        }
        EXPECT_TRUE(QDir(temporary.filePath(QStringLiteral("data/Trash/info")))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
    // The last round left the switch off, and it is not part of the fixture, so it is set back by
    // hand.
    Trash::setMovesIntoHomeTrashDirectly(true);
}

TEST_F(TrashPutBackTests, DanglingLinkCountsAsOccupied)
{
    const QString link = temporary.filePath(QStringLiteral("link"));
    // The target is never created. QFileInfo::exists follows links and would report false here, so
    // the link itself has to be tested, or a put-back could overwrite it.
    ASSERT_TRUE(QFile::link(temporary.filePath(QStringLiteral("nowhere")), link));
    EXPECT_TRUE(fileOrLinkExists(link));
    EXPECT_EQ(putBackFromTrash(temporary.filePath(QStringLiteral("photos/Trip/a.jpg")), link)->kind,
              TrashPutBackFailure::Kind::originalLocationOccupied);
    EXPECT_EQ(trashRestoreFailureText(
                  TrashPutBackFailure{TrashPutBackFailure::Kind::moveFailed, "Permission denied."}),
              QStringLiteral("Permission denied. Its files are still in the Trash."));
}

TEST(MainWindowLayoutTests, MinimumWidth)
{
    EXPECT_EQ(mainWindowMinimumWidth(true, true, 216, 280), 1080);
    // 400 + 500 leaves 346 for the rest of the window. The next case sums to 1100 but gives 1426,
    // not 1446, so the widths are limited before being added. Small or hidden panes fall back to
    // 1080.
    EXPECT_EQ(mainWindowMinimumWidth(true, true, 400, 500), 1246);
    EXPECT_EQ(mainWindowMinimumWidth(true, true, 1000, 100), 1426);
    EXPECT_EQ(mainWindowMinimumWidth(false, false, 840, 1240), 1080);
    EXPECT_EQ(mainWindowMinimumWidth(true, false, 840, 0), 1173);

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    // A missing value reads as true, and so does text that is no boolean, as "sometimes" below;
    // only a stored false turns it off.
    EXPECT_TRUE(includesItemsInSubfolders(defaults));
    defaults.setBool(QStringLiteral("includesItemsInSubfolders"), false);
    EXPECT_FALSE(includesItemsInSubfolders(defaults));
    defaults.setString(QStringLiteral("includesItemsInSubfolders"), QStringLiteral("sometimes"));
    EXPECT_TRUE(includesItemsInSubfolders(defaults));
}

TEST(MediaImageZoomTests, Bounds)
{
    MediaImageZoom zoom;
    zoom.viewSize = {1000, 800};
    zoom.isAvailable = true;
    zoom.imagePixelSize = QSizeF(4000, 2000);
    // The tighter ratio wins: 1000/4000 = 0.25 against 800/2000 = 0.4, giving 1000 by 500.
    EXPECT_EQ(zoom.fittedSize(), QSizeF(1000, 500));
    EXPECT_DOUBLE_EQ(zoom.maximumScale(), 6);
    // At scale 2 the image is 2000 by 1000, so it overhangs the view by (2000 - 1000) / 2 = 500
    // sideways and (1000 - 800) / 2 = 100 vertically; the offset is held to that, sign kept.
    EXPECT_EQ(zoom.clampedOffset({900, -300}, 2), QSizeF(500, -100));

    zoom.imagePixelSize = QSizeF(12000, 6000);
    // The fitted width is still 1000, so 8.192 lets the image grow to 8192 wide, short of the 12
    // that its full 12000 pixels would need. The smaller image above stays at 6, though its own
    // pixels need only 4.
    EXPECT_DOUBLE_EQ(zoom.maximumScale(), 8.192);
    zoom.isAvailable = false;
    EXPECT_DOUBLE_EQ(zoom.maximumScale(), 1);

    zoom.isAvailable = true;
    zoom.imagePixelSize.reset();
    EXPECT_DOUBLE_EQ(zoom.maximumScale(), 6);
    EXPECT_EQ(zoom.clampedOffset({40, 40}, 1), QSizeF(0, 0));

    // A view without width must not lead to a division by zero: the limit stays at 6, and size and
    // offset collapse to zero.
    zoom.viewSize = {0, 800};
    zoom.imagePixelSize = QSizeF(4000, 2000);
    EXPECT_DOUBLE_EQ(zoom.maximumScale(), 6);
    EXPECT_EQ(zoom.fittedSize(), QSizeF(0, 0));
    EXPECT_EQ(zoom.clampedOffset({40, 40}, 3), QSizeF(0, 0));
}

} // namespace
} // namespace pondlark
