// The similarity scan's sources, reuse of cached and stored prints, ranking, and the exact
// duplicate groups; the stored print format and its refusal of anything else.
#include "comparison/VisualSimilarityScanner.h"

#include "search/PackageSideRows.h"

#include "app/browser/ScanFixtures.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"
#include "database/ParallelFor.h"
#include "originals/FileVersions.h"
#include "platform/SHA256.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>

namespace pondlark {
namespace {

using testing::writeFile;

// The tests below share this setup. An image file holds a number as text, and the generator's
// print of it is that number followed by zero, so a file holding "3" gives {3, 0}. With a target
// at 0, an item's distance is the number its print was made from, which shows whether a scan used
// a cached print or read the file again.
class ScannerTest : public ::testing::Test {
protected:
    // Gives an item whose one image source is an original on disk, named for the title. Titles
    // must differ within a test, since two equal ones with the same extension would share a file.
    BrowserItem imageItem(const QString &title, const std::string &contents, const char *extension = "jpg")
    {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = title;
        item.fileURL = QUrl::fromLocalFile(
            writeFile(directory / (title.toStdString() + "." + extension), contents));
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    }
    // Makes a cache record that is current for the item as it stands now, because the fingerprint
    // is taken from its source at this moment. A later change to the file or the item leaves the
    // record stale, which several tests rely on. The item must have a source, as the input is used
    // without a check. The value need not match the file, and a mismatch tells reuse from
    // generation.
    VisualFeaturePrintCacheRecord recordFor(const BrowserItem &item, float value, std::int64_t revision = 1)
    {
        const std::optional<FeaturePrintInput> input = VisualSimilarityScanner::featureInput(item);
        return {item.id, input->sourceFingerprint.toStdString(), revision, encodeFeaturePrint({{value, 0.0f}}), 0};
    }
    // Declared before the generator and made anew for each test, so files of one test are not seen
    // by another.
    testing::TemporaryDirectory directory;
    testing::NumberPrintGenerator generator;
};

// Checks both directions of the stored form, then one damaged form after another, since a cached
// print that decodes wrongly would give a wrong distance instead of being made again.
TEST(FeaturePrintFormat, RoundTripsAndRefusesOtherBytes)
{
    const FeaturePrint print{{1.5f, -2.0f, 0.0f}};
    const std::vector<std::uint8_t> bytes = encodeFeaturePrint(print);
    // Ten bytes come before the values, then four for each float: three values take twelve, so 22
    // in all.
    EXPECT_EQ(bytes.size(), 6u + 4u + 12u);
    EXPECT_EQ(decodeFeaturePrint(bytes), print);

    const std::string archive = "bplist00\xd4\x01\x02\x03";
    // No bytes at all, data that begins as a binary property list does, and a well-formed print
    // with no values are each refused. The last shows that an empty print does not survive the
    // round trip.
    std::vector<std::vector<std::uint8_t>> refused{
        {}, std::vector<std::uint8_t>(archive.begin(), archive.end()), encodeFeaturePrint({})};
    // One byte short and one byte over are both refused, so the length must fit the count exactly
    // and trailing bytes are not ignored.
    std::vector<std::uint8_t> truncated = bytes;
    truncated.pop_back();
    refused.push_back(truncated);
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    refused.push_back(longer);
    // NaN compares false with every number, so a distance made from it would have no place in a
    // sorted ranking.
    refused.push_back(encodeFeaturePrint({{std::numeric_limits<float>::quiet_NaN()}}));
    // Byte 9 is the last of the four that follow the first six. Changing it makes the count
    // disagree with the twelve bytes of values present, and the decoder must refuse rather than
    // read or reserve by that count.
    std::vector<std::uint8_t> hugeCount = bytes;
    hugeCount[9] = 0xff;
    refused.push_back(hugeCount);
    for (const std::vector<std::uint8_t> &data : refused)
        EXPECT_FALSE(decodeFeaturePrint(data)) << data.size();

    // The distance is Euclidean: the differences 3 and 4 give the root of 9 + 16, which is 5.
    // Prints of different lengths have no distance, and the result is empty rather than zero,
    // which would read as a perfect match.
    EXPECT_EQ(featurePrintDistance({{0, 0}}, {{3, 4}}), 5.0f);
    EXPECT_FALSE(featurePrintDistance({{0, 0}}, {{3}}));
}

// Takes the sources away one at a time and reads from the fingerprint's prefix which one was
// chosen: the original, then the thumbnail file, then the thumbnail's inline bytes, then none.
TEST_F(ScannerTest, SourcesInOrderOfPreference)
{
    BrowserItem item = imageItem("photo", "1");
    const std::optional<FeaturePrintInput> original = VisualSimilarityScanner::featureInput(item);
    ASSERT_TRUE(original);
    EXPECT_TRUE(original->sourceFingerprint.startsWith(QStringLiteral("original:")));

    // The status alone rules the original out here, for photo.jpg is still on disk and readable.
    item.originalStatus = BrowserItemOriginalStatus::offline;
    const QString thumbnail = writeFile(directory / "thumb.jpg", "2");
    item.thumbnailFileURL = QUrl::fromLocalFile(thumbnail);
    EXPECT_EQ(VisualSimilarityScanner::featureInput(item)->sourceFingerprint,
              fileVersionKey(QUrl::fromLocalFile(thumbnail), QStringLiteral("thumbnailFile")));

    // The folder exists, so a bare test for existence would accept it. The choice has to fall
    // through to the inline bytes, whose fingerprint is a hash of the content as they have no path
    // or time.
    item.thumbnailFileURL = QUrl::fromLocalFile(QString::fromStdString(directory.path().string()));
    item.thumbnailData = QByteArray("3");
    EXPECT_EQ(VisualSimilarityScanner::featureInput(item)->sourceFingerprint,
              QStringLiteral("thumbnailData:") + sha256Hex("3")) << "a folder is no source";
    item.thumbnailData.reset();
    EXPECT_FALSE(VisualSimilarityScanner::featureInput(item));

    // Something that would block its reader is no source.
    const auto fifo = directory / "pipe.jpg";
    // Opening a named pipe for reading waits until something opens it for writing. The kind of
    // file must therefore be checked without such an open, or this test would hang instead of
    // failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.fileURL = QUrl::fromLocalFile(QString::fromStdString(fifo.string()));
    // Original and thumbnail both point at the pipe, so the refusal is tested for each of the two
    // file sources.
    item.thumbnailFileURL = item.fileURL;
    EXPECT_FALSE(VisualSimilarityScanner::featureInput(item));
}

// The recorded name ends in TIF and the file in tiff. They differ by a letter as well as by case,
// so the match does not depend on a file system that ignores case.
TEST_F(ScannerTest, EquivalentExtensionFindsTheOriginal)
{
    writeFile(directory / "scan.tiff", "1");
    const QUrl recorded = QUrl::fromLocalFile(QString::fromStdString((directory / "scan.TIF").string()));
    const std::optional<QUrl> found = VisualSimilarityScanner::existingOriginalURL(recorded);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->toLocalFile().endsWith(QStringLiteral("scan.tiff")));
    // An extension with no other spelling gives an empty list, not a list holding the URL itself.
    EXPECT_TRUE(VisualSimilarityScanner::equivalentExtensionURLs(QUrl::fromLocalFile("/a/b.png")).empty());
}

// Each item but the target and "current" has one reason for its record to be refused: another
// revision, bytes in another format, or a fingerprint that no longer matches.
TEST_F(ScannerTest, CachedPrintsAreReusedOnlyWhenCurrentAndOurs)
{
    const BrowserItem target = imageItem("target", "0");
    const BrowserItem current = imageItem("current", "1");
    const BrowserItem revised = imageItem("revised", "2");
    const BrowserItem foreign = imageItem("foreign", "3");
    const BrowserItem edited = imageItem("edited", "4");
    // The foreign item is left out here because its record gets other bytes first. Its fingerprint
    // and revision stay current, so the data alone must cause the refusal.
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache{
        {target.id, recordFor(target, 0)},
        {current.id, recordFor(current, 1)},
        {revised.id, recordFor(revised, 2, 2)},
        {edited.id, recordFor(edited, 4)},
    };
    VisualFeaturePrintCacheRecord archive = recordFor(foreign, 3);
    archive.featureData = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    cache.emplace(foreign.id, archive);
    // Stands for a source edited after its print was made: the revision and the bytes are good,
    // but the fingerprint differs from the one the scan works out.
    cache.at(edited.id).sourceFingerprint += "-old";

    const VisualSimilarityScanResult result = VisualSimilarityScanner::scan(
        target, {target, current, revised, foreign, edited}, cache, std::nullopt, &generator);
    // The two reused prints are those of the target and "current", so the target counts here
    // although it is left out of the checked count.
    EXPECT_EQ(result.reusedCount, 2);
    EXPECT_EQ(result.generatedCount, 3);
    EXPECT_EQ(result.checkedCount, 4) << "the target is not compared with itself";
    // Only newly made prints come back for caching, in the order of the items. The reused ones are
    // left out, as the caller has them already.
    ASSERT_EQ(result.recordsToCache.size(), 3u);
    EXPECT_EQ(result.recordsToCache[0].itemID, revised.id);
    EXPECT_EQ(result.recordsToCache[1].itemID, foreign.id);
    EXPECT_EQ(decodeFeaturePrint(result.recordsToCache[1].featureData), (FeaturePrint{{3, 0}}));
    // Nearest first: the distances from the target's 0 are 1, 2, 3 and 4. Cached values match the
    // files here, so it is the counts above that show which prints were reused.
    EXPECT_EQ(result.rankedItemIDs, (std::vector<Uuid>{current.id, revised.id, foreign.id, edited.id}));
}

// The other item has three numbers: 5 in its file, 7 in the stored row and 9 in the caller's
// record. The distance therefore names the print that was used.
TEST_F(ScannerTest, TheCallersRecordWinsOverTheStoredOne)
{
    const auto package = directory / "Trip.plk";
    testing::writePackage(package, CatalogDocument{});
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    const BrowserItem target = imageItem("target", "0");
    const BrowserItem other = imageItem("other", "5");
    // The target's record is put only in the package. Two reused prints with no generator call
    // show that stored rows fill in what the caller's cache lacks.
    PackageSideRows::saveVisualFeaturePrints({recordFor(target, 0), recordFor(other, 7)}, url);
    const VisualSimilarityScanResult result = VisualSimilarityScanner::scan(
        target, {target, other}, {{other.id, recordFor(other, 9)}}, url, &generator);
    EXPECT_EQ(result.reusedCount, 2);
    EXPECT_EQ(generator.calls, 0);
    EXPECT_EQ(result.distanceByItemID.at(other.id), 9.0f);
}

// A thumbnail a save installed is named for its content, so its print is known current by the
// record's path alone; a thumbnail changed as the program changes one (inline bytes, then a save)
// has its print made again, and the print of the older thumbnail is never used.
TEST_F(ScannerTest, APrintOfAnInstalledThumbnailIsCurrentUntilTheThumbnailChanges)
{
    const auto package = directory / "Trip.plk";
    const QUrl catalog = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    const BrowserItem target = imageItem("target", "0");
    BrowserItem other;
    other.id = Uuid::random();
    other.title = QStringLiteral("other");
    other.thumbnailData = QByteArray("5");
    // Saves both items and replaces the other one with its loaded form, which has a thumbnail file
    // installed by the save. The target is not replaced and keeps the original it was made with.
    const auto saveAndReload = [&] {
        PondlarkCatalogDocument content;
        content.items = {target, other};
        PondlarkCatalogStore::savePackage(content, catalog, {});
        for (const BrowserItem &loaded : PondlarkCatalogStore::load(catalog).items) {
            if (loaded.id == other.id)
                other = loaded;
        }
    };
    saveAndReload();
    // Everything below needs the installed path, and reading an empty optional would be undefined,
    // so the test stops here if the save installed nothing.
    ASSERT_TRUE(other.thumbnailFileURL);
    const QString installed = other.thumbnailFileURL->toLocalFile();

    // With an empty cache both prints are made, and the records follow the items' order: the
    // target's at 0, the other's at 1.
    VisualSimilarityScanResult result = VisualSimilarityScanner::scan(target, {target, other}, {}, std::nullopt, &generator);
    ASSERT_EQ(result.recordsToCache.size(), 2u);
    const VisualFeaturePrintCacheRecord first = result.recordsToCache[1];
    EXPECT_EQ(result.distanceByItemID.at(other.id), 5.0f);
    const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache{{target.id, result.recordsToCache[0]},
                                                                        {other.id, first}};

    // Known current without a look at the file: even a file gone behind the program's back is not
    // looked for, where the look gives it no source at all.
    std::filesystem::rename(installed.toStdString(), installed.toStdString() + ".away");
    for (const bool trusts : {true, false}) {
        // This setting belongs to the class, not to one scan, so it would carry over into later
        // tests. It is put back after the loop, which a failed EXPECT does not leave early.
        VisualSimilarityScanner::setTrustsInstalledThumbnailNames(trusts);
        result = VisualSimilarityScanner::scan(target, {target, other}, cache, std::nullopt, &generator);
        // With trust, both prints are reused. Without it the missing file leaves the other item
        // with no source, so it is skipped and only the target's print is reused.
        EXPECT_EQ(result.reusedCount, trusts ? 2 : 1) << trusts;
        EXPECT_EQ(result.skippedCount, trusts ? 0 : 1) << trusts;
    }
    VisualSimilarityScanner::setTrustsInstalledThumbnailNames(true);
    std::filesystem::rename(installed.toStdString() + ".away", installed.toStdString());

    // An edit puts the new thumbnail's bytes on the item until the save installs them anew.
    other.thumbnailData = QByteArray("7");
    other.thumbnailFileURL.reset();
    // The cached record still names the old installed file while the source is now inline bytes.
    // The fingerprints differ, and the print is made from "7".
    result = VisualSimilarityScanner::scan(target, {target, other}, cache, std::nullopt, &generator);
    EXPECT_EQ(result.generatedCount, 1);
    EXPECT_EQ(result.distanceByItemID.at(other.id), 7.0f);
    saveAndReload();
    ASSERT_TRUE(other.thumbnailFileURL);
    // The save must give changed content a new name. If it used the old one again, the path would
    // match the cached record and the print of 5 would pass as current.
    EXPECT_NE(other.thumbnailFileURL->toLocalFile(), installed);
    // The cache is const and still holds the first print, so one print is generated again even
    // though the scan before made the same one.
    result = VisualSimilarityScanner::scan(target, {target, other}, cache, std::nullopt, &generator);
    EXPECT_EQ(result.generatedCount, 1) << "the print of the older thumbnail is not used";
    EXPECT_EQ(result.distanceByItemID.at(other.id), 7.0f);

    // Only a save's own names are trusted: a thumbnail elsewhere is looked at as ever.
    BrowserItem loose = other;
    loose.thumbnailFileURL = QUrl::fromLocalFile(writeFile(directory / "loose.jpg", "3"));
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> looseCache = cache;
    // The record has to be made before the file is rewritten, so that it describes the version
    // holding "3". The new text is one byte longer, which changes the fingerprint even if both
    // writes get the same time.
    looseCache[loose.id] = recordFor(loose, 3);
    writeFile(directory / "loose.jpg", "44");
    result = VisualSimilarityScanner::scan(target, {target, loose}, looseCache, std::nullopt, &generator);
    EXPECT_EQ(result.generatedCount, 1);
    EXPECT_EQ(result.distanceByItemID.at(loose.id), 44.0f);
}

// The name has the form of an installed thumbnail, but the record was made in folder a and the
// item now points into b. The whole path has to match: going by the name alone would give 3
// instead of 8.
TEST_F(ScannerTest, AnInstalledNameInAnotherFolderIsLookedAt)
{
    const std::string name = Uuid::random().uuidString() + "-" + Uuid::random().uuidString() + ".jpg";
    std::filesystem::create_directories(directory / "a");
    std::filesystem::create_directories(directory / "b");
    const BrowserItem target = imageItem("target", "0");
    BrowserItem other;
    other.id = Uuid::random();
    other.title = QStringLiteral("other");
    other.thumbnailFileURL = QUrl::fromLocalFile(writeFile(directory / "a" / name, "3"));
    // Taken while the item still points into folder a. The next line moves the item, not the
    // record.
    const VisualFeaturePrintCacheRecord printOfA = recordFor(other, 3);
    other.thumbnailFileURL = QUrl::fromLocalFile(writeFile(directory / "b" / name, "8"));
    const VisualSimilarityScanResult result = VisualSimilarityScanner::scan(
        target, {target, other}, {{target.id, recordFor(target, 0)}, {other.id, printOfA}}, std::nullopt,
        &generator);
    EXPECT_EQ(result.generatedCount, 1);
    EXPECT_EQ(result.distanceByItemID.at(other.id), 8.0f);
}

// A window's cache outlives its scans, which remember in it the item texts each installed path
// was found to be: an item whose thumbnail has another name since is looked at, one whose name
// is spelt the same in another text is still known by its path, and two scans of the one cache
// at once agree.
TEST_F(ScannerTest, ACacheRemembersOnlyTheNamesItsPathsWereFoundToBe)
{
    // As in a window read from a catalog, the thumbnails' folder is one text.
    const OptionalText folder(QString::fromStdString(directory.path().string()));
    // Writes a file under a name of the installed form and gives a URL kept as folder and name, so
    // that the items share the one folder text.
    const auto installed = [&](const std::string &contents) {
        const std::string name = Uuid::random().uuidString() + "-" + Uuid::random().uuidString() + ".jpg";
        writeFile(directory / name, contents);
        return OptionalFileURL::fromLocalFile(folder, QString::fromStdString(name));
    };
    const BrowserItem target = imageItem("target", "0");
    std::vector<BrowserItem> items{target};
    FeaturePrintTable cache;
    cache.insertOrAssign(recordFor(target, 0));
    for (int index = 1; index <= 3; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("i%1").arg(index);
        item.thumbnailFileURL = installed(std::to_string(index));
        cache.insertOrAssign(recordFor(item, float(index)));
        items.push_back(item);
    }
    // Runs two scans over the same table and generator at once. Each writes to its own slot, and
    // the join comes before either result is compared, so the shared state tested is that inside
    // the scanner, the table and the generator.
    const auto scanTwiceAtOnce = [&] {
        VisualSimilarityScanResult results[2];
        std::thread other([&] {
            results[1] = VisualSimilarityScanner::scan(target, items, cache, std::nullopt, &generator);
        });
        results[0] = VisualSimilarityScanner::scan(target, items, cache, std::nullopt, &generator);
        other.join();
        EXPECT_EQ(results[0].distanceByItemID, results[1].distanceByItemID);
        EXPECT_EQ(results[0].generatedCount, results[1].generatedCount);
        return results[0];
    };
    VisualSimilarityScanResult result = scanTwiceAtOnce();
    // The target and the three items. Nothing was generated, so the files' numbers played no part.
    EXPECT_EQ(result.reusedCount, 4);
    EXPECT_EQ(generator.calls, 0);

    // The first item's thumbnail now has another name; the second's path is made anew, spelt as
    // before, while its file is away, so that a look would find no source.
    items[1].thumbnailFileURL = installed("7");
    const QString second = items[2].thumbnailFileURL->toLocalFile();
    // The folder text is the same, but the name is a new string with equal characters. What was
    // remembered by the identity of the text no longer fits, and the spelling has to decide.
    items[2].thumbnailFileURL =
        OptionalFileURL::fromLocalFile(folder, QString(items[2].thumbnailFileURL->fileName()));
    std::filesystem::rename(second.toStdString(), second.toStdString() + ".away");
    result = scanTwiceAtOnce();
    EXPECT_EQ(result.generatedCount, 1);
    // The target and items 2 and 3. Item 2 would have been skipped had the scan looked for its
    // file, which is away.
    EXPECT_EQ(result.reusedCount, 3);
    EXPECT_EQ(result.distanceByItemID.at(items[1].id), 7.0f);
    EXPECT_EQ(result.distanceByItemID.at(items[2].id), 2.0f);
    EXPECT_EQ(result.distanceByItemID.at(items[3].id), 3.0f);
    std::filesystem::rename(second.toStdString() + ".away", second.toStdString());
}

// An item measured straight from its row, in a window's first scan (which reads the row's path
// and remembers it) and in the scans after it (which read what was remembered), gives what the
// general lookups give, and every item that row cannot vouch for still takes them: a row made
// from a thumbnail of the same name in another folder, a row replaced since, an item given a
// presentation asset, a print of another length or with a value not finite, a thumbnail that is
// a range of its file, an item listed twice, and rows out of the items' order. Enough items that
// every worker's run holds many.
TEST_F(ScannerTest, AnItemMeasuredFromTheRowThatRemembersItGivesWhatTheLookupsGive)
{
    const OptionalText folder(QString::fromStdString(directory.path().string()));
    const OptionalText elsewhere(QString::fromStdString((directory / "elsewhere").string()));
    std::filesystem::create_directories(directory / "elsewhere");
    std::vector<BrowserItem> items;
    FeaturePrintTable cache;
    std::vector<VisualFeaturePrintCacheRecord> laterRows;
    // At least 16 items for each core, and one more for the target at index 0. The fixed indices
    // used below, up to 11, exist even on a single core.
    const int count = 16 * int(physicalCoreCount());
    for (int index = 0; index <= count; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("i%1").arg(index);
        const std::string name = Uuid::random().uuidString() + "-" + Uuid::random().uuidString() + ".jpg";
        // The file holds the index and a half while the row holds the whole index. A distance of 5
        // would mean the row was used, 5.5 that the file was read.
        writeFile(directory / name, std::to_string(index) + ".5");
        std::optional<VisualFeaturePrintCacheRecord> ofOtherFolder;
        // The record is made while the item points into the other folder, and the item is moved
        // back just after. Its row then has the right name under the wrong folder, as for items 3
        // and 11.
        if (index % 8 == 3) {
            writeFile(directory / "elsewhere" / name, std::to_string(index));
            item.thumbnailFileURL = OptionalFileURL::fromLocalFile(elsewhere, QString::fromStdString(name));
            ofOtherFolder = recordFor(item, float(index));
        }
        item.thumbnailFileURL = OptionalFileURL::fromLocalFile(folder, QString::fromStdString(name));
        if (index % 8 == 6)
            item.thumbnailByteRange = BrowserItemByteRange{0, 2};
        VisualFeaturePrintCacheRecord record = ofOtherFolder.value_or(recordFor(item, float(index)));
        // Three values against the target's two. The print is well formed, so it is not made
        // again, but it has no distance to the target.
        if (index % 8 == 4)
            record.featureData = encodeFeaturePrint({{float(index), 0.0f, 0.0f}});
        if (index % 8 == 5)
            record.featureData = encodeFeaturePrint({{std::numeric_limits<float>::infinity(), 0.0f}});
        // Kept back and inserted at the front, so these rows enter the table after all the others
        // and in reverse. A row's place then tells nothing about its item's place.
        if (index % 8 == 7)
            laterRows.insert(laterRows.begin(), record);
        else
            cache.insertOrAssign(record);
        items.push_back(item);
    }
    for (const VisualFeaturePrintCacheRecord &record : laterRows)
        cache.insertOrAssign(record);
    // Lists items 1, 10, 19 and so on a second time. They go at the end, so the indices used below
    // keep their meaning.
    for (int index = 1; index <= count; index += 9)
        items.push_back(items[std::size_t(index)]);
    const BrowserItem target = items[0];

    // Not remembering, a scan reads nothing remembered either: every item takes the lookups.
    const auto scanOf = [&](const FeaturePrintTable &table, bool remembering) {
        VisualSimilarityScanner::setRemembersCheckedThumbnailNames(remembering);
        VisualSimilarityScanResult result =
            VisualSimilarityScanner::scan(target, items, table, std::nullopt, &generator);
        VisualSimilarityScanner::setRemembersCheckedThumbnailNames(true);
        // The time of generation differs from scan to scan and would make equal records compare
        // unequal.
        for (VisualFeaturePrintCacheRecord &record : result.recordsToCache)
            record.generatedAt = 0;
        return result;
    };
    const auto scan = [&](bool remembering) { return scanOf(cache, remembering); };
    // Compares every part of the result, so that a faster way that gave the right distances but
    // wrong counts or records would still fail.
    const auto expectSame = [](const VisualSimilarityScanResult &direct,
                               const VisualSimilarityScanResult &looked) {
        EXPECT_EQ(direct.rankedItemIDs, looked.rankedItemIDs);
        EXPECT_EQ(direct.distanceByItemID, looked.distanceByItemID);
        EXPECT_EQ(direct.checkedCount, looked.checkedCount);
        EXPECT_EQ(direct.skippedCount, looked.skippedCount);
        EXPECT_EQ(direct.generatedCount, looked.generatedCount);
        EXPECT_EQ(direct.reusedCount, looked.reusedCount);
        EXPECT_EQ(direct.recordsToCache, looked.recordsToCache);
    };
    // A window's first scan, of a cache no scan went over (a copy remembers nothing).
    const VisualSimilarityScanResult first = scanOf(FeaturePrintTable(cache), true);
    expectSame(first, scan(false));
    EXPECT_EQ(first.distanceByItemID.at(items[3].id), 3.5f) << "the row of the other folder's thumbnail";
    EXPECT_EQ(first.distanceByItemID.at(items[11].id), 11.5f);

    // The reference is an item like the others, remembered by a search from another.
    VisualSimilarityScanner::scan(items[1], items, cache, std::nullopt, &generator);
    const VisualSimilarityScanResult remembered = scan(true);
    expectSame(remembered, scan(false));
    expectSame(remembered, first);
    // Item 1 is measured from its row. Item 5 has an infinite value in its row, so its file is
    // read, and item 7 is found although its row was added late.
    EXPECT_EQ(remembered.distanceByItemID.at(items[1].id), 1.0f);
    EXPECT_EQ(remembered.distanceByItemID.at(items[5].id), 5.5f);
    EXPECT_EQ(remembered.distanceByItemID.at(items[7].id), 7.0f);
    EXPECT_FALSE(remembered.distanceByItemID.contains(items[4].id));
    EXPECT_FALSE(remembered.distanceByItemID.contains(target.id));

    // A row replaced since and an item given a presentation asset are not what was remembered.
    cache.insertOrAssign(recordFor(items[2], 2.75f));
    // The item's thumbnail is unchanged. A scan that checked only the thumbnail's path would miss
    // that the asset is now preferred as the source.
    items[3].presentationAssetFileURL = QUrl::fromLocalFile(writeFile(directory / "asset.jpg", "3.25"));
    const VisualSimilarityScanResult changed = scan(true);
    expectSame(changed, scan(false));
    EXPECT_EQ(changed.distanceByItemID.at(items[2].id), 2.75f);
    EXPECT_EQ(changed.distanceByItemID.at(items[3].id), 3.25f);
}

// The record holds 2 and the file 6. The first round shows that the record is accepted while its
// values are finite, so in the second the infinite value alone causes the new print.
TEST_F(ScannerTest, ADamagedPrintOfAnInstalledThumbnailIsMadeAgain)
{
    const std::string name = Uuid::random().uuidString() + "-" + Uuid::random().uuidString() + ".jpg";
    const BrowserItem target = imageItem("target", "0");
    BrowserItem other;
    other.id = Uuid::random();
    other.title = QStringLiteral("other");
    other.thumbnailFileURL = QUrl::fromLocalFile(writeFile(directory / name, "6"));
    VisualFeaturePrintCacheRecord damaged = recordFor(other, 2);
    for (const bool isDamaged : {false, true}) {
        if (isDamaged)
            damaged.featureData = encodeFeaturePrint({{std::numeric_limits<float>::infinity(), 0.0f}});
        // The generator lives through both rounds, so its count starts again for each.
        generator.calls = 0;
        const VisualSimilarityScanResult result = VisualSimilarityScanner::scan(
            target, {target, other}, {{target.id, recordFor(target, 0)}, {other.id, damaged}}, std::nullopt,
            &generator);
        EXPECT_EQ(generator.calls, isDamaged ? 1 : 0);
        EXPECT_EQ(result.distanceByItemID.at(other.id), isDamaged ? 6.0f : 2.0f);
    }
}

TEST_F(ScannerTest, ACacheInAnyOrderGivesTheSameScanAndProgressPassesEveryStride)
{
    std::vector<BrowserItem> items;
    // Numbers repeat every 37 items, which gives many ties: items 5, 42, 79 and 116 all hold 5.
    // The rankings can agree only if ties are settled by something other than the cache's order.
    for (int index = 0; index < 150; ++index)
        items.push_back(imageItem(QStringLiteral("i%1").arg(index), std::to_string(index % 37)));
    FeaturePrintTable inOrder;
    FeaturePrintTable reversed;
    for (std::size_t index = 0; index < items.size(); ++index) {
        inOrder.insertOrAssign(recordFor(items[index], float(index % 37)));
        // Takes the items from the last to the first while each keeps its own value: the first row
        // is item 149 with 149 % 37 = 1.
        const BrowserItem &fromEnd = items[items.size() - 1 - index];
        reversed.insertOrAssign(recordFor(fromEnd, float((items.size() - 1 - index) % 37)));
    }
    std::mutex mutex;
    std::vector<std::int64_t> reported;
    VisualSimilarityScanControl control;
    control.progress = [&](std::int64_t done, std::int64_t total) {
        // Progress may be reported from several workers at once, and the vector must not grow from
        // two threads together.
        const std::lock_guard lock(mutex);
        EXPECT_EQ(total, 150);
        reported.push_back(done);
    };
    const VisualSimilarityScanResult first =
        VisualSimilarityScanner::scan(items[5], items, inOrder, std::nullopt, &generator, control);
    const VisualSimilarityScanResult second =
        VisualSimilarityScanner::scan(items[5], items, reversed, std::nullopt, &generator);
    EXPECT_EQ(first.reusedCount, 150);
    EXPECT_EQ(generator.calls, 0);
    EXPECT_EQ(first.rankedItemIDs, second.rankedItemIDs);
    EXPECT_EQ(first.distanceByItemID, second.distanceByItemID);
    // One fewer than the reused prints, since the target is among the items but is not ranked
    // against itself.
    EXPECT_EQ(first.rankedItemIDs.size(), 149u);
    // Reports from different workers can arrive out of order, so only the set of values is
    // checked: each multiple of 64, then the full 150.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::int64_t>{64, 128, 150}));
}

// Both files hold "1", so the distances are equal. Comparing character by character would put
// IMG_10 first because 1 sorts before 2. The list also starts with IMG_10, so keeping the input
// order would fail too.
TEST_F(ScannerTest, TiesRankByTitleWithNumbersInOrder)
{
    const BrowserItem target = imageItem("target", "0");
    const BrowserItem ten = imageItem("IMG_10", "1");
    const BrowserItem two = imageItem("IMG_2", "1");
    const VisualSimilarityScanResult result =
        VisualSimilarityScanner::scan(target, {ten, two}, {}, std::nullopt, &generator);
    EXPECT_EQ(result.rankedItemIDs, (std::vector<Uuid>{two.id, ten.id}));
}

// Without a print of the target nothing can be compared, so the scan throws instead of returning
// an empty result. The two messages separate a target with no source from one whose print cannot
// be made.
TEST_F(ScannerTest, TargetErrors)
{
    BrowserItem blank;
    blank.id = Uuid::random();
    blank.title = QStringLiteral("blank");
    try {
        VisualSimilarityScanner::scan(blank, {}, {}, std::nullopt, &generator);
        FAIL();
    } catch (const VisualSimilarityError &error) {
        EXPECT_EQ(error.description(), "Could not read an image source for blank");
    }
    const BrowserItem target = imageItem("target", "0");
    try {
        // The target has a readable file, but there is neither a cached print nor a generator to
        // make one.
        VisualSimilarityScanner::scan(target, {}, {}, std::nullopt, nullptr);
        FAIL();
    } catch (const VisualSimilarityError &error) {
        EXPECT_EQ(error.description(), "Could not generate a feature print for this image");
    }
}

TEST_F(ScannerTest, DuplicateGroups)
{
    // "same" and "diff" are both four bytes long, so size alone cannot keep d out of the group.
    // The last item has no file and is the one skipped.
    const std::vector<BrowserItem> items{imageItem("a", "same"), imageItem("b", "same"), imageItem("c", "same"),
                                         imageItem("d", "diff"), BrowserItem{}};
    const ExactDuplicateScanResult result = VisualSimilarityScanner::exactDuplicateScan(items);
    EXPECT_EQ(result.groupCount, 1);
    EXPECT_EQ(result.duplicateItemIDs, (std::unordered_set<Uuid>{items[0].id, items[1].id, items[2].id}));
    // The key is the size in bytes and the hash of the content, so a group does not depend on
    // titles or paths.
    EXPECT_EQ(result.groupKeyByItemID.at(items[0].id), QStringLiteral("4|") + sha256Hex("same"));
    EXPECT_EQ(result.hashedCount, 4);
    EXPECT_EQ(result.skippedCount, 1);
}

TEST(RegularFileDigest, ReadsRegularFilesOnlyAndNeverBlocks)
{
    testing::TemporaryDirectory directory;
    // Three full pieces of 1000 bytes and a last one of 7, so a reader that dropped or padded the
    // short end would get another hash.
    const std::string contents(3 * 1000 + 7, 'x');
    const QString path = writeFile(directory / "file.bin", contents);
    const std::optional<RegularFileDigest> digest = regularFileSHA256(path, 1000);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->sizeBytes, 3007);
    EXPECT_EQ(digest->sha256Hex, sha256Hex(QByteArray::fromStdString(contents)));
    // An empty file is still a regular file: it has the digest of no bytes, unlike the pipe, the
    // folder and the missing file below, which have none.
    EXPECT_EQ(regularFileSHA256(writeFile(directory / "empty", ""))->sha256Hex, sha256Hex({}));

    const auto fifo = directory / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(regularFileSHA256(QString::fromStdString(fifo.string())));
    EXPECT_FALSE(regularFileSHA256(QString::fromStdString(directory.path().string())));
    EXPECT_FALSE(regularFileSHA256(QString::fromStdString((directory / "missing").string())));
}

TEST(FileVersionKey, NamesOneVersionOfAFile)
{
    testing::TemporaryDirectory directory;
    // A missing file still gets a key, with size -1 and time 0.0. The size keeps it apart from an
    // empty file, whose size is 0.
    EXPECT_EQ(fileVersionKey(QUrl::fromLocalFile("/nonexistent/x.jpg"), QStringLiteral("original")),
              "original:/nonexistent/x.jpg|-1|0.0");
    const QString path = writeFile(directory / "a.jpg", "abc");
    const QUrl url = QUrl::fromLocalFile(path);
    const QString key = fileVersionKey(url, QStringLiteral("thumbnailFile"));
    EXPECT_TRUE(key.startsWith(QStringLiteral("thumbnailFile:") + path + QStringLiteral("|3|"))) << key.toStdString();
    // The size goes from 3 to 4, so the key changes even when both writes fall within one step of
    // the file system's clock.
    writeFile(directory / "a.jpg", "abcd");
    EXPECT_NE(fileVersionKey(url, QStringLiteral("thumbnailFile")), key);
    EXPECT_FALSE(existingRegularFileURL(QUrl::fromLocalFile(QString::fromStdString(directory.path().string()))));
    // There is no folder b, so the system could not follow this path as written. It must be
    // cleaned as text first, and the result equals the plain URL.
    EXPECT_EQ(existingRegularFileURL(QUrl::fromLocalFile(QString::fromStdString(directory.path().string()) +
                                                         QStringLiteral("/./b/../a.jpg"))),
              url);
}

// Times written in fixed notation, always with a fraction: a file copied with its times kept
// has whole seconds, which the shortest general form would write with an exponent.
TEST(FileVersionKey, WritesTheTimeInFixedNotation)
{
    testing::TemporaryDirectory directory;
    const QString path = writeFile(directory / "t.jpg", "ab");
    const struct {
        timespec time;
        const char *ending;
    } cases[] = {
        {{1700000000, 0}, "|2|1700000000.0"},
        {{1700000000, 500000000}, "|2|1700000000.5"},
        {{1, 250000000}, "|2|1.25"},
        {{0, 0}, "|2|0.0"},
    };
    for (const auto &each : cases) {
        // The first entry is the access time and the second the modification time. They are set
        // after the file is written, because writing would replace them.
        const timespec times[2] = {each.time, each.time};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
        const QString key = fileVersionKey(QUrl::fromLocalFile(path), QStringLiteral("original"));
        // The 2 is the size of "ab". Whole seconds keep ".0", and a time of zero is written in the
        // same way.
        EXPECT_EQ(key, QStringLiteral("original:") + path + QLatin1String(each.ending));
    }
}

} // namespace
} // namespace pondlark
