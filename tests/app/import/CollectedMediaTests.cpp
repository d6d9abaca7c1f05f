// The walk of chosen files and folders, the exclusion rule, the new item of a file and the
// visibility note.
#include "import/CollectedMediaURL.h"
#include "import/ImportDiscoveryOrdering.h"
#include "items/ImportPathExclusion.h"
#include "platform/FileValues.h"

#include "ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

// Runs the walk over real temporary folders and compares the files, folder paths, dates and
// reports it gives with expected values; the exclusion rule, the item made from a file and the
// visibility note are checked beside it without a walk. Most walks go through collect, which
// passes no report callbacks and a stop check that never fires, while the tests of progress and
// stopping call collectMediaURLs themselves. The two large walks create files in one order and
// pass their expected list through ImportDiscoveryOrdering before comparing, since the walk's
// result is ordered too.
std::optional<CollectedMedia> collect(const QList<QUrl> &urls, const ImportPathExclusion &exclusion)
{
    return collectMediaURLs(urls, exclusion, {}, {}, [] { return false; });
}

// Works on the path text alone, so a listed file that does not exist keeps its place in the
// result. The root has to be spelled as it is in the file URLs.
QStringList relativePaths(const CollectedMedia &media, const fs::path &root)
{
    QStringList paths;
    for (const CollectedMediaURL &file : media.files)
        paths.append(QString::fromStdString(fs::path(file.url.toLocalFile().toStdString()).lexically_relative(root).string()));
    return paths;
}

TEST(ImportPathExclusionTests, ExcludesThePackageItsInsideAndEveryBundle)
{
    const ImportPathExclusion exclusion(QUrl::fromLocalFile(QStringLiteral("/pkg/path")));
    // The package matches by whole path components: /pkg/pathology begins with the same text as
    // /pkg/path but is another folder. Bundles are recognised at each level of the path and
    // whatever the case of their extension, as Old.APP shows.
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("/pkg/path"), true},
        {QStringLiteral("/pkg/path/x.jpg"), true},
        {QStringLiteral("/pkg/pathology/a.jpg"), false},
        {QStringLiteral("/x/a.lrcat"), true},
        {QStringLiteral("/x/Library.photoslibrary/Masters/a.jpg"), true},
        {QStringLiteral("/x/Old.APP/a.jpg"), true},
        {QStringLiteral("/x/photos/a.jpg"), false},
        // A catalog named on the Mac in decomposed form is the same package.
        {QStringLiteral("/pkg/path/e\u0301.jpg"), true},
    };
    for (const auto &[path, excluded] : cases)
        EXPECT_EQ(exclusion.excludesPath(path), excluded) << path.toStdString();
    // Without a package the location rule falls away: the same path was excluded by the package
    // above.
    EXPECT_FALSE(ImportPathExclusion(std::nullopt).excludesPath(QStringLiteral("/pkg/path/x.jpg")));
    EXPECT_EQ(ImportPathExclusion::excludedBundleExtensions().size(), 26);
    // A path Qt reads as a host name gives no package rather than an empty one that matches nothing.
    EXPECT_EQ(ImportPathExclusion(QUrl::fromLocalFile(QStringLiteral("///Users/m"))).catalogPackageURL, std::nullopt);

    // The package is named with e and a combining accent, the paths below with the single
    // character U+00E9. Their code units differ, so they match only once both are in one Unicode
    // form.
    const ImportPathExclusion decomposed(QUrl::fromLocalFile(QStringLiteral("/Cafe\u0301.plk2")));
    EXPECT_TRUE(decomposed.excludesPath(QStringLiteral("/Caf\u00e9.plk2/a.jpg")));
    EXPECT_TRUE(decomposed.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/Caf\u00e9.plk2"))));
    // A folder is judged by its own name here. A bundle extension is enough to skip it, an unknown
    // ending such as .trip is not, and the backup folder's name has to match in full, so "Pondlark
    // Backups 2" is walked.
    EXPECT_TRUE(exclusion.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/x/Old.APP"))));
    EXPECT_TRUE(exclusion.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/x/Talk.key"))));
    EXPECT_FALSE(exclusion.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/x/2024.trip"))));
    EXPECT_TRUE(exclusion.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/x/Pondlark Backups"))));
    EXPECT_FALSE(exclusion.shouldSkipDirectory(QUrl::fromLocalFile(QStringLiteral("/x/Pondlark Backups 2"))));
}

TEST(CollectedMediaTests, WalksChosenFoldersButNoPackagesBackupsHiddenEntriesOrOtherFiles)
{
    TemporaryDirectory folder;
    const fs::path chosen = folder / "Shoot.lrdata"; // a chosen folder is walked whatever its name
    writeBytes(chosen / "IMG_0001.JPG");
    writeBytes(chosen / "notes.txt");
    writeBytes(chosen / ".photo.jpg");
    writeBytes(chosen / ".cache/a.jpg");
    writeBytes(chosen / "Old.APP/Contents/b.jpg");
    writeBytes(chosen / "Catalog.plk/thumbnails/c.jpg");
    writeBytes(chosen / "Pondlark Backups/2026-01-02 10.11.12/IMG_0001.JPG");
    writeBytes(chosen / "Sub/d.dng");
    writeBytes(chosen / "Sub/Deeper/e.mp4");
    // This link leads back to the chosen folder, so following it would come round to the same
    // files again. Neither it nor the link to a file below appears in the expected list.
    fs::create_directory_symlink(chosen, chosen / "Sub/loop");
    fs::create_symlink(chosen / "IMG_0001.JPG", chosen / "link.jpg");
    // A pipe with a photo's name has to be turned down by its type: an ordinary blocking open for
    // reading would wait until something opened it for writing.
    ASSERT_EQ(::mkfifo((chosen / "pipe.jpg").c_str(), 0600), 0);

    const ImportPathExclusion exclusion(fileURL(folder / "Other.plk"));
    const std::optional<CollectedMedia> media = collect({fileURL(chosen), fileURL(chosen / "Sub")}, exclusion);
    ASSERT_TRUE(media);
    // Sub is chosen beside its parent, so its files are reached twice and listed twice, each pair
    // side by side because the list is ordered as a whole. The folder paths below name each folder
    // once.
    EXPECT_EQ(relativePaths(*media, chosen),
              (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("Sub/d.dng"), QStringLiteral("Sub/d.dng"),
                           QStringLiteral("Sub/Deeper/e.mp4"), QStringLiteral("Sub/Deeper/e.mp4")}));
    EXPECT_EQ(media->folderPaths, (QStringList{qpath(chosen), qpath(chosen / "Sub"), qpath(chosen / "Sub/Deeper")}));
    EXPECT_TRUE(media->files[0].dates.modifiedAt);
}

TEST(CollectedMediaTests, TakesChosenFilesAsTheyAreUnlessTheyLieInsideAPackage)
{
    TemporaryDirectory folder;
    writeBytes(folder / ".photo.jpg");
    writeBytes(folder / "Catalog.plk/a.jpg");
    writeBytes(folder / "Library.photoslibrary/Masters/b.jpg");
    writeBytes(folder / "notes.txt");
    const ImportPathExclusion exclusion(fileURL(folder / "Catalog.plk"));
    const std::optional<CollectedMedia> media =
        collect({fileURL(folder / ".photo.jpg"), fileURL(folder / "gone.jpg"), fileURL(folder / "Catalog.plk/a.jpg"),
                 fileURL(folder / "Library.photoslibrary/Masters/b.jpg"), fileURL(folder / "notes.txt")},
                exclusion);
    ASSERT_TRUE(media);
    // The hidden-name rule is for entries found by a walk: the chosen .photo.jpg is kept. The
    // missing file is kept as well, with empty dates, while the text file and the two files inside
    // packages are dropped.
    EXPECT_EQ(relativePaths(*media, folder.path()), (QStringList{QStringLiteral(".photo.jpg"), QStringLiteral("gone.jpg")}));
    EXPECT_EQ(media->files[1].dates, FilesystemDateValues{});
    // The parents of files chosen singly are not reported as folders.
    EXPECT_TRUE(media->folderPaths.isEmpty());

    // A chosen folder holding the open catalog walks around it.
    const std::optional<CollectedMedia> around = collect({fileURL(folder.path())}, exclusion);
    // A walk that finds nothing still returns a value, an empty list; no value at all is the
    // result of a stop. Here the hidden file, the text file and both packages are passed over,
    // which leaves nothing.
    ASSERT_TRUE(around);
    EXPECT_TRUE(relativePaths(*around, folder.path()).isEmpty());
}

TEST(CollectedMediaTests, ReportsProgressAndTheCountAndStopsWhenCancelled)
{
    TemporaryDirectory folder;
    for (int index = 0; index < 5; ++index)
        writeBytes(folder / ("a" + std::to_string(index) + ".jpg"));
    std::vector<std::int64_t> progress;
    // Starts at -1 so that a count that was never reported cannot pass for a reported one.
    std::int64_t collected = -1;
    const ImportPathExclusion exclusion(std::nullopt);
    ASSERT_TRUE(collectMediaURLs({fileURL(folder.path())}, exclusion, [&](std::int64_t count) { progress.push_back(count); },
                                 [&](std::int64_t count) { collected = count; }, [] { return false; }));
    // Progress is not told for each file: five files give a single report, at the first, and the
    // total comes through the other callback.
    EXPECT_EQ(progress, std::vector<std::int64_t>{1});
    EXPECT_EQ(collected, 5);

    // The check says no six times and yes from the seventh call on, so the walk of five files must
    // ask at least seven times to end without a value.
    int calls = 0;
    EXPECT_FALSE(collectMediaURLs({fileURL(folder.path())}, exclusion, {}, {}, [&] { return ++calls > 6; }));
}

// A walk of more files than one batch of the workers that make URLs and sort keys beside it:
// the list is what ordering the files one by one gives, each path beside its URL, and the
// items made from the list are the items made from the URLs.
TEST(CollectedMediaTests, AWalkOfManyBatchesListsWhatOrderingEachFileGives)
{
    TemporaryDirectory folder;
    // The names mix cases, numbers of different length, composed and decomposed accents, and
    // characters with a meaning in URLs: an unencoded # would cut the path off there as a
    // fragment.
    const std::vector<std::string> names{"IMG_2.jpg", "img_10.JPG", "IMG_1.jpg", "Cafe\u0301 #1.jpg",
                                         "100% b.png", "a b.tif", "\u00e9t\u00e9.jpg", "z.JPG"};
    std::vector<CollectedMediaURL> expected;
    // Makes 8232 files. Quotient and remainder together keep the names apart: index 8231 becomes
    // "1028 z.JPG" in "Shoot 2".
    for (int index = 0; index < 4096 * 2 + 40; ++index) {
        const fs::path shoot = folder / ("Shoot " + std::to_string(index % 3));
        fs::create_directories(shoot);
        const fs::path file = shoot / (std::to_string(index / names.size()) + " " + names[index % names.size()]);
        writeBytes(file);
        // The dates stay empty here; the loop below compares the URLs and only asks that each
        // listed file has a modification date.
        expected.push_back({QUrl::fromLocalFile(QString::fromStdString(file.string())), {}});
    }
    const std::optional<CollectedMedia> media = collect({fileURL(folder.path())}, ImportPathExclusion(std::nullopt));
    ASSERT_TRUE(media);
    const auto ordered = ImportDiscoveryOrdering::ordered(expected, [] { return false; });
    ASSERT_TRUE(ordered);
    // The sizes must agree before the loop, which uses one index for all three lists.
    ASSERT_EQ(media->files.size(), ordered->size());
    ASSERT_EQ(media->localPaths.size(), ordered->size());
    for (std::size_t index = 0; index < ordered->size(); ++index) {
        const CollectedMediaURL &file = media->files[index];
        ASSERT_EQ(file.url, (*ordered)[index].url) << index;
        EXPECT_EQ(QUrl::fromLocalFile(media->localPaths[index]), file.url);
        EXPECT_TRUE(file.dates.modifiedAt);
        // Items are compared for a sample of 85 files, indices 0, 97, 194 and so on.
        if (index % 97 == 0) {
            BrowserItem fromList = browserItemForCollectedURL(*media, index);
            const BrowserItem fromURL = browserItemForCollectedURL(file.url, file.dates);
            EXPECT_EQ(*fromList.fileURL, *fromURL.fileURL);
            EXPECT_EQ(fromList.fileURL->toString(QUrl::FullyEncoded), file.url.toString(QUrl::FullyEncoded));
            // Each new item gets an id of its own, so the id is copied over before the items are
            // compared as a whole.
            fromList.id = fromURL.id;
            EXPECT_EQ(fromList, fromURL);
        }
    }

    // A stop while the workers are busy ends the walk with nothing.
    for (const int stopAfter : {10, 5000, 9000}) {
        // The count is atomic so that several threads may ask at once. A limit of 9000 is above
        // the 8232 files, so that case needs a walk that asks more often than once per file.
        std::atomic<int> calls = 0;
        EXPECT_FALSE(collectMediaURLs({fileURL(folder.path())}, ImportPathExclusion(std::nullopt), {}, {},
                                      [&] { return ++calls > stopAfter; }))
            << stopAfter;
    }
}

// Counts the entries of /proc/self/fd, one for each open descriptor. The listing itself holds one
// open and is counted too, which cancels out when two counts are compared.
std::size_t openDescriptorCount()
{
    return std::size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Files spread over many folders, two in each: their values are read on the workers from
// the folders they were listed in, so batches are cut by folders and the walk waits for the
// workers; every file keeps its own dates, and no folder stays open after the walk.
TEST(CollectedMediaTests, AWalkOfManyFoldersGivesEachFileItsOwnDates)
{
    TemporaryDirectory folder;
    std::vector<CollectedMediaURL> expected;
    QStringList folders{qpath(folder.path())};
    for (int index = 0; index < 600; ++index) {
        const fs::path roll = folder / ("Roll " + std::to_string(index / 2));
        const fs::path file = roll / ("IMG_" + std::to_string(index) + ".JPG");
        writeBytes(file);
        writeBytes(roll / "notes.txt");
        // The times are one second apart, so dates given to the wrong file show up: index 5 is
        // IMG_5.JPG in "Roll 2", modified at 1600000005.
        const timespec times[2]{{1'600'000'000 + index, 0}, {1'600'000'000 + index, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        // utimensat sets access and modification times but not the creation time, so that one is
        // read back from the file.
        FilesystemDateValues dates{readFileValues(qpath(file)).createdAt, 1'600'000'000.0 + index};
        expected.push_back({fileURL(file), dates});
    }
    std::vector<std::string> rolls;
    for (int roll = 0; roll < 300; ++roll)
        rolls.push_back("Roll " + std::to_string(roll));
    // Sorts as text, which puts "Roll 10" before "Roll 2"; the walk has to report the folders in
    // this order, after the chosen folder itself.
    std::sort(rolls.begin(), rolls.end());
    for (const std::string &roll : rolls)
        folders.append(qpath(folder / roll));

    const std::size_t descriptors = openDescriptorCount();
    const std::optional<CollectedMedia> media = collect({fileURL(folder.path())}, ImportPathExclusion(std::nullopt));
    ASSERT_TRUE(media);
    // The result is still held at this point, so it may not keep a folder open either.
    EXPECT_EQ(openDescriptorCount(), descriptors);
    const auto ordered = ImportDiscoveryOrdering::ordered(expected, [] { return false; });
    ASSERT_TRUE(ordered);
    EXPECT_EQ(media->files, *ordered);
    EXPECT_EQ(media->folderPaths, folders);
}

TEST(CollectedMediaTests, MakesTheNewItemOfAFile)
{
    const BrowserItem item = browserItemForCollectedURL(QUrl::fromLocalFile(QStringLiteral("/Users/Shared/a.jpg")),
                                                        {CatalogTime(10), CatalogTime(20)});
    EXPECT_EQ(item.title, QStringLiteral("a.jpg"));
    // The subtitle is the parent folder and the volume name the first component of the path.
    EXPECT_EQ(item.subtitle, QStringLiteral("/Users/Shared"));
    EXPECT_EQ(item.volumeName, QStringLiteral("Users"));
    EXPECT_EQ(item.originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(item.previewStatus, BrowserItemPreviewStatus::importedOriginal);
    EXPECT_EQ(item.filesystemCreatedAt, CatalogTime(10));
    EXPECT_EQ(item.filesystemModifiedAt, CatalogTime(20));
    EXPECT_FALSE(item.metadata);
    EXPECT_NE(item.id, browserItemForCollectedURL(*item.fileURL, {}).id);
}

TEST(CollectedMediaTests, VisibilityNoteCountsTheHiddenNewItems)
{
    // The first number is the new items, the second those shown. There is no note when the two are
    // equal, which includes no new items. Otherwise the noun follows the total and the verb the
    // hidden count: 5 and 4 give "1 of 5 new items is hidden".
    EXPECT_EQ(importVisibilityNote(0, 0), std::nullopt);
    EXPECT_EQ(importVisibilityNote(3, 3), std::nullopt);
    EXPECT_EQ(importVisibilityNote(4, 0),
              QStringLiteral("none of the 4 new items are shown in the current view; Last Import shows all of them"));
    EXPECT_EQ(importVisibilityNote(1, 0),
              QStringLiteral("none of the 1 new item is shown in the current view; Last Import shows all of them"));
    EXPECT_EQ(importVisibilityNote(5, 4),
              QStringLiteral("1 of 5 new items is hidden by the current view; Last Import shows all of them"));
    EXPECT_EQ(importVisibilityNote(5, 2),
              QStringLiteral("3 of 5 new items are hidden by the current view; Last Import shows all of them"));
}

} // namespace
