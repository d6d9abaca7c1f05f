// The relink matcher's rules in their order, over stand-in volumes and indexes made from relative
// paths, and a scan's progress and cancellation.
#include "originals/OfflineOriginalRelinkMatcher.h"

#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace pondlark {
namespace {

// The recorded path is relative to its volume, while the absolute paths are complete places to try
// on disk. A missing volume name stays distinct from a blank one.
RelinkCatalogEntry entryOf(QString recordedPath, QStringList absolutePaths = {},
                           std::optional<QString> volume = std::nullopt)
{
    RelinkCatalogEntry entry;
    entry.id = Uuid::random();
    entry.recordedPath = std::move(recordedPath);
    entry.recordedAbsolutePaths = std::move(absolutePaths);
    entry.volumeName = std::move(volume);
    return entry;
}

// Two rules look at the disk and not at the index: first the recorded absolute paths, then the
// recorded relative path below a mounted volume of the same name.
TEST(OfflineOriginalRelinkMatcherTests, RecordedPathAndMountedVolumeProbeTheDisk)
{
    testing::TemporaryDirectory directory;
    testing::writeBytes(directory / "Old" / "b.jpg");
    // A directory with a picture's name, to show that mere existence at the recorded path is not
    // enough.
    std::filesystem::create_directories(directory / "Old" / "folder.jpg");
    testing::writeBytes(directory / "Volumes" / "backup" / "Photos" / "2019" / "a.jpg");
    testing::writeBytes(directory / "Volumes" / "backup" / "Photos" / "2019" / "c.jpeg");
    // The index is empty, so a match in this test can come only from the disk.
    const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), {});
    // A folder in the temporary directory stands for the place where volumes are mounted, so each
    // folder inside it counts as a volume.
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, MountedVolumes::inFolder(testing::qpath(directory / "Volumes")));
    const QString volume = testing::qpath(directory / "Volumes" / "backup");

    struct Case {
        const char *name;
        RelinkCatalogEntry entry;
        RelinkMatchConfidence confidence;
        std::optional<QString> target;
    };
    // In the first case the first path is gone and the second holds "..", yet the target is the
    // cleaned path. " Backup " is trimmed and folded to find "backup", and the target keeps the
    // folder's own spelling. The same name with .jpeg in place of .jpg still counts.
    const std::vector<Case> cases{
        {"second recorded path reads", entryOf("b.jpg", {"/gone/b.jpg", testing::qpath(directory / "Old" / ".." / "Old" / "b.jpg")}),
         RelinkMatchConfidence::recordedPath, testing::qpath(directory / "Old" / "b.jpg")},
        {"a folder is no original", entryOf("folder.jpg", {testing::qpath(directory / "Old" / "folder.jpg")}),
         RelinkMatchConfidence::unmatched, std::nullopt},
        {"volume name trimmed and folded", entryOf("Photos/2019/a.jpg", {}, " Backup "),
         RelinkMatchConfidence::volumeMount, volume + "/Photos/2019/a.jpg"},
        {"equivalent extension on the volume", entryOf("Photos/2019/c.jpg", {}, "Backup"),
         RelinkMatchConfidence::volumeMount, volume + "/Photos/2019/c.jpeg"},
        {"absolute recorded path skips the volume", entryOf("/Photos/2019/a.jpg", {}, "Backup"),
         RelinkMatchConfidence::unmatched, std::nullopt},
        {"blank volume name", entryOf("Photos/2019/a.jpg", {}, " \t"), RelinkMatchConfidence::unmatched, std::nullopt},
        {"volume not mounted", entryOf("Photos/2019/a.jpg", {}, "Other"), RelinkMatchConfidence::unmatched,
         std::nullopt},
    };
    for (const Case &c : cases) {
        const RelinkMatch match = matcher.match(c.entry);
        EXPECT_EQ(match.confidence, c.confidence) << c.name;
        // Compares paths as optionals, so a missing preselection is checked like any other
        // expected value.
        EXPECT_EQ(match.preselected ? std::optional<QString>(match.preselected->path()) : std::nullopt, c.target)
            << c.name;
        if (c.target) {
            ASSERT_EQ(match.candidates.size(), 1U) << c.name;
            // A hit on disk is the only candidate and carries full similarity, because no folders
            // had to be compared to find it.
            EXPECT_EQ(match.candidates[0].folderSimilarity, 1.0) << c.name;
        }
    }
}

// The rules run from strict to loose: a suffix of the recorded folders, then the bare file name,
// then the prefix of a shortened name. A rule that finds something ends the search.
TEST(OfflineOriginalRelinkMatcherTests, RulesUnderTheRootInTheirOrder)
{
    struct Case {
        const char *name;
        QStringList files;
        QString recordedPath;
        RelinkMatchConfidence confidence;
        // In the order the matcher must return them, best first. Their order in the index input
        // does not matter.
        QStringList candidates;
        std::optional<QString> preselected;
        // Counts the recorded folders, from the file upwards, that agree with the match. It stays
        // 0 for every rule but the suffix rule.
        int folders = 0;
    };
    // In the first case both files end like the record, but 2019/Trip agrees in two folders and
    // Trip in only one, so only the longer match is offered. For the shortened name "Summer
    // Holiday Pictur", the .png file fits the prefix but not the extension, so just the .jpeg file
    // remains.
    const std::vector<Case> cases{
        {"two folders of suffix", {"2019/Trip/a.jpg", "Trip/a.jpg"}, "Users/x/Pictures/2019/Trip/a.jpg",
         RelinkMatchConfidence::suffix, {"/r/2019/Trip/a.jpg"}, "/r/2019/Trip/a.jpg", 2},
        {"one folder of suffix", {"Trip/a.jpg"}, "Users/x/Pictures/2019/Trip/a.jpg", RelinkMatchConfidence::suffix,
         {"/r/Trip/a.jpg"}, "/r/Trip/a.jpg", 1},
        {"the root's own name is never compared", {"a.jpg"}, "Users/x/Trip/a.jpg", RelinkMatchConfidence::basename,
         {"/r/a.jpg"}, "/r/a.jpg"},
        {"a longer suffix beats an earlier name", {"Trip/a.jpeg", "2019/Trip/a.jpeg", "Trip/a.jpg"},
         "x/2019/Trip/a.jpg", RelinkMatchConfidence::suffix, {"/r/2019/Trip/a.jpeg"}, "/r/2019/Trip/a.jpeg", 2},
        {"a case-only suffix goes to review", {"trip/A.JPG"}, "x/Trip/a.jpg", RelinkMatchConfidence::basename,
         {"/r/trip/A.JPG"}, "/r/trip/A.JPG"},
        {"of two colliding files the exact one", {"Trip/A.jpg", "Trip/a.jpg"}, "x/Trip/a.jpg",
         RelinkMatchConfidence::suffix, {"/r/Trip/a.jpg"}, "/r/Trip/a.jpg", 1},
        {"a decomposed record finds its precomposed file",
         {QString::fromUtf8("Caf\u00e9/a.jpg")},
         QString::fromUtf8("x/Cafe\u0301/a.jpg"),
         RelinkMatchConfidence::suffix,
         {QString::fromUtf8("/r/Caf\u00e9/a.jpg")},
         QString::fromUtf8("/r/Caf\u00e9/a.jpg"),
         1},
        {"equal similarity: path order, none chosen", {"b/IMG10.jpg", "a/IMG10.jpg"}, "x/IMG10.jpg",
         RelinkMatchConfidence::basename, {"/r/a/IMG10.jpg", "/r/b/IMG10.jpg"}, std::nullopt},
        {"truncated name", {"Trips/Summer Holiday Pictures.jpeg", "Summer Holiday Pictur.png"},
         "x/Summer Holiday Pictur#1A2B3.JPG", RelinkMatchConfidence::truncatedPrefix,
         {"/r/Trips/Summer Holiday Pictures.jpeg"}, "/r/Trips/Summer Holiday Pictures.jpeg"},
        {"two truncated candidates", {"x/ab.jpg", "ab2.jpg"}, "x/a#1a2b.JPG", RelinkMatchConfidence::truncatedPrefix,
         {"/r/x/ab.jpg", "/r/ab2.jpg"}, std::nullopt},
        {"nothing", {"b.jpg"}, "", RelinkMatchConfidence::unmatched, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), c.files);
        // No mounted volumes and no recorded absolute paths, so every result comes from the index.
        const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
        const RelinkMatch match = matcher.match(entryOf(c.recordedPath));
        EXPECT_EQ(match.confidence, c.confidence) << c.name;
        QStringList candidates;
        for (const RelinkCandidate &candidate : match.candidates)
            candidates.push_back(candidate.url.path());
        EXPECT_EQ(candidates, c.candidates) << c.name;
        // Several candidates of equal rank must leave this empty, since choosing one would only be
        // a guess. With two shortened-name candidates it is empty even though one lies in the
        // likelier folder.
        EXPECT_EQ(match.preselected ? std::optional<QString>(match.preselected->path()) : std::nullopt, c.preselected)
            << c.name;
        EXPECT_EQ(match.matchedFolderComponents, c.folders) << c.name;
    }
}

TEST(OfflineOriginalRelinkMatcherTests, SameNameCandidatesAreRankedByFolderLikeness)
{
    // The files are listed with the best match second, so an order taken over from the input would
    // fail.
    const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), {"Archive/Trip 1/a.jpg", "Archive/Trip 01/a.jpg", "a.jpg"});
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
    const RelinkMatch match = matcher.match(entryOf("/Old/Trip 01/a.jpg"));
    ASSERT_EQ(match.candidates.size(), 3U);
    EXPECT_EQ(match.candidates[0].folderSimilarity, 1.0);
    // "Trip 1" and "Trip 01" hold the same number in a different spelling. That is nearly full
    // likeness, but it must rank below the identical name.
    EXPECT_EQ(match.candidates[1].folderSimilarity, 0.9);
    EXPECT_EQ(match.candidates[2].folderSimilarity, 0);
    EXPECT_EQ(match.candidates[2].url.path(), QStringLiteral("/r/a.jpg"));
    // A choice is made among several candidates only because the first is strictly better than the
    // second: 1.0 against 0.9.
    EXPECT_EQ(match.preselected, match.candidates[0].url);

    // Refused in turn: only two digits after the sign, a letter that is no hex digit, a name of 32
    // characters where "Summer Holiday Pictur#1A2B3.JPG" with 31 is accepted, nothing before the
    // sign, and no extension.
    for (const char *name : {"IMG#12.jpg", "IMG#12345G.jpg", "abcdefghijklmnopqrstuvw#1a2b.jpg", "#1a2b.jpg", "a#1a2b."})
        EXPECT_FALSE(truncatedFilenameParts(QString::fromUtf8(name))) << name;
    // The stem keeps its case and the extension is lowered, ready for looking up equivalent
    // extensions.
    EXPECT_EQ(truncatedFilenameParts(QStringLiteral("a#1a2b.JPG")), (std::pair<QString, QString>{"a", "jpg"}));
}

// The index ranks its files once and the matcher orders candidates by those ranks and by folder
// names made ready once; on names where case, normalisation, widths, number runs and the order of
// " " against "/" all play a part, that must give what ranking each candidate afresh gives.
TEST(OfflineOriginalRelinkMatcherTests, PreparedRankingAgreesWithRankingEachCandidate)
{
    // The groups share a name but differ in one respect each: number runs with leading zeros or a
    // non-ASCII digit, composed and decomposed accents, full-width letters, and folders where a
    // space, a hyphen and a slash compete in the sort.
    const QStringList files{
        "Roll 2/x.jpg", "Roll 10/x.jpg", "Roll 007/x.jpg", "roll 7/x.jpg", "Roll 1/x.jpeg", "Roll \u0663/x.jpg",
        "Trip/IMG_1.JPG", "trip/img_1.jpg", "Trip/Img_1.jpeg", "TRIP 2/img_1.JPG",
        "Caf\u00e9/a.jpg", "Cafe\u0301/a.jpg", "CAF\u00c9/A.JPG", "\uff21\uff22/a.jpg", "AB/a.jpg", "ab/a.jpg",
        "a b/y.jpg", "a/y.jpg", "a/b/y.jpg", "ab/y.jpg", "a-b/y.jpg", "A/y.JPEG", "y.jpg",
        "x/Summer Holiday Pictures 2.jpg", "x/Summer Holiday Pictures 10.jpg", "summer holiday pic.jpeg",
        "Summer Holiday Pictur.png", "x/SUMMER HOLIDAY PICTURES.JPG", "Roll 2/Summer Holiday Pict.tif", "x/summer holiday pictures.TIFF",
    };
    const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), files);
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
    // Each of these must reach several candidates through either the bare name or the shortened
    // name, which is checked below. A path that hit the suffix rule would fail the test.
    const std::vector<QString> recordedPaths{
        "Old/Roll 7/x.jpg", "Old/Roll 02/x.JPEG", "x.jpg", "Old/Trip/img_1.jpg", "Old/Trip 2/IMG_1.jpeg",
        "Old/Caf\u00e9/a.jpg", "Old/Cafe\u0301/A.jpg", "Old/Ab/A.jpg", "Old/A/y.jpg", "Old/a B/y.jpeg",
        "Old/x/Summer Holiday Pictur#1A2B3.JPG", "Old/Roll 2/Summer Holiday#1a2b.JPG", "Old/Summer Holiday Pict#abcd.tiff",
    };
    for (const QString &recordedPath : recordedPaths) {
        const RelinkCatalogEntry entry = entryOf(recordedPath);
        const RelinkMatch match = matcher.match(entry);
        std::vector<QUrl> urls;
        if (match.confidence == RelinkMatchConfidence::basename) {
            urls = matcher.filenameCandidates(entry);
        } else {
            // Stops here on any other rule, since the next lines read the parts of a shortened
            // name, which exist only for this one.
            ASSERT_EQ(match.confidence, RelinkMatchConfidence::truncatedPrefix) << recordedPath.toStdString();
            const auto parts = truncatedFilenameParts(entry.recordedFilename());
            const QStringList extensions = equivalentExtensions(parts->second);
            // Repeats the matcher's own search, prefix plus equivalent extensions, to get the
            // unranked candidates.
            urls = index.urlsWithBasenamePrefix(parts->first, QSet<QString>(extensions.cbegin(), extensions.cend()));
        }
        // A single candidate would agree under any ranking and prove nothing.
        ASSERT_GT(urls.size(), 1U) << recordedPath.toStdString();
        // Compares whole candidates, so the similarities must agree as well as the order.
        EXPECT_EQ(match.candidates, matcher.rankedCandidates(urls, entry)) << recordedPath.toStdString();
    }

    // The index's own lists are in the path order of the shared sort.
    for (const QString &folder : {QStringLiteral("roll 2"), QStringLiteral("a"), QStringLiteral("x")}) {
        // Folders are asked for by their folded name, so "a" covers both "a" and "A".
        std::vector<QUrl> listed;
        for (const RelinkFileTreeIndex::FileIndex file : index.filesInFolder(folder))
            listed.push_back(index.url(file));
        std::vector<QUrl> sorted = listed;
        // Reversed first, so that the shared sort has to rebuild the order and cannot pass by
        // leaving the list alone.
        std::reverse(sorted.begin(), sorted.end());
        sortURLsByPath(sorted);
        EXPECT_EQ(listed, sorted) << folder.toStdString();
    }
    for (const QString &name : {QStringLiteral("x.jpg"), QStringLiteral("a.jpg"), QStringLiteral("y.jpg")}) {
        std::vector<QUrl> listed = index.urlsForBasename(name);
        ASSERT_GT(listed.size(), 2U) << name.toStdString();
        std::vector<QUrl> sorted = listed;
        std::reverse(sorted.begin(), sorted.end());
        sortURLsByPath(sorted);
        EXPECT_EQ(listed, sorted) << name.toStdString();
    }
}

TEST(OfflineOriginalRelinkMatcherTests, ScanReportsEvery250AndStopsWhenCancelled)
{
    const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), {"a.jpg"});
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
    // All 500 are copies of one entry, which is enough here because only the counts matter.
    const std::vector<RelinkCatalogEntry> entries(500, entryOf("x/a.jpg"));
    std::vector<int> reports;
    EXPECT_EQ(RelinkPlan::matchEntries(entries, matcher, [&](int done) { reports.push_back(done); }).size(), 500U);
    EXPECT_EQ(reports, (std::vector<int>{250, 500}));
    reports.clear();
    // One entry short of the first step: no report comes, so a caller can't wait for a final
    // report to learn that the scan is over.
    RelinkPlan::matchEntries({entries.begin(), entries.begin() + 249}, matcher, [&](int done) { reports.push_back(done); });
    EXPECT_TRUE(reports.empty());
    int asked = 0;
    // The question is put once before each entry. The 301st answer is the first yes, so exactly
    // 300 matches exist and are still returned.
    EXPECT_EQ(RelinkPlan::matchEntries(entries, matcher, {}, [&] { return ++asked > 300; }).size(), 300U);
}

TEST(OfflineOriginalRelinkMatcherTests, ScanOnAllCoresGivesEachEntryItsOwnMatchInOrder)
{
    QStringList paths;
    // Twenty files to a roll and two hundred to a year: file 250 becomes Year 1/Roll
    // 12/IMG_250.JPG.
    for (int file = 0; file < 400; ++file)
        paths.push_back(QStringLiteral("Year %1/Roll %2/IMG_%3.JPG").arg(file / 200).arg(file / 20).arg(file));
    const auto index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), paths);
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
    // Every rule in turn, so that neighbouring entries take unlike times.
    std::vector<RelinkCatalogEntry> entries;
    // 3001 is no multiple of 250, so a remainder follows the last report. It is also far more than
    // one step, which gives the cores something to share.
    for (int i = 0; i < 3001; ++i) {
        // 7 and 400 have no common factor, so the steps reach every file before one repeats, and
        // neighbouring entries ask for files that lie apart.
        const int file = (i * 7) % 400;
        // The remainder of i picks the rule: the recorded layout, the name alone in another roll,
        // a shortened name, or nothing. For i = 1 the file is 7, recorded as Elsewhere/Roll
        // 1/img_7.jpeg while it lies in Year 0/Roll 0 as IMG_7.JPG.
        const QString recorded =
            i % 4 == 0   ? QStringLiteral("Year %1/Roll %2/IMG_%3.JPG").arg(file / 200).arg(file / 20).arg(file)
            : i % 4 == 1 ? QStringLiteral("Elsewhere/Roll %1/img_%2.jpeg").arg(file / 20 + 1).arg(file)
            : i % 4 == 2 ? QStringLiteral("x/IMG_%1#A1B2.JPG").arg(file / 10)
                         : QStringLiteral("x/missing %1.png").arg(i);
        entries.push_back(entryOf(recorded));
    }
    // The reference result, made on one thread by asking the matcher directly.
    std::vector<RelinkMatch> oneByOne;
    for (const RelinkCatalogEntry &entry : entries)
        oneByOne.push_back(matcher.match(entry));

    const std::thread::id caller = std::this_thread::get_id();
    bool callbacksOnCaller = true;
    std::vector<int> reports;
    const std::vector<RelinkMatch> all = RelinkPlan::matchEntries(entries, matcher, [&](int done) {
        // The callbacks write to plain local variables without a lock, which holds only as long as
        // they run on the calling thread. That is part of what the scan promises.
        callbacksOnCaller = callbacksOnCaller && std::this_thread::get_id() == caller;
        reports.push_back(done);
    });
    EXPECT_TRUE(all == oneByOne);
    std::vector<int> every250;
    // The last multiple within 3001 is 3000, so twelve reports are expected, in rising order
    // although the work is spread out.
    for (int done = 250; done <= 3001; done += 250)
        every250.push_back(done);
    EXPECT_EQ(reports, every250);

    int asked = 0;
    const std::vector<RelinkMatch> cut = RelinkPlan::matchEntries(entries, matcher, {}, [&] {
        callbacksOnCaller = callbacksOnCaller && std::this_thread::get_id() == caller;
        // The 1235th question is the first answered yes, so 1234 entries must be done.
        return ++asked > 1234;
    });
    // The cut result is an unbroken beginning of the full one: no gaps from unfinished work, and
    // no extra matches that another core had already made.
    EXPECT_TRUE(cut == std::vector<RelinkMatch>(oneByOne.begin(), oneByOne.begin() + 1234));
    EXPECT_TRUE(callbacksOnCaller);
}

} // namespace
} // namespace pondlark
