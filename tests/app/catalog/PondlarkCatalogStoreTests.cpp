// Loading packages: counts of present, missing and orphan files, names that try to leave the
// package, package errors, chunked preparation, and metadata that did not decode.
#include "catalog/PondlarkCatalogStore.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogReading.h"
#include "items/CatalogRecordConversions.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pondlark {
namespace {

using testing::storedAsset;
using testing::storedItem;
using testing::writeFile;
using testing::writePackage;

// Packages are built on disk, loaded through PondlarkCatalogStore::load, and the totals and single
// items compared with what was written. Loading reads the database, lists the files, matches the
// names each item gives against those lists, and last counts the files that no item took. Several
// tests share one fixture and change it on disk before loading, so their expected numbers follow
// from its files. Others call the listing and the item preparation directly, or check which error
// a bad package gives.
QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Each of the six items stands for a different outcome, and the counts in the tests are sums over
// the files written here; adding an item or a file changes them. The folder must be declared
// before the package path, whose initializer uses it.
struct Fixture {
    testing::TemporaryDirectory folder;
    std::filesystem::path package = folder / "Trip.plk";
    CatalogItem present = storedItem("present.jpg");
    CatalogItem missing = storedItem("missing.jpg");
    CatalogItem fromIView = storedItem("iview.jpg");
    CatalogItem escaping = storedItem("escape.jpg");
    CatalogItem film = storedItem("film.mov");
    CatalogItem still = storedItem("still.png");

    Fixture()
    {
        // Both items name a thumbnail after their own ID, but only this one's file is written
        // below.
        present.thumbnailFilename = present.id.uuidString() + ".jpg";
        missing.thumbnailFilename = missing.id.uuidString() + ".jpg";
        fromIView.thumbnailFilename = "gone.jpg";
        // The source decides which status a lost thumbnail gives, so this item differs from the
        // missing one.
        fromIView.source = CatalogItemSource::iViewCatalog("Old");
        escaping.thumbnailFilename = "../outside.jpg";
        CatalogDocument document;
        document.items = {present, missing, fromIView, escaping, film, still};
        // The film has a still and a video, both with files. The still image has only a video
        // record, whose file is never written. The last record tries to climb out of its folder.
        writePackage(
            package, document,
            {storedAsset(present.id, CatalogPresentationAssetRole::stillImage, "p.jpg", 40),
             storedAsset(film.id, CatalogPresentationAssetRole::stillImage, "f.jpg", 10),
             storedAsset(film.id, CatalogPresentationAssetRole::video, "f.mp4", 70),
             storedAsset(still.id, CatalogPresentationAssetRole::video, "s.mp4", 5),
             storedAsset(escaping.id, CatalogPresentationAssetRole::stillImage, "../../outside.jpg", 3)});
        writeFile(package / "thumbnails" / *present.thumbnailFilename, 100);
        writeFile(package / "thumbnails" / "orphan.jpg", 7);
        // Hidden files are left out of the listing, so this one must not raise the orphan count.
        writeFile(package / "thumbnails" / ".hidden.jpg", 9);
        // The asset name "../../outside.jpg", taken from presentation-assets/images, leads to this
        // same file. As it exists, only a check of the name can keep it from being found.
        writeFile(package / "outside.jpg", 11); // where "../outside.jpg" would lead
        // This one lies where "../outside.jpg" would lead from the package folder itself; another
        // test links a thumbnail to it.
        writeFile(folder / "outside.jpg", 11);
        writeFile(package / "presentation-assets" / "images" / "p.jpg", 40);
        writeFile(package / "presentation-assets" / "images" / "f.jpg", 10);
        writeFile(package / "presentation-assets" / "videos" / "f.mp4", 70);
        // Named like a still record, but in the videos folder: an orphan all the same.
        writeFile(package / "presentation-assets" / "videos" / "p.jpg", 4);
    }

    // The reference points into the document, which has to outlive it. An item that was not loaded
    // ends the test with an exception.
    const BrowserItem &find(const PondlarkCatalogDocument &document, const CatalogItem &stored)
    {
        for (const BrowserItem &item : document.items) {
            if (item.id == stored.id)
                return item;
        }
        throw std::runtime_error("item not loaded");
    }
};

TEST(PondlarkCatalogStoreTests, CountsPresentMissingAndOrphanFiles)
{
    Fixture fixture;
    QStringList phases;
    const PondlarkCatalogDocument document = PondlarkCatalogStore::load(
        urlOf(fixture.package), [&](const QString &phase, auto) { phases << phase; });

    ASSERT_EQ(document.items.size(), 6U);
    // Only the present item's file is both named and there, with its 100 bytes.
    EXPECT_EQ(document.thumbnailCacheCount, 1);
    EXPECT_EQ(document.thumbnailCacheByteCount, 100);
    // These are the missing, the iView and the escaping item. The film and the still are given no
    // thumbnail name, so they do not count.
    EXPECT_EQ(document.missingThumbnailReferenceCount, 3);
    EXPECT_EQ(document.orphanThumbnailCount, 1);
    EXPECT_EQ(document.orphanThumbnailByteCount, 7);
    // The present item uses p.jpg with 40 bytes and the film f.mp4 with 70, which makes 110. The
    // film's own still is not used beside its video.
    EXPECT_EQ(document.presentationAssetCount, 2);
    EXPECT_EQ(document.presentationAssetByteCount, 110);
    // The still's video file is absent and the escaping name is refused; both count as missing.
    EXPECT_EQ(document.missingPresentationAssetReferenceCount, 2);
    // images/f.jpg (the film took its video) and videos/p.jpg.
    EXPECT_EQ(document.orphanPresentationAssetCount, 2);
    // f.jpg has 10 bytes and the misplaced p.jpg 4.
    EXPECT_EQ(document.orphanPresentationAssetByteCount, 14);
    // Only the first phase and the last four are fixed here; what is reported in between stays
    // open.
    EXPECT_EQ(phases.mid(phases.indexOf("Reading presentation assets")),
              (QStringList{"Reading presentation assets", "Checking previews", "Preparing items",
                           "Checking unreferenced assets"}));
    EXPECT_TRUE(phases.startsWith("Reading catalog indexes"));

    const BrowserItem &present = fixture.find(document, fixture.present);
    ASSERT_TRUE(present.thumbnailFileURL);
    EXPECT_TRUE(present.thumbnailFileURL->toLocalFile().endsWith(
        "/thumbnails/" + QString::fromStdString(*fixture.present.thumbnailFilename)));
    EXPECT_EQ(present.presentationAssetRole, PresentationAssetRole::stillImage);
    // A name without a file gives this status unless the item came from an iView catalog, as the
    // next check shows.
    EXPECT_EQ(fixture.find(document, fixture.missing).previewStatus,
              BrowserItemPreviewStatus::importedOriginal);
    EXPECT_EQ(fixture.find(document, fixture.fromIView).previewStatus,
              BrowserItemPreviewStatus::catalogThumbnailMissing);
    // A refused name gives no URL at all, so nothing later can open the file outside.
    const BrowserItem &escaping = fixture.find(document, fixture.escaping);
    EXPECT_FALSE(escaping.thumbnailFileURL);
    EXPECT_FALSE(escaping.presentationAssetFileURL);
    EXPECT_EQ(fixture.find(document, fixture.film).presentationAssetRole, PresentationAssetRole::video);
    EXPECT_FALSE(fixture.find(document, fixture.still).presentationAssetFileURL);
}

TEST(PondlarkCatalogStoreTests, LinkedFoldersCountAsAbsent)
{
    Fixture fixture;
    const std::filesystem::path elsewhere = fixture.folder / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The real folders move away and links take their place. Every file can still be reached
    // through the links, so the zeros below show that they are not followed.
    std::filesystem::rename(fixture.package / "thumbnails", elsewhere / "thumbnails");
    std::filesystem::create_directory_symlink(elsewhere / "thumbnails", fixture.package / "thumbnails");
    std::filesystem::rename(fixture.package / "presentation-assets", elsewhere / "presentation-assets");
    std::filesystem::create_directory_symlink(elsewhere / "presentation-assets",
                                              fixture.package / "presentation-assets");

    const PondlarkCatalogDocument document = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(document.thumbnailCacheCount, 0);
    // All four items that name a thumbnail now miss it.
    EXPECT_EQ(document.missingThumbnailReferenceCount, 4);
    EXPECT_EQ(document.orphanThumbnailCount, 0);
    EXPECT_EQ(document.presentationAssetCount, 0);
    // Missing assets are counted by item, not by record: the film has two records and adds one, so
    // five records give 4.
    EXPECT_EQ(document.missingPresentationAssetReferenceCount, 4);
    // The listing refuses a linked folder by itself, not only as part of a load.
    EXPECT_EQ(PondlarkCatalogStore::regularFileSizesByName(fixture.package / "thumbnails"),
              PondlarkCatalogStore::FileSizesByName{});
}

TEST(PondlarkCatalogStoreTests, LinkedThumbnailFileIsNotAThumbnail)
{
    Fixture fixture;
    const std::filesystem::path thumbnail =
        fixture.package / "thumbnails" / *fixture.present.thumbnailFilename;
    std::filesystem::remove(thumbnail);
    // The target is a regular file of 11 bytes, so following the link would count it as a
    // thumbnail.
    std::filesystem::create_symlink(fixture.folder / "outside.jpg", thumbnail);
    const PondlarkCatalogDocument document = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(document.thumbnailCacheCount, 0);
    // The present item joins the three that the fixture already leaves without a thumbnail.
    EXPECT_EQ(document.missingThumbnailReferenceCount, 4);
}

// A folder as large as a real catalog's is listed in parts side by side; the parts must make up
// exactly the folder, whatever the kind of each entry.
TEST(PondlarkCatalogStoreTests, LargeThumbnailFolderListsOnlyItsRegularFiles)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path thumbnails = folder / "Big.plk" / "thumbnails";
    std::filesystem::create_directories(thumbnails);
    writeFile(folder / "target.jpg", 3);
    PondlarkCatalogStore::FileSizesByName expected;
    // The kinds alternate through the numbers: 500 folders, 500 links, 500 hidden files and 3500
    // regular ones, and only the last are expected.
    for (int n = 0; n < 5000; ++n) {
        const std::string name = "t" + std::to_string(n) + ".jpg";
        switch (n % 10) {
        case 0:
            std::filesystem::create_directory(thumbnails / name);
            break;
        case 1:
            std::filesystem::create_symlink(folder / "target.jpg", thumbnails / name);
            break;
        case 2:
            writeFile(thumbnails / ("." + name), 5);
            break;
        default:
            // Sizes run from 0 to 16. An empty file, such as t17.jpg, must be listed as well.
            writeFile(thumbnails / name, static_cast<std::size_t>(n % 17));
            expected.emplace(name, static_cast<std::int64_t>(n % 17));
        }
    }
    // The bulk listing takes the package folder and the plain one the thumbnails folder; both must
    // give the same map.
    EXPECT_EQ(PondlarkCatalogStore::bulkRegularFileSizesByName(folder / "Big.plk"), expected);
    EXPECT_EQ(PondlarkCatalogStore::regularFileSizesByName(thumbnails), expected);
}

TEST(PondlarkCatalogStoreTests, PackageErrors)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path file = folder / "file.plk";
    testing::writeFile(file, 1);
    const std::filesystem::path nothing = folder / "nothing.plk";
    const std::filesystem::path empty = folder / "empty.plk";
    std::filesystem::create_directory(empty);
    const std::filesystem::path folderDatabase = folder / "folder.plk";
    // A folder bearing the database's name counts as no database.
    std::filesystem::create_directories(folderDatabase / "catalog.sqlite");
    // The first two errors carry the path of the package, the last two that of the database inside
    // it.
    const struct {
        std::filesystem::path package;
        CatalogPackageError expected;
    } cases[] = {
        {file, CatalogPackageError::invalidPackage(file)},
        {nothing, CatalogPackageError::missingPackage(nothing)},
        {empty, CatalogPackageError::missingDatabase(empty / "catalog.sqlite")},
        {folderDatabase, CatalogPackageError::missingDatabase(folderDatabase / "catalog.sqlite")},
    };
    for (const auto &c : cases) {
        try {
            PondlarkCatalogStore::load(urlOf(c.package));
            // Reached only when the load returns. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << c.package;
        } catch (const CatalogPackageError &error) {
            EXPECT_EQ(error, c.expected);
            EXPECT_EQ(error.errorDescription(), c.expected.errorDescription());
        }
    }
}

TEST(PondlarkCatalogStoreTests, DeniedDatabaseNamesThePackage)
{
    Fixture fixture;
    // The folder around the package is opened to everyone, so that the refusal comes from the
    // package and not from a folder above it.
    std::filesystem::permissions(fixture.folder.path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // Read permission without execute lets the names in a folder be listed but no file in it be
    // opened.
    std::filesystem::permissions(fixture.package, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::group_read);
    // Root is not held back by permission bits, so the load has to run without that privilege.
    testing::runUnprivileged([&] {
        try {
            PondlarkCatalogStore::load(urlOf(fixture.package));
            ADD_FAILURE() << "a denied database must not load";
        } catch (const CatalogPackageError &error) {
            // A database that cannot be reached must not be reported as missing.
            EXPECT_EQ(error, CatalogPackageError::accessDenied(fixture.package));
        }
    });
}

TEST(PondlarkCatalogStoreTests, ManyItemsGiveWhatOneRunGives)
{
    // The counts lie at the chunk size and one past it, where an item lost or doubled at the edge
    // of a chunk would show.
    for (const std::size_t count : {PondlarkCatalogStore::itemPreparationChunkSize,
                                    PondlarkCatalogStore::itemPreparationChunkSize + 1}) {
        std::vector<CatalogItem> items;
        PondlarkCatalogStore::ItemPreparationContext context;
        context.packagePath = "/p/x.plk";
        context.packageURL = QUrl::fromLocalFile("/p/x.plk");
        context.thumbnailsDirectoryPath = "/p/x.plk/thumbnails";
        for (std::size_t n = 0; n < count; ++n) {
            CatalogItem item = storedItem("i" + std::to_string(n) + (n % 3 == 0 ? ".mov" : ".jpg"));
            // Names repeat after 5000 items, so in a longer run several items share one thumbnail.
            item.thumbnailFilename = "t" + std::to_string(n % 5000) + ".jpg";
            // Even numbers have a file, odd ones do not. As 5000 is even, items that share a name
            // agree on this, and emplace keeps the first size.
            if (n % 2 == 0)
                context.thumbnailByteCountsByFilename.emplace(*item.thumbnailFilename, n);
            PresentationAssetRecord record;
            record.itemID = item.id;
            // With the file endings above this gives each pairing: 0 is a film with a video, 3 a
            // film with a still, 4 a photo with a video and 1 a photo with a still.
            record.role = n % 4 == 0 ? PresentationAssetRole::video : PresentationAssetRole::stillImage;
            record.filename = QString::number(n);
            record.byteCount = 2;
            context.presentationAssetsByItemID[item.id].push_back(record);
            // Every seventh asset keeps its record but has no file, so the missing counts are
            // tested too.
            if (n % 7 != 0)
                context.presentationAssetFilenamesByRole[record.role].insert(record.filename);
            items.push_back(std::move(item));
        }
        // prepareItems uses up the items it is given, so the copy for the single run has to be
        // made before it.
        std::vector<CatalogItem> copy = items;
        const auto chunked = PondlarkCatalogStore::prepareItems(items, context);
        const auto serial = PondlarkCatalogStore::prepareItemRun(copy, context);
        // Comparing the vectors checks the order too: chunks must be joined in the order of the
        // items.
        EXPECT_EQ(chunked.items, serial.items);
        // The counts of the chunks have to add up to those of the single run.
        EXPECT_EQ(chunked.stats, serial.stats);
        EXPECT_EQ(chunked.items.size(), count);
        EXPECT_EQ(items.front(), CatalogItem{}); // consumed
    }
}

TEST(PondlarkCatalogStoreTests, UndecodedMetadataIsKeptAndWrittenBack)
{
    // Damaged, beyond the decimal range, and a number whose double has no decimal form again.
    for (const std::string text : {"{\"pixelWidth\": \"not a number\"", "{\"aperture\":1e165}",
                                   "{\"aperture\":99999999999999999999999999999999999999e127,\"loadedAt\":"
                                   "\"2024-05-01T12:20:00Z\"}"}) {
        SCOPED_TRACE(text);
        testing::TemporaryDirectory folder;
        const std::filesystem::path package = folder / "Newer.plk";
        CatalogItem item = storedItem("a.jpg");
        item.undecodedMetadataJSON = text;
        CatalogDocument stored;
        stored.items = {item};
        writePackage(package, stored);

        const PondlarkCatalogDocument document = PondlarkCatalogStore::load(urlOf(package));
        // Metadata that cannot be decoded is counted and does not stop the load; the item itself
        // still arrives.
        EXPECT_EQ(document.undecodedMetadataCount, 1);
        ASSERT_EQ(document.items.size(), 1U);
        // In the third text the date is well formed, yet the bad number leaves the item without
        // any metadata.
        EXPECT_FALSE(document.items[0].metadata);

        CatalogDocument saved;
        // The raw text must travel through the browser item and back; if either conversion dropped
        // it, saving would erase what the package held.
        saved.items = {catalogItem(document.items[0], 0)};
        writePackage(package, saved);
        // This reads the database directly, past the store, so the check below sees the text as it
        // was saved.
        const auto reread =
            CatalogConnection::open(CatalogPaths::databaseURL(package), [](const auto &catalog) {
                return CatalogReading::readDocument(catalog, "Newer");
            });
        ASSERT_EQ(reread.document.items.size(), 1U);
        EXPECT_EQ(reread.document.items[0].undecodedMetadataJSON, item.undecodedMetadataJSON);
    }
}

} // namespace
} // namespace pondlark
