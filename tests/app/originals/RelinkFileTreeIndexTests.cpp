// The relink tree index over a real folder: what a walk leaves out, the maps it fills, progress
// and cancellation, the prefix search and the folder neighbours.
#include "originals/RelinkFileTreeIndex.h"

#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

using testing::urlPaths;

// Builds a tree where five files count: one each in A, B and the root, and two in Trip. The others
// are each there to be left out for a reason of their own.
class RelinkFileTreeIndexTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto &root = directory.path();
        testing::writeBytes(root / "A" / "IMG_1.JPG");
        testing::writeBytes(root / "B" / "img_1.jpg");
        // These two names differ only in letter case, so the fixture needs a file system that
        // keeps them apart. Elsewhere the second write would hit the same file and the count would
        // be four.
        testing::writeBytes(root / "Trip" / "A.jpg");
        testing::writeBytes(root / "Trip" / "a.jpg");
        testing::writeBytes(root / "top.jpg");
        testing::writeBytes(root / ".hidden.jpg");
        testing::writeBytes(root / ".cache" / "inside.jpg");
        testing::writeBytes(root / "Tool.app" / "Contents" / "icon.jpg");
        testing::writeBytes(root / "Own.catalog" / "thumb.jpg");
        testing::writeBytes(root / "Old.plk" / "thumb.jpg");
        // Points back at Trip itself, so a walk that followed folder links would go round in it
        // without end.
        std::filesystem::create_directory_symlink(".", root / "Trip" / "loop");
        // Following this link would count top.jpg a second time, under the name link.jpg.
        std::filesystem::create_symlink(root / "top.jpg", root / "B" / "link.jpg");
    }

    testing::TemporaryDirectory directory;
};

TEST_F(RelinkFileTreeIndexTests, WalkIndexesRegularFilesAndLeavesOutHiddenPackagesLinksAndTheCatalog)
{
    // The catalog is left out because it is passed in as the exclusion, separately from the rules
    // for hidden files.
    const ImportPathExclusion exclusion(testing::fileURL(directory / "Own.catalog"));
    const RelinkFileTreeIndex index(testing::fileURL(directory.path()), exclusion);
    const QString root = QString::fromStdString(directory.path().string());

    EXPECT_EQ(index.fileCount(), 5U);
    EXPECT_EQ(index.directoryCount(), 3); // A, B, Trip
    // One key for the two files whose paths differ in case; both kept.
    const auto collided = index.filesWithRelativePath(QStringLiteral("trip/a.jpg"));
    // Lookup keys ignore letter case, so one key can stand for several files. Callers must expect
    // a list and not a single file.
    ASSERT_EQ(collided.size(), 2U);
    EXPECT_NE(index.path(collided[0]), index.path(collided[1]));
    EXPECT_EQ(urlPaths(index.urlsForBasename(QStringLiteral("IMG_1.jpg"))),
              (QStringList{root + "/A/IMG_1.JPG", root + "/B/img_1.jpg"}));
    // The empty string is the key for the root's own files, here top.jpg alone.
    EXPECT_EQ(index.filesInFolder(QString()).size(), 1U);
    // The folder is looked up by its lowercase key, but the stored relative path keeps the
    // spelling on disk.
    EXPECT_EQ(index.relativePath(index.filesInFolder(QStringLiteral("a")).front()), QStringLiteral("A/IMG_1.JPG"));
    // Names are lowercased and listed once, so five files give three entries.
    EXPECT_EQ(index.sortedBasenames(), (std::vector<QString>{"a.jpg", "img_1.jpg", "top.jpg"}));

    EXPECT_TRUE(index.relativeFolderComponents(testing::fileURL(directory / "top.jpg")).isEmpty());
    EXPECT_EQ(index.relativeFolderComponents(testing::fileURL(directory / "Trip" / "a.jpg")), QStringList{"Trip"});
    // For a file outside the root, all the folders of its path are returned, without the filename.
    EXPECT_EQ(index.relativeFolderComponents(QUrl::fromLocalFile("/elsewhere/x/y.jpg")),
              (QStringList{"elsewhere", "x"}));

    // A root that doesn't exist gives an empty index and no exception.
    const RelinkFileTreeIndex missing(testing::fileURL(directory / "nothing-here"), exclusion);
    EXPECT_EQ(missing.fileCount(), 0U);
}

TEST(RelinkFileTreeIndexProgressTests, ProgressComesEvery500FilesAndACancelledWalkKeepsItsOrderedPart)
{
    testing::TemporaryDirectory directory;
    // Twelve folders of a hundred files make 1200, enough to pass two report marks and stop short
    // of a third.
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 100; ++file)
            testing::writeBytes(directory / "Caf\u00e9" / ("f" + std::to_string(folder)) / ("img" + std::to_string(file) + ".jpg"));
    }
    const ImportPathExclusion exclusion(std::nullopt);
    std::vector<int> reports;
    // A root whose name is not ASCII: its path is longer in bytes than in characters.
    const QUrl root = testing::fileURL(directory / "Caf\u00e9");
    const RelinkFileTreeIndex whole(root, exclusion, [&](int count) { reports.push_back(count); });
    // The last 200 files bring no report, so the final number has to be read from fileCount.
    EXPECT_EQ(reports, (std::vector<int>{500, 1000}));
    EXPECT_EQ(whole.fileCount(), 1200U);
    // The root isn't counted among its own folders; only the twelve below it and their parent's
    // listing matter here.
    EXPECT_EQ(whole.directoryCount(), 12);

    // The walk lists the root's twelve folders first, then each folder's hundred files.
    int asked = 0;
    // The question is asked once for each entry. Twelve go to the folders and 700 to files, and
    // the 713th answer stops the walk, so exactly 700 files are kept.
    const RelinkFileTreeIndex part(root, exclusion, {}, [&] { return ++asked > 12 + 700; });
    EXPECT_EQ(part.fileCount(), 700U);
    EXPECT_EQ(part.directoryCount(), 12);
    const auto &folder = part.filesInFolder(QStringLiteral("f0"));
    ASSERT_EQ(folder.size(), 100U);
    EXPECT_EQ(part.relativePath(folder[1]), QStringLiteral("f0/img1.jpg"));
    // Numbers in names are compared as numbers. In plain text order img10.jpg would stand at this
    // index, ahead of img2.jpg.
    EXPECT_EQ(part.relativePath(folder[2]), QStringLiteral("f0/img2.jpg"));
    EXPECT_EQ(part.relativePath(folder[99]), QStringLiteral("f0/img99.jpg"));
}

TEST(RelinkFileTreeIndexLookupTests, PrefixSearchAndFolderNeighbours)
{
    const QUrl root = QUrl::fromLocalFile("/r");
    // The last two entries name no file and must add neither a file nor a folder.
    QStringList relative{"x/img_1.jpg", "y/img_10.jpeg", "img_2.png", "IMG_3.JPG", "x/other.jpg", "/", ""};
    // The remainder by 4 spreads the files evenly, so folders Trip 0 to Trip 3 hold a hundred
    // each.
    for (int i = 0; i < 400; ++i)
        relative.push_back(QStringLiteral("Trip %1/p%2.jpg").arg(i % 4).arg(i));
    relative.push_back(QStringLiteral("Trip 1/notes.txt"));
    const RelinkFileTreeIndex index = RelinkFileTreeIndex::fromRelativePaths(root, relative);
    // These are x, y and the four Trip folders.
    EXPECT_EQ(index.directoryCount(), 6);

    const QSet<QString> jpegs{"jpg", "jpeg"};
    // The prefix ignores letter case and img_2.png falls to the extension filter. Results follow
    // the lowercase name, not the folder.
    EXPECT_EQ(urlPaths(index.urlsWithBasenamePrefix(QStringLiteral("IMG_"), jpegs)),
              (QStringList{"/r/x/img_1.jpg", "/r/y/img_10.jpeg", "/r/IMG_3.JPG"}));
    // An empty prefix finds nothing, where a plain starts-with test would match every file.
    EXPECT_TRUE(index.urlsWithBasenamePrefix(QString(), jpegs).empty());
    EXPECT_TRUE(index.urlsWithBasenamePrefix(QStringLiteral("img_"), {}).empty());

    RelinkCatalogEntry entry;
    entry.recordedPath = QStringLiteral("/Volumes/Old/Trip 1/lost.JPEG");
    // Trip 1 supplies only a hundred pictures, so a limit of 300 has to be filled from the
    // similarly named folders. The recorded JPEG extension also accepts files ending in jpg.
    const std::vector<QUrl> neighbours = index.folderNeighbourCandidates(entry, 300);
    ASSERT_EQ(neighbours.size(), 300U);
    // The equal folder first, then the numbered likes in key order; never the root's own files.
    EXPECT_TRUE(neighbours.front().path().startsWith(QStringLiteral("/r/Trip 1/")));
    EXPECT_TRUE(neighbours[100].path().startsWith(QStringLiteral("/r/Trip 0/")));
    // notes.txt lies in the best matching folder, yet its extension is not of the recorded kind.
    for (const QUrl &url : neighbours)
        EXPECT_FALSE(url.path().endsWith(QStringLiteral(".txt")));
    EXPECT_TRUE(index.folderNeighbourCandidates(entry, 0).empty());
    entry.recordedPath = QStringLiteral("/Volumes/Old/Trip 1/README");
    // The recorded name has no extension to compare by, so even the folder of the same name offers
    // nothing.
    EXPECT_TRUE(index.folderNeighbourCandidates(entry, 300).empty());
}

} // namespace
} // namespace pondlark
