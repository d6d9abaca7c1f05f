// Saving packages: the round trip, the no-op save, the lock, every step before the commit undone
// byte for byte, warnings after it, durability of what the database names, and the thumbnail and
// presentation-asset decisions of a save.
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogSaveArtifacts.h"
#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"
#include "document/CatalogOpenPreparation.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogWriteGuard.h"
#include "items/CatalogRecordConversions.h"
#include "kit/database/CatalogDatabaseComparison.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"
#include "support/Gate.h"
#include "support/ReturnsWithoutBlocking.h"
#include "support/ScopedVariable.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <sqlite3.h>

#include <csignal>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace pondlark {
namespace {

using PondlarkCatalogStore::PackageSaveOptions;
using PondlarkCatalogStore::SaveContent;
using testing::writeFile;

QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Every entry below the folder with a digest of its bytes ("<dir>" for folders, the target for
// links): equal snapshots are byte-identical trees.
std::map<std::string, std::string> snapshot(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    // The status is taken without following links, so a dangling link still counts as something
    // there. A missing folder gives an empty map, the same as an empty folder, which is why tests
    // that expect no folder check for its existence as well.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
        return entries;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        // The link test comes first because is_directory follows links: a link to a folder would
        // otherwise be listed as a folder and its target lost.
        if (entry.is_symlink())
            entries[name] = "<link " + std::filesystem::read_symlink(entry.path()).string() + ">";
        else if (entry.is_directory())
            entries[name] = "<dir>";
        else {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            // Size and hash stand in for the content. std::hash is only stable within one run of
            // the program, so snapshots may be compared with each other but not stored.
            entries[name] = std::to_string(bytes.str().size()) + ":" +
                            std::to_string(std::hash<std::string>{}(bytes.str()));
        }
    }
    return entries;
}

std::vector<std::string> entriesStartingWith(const std::filesystem::path &folder, const std::string &prefix)
{
    // The order of the names is whatever the file system gives, so callers look at the count or at
    // emptiness. A missing folder throws.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

using testing::jpegBytes;

BrowserItem windowItem(const std::filesystem::path &originals, const std::string &name)
{
    // The item goes through the same record conversion as a loaded one and then gets its thumbnail
    // in memory. A first save therefore has bytes to write and does not depend on the original,
    // which in the save fixture is no image.
    CatalogItem stored;
    stored.id = Uuid::random();
    stored.title = name;
    stored.filePath = (originals / name).string();
    stored.originalRelativePath = "unused";
    BrowserItem item = browserItem(stored, urlOf(originals / name));
    item.thumbnailData = jpegBytes(32, 24, Qt::red);
    return item;
}

// The paths are initialised from the temporary folder, so the folder has to stay the first member.
// Being first, it is also destroyed last.
struct SaveFixture {
    testing::TemporaryDirectory folder;
    std::filesystem::path originals = folder / "Originals";
    std::filesystem::path package = folder / "Trip.plk";
    SaveContent content;

    // The originals are written but the package is not created, so the first save of a fixture is
    // a save to a new name. The default of four items is what the thumbnail counts in the tests
    // rest on.
    explicit SaveFixture(int itemCount = 4)
    {
        std::filesystem::create_directories(originals);
        for (int index = 0; index < itemCount; ++index) {
            const std::string name = "photo" + std::to_string(index) + ".jpg";
            writeFile(originals / name, 10);
            content.items.push_back(windowItem(originals, name));
        }
        content.catalogSetPaths = {QStringLiteral("Trips|Coast")};
    }

    PondlarkCatalogWriteSummary save(const PackageSaveOptions &options = {})
    {
        return PondlarkCatalogStore::savePackage(content, urlOf(package), options);
    }

    // The items are replaced by the loaded ones, which name thumbnail files in the package and
    // hold no bytes. A following save then runs in place and can reuse those files; a test that
    // wants new thumbnails sets the data itself.
    PondlarkCatalogDocument saveAndLoad()
    {
        save();
        PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(package));
        content.items = loaded.items;
        return loaded;
    }
};

// Throws at the n-th pass through a given checkpoint (counting from 1).
CatalogSaveCheckpointHandler throwingAt(CatalogSaveCheckpoint point, int n, std::shared_ptr<int> passes)
{
    // The comparison short-circuits, so only passes through the chosen point are counted. With n =
    // 3 the first two passes go by, the third throws and later ones would go by again. The counter
    // is shared, so copies of the handler count together.
    return [=](CatalogSaveCheckpoint reached) {
        if (reached == point && ++*passes == n)
            throw CatalogError("injected failure");
    };
}

TEST(CatalogPackageSaveTests, SaveThenLoadGivesTheSameCatalog)
{
    SaveFixture fixture;
    const PondlarkCatalogWriteSummary summary = fixture.save();
    EXPECT_EQ(summary.itemCount, 4);
    EXPECT_EQ(summary.thumbnailCount, 4);
    EXPECT_TRUE(summary.warnings.isEmpty());
    // A journal left beside the database would mean that a transaction was not closed.
    EXPECT_FALSE(std::filesystem::exists(fixture.package / "catalog.sqlite-journal"));

    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(fixture.package));
    ASSERT_EQ(loaded.items.size(), fixture.content.items.size());
    EXPECT_EQ(loaded.catalogSetPaths, fixture.content.catalogSetPaths);
    EXPECT_EQ(loaded.thumbnailCacheCount, 4);
    EXPECT_EQ(loaded.orphanThumbnailCount, 0);
    for (std::size_t index = 0; index < loaded.items.size(); ++index) {
        const BrowserItem &saved = fixture.content.items[index];
        const BrowserItem &read = loaded.items[index];
        EXPECT_EQ(read.id, saved.id);
        EXPECT_EQ(read.title, saved.title);
        EXPECT_EQ(read.fileURL, saved.fileURL);
        ASSERT_TRUE(read.thumbnailFileURL);
        QFile thumbnail(read.thumbnailFileURL->toLocalFile());
        ASSERT_TRUE(thumbnail.open(QIODevice::ReadOnly));
        // The thumbnail is stored as it was given: decoding and encoding it again would change the
        // bytes.
        EXPECT_EQ(thumbnail.readAll(), *saved.thumbnailData);
        EXPECT_EQ(summary.thumbnailFilePathByItemID.at(saved.id), read.thumbnailFileURL->toLocalFile());
    }
    // Nothing of the save is left beside the package's own entries.
    for (const auto &entry : std::filesystem::directory_iterator(fixture.package))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".save-")) << entry.path();
}

TEST(CatalogPackageSaveTests, SaveAsReRelativisesOriginals)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    // The target lies two folders deeper than the first package, so the stored relative paths
    // cannot simply be copied. The parent folders do not exist yet either, and the save has to
    // create them.
    const std::filesystem::path elsewhere = fixture.folder / "Deeper" / "Down" / "Copy.plk";
    PondlarkCatalogStore::savePackage(fixture.content, urlOf(elsewhere), {});
    const PondlarkCatalogDocument copy = PondlarkCatalogStore::load(urlOf(elsewhere));
    ASSERT_EQ(copy.items.size(), 4u);
    EXPECT_EQ(copy.items[0].fileURL, fixture.content.items[0].fileURL);
    EXPECT_EQ(copy.thumbnailCacheCount, 4);

    // Moving the copy and the originals together keeps the originals found: the path is relative.
    const std::filesystem::path moved = fixture.folder / "Moved";
    std::filesystem::create_directories(moved / "Deeper");
    // Copy and originals keep their position relative to each other while both absolute paths
    // change. The file is no longer at its old place, so it can only be found through the relative
    // path.
    std::filesystem::rename(fixture.folder / "Deeper" / "Down", moved / "Deeper" / "Down");
    std::filesystem::rename(fixture.originals, moved / "Originals");
    const PondlarkCatalogDocument relocated = PondlarkCatalogStore::load(urlOf(moved / "Deeper" / "Down" / "Copy.plk"));
    EXPECT_EQ(relocated.items[0].fileURL->toLocalFile(), qPath(moved / "Originals" / "photo0.jpg"));
}

// A new package takes the staged thumbnails folder whole; one that has a thumbnails folder gets
// them file by file. Both give every file the same kind of name and the database names them.
TEST(CatalogPackageSaveTests, ThumbnailsGetTheSameNamesWhetherTheirFolderMovesWholeOrNot)
{
    for (const bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists);
        SaveFixture fixture;
        // An empty thumbnails folder is enough to make the package an existing one, although it
        // has no database yet.
        if (folderExists)
            std::filesystem::create_directories(fixture.package / "thumbnails");
        const PondlarkCatalogWriteSummary summary = fixture.save();
        const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(fixture.package));
        EXPECT_EQ(loaded.thumbnailCacheCount, 4);
        EXPECT_EQ(loaded.orphanThumbnailCount, 0);
        std::set<std::string> tokens;
        for (std::size_t index = 0; index < loaded.items.size(); ++index) {
            ASSERT_TRUE(loaded.items[index].thumbnailFileURL);
            const QString path = loaded.items[index].thumbnailFileURL->toLocalFile();
            const QString name = QFileInfo(path).fileName();
            // The length is 36 for the save's token, 1 for the hyphen, 36 for the item id and 4
            // for ".jpg", 77 in all. The id therefore starts at index 37, and the first 36
            // characters are the token.
            EXPECT_EQ(name.size(), 77) << name.toStdString();
            EXPECT_TRUE(CatalogSaveArtifacts::isArtifactFileName(name)) << name.toStdString();
            EXPECT_TRUE(name.mid(37).startsWith(QString::fromStdString(loaded.items[index].id.uuidString())));
            tokens.insert(name.left(36).toStdString());
            EXPECT_EQ(summary.thumbnailFilePathByItemID.at(loaded.items[index].id), path);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), *fixture.content.items[index].thumbnailData);
        }
        // All files of one save carry the same token, so four names give one entry.
        EXPECT_EQ(tokens.size(), 1u);
        for (const auto &entry : std::filesystem::directory_iterator(fixture.package))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".save-")) << entry.path();
    }
}

TEST(CatalogPackageSaveTests, NoOpSaveWritesNoThumbnailAndRemovesNothingReferenced)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    const auto thumbnailsBefore = snapshot(fixture.package / "thumbnails");
    // The items are the loaded ones, so each names a file already in the package: nothing is
    // written and all four are reused. The snapshot also covers names, so a rewrite of equal bytes
    // under a new token would show.
    const PondlarkCatalogWriteSummary summary = fixture.save();
    EXPECT_EQ(summary.thumbnailBytesWritten, 0);
    EXPECT_EQ(summary.thumbnailsReusedInPlace, 4);
    EXPECT_EQ(snapshot(fixture.package / "thumbnails"), thumbnailsBefore);
    const PondlarkCatalogDocument again = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(again.thumbnailCacheCount, 4);
    EXPECT_EQ(again.missingThumbnailReferenceCount, 0);
}

// The open's rows travel with the session to the next save in place, and each save's rows to the
// one after it: only the changed rows are written, and the database equals the one a full write of
// the same catalog over the same package gives. A database written since falls back to a full write.
TEST(CatalogPackageSaveTests, TheSessionsStoredRowsLetASaveInPlaceWriteOnlyWhatChanged)
{
    // Enough items for the read to step them on several connections, the read that keeps its rows.
    SaveFixture fixture(2);
    // The added items have neither original nor thumbnail, which keeps 8402 rows cheap to save.
    for (int index = 0; index < 8400; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("photo%1.jpg").arg(index);
        item.subtitle = QStringLiteral("/originals");
        fixture.content.items.push_back(std::move(item));
    }
    fixture.save();
    const QUrl url = urlOf(fixture.package);
    CatalogDocumentSession session;
    {
        // The document is moved into the session, so the preparation has to be made from it first.
        PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(url);
        CatalogOpenPreparation preparation = CatalogOpenPreparation::make(
            loaded.items, loaded.catalogSetPaths, loaded.catalogFolderPaths, std::nullopt);
        fillOpenedSession(session, std::move(loaded), preparation, url);
    }
    // Stored rows belong to one package URL. Asked for another package the session gives none, so
    // rows of one file cannot steer a write to another.
    ASSERT_FALSE(session.storedRows(url).empty());
    EXPECT_TRUE(session.storedRows(urlOf(fixture.folder / "Other.plk")).empty());

    // The content is built from the session's current state, and the rows passed in decide the
    // kind of write: empty rows force a full one.
    const auto saveFromSession = [&](CatalogRowDigest rows) {
        SaveContent content;
        content.items = session.items();
        content.catalogSetPaths = session.catalogSetLibrary();
        content.catalogFolderPaths = session.catalogFolderLibrary();
        PackageSaveOptions options;
        options.previousRows = std::move(rows);
        return PondlarkCatalogStore::savePackage(content, url, options);
    };
    // The reference is a full write over a byte copy of the package as it is before the save.
    const auto saveAndCompare = [&] {
        const std::filesystem::path backup = fixture.folder / "Backup.plk";
        const std::filesystem::path reference = fixture.folder / "reference.sqlite";
        // The order matters: back up, write in full, keep that database as the reference, then put
        // the backup in the package's place. Only then do both writes start from the same bytes,
        // so that any difference comes from the way of writing.
        std::filesystem::copy(fixture.package, backup, std::filesystem::copy_options::recursive);
        EXPECT_FALSE(saveFromSession({}).databaseChangesOnly);
        std::filesystem::copy_file(fixture.package / "catalog.sqlite", reference,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(fixture.package);
        std::filesystem::rename(backup, fixture.package);
        // The package is now a byte copy in a new file, so the rows have to be accepted by the
        // state of the database and not by the identity of its file.
        PondlarkCatalogWriteSummary summary = saveFromSession(session.storedRows(url));
        EXPECT_TRUE(summary.warnings.isEmpty());
        EXPECT_EQ(testing::firstCatalogDifference(reference, fixture.package / "catalog.sqlite"), std::nullopt);
        // Each save's rows replace the session's. Without this the next save would compare against
        // an outdated state and fall back to a full write.
        session.setStoredRows(url, summary.rows);
        return summary.databaseChangesOnly;
    };

    // Two rows change in place here, one in its rating and one in its title. The next round covers
    // what shifts other rows: a removal, a swap of two positions and a new set membership.
    session.changeItems([](std::vector<BrowserItem> &items) {
        items[2].rating = 4;
        items[7].title = QStringLiteral("renamed.jpg");
    });
    EXPECT_TRUE(saveAndCompare());

    session.changeItems([](std::vector<BrowserItem> &items) {
        items.pop_back();
        std::swap(items[20], items[21]);
        items[10].catalogSets = {QStringLiteral("Trips|Coast")};
    });
    EXPECT_TRUE(saveAndCompare());

    // Another writer commits: the rows the session holds no longer describe the file.
    EXPECT_FALSE(saveFromSession({}).databaseChangesOnly);
    session.changeItems([](std::vector<BrowserItem> &items) { items[3].rating = 1; });
    EXPECT_FALSE(saveAndCompare());
    session.changeItems([](std::vector<BrowserItem> &items) { items[4].rating = 2; });
    EXPECT_TRUE(saveAndCompare());
}

TEST(CatalogPackageSaveTests, ChangedThumbnailReplacesItsPreviousFile)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    // The old path is noted before the save, since the new thumbnail goes to a file with another
    // name.
    const QString oldFile = fixture.content.items[1].thumbnailFileURL->toLocalFile();
    fixture.content.items[1].thumbnailData = jpegBytes(40, 30, Qt::blue);
    const PondlarkCatalogWriteSummary summary = fixture.save();
    EXPECT_EQ(summary.thumbnailsReusedInPlace, 3);
    EXPECT_GT(summary.thumbnailBytesWritten, 0);
    // The superseded file goes once the database no longer names it. Left in place, it would be
    // counted as an orphan on the next load.
    EXPECT_FALSE(QFile::exists(oldFile));
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(loaded.thumbnailCacheCount, 4);
    EXPECT_EQ(loaded.orphanThumbnailCount, 0);
}

// Two rows another writer left naming one file: the item that takes a new thumbnail does not take
// the file from the item that keeps it.
TEST(CatalogPackageSaveTests, AThumbnailFileTwoItemsNamedStaysWhileOneOfThemKeepsIt)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path package = folder / "Shared.plk";
    // The shared name is a bare UUID without a save token, and both rows get it. The package is
    // written through the catalog library because a save would give each item a file of its own.
    const std::string shared = Uuid::random().uuidString() + ".jpg";
    CatalogDocument document;
    for (const char *title : {"a.jpg", "b.jpg"}) {
        CatalogItem item = testing::storedItem(title);
        item.thumbnailFilename = shared;
        document.items.push_back(item);
    }
    testing::writePackage(package, document);
    const QByteArray bytes = jpegBytes(20, 10, Qt::green);
    {
        QFile file(qPath(package / "thumbnails" / shared));
        // Writing the package creates only its folder and database, so the thumbnails folder has
        // to be made before the file can be opened.
        std::filesystem::create_directories(package / "thumbnails");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    SaveContent content = PondlarkCatalogStore::load(urlOf(package));
    ASSERT_EQ(content.items.size(), 2U);
    // The first item leaves the shared file while the second still names it. Removal must
    // therefore look at what all items reference after the save and not at which item changed: one
    // thumbnail is reused, one is new and none is missing.
    content.items[0].thumbnailData = jpegBytes(40, 30, Qt::blue);
    const PondlarkCatalogWriteSummary summary = PondlarkCatalogStore::savePackage(content, urlOf(package), {});
    EXPECT_EQ(summary.thumbnailsReusedInPlace, 1);
    EXPECT_TRUE(std::filesystem::exists(package / "thumbnails" / shared));
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(package));
    EXPECT_EQ(loaded.thumbnailCacheCount, 2);
    EXPECT_EQ(loaded.missingThumbnailReferenceCount, 0);
}

TEST(CatalogPackageSaveTests, SecondSaveOfTheSamePackageIsRefusedWhileOneRuns)
{
    testing::TemporaryDirectory folder;
    const QUrl package = urlOf(folder / "Busy.plk");
    // The lock is taken in the constructor and held by the object, so the second attempt fails
    // even within one process.
    CatalogSaveArtifacts first(package);
    try {
        CatalogSaveArtifacts second(package);
        FAIL() << "a second save took the lock";
    } catch (const CatalogSaveArtifactsError &error) {
        EXPECT_EQ(error.errorCase(), CatalogSaveArtifactsError::Case::saveInProgress);
        EXPECT_STREQ(error.what(),
                     "Another save is already updating this catalog. Try saving again when it finishes.");
    }
    // The refused save removed nothing of the first one's, and neither does a save of another new
    // package beside it.
    EXPECT_TRUE(std::filesystem::is_directory(first.stagingPath().toStdString()));
    EXPECT_NO_THROW(CatalogSaveArtifacts{urlOf(folder / "Other.plk")});
    EXPECT_TRUE(std::filesystem::is_directory(first.stagingPath().toStdString()));
    // Finishing releases the lock while the object still exists, and a second call is harmless.
    // The save after it can then take the lock.
    first.finish();
    first.finish();
    EXPECT_NO_THROW(CatalogSaveArtifacts{package});
}

TEST(CatalogPackageSaveTests, ANewPackageNeverTakesANameSomethingTookMeanwhile)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path package = folder / "Taken.plk";
    {
        CatalogSaveArtifacts artifacts(urlOf(package));
        // A new package is built beside its final name, which stays free until the commit. That
        // leaves a gap in which something else can take the name, and the next lines fill it.
        EXPECT_FALSE(std::filesystem::exists(package));
        const QString database = artifacts.stagingPath() + QStringLiteral("/catalog.sqlite");
        std::ofstream(database.toStdString(), std::ios::binary) << "new";
        std::filesystem::create_directories(package / "theirs");
        try {
            artifacts.commitStagedDatabase(database);
            ADD_FAILURE() << "the package replaced what took its name";
        } catch (const CatalogFileSystemError &error) {
            // The move into place has to refuse an existing target, even a folder. Replacing it
            // would destroy what the other program put there, so the error is EEXIST and the
            // commit does not count as done.
            EXPECT_EQ(error.errorNumber(), EEXIST);
        }
        EXPECT_FALSE(artifacts.databaseCommitted());
    }
    // The block has ended, so the artifacts object has cleaned up: the foreign folder is untouched
    // and no hidden building folder remains beside it.
    EXPECT_EQ(snapshot(package), (std::map<std::string, std::string>{{"theirs", "<dir>"}}));
    EXPECT_TRUE(entriesStartingWith(folder.path(), ".").empty());
}

TEST(CatalogPackageSaveTests, PackagePathsThatAreNoRealFolderAreRefused)
{
    testing::TemporaryDirectory folder;
    // A regular file under the package's name gets the error that it is no directory. The link
    // below points at a real folder and is still refused, with an error of its own, since
    // following it would write to a place the path does not name.
    writeFile(folder / "File.plk", 3);
    try {
        CatalogSaveArtifacts artifacts(urlOf(folder / "File.plk"));
        FAIL();
    } catch (const CatalogPackageError &error) {
        EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::notADirectory);
    }
    std::filesystem::create_directories(folder / "Real.plk");
    std::filesystem::create_directory_symlink(folder / "Real.plk", folder / "Link.plk");
    try {
        CatalogSaveArtifacts artifacts(urlOf(folder / "Link.plk"));
        FAIL();
    } catch (const CatalogSaveArtifactsError &error) {
        EXPECT_EQ(error.errorCase(), CatalogSaveArtifactsError::Case::unsafeArtifactPath);
    }
    // The refusal comes before anything is staged, so the folder behind the link stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Real.plk"));
}

// What an attacker may put in a package in place of its database or of a thumbnail a row names: a
// FIFO, a socket or a link out of the package. A load and a save each return, and nothing outside
// the package is written.
TEST(CatalogPackageSaveTests, EntriesThatAreNoRegularFileNeitherHoldNorLeadOutOfThePackage)
{
    enum class Kind { fifo, socket, link };
    const std::vector<std::pair<const char *, Kind>> kinds{
        {"FIFO", Kind::fifo}, {"socket", Kind::socket}, {"link", Kind::link}};
    for (const bool database : {true, false}) {
        for (const auto &[kindName, kind] : kinds) {
            SCOPED_TRACE(std::string(kindName) + (database ? " as catalog.sqlite" : " as a thumbnail"));
            SaveFixture fixture;
            fixture.saveAndLoad();
            // The item has to depend on its file. With bytes in memory the save would not need to
            // read the replaced entry and the case would test nothing.
            ASSERT_FALSE(fixture.content.items[0].thumbnailData);
            const std::filesystem::path entry =
                database ? fixture.package / "catalog.sqlite"
                         : std::filesystem::path(fixture.content.items[0].thumbnailFileURL->toLocalFile().toStdString());
            const std::filesystem::path outside = fixture.folder / "outside";
            // The real file is moved out of the package and kept, so the link case leads to valid
            // content and a write through the link would show as changed bytes.
            std::filesystem::rename(entry, outside);
            const std::filesystem::path fifo = fixture.folder / "fifo";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            std::optional<testing::BoundSocket> socket;
            switch (kind) {
            case Kind::fifo:
                // In this case the pipe itself moves into the package, and a link takes its old
                // place. The helper below can then still reach it under the same path as in the
                // other cases.
                std::filesystem::rename(fifo, entry);
                std::filesystem::create_symlink(entry, fifo);
                break;
            case Kind::socket:
                socket.emplace(entry);
                break;
            case Kind::link:
                std::filesystem::create_symlink(outside, entry);
                break;
            }
            const auto bytesOutside = [&] {
                QFile file(qPath(outside));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            const QByteArray outsideBytes = bytesOutside();
            // A changed rating gives the save something to write, so it has to go as far as the
            // database.
            fixture.content.items[0].rating = 4;

            std::optional<std::string> saveError;
            // Load and save run one after the other under the watch, each with its own catch: a
            // refused load must not keep the save from being tried.
            testing::expectReturnsWithoutBlocking(fifo, [&] {
                try {
                    (void)PondlarkCatalogStore::load(urlOf(fixture.package));
                } catch (const CatalogError &) {
                    // Refusing the package is a right answer; waiting is not.
                }
                try {
                    fixture.save();
                } catch (const CatalogError &error) {
                    saveError = error.errorDescription();
                }
            });
            EXPECT_EQ(bytesOutside(), outsideBytes);
            // As the database, a link is refused as a path the catalog will not follow, while a
            // pipe or socket counts as no database at all. As a thumbnail none of the three fails
            // the save.
            if (database && kind == Kind::link)
                EXPECT_EQ(saveError, std::string(unsafeCatalogPathDescription));
            else if (database)
                EXPECT_EQ(saveError, "The catalog package is missing catalog.sqlite.");
            else
                EXPECT_EQ(saveError, std::nullopt);
        }
    }
}

// A copy of a package database with each thumbnail_filename stripped of its save's token, which is
// all that tells two saves of one catalog apart.
std::filesystem::path withoutSaveTokens(const std::filesystem::path &database, const std::filesystem::path &copy)
{
    // The work is done on a copy because the update would otherwise change the package under
    // comparison.
    std::filesystem::copy_file(database, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3 *handle = nullptr;
    // The update fires the catalog's guard triggers, which call a capability function. A plain
    // connection lacks it, so it is registered before the statement runs.
    EXPECT_EQ(sqlite3_open(copy.c_str(), &handle), SQLITE_OK);
    // The guard triggers ask what this writer can do: everything.
    sqlite3_create_function(
        handle, std::string(CatalogWriteGuard::capabilityFunctionName).c_str(), 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_int64(context, 1'000'000); }, nullptr,
        nullptr);
    // SQL counts characters from 1, so 38 drops the token's 36 characters and the hyphen. A name
    // of 77 characters becomes one of 40, while a plain UUID name with ".jpg" already has 40 and
    // is left alone by the length condition.
    EXPECT_EQ(sqlite3_exec(handle,
                           "UPDATE browser_items SET thumbnail_filename = substr(thumbnail_filename, 38) "
                           "WHERE length(thumbnail_filename) > 41",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    return copy;
}

// The thumbnails folder by item name: the bytes of each file, its save's token left out.
std::map<std::string, std::string> thumbnailsWithoutTokens(const std::filesystem::path &package)
{
    std::map<std::string, std::string> files;
    // This is the same cut as in the database, but counted from 0: position 37 is the first
    // character of the item id. Only names change, and the digests are compared as they are.
    for (const auto &[name, bytes] : snapshot(package / "thumbnails"))
        files[name.size() > 41 ? name.substr(37) : name] = bytes;
    return files;
}

// The save as it runs without a database written beside the thumbnails: one step after the other.
PondlarkCatalogWriteSummary saveOneStepAfterTheOther(const SaveContent &content, const QUrl &url)
{
    // The artifacts object comes first because it takes the save lock. What the package already
    // references is read under that lock, so another save cannot change it in between.
    CatalogSaveArtifacts artifacts(url);
    const PondlarkCatalogStore::PreviousSaveReferences previous = PondlarkCatalogStore::readPreviousSaveReferences(url);
    const QString staging = artifacts.stagingPath() + QStringLiteral("/thumbnails");
    EXPECT_TRUE(QDir().mkdir(staging));
    PondlarkCatalogStore::ThumbnailPreparationOptions thumbnails;
    // The prefix gives the staged files the names they will have in the package, token first, so
    // the database can name them before they are installed.
    thumbnails.stagedNamePrefix = artifacts.token() + u'-';
    PondlarkCatalogStore::ThumbnailPreparation preparation =
        PondlarkCatalogStore::prepareThumbnails(content.items, staging, previous.thumbnails, thumbnails);
    PondlarkCatalogStore::SaveOptions options;
    // In place is right only where a database already existed. A new package gets one that is
    // built beside it and moved in.
    options.writeDatabaseInPlace = previous.databaseExisted;
    PondlarkCatalogWriteSummary summary =
        PondlarkCatalogStore::save(content, url, std::move(preparation), artifacts, previous, options);
    // The summary is complete at this point, and finishing ends the save by removing its staging
    // and releasing the lock.
    artifacts.finish();
    return summary;
}

// A new package's database may be written while its thumbnails are staged; whether that write
// stands, or is set aside because an item's thumbnail did not turn up, the package holds what the
// save gives when it writes its database after the thumbnails.
TEST(CatalogPackageSaveTests, ANewPackageHoldsTheSameWhetherItsDatabaseWasWrittenBesideItsThumbnails)
{
    enum class Case { ownBytes, aThumbnailFileMissing, copiedFromAPackage };
    for (const Case sourceCase : {Case::ownBytes, Case::aThumbnailFileMissing, Case::copiedFromAPackage}) {
        SCOPED_TRACE(static_cast<int>(sourceCase));
        // Enough thumbnails, when copied, for the file system to be synced as a whole.
        SaveFixture fixture(sourceCase == Case::copiedFromAPackage ? 140 : 5);
        if (sourceCase == Case::aThumbnailFileMissing) {
            // The item loses its bytes and names a file that does not exist, so its thumbnail is
            // lost only when the preparation tries to read it, after the early write has counted
            // on it.
            fixture.content.items[2].thumbnailData.reset();
            fixture.content.items[2].thumbnailFileURL = urlOf(fixture.folder / "gone.jpg");
        }
        if (sourceCase == Case::copiedFromAPackage)
            fixture.content.items = fixture.saveAndLoad().items;
        // One name at one depth: the name is stored, and so are the originals' paths from the package.
        const std::filesystem::path beside = fixture.folder / "beside" / "Copy.plk";
        // The second target has the same name and depth as the first, so that names and relative
        // paths cannot differ between the two databases.
        const std::filesystem::path after = fixture.folder / "after" / "Copy.plk";
        PackageSaveOptions besideOptions;
        // The early write has read every item long before the missing thumbnail turns up: past its
        // first pass, which comes before the early write starts, the preparation waits for it.
        testing::Gate earlyWritten;
        // Pass 1 goes through. From pass 2 on the preparation waits until earlyDatabaseWritten
        // opens the gate. Without the wait the missing file might be noticed before the early
        // write read the items, and the case of setting that write aside would be tested only by
        // chance.
        int preparingPasses = 0;
        if (sourceCase == Case::aThumbnailFileMissing)
            besideOptions.checkpoint = [&](CatalogSaveCheckpoint point) {
                if (point == CatalogSaveCheckpoint::earlyDatabaseWritten)
                    earlyWritten.open();
                else if (point == CatalogSaveCheckpoint::preparingThumbnails && ++preparingPasses > 1)
                    earlyWritten.wait();
            };
        const PondlarkCatalogWriteSummary besideSummary =
            PondlarkCatalogStore::savePackage(fixture.content, urlOf(beside), besideOptions);
        // The sequential save is the reference: same content and same kind of target, with the
        // database written after the thumbnails.
        const PondlarkCatalogWriteSummary afterSummary = saveOneStepAfterTheOther(fixture.content, urlOf(after));
        EXPECT_TRUE(besideSummary.warnings.isEmpty());
        EXPECT_EQ(besideSummary.thumbnailCount, afterSummary.thumbnailCount);
        EXPECT_EQ(besideSummary.thumbnailByteCount, afterSummary.thumbnailByteCount);
        EXPECT_EQ(besideSummary.thumbnailBytesWritten, afterSummary.thumbnailBytesWritten);
        // The tokens are random for each save and would differ in every thumbnail name, so they
        // are cut from both copies first. What remains has to be equal.
        EXPECT_EQ(testing::firstCatalogDifference(
                      withoutSaveTokens(beside / "catalog.sqlite", fixture.folder / "beside.sqlite"),
                      withoutSaveTokens(after / "catalog.sqlite", fixture.folder / "after.sqlite")),
                  std::nullopt);
        EXPECT_EQ(thumbnailsWithoutTokens(beside), thumbnailsWithoutTokens(after));
        std::set<std::string> besideFiles;
        for (const auto &entry : std::filesystem::directory_iterator(beside))
            besideFiles.insert(entry.path().filename().string());
        // An early database that was set aside must not stay in the package, nor may any staging
        // folder.
        EXPECT_EQ(besideFiles, (std::set<std::string>{"catalog.sqlite", "thumbnails"}));
        if (sourceCase == Case::aThumbnailFileMissing) {
            const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(beside));
            // Four of the five items have a thumbnail, and the row of the third names none,
            // although the early write was made before that was known.
            EXPECT_EQ(loaded.thumbnailCacheCount, 4);
            EXPECT_FALSE(loaded.items[2].thumbnailFileURL);
        }
    }
}

// A thumbnail a package already has may go into a new package without being read and written
// again, but the two packages never share a change: a later save of either, or a save that fails
// half-way, leaves the other's files as they were.
TEST(CatalogPackageSaveTests, ASavedAsPackageAndItsSourceNeverChangeEachOthersThumbnails)
{
    SaveFixture fixture(140);
    fixture.content.items = fixture.saveAndLoad().items;
    const std::filesystem::path copy = fixture.folder / "Copy.plk";
    ASSERT_TRUE(PondlarkCatalogStore::savePackage(fixture.content, urlOf(copy), {}).warnings.isEmpty());
    // The copy is recorded right after its own save. All that happens to the source later is
    // measured against this state.
    const auto copyBefore = snapshot(copy);

    // A second item with the first one's id stages its own bytes under the same name, then fails.
    const auto sourceBefore = snapshot(fixture.package);
    SaveContent twice = fixture.content;
    // The repeated item passes the thumbnail steps with new bytes and then meets the rule of one
    // row per item id, so the save fails after files were staged. If a staged name shared its file
    // with the source package, writing the new bytes would have changed the source.
    twice.items.push_back(twice.items[0]);
    twice.items.back().thumbnailFileURL.reset();
    twice.items.back().thumbnailData = jpegBytes(8, 8, Qt::blue);
    EXPECT_THROW(PondlarkCatalogStore::savePackage(twice, urlOf(fixture.folder / "Twice.plk"), {}), CatalogError);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "Twice.plk"));
    EXPECT_EQ(snapshot(fixture.package), sourceBefore);

    // The source replaces every thumbnail and drops the old files.
    for (BrowserItem &item : fixture.content.items) {
        // Dropping the file reference and setting data makes each item take new bytes, so all 140
        // old files are superseded.
        item.thumbnailFileURL.reset();
        item.thumbnailData = jpegBytes(12, 12, Qt::green);
    }
    ASSERT_TRUE(fixture.save().warnings.isEmpty());
    // This shows that the source really changed. Without it the equality on the next line could
    // hold just because nothing had happened.
    EXPECT_NE(snapshot(fixture.package), sourceBefore);
    EXPECT_EQ(snapshot(copy), copyBefore);
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(copy));
    EXPECT_EQ(loaded.thumbnailCacheCount, 140);
    EXPECT_EQ(loaded.missingThumbnailReferenceCount, 0);
}

// Files reached through a thumbnails folder that is a link may be written in place by whatever
// owns the folder: a new package gets copies of them.
TEST(CatalogPackageSaveTests, ThumbnailsReachedThroughALinkedFolderAreCopied)
{
    SaveFixture fixture(140);
    fixture.content.items = fixture.saveAndLoad().items;
    const std::filesystem::path shared = fixture.folder / "Shared";
    // The folder moves out of the package and a link takes its name, so the paths held by the
    // items still open the same files.
    std::filesystem::rename(fixture.package / "thumbnails", shared);
    std::filesystem::create_directory_symlink(shared, fixture.package / "thumbnails");
    const std::filesystem::path copy = fixture.folder / "Copy.plk";
    ASSERT_TRUE(PondlarkCatalogStore::savePackage(fixture.content, urlOf(copy), {}).warnings.isEmpty());
    const auto copyBefore = snapshot(copy);
    // Truncating rewrites each file in place and keeps its identity. A hard link in the new
    // package would show "rewritten", while a real copy keeps its bytes.
    for (const auto &entry : std::filesystem::directory_iterator(shared))
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "rewritten";
    EXPECT_EQ(snapshot(copy), copyBefore);
}

// Every checkpoint before the commit, for a first save into a new folder and for a save in place.
TEST(CatalogPackageSaveTests, FailureAtAnyStepBeforeTheCommitLeavesThePreviousPackage)
{
    // The number beside a checkpoint is the pass that throws. It has to be one the save reaches,
    // or nothing is thrown and the expectation fails. Passes after the first leave earlier files
    // staged or installed, so there is something to undo.
    const std::vector<std::pair<CatalogSaveCheckpoint, int>> steps{
        {CatalogSaveCheckpoint::preparingThumbnails, 1},     {CatalogSaveCheckpoint::preparingThumbnails, 2},
        {CatalogSaveCheckpoint::preparingThumbnails, 4},     {CatalogSaveCheckpoint::afterPresentationAssets, 1},
        {CatalogSaveCheckpoint::buildingPresentationAssets, 1},
        {CatalogSaveCheckpoint::installingThumbnail, 1},     {CatalogSaveCheckpoint::installingThumbnail, 3},
        {CatalogSaveCheckpoint::installingPresentationAsset, 1},
        {CatalogSaveCheckpoint::beforeDatabaseWrite, 1},     {CatalogSaveCheckpoint::insideDatabaseWrite, 1},
        {CatalogSaveCheckpoint::insideDatabaseWrite, 2},     {CatalogSaveCheckpoint::installingDatabase, 1},
        {CatalogSaveCheckpoint::earlyDatabaseWritten, 1},
    };
    // Without a presentation, a new package's database is written beside its thumbnails, early.
    for (const auto &[inPlace, presentation] : {std::pair{false, true}, std::pair{false, false}, std::pair{true, true}}) {
        for (const auto &[point, n] : steps) {
            // A save in place never moves a database.
            if (inPlace && point == CatalogSaveCheckpoint::installingDatabase)
                continue;
            if (!presentation && (point == CatalogSaveCheckpoint::buildingPresentationAssets ||
                                  point == CatalogSaveCheckpoint::installingPresentationAsset))
                continue;
            if ((inPlace || presentation) && point == CatalogSaveCheckpoint::earlyDatabaseWritten)
                continue;
            SCOPED_TRACE(::testing::Message() << "in place " << inPlace << " presentation " << presentation
                                              << " checkpoint " << static_cast<int>(point) << " pass " << n);
            // Every step gets a fixture of its own, so what one failure leaves cannot help or harm
            // the next.
            SaveFixture fixture;
            // A presentation so that the asset steps are reached.
            SavedSlideshow show;
            show.id = Uuid::random();
            show.items.push_back({Uuid::random(), fixture.content.items[0].id, std::nullopt, std::nullopt, std::nullopt});
            if (presentation)
                fixture.content.savedSlideshows = {show};
            // For a save in place the package is made first. Then all thumbnails change, so the
            // install steps are reached, and one item goes, so that the database would differ if
            // the write were not undone.
            if (inPlace) {
                fixture.saveAndLoad();
                for (BrowserItem &item : fixture.content.items)
                    item.thumbnailData = jpegBytes(20, 20, Qt::green);
                fixture.content.items.pop_back();
            }
            // For a new package this is the empty map. An empty folder left behind would give the
            // same map, which the check for existence below rules out.
            const auto before = snapshot(fixture.package);
            PackageSaveOptions options;
            // The counter is new for each case; a shared one would carry passes over and miss the
            // chosen one.
            options.checkpoint = throwingAt(point, n, std::make_shared<int>(0));
            EXPECT_THROW(fixture.save(options), CatalogError);
            EXPECT_EQ(snapshot(fixture.package), before);
            if (!inPlace) {
                EXPECT_FALSE(std::filesystem::exists(fixture.package));
            }
        }
    }
}

// ---- Saves killed part way ----

const char *const killedSaveFolderVariable = "PONDLARK_TEST_KILLED_SAVE_FOLDER";
// The checkpoint travels to the child as its integer value, which is sound because parent and
// child are the same executable.
const char *const killedSavePointVariable = "PONDLARK_TEST_KILLED_SAVE_POINT";
const char *const killedSavePassVariable = "PONDLARK_TEST_KILLED_SAVE_PASS";

// The save a kill test runs in a process of its own, which kills itself with SIGKILL at the pass
// through the checkpoint its parent named, as a crash or a kill -9 would end it there: nothing of
// the save's own clean-up runs. It saves the folder's Trip.plk in place with new thumbnails when
// that has a catalog, else a new Trip.plk of the folder's originals.
TEST(CatalogPackageSaveKill, DISABLED_SaveKilledAtACheckpoint)
{
    const QString folder = qEnvironmentVariable(killedSaveFolderVariable);
    // The test is also selected when someone runs the disabled tests by hand. Without a folder
    // from a parent it must do nothing.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    const auto point =
        static_cast<CatalogSaveCheckpoint>(qEnvironmentVariableIntValue(killedSavePointVariable));
    const int pass = qEnvironmentVariableIntValue(killedSavePassVariable);
    const std::filesystem::path base = folder.toStdString();
    const std::filesystem::path package = base / "Trip.plk";
    SaveContent content;
    // The database decides which kind of save runs. For an existing package the items are loaded
    // and given new bytes, so that thumbnails are installed and old ones superseded.
    if (std::filesystem::exists(package / "catalog.sqlite")) {
        content.items = PondlarkCatalogStore::load(urlOf(package)).items;
        for (BrowserItem &item : content.items)
            item.thumbnailData = jpegBytes(18, 18, Qt::magenta);
    } else {
        for (const auto &entry : std::filesystem::directory_iterator(base / "Originals"))
            content.items.push_back(windowItem(base / "Originals", entry.path().filename().string()));
    }
    PackageSaveOptions options;
    auto passes = std::make_shared<int>(0);
    options.checkpoint = [=](CatalogSaveCheckpoint reached) {
        // SIGKILL cannot be caught, so no destructor or handler runs. An exception or exit would
        // still let clean-up code work.
        if (reached == point && ++*passes == pass)
            ::kill(::getpid(), SIGKILL);
    };
    // If the chosen pass is not reached the save completes and the child ends normally, which the
    // parent sees as not killed.
    PondlarkCatalogStore::savePackage(content, urlOf(package), options);
}

// Runs that save in a child process; true once the child was killed, false when it ended first.
bool saveKilledAt(const std::filesystem::path &folder, CatalogSaveCheckpoint point, int pass)
{
    QProcess child;
    // The system's variables are kept and three are added, so the child runs in the same
    // surroundings as its parent.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedSaveFolderVariable), qPath(folder));
    environment.insert(QString::fromLatin1(killedSavePointVariable),
                       QString::number(static_cast<int>(point)));
    environment.insert(QString::fromLatin1(killedSavePassVariable), QString::number(pass));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test program, limited by the filter to the one saving test. That test
    // is disabled, so the second argument is needed for it to run at all.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CatalogPackageSaveKill.DISABLED_SaveKilledAtACheckpoint"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // The limit is five minutes, so a save that hangs becomes a failure instead of holding the
    // test run.
    EXPECT_TRUE(child.waitForFinished(300'000)) << "the saving child did not end";
    // Qt reports a process ended by a signal as a crash, which separates the kill from a normal
    // end with any exit code.
    return child.exitStatus() == QProcess::CrashExit;
}

TEST(CatalogPackageSaveTests, AKilledSaveInPlaceLeavesNothingBehindTheNextSave)
{
    // Killed with thumbnails of its own installed, before and inside its database write, and just
    // after its commit, before it removed the files it superseded.
    const std::vector<std::pair<CatalogSaveCheckpoint, int>> kills{
        {CatalogSaveCheckpoint::installingThumbnail, 3},
        {CatalogSaveCheckpoint::beforeDatabaseWrite, 1},
        {CatalogSaveCheckpoint::insideDatabaseWrite, 2},
        {CatalogSaveCheckpoint::afterDatabaseCommit, 1}};
    for (const auto &[point, pass] : kills) {
        SCOPED_TRACE(::testing::Message()
                     << "killed at checkpoint " << static_cast<int>(point) << " pass " << pass);
        SaveFixture fixture;
        fixture.saveAndLoad();
        ASSERT_TRUE(saveKilledAt(fixture.folder.path(), point, pass));
        // The killed save could not remove its staging folder, so exactly one is left in the
        // package.
        EXPECT_EQ(entriesStartingWith(fixture.package, ".save-").size(), 1u);
        const PondlarkCatalogDocument killed = PondlarkCatalogStore::load(urlOf(fixture.package));
        // Before the commit the orphans are the new files, which no row names yet. After it they
        // are the old ones, which no row names any more.
        EXPECT_GT(killed.orphanThumbnailCount, 0);

        // Continuing from the items as loaded after the kill covers both outcomes, the old catalog
        // and the new one.
        fixture.content.items = killed.items;
        const PondlarkCatalogWriteSummary summary = fixture.save();
        EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join(u' ').toStdString();
        // The next save removes the leftover staging folder as well as the orphan thumbnails, and
        // does so without a warning.
        EXPECT_TRUE(entriesStartingWith(fixture.package, ".save-").empty());
        const PondlarkCatalogDocument saved = PondlarkCatalogStore::load(urlOf(fixture.package));
        EXPECT_EQ(saved.orphanThumbnailCount, 0);
        EXPECT_EQ(saved.thumbnailCacheCount, 4);
        EXPECT_EQ(saved.missingThumbnailReferenceCount, 0);
    }
}

TEST(CatalogPackageSaveTests, ASaveAsToANewNameKilledAnywhereLeavesNothingOrTheWholePackageThere)
{
    const std::vector<std::pair<CatalogSaveCheckpoint, int>> kills{
        {CatalogSaveCheckpoint::preparingThumbnails, 2},
        {CatalogSaveCheckpoint::installingThumbnail, 1},
        {CatalogSaveCheckpoint::installingThumbnail, 4},
        {CatalogSaveCheckpoint::beforeDatabaseWrite, 1},
        {CatalogSaveCheckpoint::insideDatabaseWrite, 1},
        {CatalogSaveCheckpoint::installingDatabase, 1},
        {CatalogSaveCheckpoint::afterDatabaseCommit, 1},
        {CatalogSaveCheckpoint::updatingModificationDate, 1}};
    for (const auto &[point, pass] : kills) {
        SCOPED_TRACE(::testing::Message()
                     << "killed at checkpoint " << static_cast<int>(point) << " pass " << pass);
        SaveFixture fixture;
        // The fixture has not saved, so the child finds no database and makes a new package from
        // the originals.
        ASSERT_TRUE(saveKilledAt(fixture.folder.path(), point, pass));
        // Only these two points lie after the move that gives the package its name. At all others
        // the name must still be free, since a package there would be incomplete.
        const bool committed = point == CatalogSaveCheckpoint::afterDatabaseCommit ||
                               point == CatalogSaveCheckpoint::updatingModificationDate;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(fixture.package)), committed);
        if (committed) {
            const PondlarkCatalogDocument saved = PondlarkCatalogStore::load(urlOf(fixture.package));
            EXPECT_EQ(saved.items.size(), 4u);
            EXPECT_EQ(saved.thumbnailCacheCount, 4);
        } else {
            // With nothing at the path, a load has to fail and must not make an empty catalog
            // there.
            EXPECT_THROW(PondlarkCatalogStore::load(urlOf(fixture.package)), CatalogError);
        }

        // A later save into the folder finds its way past whatever the killed one left there.
        fixture.save();
        // A killed save to a new name leaves its work in hidden entries beside the package. The
        // next save clears them, whether it creates the package or updates the one the killed save
        // completed.
        EXPECT_TRUE(entriesStartingWith(fixture.folder.path(), ".").empty());
        EXPECT_TRUE(entriesStartingWith(fixture.package, ".save-").empty());
        // The fixture's items have ids of their own, different from the child's. Four items
        // therefore means the second save replaced the first one's rows and did not add to them.
        EXPECT_EQ(PondlarkCatalogStore::load(urlOf(fixture.package)).items.size(), 4u);
    }
}

TEST(CatalogPackageSaveTests, CancellingDuringTheInstallsRemovesWhatWasInstalled)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    // New bytes for every item ensure that there are installs to interrupt.
    for (BrowserItem &item : fixture.content.items)
        item.thumbnailData = jpegBytes(16, 16, Qt::yellow);
    const auto before = snapshot(fixture.package);
    auto cancelled = std::make_shared<bool>(false);
    auto installs = std::make_shared<int>(0);
    PackageSaveOptions options;
    // The flag is set at the third install and stays set, so every later checkpoint throws too, as
    // a cancelled task keeps reporting its state. Undoing the installs must therefore work
    // although cancellation persists.
    options.checkpoint = [=](CatalogSaveCheckpoint point) {
        if (point == CatalogSaveCheckpoint::installingThumbnail && ++*installs == 3)
            *cancelled = true;
        if (*cancelled)
            throw CancellationError();
    };
    // The cancellation comes out under its own type and not wrapped as a catalog error, so a
    // caller can tell it from a failure.
    EXPECT_THROW(fixture.save(options), CancellationError);
    EXPECT_EQ(snapshot(fixture.package), before);
}

TEST(CatalogPackageSaveTests, FailuresAfterTheCommitAreWarningsInOrder)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    // Both checks at the end need this path: the item's new thumbnail is written under another
    // name and this file becomes superseded.
    const QString superseded = fixture.content.items[0].thumbnailFileURL->toLocalFile();
    fixture.content.items[0].thumbnailData = jpegBytes(12, 12, Qt::cyan);
    PackageSaveOptions options;
    // Both points lie after the commit, when the save can no longer be undone. Each failure
    // becomes a warning, and the second step still runs after the first has failed.
    options.checkpoint = [](CatalogSaveCheckpoint point) {
        if (point == CatalogSaveCheckpoint::afterDatabaseCommit)
            throw CatalogError("disk hiccup");
        if (point == CatalogSaveCheckpoint::updatingModificationDate)
            throw CatalogError("clock refused");
    };
    const PondlarkCatalogWriteSummary summary = fixture.save(options);
    EXPECT_EQ(summary.warnings, (QStringList{QStringLiteral("Catalog saved, but database cleanup failed: disk hiccup"),
                                             QStringLiteral("Catalog saved, but its modification date could not be "
                                                            "updated: clock refused")}));
    // The save stands, and with a warning nothing is removed.
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(fixture.package));
    QFile thumbnail(loaded.items[0].thumbnailFileURL->toLocalFile());
    ASSERT_TRUE(thumbnail.open(QIODevice::ReadOnly));
    EXPECT_EQ(thumbnail.readAll(), *fixture.content.items[0].thumbnailData);
    // After a warning the superseded file stays. Keeping a file too many costs space, while
    // removing one that is still needed would lose a thumbnail.
    EXPECT_TRUE(QFile::exists(superseded));
}

TEST(CatalogPackageSaveTests, StaleLogFilesAtTheDestinationAreRemovedBeforeTheDatabaseMovesIn)
{
    SaveFixture fixture;
    // The folder holds log files but no database. SQLite looks for files of these names beside a
    // database when opening it, so leftovers could be taken for the new one's own.
    std::filesystem::create_directories(fixture.package);
    for (const char *name : {"catalog.sqlite-wal", "catalog.sqlite-shm", "catalog.sqlite-journal"})
        writeFile(fixture.package / name, 4096);
    fixture.save();
    for (const char *name : {"catalog.sqlite-wal", "catalog.sqlite-shm", "catalog.sqlite-journal"})
        EXPECT_FALSE(std::filesystem::exists(fixture.package / name)) << name;
    EXPECT_EQ(PondlarkCatalogStore::load(urlOf(fixture.package)).items.size(), 4u);
}

TEST(CatalogPackageSaveTests, MissingInPlaceDatabaseFailsBeforeAnythingIsWritten)
{
    SaveFixture fixture;
    fixture.saveAndLoad();
    PackageSaveOptions options;
    options.checkpoint = [&](CatalogSaveCheckpoint point) {
        // The save has already decided to write in place when the file disappears. Opening it must
        // not create an empty database, which would drop everything the save does not rewrite, so
        // the missing file is reported.
        if (point == CatalogSaveCheckpoint::beforeDatabaseWrite)
            std::filesystem::remove(fixture.package / "catalog.sqlite");
    };
    try {
        fixture.save(options);
        FAIL();
    } catch (const CatalogPackageError &error) {
        EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::missingDatabase);
    }
}

// The database takes one row per item ID: such a catalog fails to save, plainly and leaving nothing.
TEST(CatalogPackageSaveTests, ItemsSharingAnIDFailToSaveAndLeaveNothing)
{
    // The two items differ in all but the id, so the clash shows only when the rows are written,
    // after thumbnails have been prepared.
    SaveFixture fixture(2);
    fixture.content.items[1].id = fixture.content.items[0].id;
    EXPECT_THROW(fixture.save(), CatalogError);
    EXPECT_FALSE(std::filesystem::exists(fixture.package));
}

TEST(CatalogPackageSaveTests, SyncingReachesFilesAndFoldersButNoLinks)
{
    testing::TemporaryDirectory folder;
    writeFile(folder / "file", 3);
    std::filesystem::create_symlink(folder / "file", folder / "link");
    // An empty result means success and a value carries the error, so EXPECT_FALSE is the good
    // case here.
    EXPECT_FALSE(syncToStableStorage(qPath(folder / "file")));
    EXPECT_FALSE(syncToStableStorage(qPath(folder.path())));
    // The link leads to a file that was synced a moment ago, so the error comes from the link
    // itself and not from its target.
    EXPECT_TRUE(syncToStableStorage(qPath(folder / "link")));
    const auto missing = syncToStableStorage(qPath(folder / "missing"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorNumber, ENOENT);
}

// ---- The staging guard ----

struct ArtifactsFixture {
    testing::TemporaryDirectory folder;
    std::filesystem::path package = folder / "Guard.plk";
    // The id is the same for all staged files of a fixture, so staging again writes to the same
    // staging path. The tests stage anew after an install has used up the file.
    std::string uuid = Uuid::random().uuidString();

    QString staged(CatalogSaveArtifacts &artifacts, const std::string &bytes)
    {
        const QString path = artifacts.stagingPath() + u'/' + QString::fromStdString(uuid) + QStringLiteral(".jpg");
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
};

TEST(CatalogSaveArtifactsTests, InstallReusesAnEqualFileOfAnEarlierSaveOnly)
{
    ArtifactsFixture fixture;
    const QString thumbnails = qPath(fixture.package / "thumbnails");
    // The name has the form of an earlier save's file, a token and then the item id. The file
    // holds five times "x", the same bytes that are staged below.
    const std::string earlierName = Uuid::random().uuidString() + "-" + fixture.uuid + ".jpg";
    writeFile(fixture.package / "thumbnails" / earlierName, 5);
    writeFile(fixture.package / "thumbnails" / (fixture.uuid + ".jpg"), 5);
    CatalogSaveArtifacts artifacts(urlOf(fixture.package));

    const QString earlier = thumbnails + u'/' + QString::fromStdString(earlierName);
    QString staged = fixture.staged(artifacts, "xxxxx");
    // Equal bytes under a tokened name are reused: the earlier path is returned, the staged copy
    // is dropped and nothing is listed as installed, so a rollback would not remove the earlier
    // file.
    EXPECT_EQ(artifacts.installFile(staged, thumbnails, earlier), earlier);
    EXPECT_FALSE(QFile::exists(staged));
    EXPECT_TRUE(artifacts.installedFiles().empty());

    // A plain UUID name is never taken for this save's own file.
    staged = fixture.staged(artifacts, "xxxxx");
    const QString installed =
        artifacts.installFile(staged, thumbnails, thumbnails + u'/' + QString::fromStdString(fixture.uuid + ".jpg"));
    EXPECT_EQ(installed, thumbnails + u'/' + artifacts.token() + u'-' + QString::fromStdString(fixture.uuid + ".jpg"));
    EXPECT_TRUE(CatalogSaveArtifacts::isArtifactFileName(QFileInfo(installed).fileName()));

    // Outside the staging folder is refused.
    EXPECT_THROW(artifacts.installFile(earlier, thumbnails, std::nullopt), CatalogSaveArtifactsError);
    // Here the source is staged properly, but the target folder lies outside the package, which is
    // refused as well.
    EXPECT_THROW(artifacts.installFile(fixture.staged(artifacts, "y"), qPath(fixture.folder.path()), std::nullopt),
                 CatalogSaveArtifactsError);
}

// In a package folder, and in the hidden folder beside it where a new package is built and which
// the package's name never takes without a commit.
TEST(CatalogSaveArtifactsTests, RollbackSparesAFileReplacedSinceItsInstall)
{
    for (const bool packageExists : {true, false}) {
        SCOPED_TRACE(packageExists);
        ArtifactsFixture fixture;
        if (packageExists)
            std::filesystem::create_directories(fixture.package);
        const QString thumbnails = qPath(fixture.package / "thumbnails");
        QString replaced;
        {
            CatalogSaveArtifacts artifacts(urlOf(fixture.package));
            const QString installed = artifacts.installFile(fixture.staged(artifacts, "mine"), thumbnails, std::nullopt);
            EXPECT_TRUE(installed.startsWith(thumbnails + u'/'));
            // The returned path is the final one, inside the package. Until the commit the file of
            // a new package lies in the building folder, so the package's part of the path is cut
            // off and the building folder put before the rest.
            replaced = artifacts.buildingPath() + installed.mid(artifacts.packagePath().size());
            // Removing and writing anew gives another file under the same name. The rollback has
            // to recognise that it is no longer the one it installed.
            ASSERT_TRUE(QFile::remove(replaced));
            std::ofstream(replaced.toStdString(), std::ios::binary) << "someone else's";
        }
        EXPECT_TRUE(QFile::exists(replaced));
        // The package folder must be as it was before: still there if it existed, and not created
        // if it did not.
        EXPECT_EQ(std::filesystem::exists(fixture.package), packageExists);
    }
}

TEST(CatalogSaveArtifactsTests, PreviousFilesGoOnlyAfterTheCommitAndOnlyFromRealArtifactFolders)
{
    ArtifactsFixture fixture;
    const std::string kept = fixture.uuid + ".jpg";
    const std::string old = Uuid::random().uuidString() + ".jpg";
    writeFile(fixture.package / "thumbnails" / kept, 3);
    writeFile(fixture.package / "thumbnails" / old, 3);
    // The name is no artifact name, so the file is not the save's to remove, although it lies in
    // the thumbnails folder.
    writeFile(fixture.package / "thumbnails" / "notes.jpg", 3);
    std::filesystem::create_directories(fixture.folder / "Elsewhere");
    writeFile(fixture.folder / "Elsewhere" / old, 3);
    std::filesystem::create_directories(fixture.package / "presentation-assets");
    // The images folder is a link to a place outside. A path through it looks like part of the
    // package but reaches a file elsewhere.
    std::filesystem::create_directory_symlink(fixture.folder / "Elsewhere",
                                              fixture.package / "presentation-assets" / "images");
    CatalogSaveArtifacts artifacts(urlOf(fixture.package));
    const QString thumbnails = qPath(fixture.package / "thumbnails");
    artifacts.recordPreviousFiles({thumbnails + u'/' + QString::fromStdString(kept),
                                   thumbnails + u'/' + QString::fromStdString(old),
                                   thumbnails + QStringLiteral("/notes.jpg"),
                                   qPath(fixture.package / "presentation-assets" / "images" / old)});
    // Of the four paths two are accepted. The file without an artifact name and the one behind the
    // linked folder are dropped when recorded, so no later step can remove them.
    EXPECT_EQ(artifacts.previousFiles().size(), 2u);

    // The empty list would allow removing everything recorded, yet nothing goes, because the
    // database on disk may still name these files until the commit.
    artifacts.removeUnreferencedPreviousFiles({});
    EXPECT_TRUE(std::filesystem::exists(fixture.package / "thumbnails" / old));
    artifacts.setDatabaseCommitted();
    // The kept file is referenced through a path with a "." segment. Compared as plain text it
    // would seem unreferenced and be deleted.
    artifacts.removeUnreferencedPreviousFiles({thumbnails + QStringLiteral("/./") + QString::fromStdString(kept)});
    EXPECT_TRUE(std::filesystem::exists(fixture.package / "thumbnails" / kept));
    EXPECT_FALSE(std::filesystem::exists(fixture.package / "thumbnails" / old));
    EXPECT_TRUE(std::filesystem::exists(fixture.package / "thumbnails" / "notes.jpg"));
    EXPECT_TRUE(std::filesystem::exists(fixture.folder / "Elsewhere" / old));
}

TEST(CatalogSaveArtifactsTests, ArtifactNames)
{
    const std::string a = Uuid::random().uuidString();
    const std::string b = Uuid::random().uuidString();
    // The rule accepts one UUID or two joined by a hyphen, with or without an extension. An
    // underscore, a second part that is no UUID, other names and the empty name are refused.
    for (const auto &[name, expected] : std::vector<std::pair<std::string, bool>>{
             {a + ".jpg", true}, {a + "-" + b + ".jpg", true}, {a + "-" + b, true}, {a + "_" + b + ".jpg", false},
             {"notes.jpg", false}, {a + "-x.jpg", false}, {"", false}}) {
        EXPECT_EQ(CatalogSaveArtifacts::isArtifactFileName(QString::fromStdString(name)), expected) << name;
    }
}

// ---- Thumbnail decisions ----

TEST(CatalogThumbnailPayloadTests, KeepsOnlyTheVeryPackageFile)
{
    testing::TemporaryDirectory folder;
    writeFile(folder / "package.jpg", 9);
    // A hard link is the same file under a second name, while the other file below has equal bytes
    // but is a file of its own. The pair shows that identity decides and not content or name.
    std::filesystem::create_hard_link(folder / "package.jpg", folder / "second-name.jpg");
    writeFile(folder / "other.jpg", 9);
    std::filesystem::create_symlink(folder / "package.jpg", folder / "link.jpg");
    const QString packageFile = qPath(folder / "package.jpg");

    BrowserItem item;
    item.id = Uuid::random();
    using Kind = PondlarkCatalogStore::ThumbnailPayload::Kind;
    // The item's own reference and the package's file vary separately. No generation is allowed,
    // so the result depends on these two alone.
    const auto kindFor = [&](std::optional<QString> own, const QString &existing) {
        item.thumbnailFileURL = own ? std::optional<QUrl>(QUrl::fromLocalFile(*own)) : std::nullopt;
        return PondlarkCatalogStore::thumbnailPayload(item, existing, false).kind;
    };
    EXPECT_EQ(kindFor(std::nullopt, packageFile), Kind::existing);
    EXPECT_EQ(kindFor(qPath(folder / "second-name.jpg"), packageFile), Kind::existing);
    EXPECT_EQ(kindFor(qPath(folder / "other.jpg"), packageFile), Kind::data);
    // A link in place of the package's file is not kept as it is: its bytes are read so that they
    // can be written as a real file. A folder in that place gives nothing.
    EXPECT_EQ(kindFor(std::nullopt, qPath(folder / "link.jpg")), Kind::data);
    EXPECT_EQ(kindFor(std::nullopt, qPath(folder.path())), Kind::none);

    item.thumbnailFileURL.reset();
    // Bytes in memory win over the package's file, since they are the newer state, for example
    // after a changed thumbnail.
    item.thumbnailData = QByteArray("embedded");
    const auto payload = PondlarkCatalogStore::thumbnailPayload(item, packageFile, false);
    EXPECT_EQ(payload.kind, Kind::data);
    EXPECT_EQ(payload.bytes, QByteArray("embedded"));
}

TEST(CatalogThumbnailPayloadTests, ReadsAByteRangeAndGeneratesOnlyWhenAsked)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder / "iview.bin", std::ios::binary) << "headerTHUMBtrailer";
    BrowserItem ranged;
    ranged.id = Uuid::random();
    ranged.thumbnailFileURL = urlOf(folder / "iview.bin");
    // The range is half open: "header" fills positions 0 to 5, so 6 up to but not including 11
    // gives the five letters of "THUMB".
    ranged.thumbnailByteRange = BrowserItemByteRange{6, 11};
    EXPECT_EQ(PondlarkCatalogStore::thumbnailData(ranged, std::nullopt, false), QByteArray("THUMB"));

    const QByteArray original = jpegBytes(1200, 600, Qt::magenta);
    QFile file(qPath(folder / "big.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();
    CatalogItem stored;
    stored.id = Uuid::random();
    stored.title = "big.jpg";
    stored.filePath = (folder / "big.jpg").string();
    const BrowserItem still = browserItem(stored, urlOf(folder / "big.jpg"));
    // With generation off, an item that has only an original gets no thumbnail. With it on, the
    // 1200 × 600 original is scaled to 480 × 240, with the proportions kept.
    EXPECT_FALSE(PondlarkCatalogStore::thumbnailData(still, std::nullopt, false));
    const auto generated = PondlarkCatalogStore::thumbnailData(still, std::nullopt, true);
    ASSERT_TRUE(generated);
    const QImage image = QImage::fromData(*generated, "JPEG");
    EXPECT_EQ(image.width(), 480);
    EXPECT_EQ(image.height(), 240);
}

// An original of 1200 × 600 pixels whose preview the program built at 240 pixels, as an import's
// preview build does, in a cache folder of this test's own.
struct BuiltPreviewFixture {
    testing::TemporaryDirectory folder;
    // The cache folder is redirected before any preview is built, so the tests neither read nor
    // fill the user's own cache. The value is made from the temporary folder, which has to be
    // declared before it.
    testing::ScopedVariable cacheHome{"XDG_CACHE_HOME", QFile::encodeName(qPath(folder / "Caches"))};
    std::filesystem::path original = folder / "big.jpg";
    BrowserItem item;

    explicit BuiltPreviewFixture(int rotationDegrees = 0)
    {
        QFile file(qPath(original));
        if (file.open(QIODevice::WriteOnly))
            file.write(jpegBytes(1200, 600, Qt::magenta));
        file.close();
        CatalogItem stored;
        stored.id = Uuid::random();
        stored.title = "big.jpg";
        stored.filePath = original.string();
        stored.rotationDegrees = rotationDegrees;
        item = browserItem(stored, urlOf(original));
        // The item is marked as available by hand. The mark stays when a test moves the file away,
        // so the save has to find out for itself that the original is gone.
        item.originalStatus = BrowserItemOriginalStatus::available;
    }
    bool buildPreview()
    {
        // The preview goes through the shared loader, whose memory outlives clearing the folder.
        // That is what makes the case "from memory" possible.
        return ThumbnailImageLoader::shared().preloadImage(ThumbnailPreviewBuilder::previewRequest(item, 240), {});
    }
    void moveOriginalAway() { std::filesystem::rename(original, folder / "away.jpg"); }
    void clearDiskCache() { std::filesystem::remove_all(folder / "Caches"); }
};

QSize sizeOf(const std::optional<QByteArray> &bytes)
{
    // A missing thumbnail gives an invalid size, which equals none of the expected ones. The check
    // then fails with a readable message instead of reading an empty optional.
    return bytes ? QImage::fromData(*bytes, "JPEG").size() : QSize();
}

TEST(CatalogThumbnailPayloadTests, APreviewTheProgramBuiltReachesThePackageAtTheCatalogsSizeWhereItCan)
{
    // Reachable original: the catalog's size, made at the save even though a smaller preview is
    // cached; without making, the smaller preview rather than none.
    {
        BuiltPreviewFixture fixture;
        ASSERT_TRUE(fixture.buildPreview());
        EXPECT_EQ(sizeOf(PondlarkCatalogStore::thumbnailData(fixture.item, std::nullopt, true)), QSize(480, 240));
        // A second fixture is needed because the call above leaves a preview of the catalog's size
        // in the cache, which would then be found instead of the small one.
        BuiltPreviewFixture withoutMaking;
        ASSERT_TRUE(withoutMaking.buildPreview());
        EXPECT_EQ(sizeOf(PondlarkCatalogStore::thumbnailData(withoutMaking.item, std::nullopt, false)),
                  QSize(240, 120));
    }
    // Original away: the built preview from the disk cache, or from memory once the disk cache is
    // gone; a turned item's preview is stored unturned, as every catalog thumbnail is.
    for (const int rotation : {0, 90}) {
        for (const bool diskCacheCleared : {false, true}) {
            // The turned case expects 240 × 120 as well: a preview stored turned would measure 120
            // × 240, and the rotation would be applied a second time when shown.
            BuiltPreviewFixture fixture(rotation);
            ASSERT_TRUE(fixture.buildPreview());
            fixture.moveOriginalAway();
            if (diskCacheCleared)
                fixture.clearDiskCache();
            EXPECT_EQ(sizeOf(PondlarkCatalogStore::thumbnailData(fixture.item, std::nullopt, true)), QSize(240, 120))
                << "rotation " << rotation << (diskCacheCleared ? ", from memory" : ", from the disk cache");
        }
    }
    // A preview the save made itself is found by the next save without decoding again.
    BuiltPreviewFixture fixture;
    // The first call makes the 480 pixel preview. With the original moved away and generation off,
    // the second can only get it from what the first one kept.
    ASSERT_TRUE(PondlarkCatalogStore::thumbnailData(fixture.item, std::nullopt, true));
    fixture.moveOriginalAway();
    EXPECT_EQ(sizeOf(PondlarkCatalogStore::thumbnailData(fixture.item, std::nullopt, false)), QSize(480, 240));
}

TEST(CatalogThumbnailPayloadTests, AnItemWhoseOriginalIsAwayWithoutAnyPreviewIsLeftAsItWas)
{
    BuiltPreviewFixture fixture;
    fixture.moveOriginalAway();
    // The package's file holds no image, only nine filler bytes. Keeping it must therefore depend
    // on its being there and not on its being readable as a picture.
    writeFile(fixture.folder / "package.jpg", 9);
    const QString packageFile = qPath(fixture.folder / "package.jpg");
    using Kind = PondlarkCatalogStore::ThumbnailPayload::Kind;

    // Its package thumbnail stays, whether the item names the file or only the last save did.
    for (const bool namesItsFile : {true, false}) {
        BrowserItem item = fixture.item;
        if (namesItsFile)
            item.thumbnailFileURL = QUrl::fromLocalFile(packageFile);
        // Generation is allowed but cannot succeed, as the original is away. The failure must not
        // turn into an empty thumbnail that replaces the one the package has.
        const auto payload = PondlarkCatalogStore::thumbnailPayload(item, packageFile, true);
        EXPECT_EQ(payload.kind, Kind::existing) << namesItsFile;
        EXPECT_EQ(payload.packagePath, packageFile);
    }
    // Without one it still has none.
    EXPECT_EQ(PondlarkCatalogStore::thumbnailPayload(fixture.item, std::nullopt, true).kind, Kind::none);
}

TEST(CatalogThumbnailPayloadTests, ProgressComesEveryTenItemsAndAtTheLast)
{
    testing::TemporaryDirectory folder;
    std::vector<BrowserItem> items(23);
    for (BrowserItem &item : items) {
        item.id = Uuid::random();
        item.thumbnailData = QByteArray("t");
    }
    std::vector<std::int64_t> reported;
    PondlarkCatalogStore::ThumbnailPreparationOptions options;
    // With several workers the items finish in no fixed order, yet the reported counts have to
    // rise in order.
    options.workerCount = 3;
    options.progress = [&](const PondlarkCatalogWriteProgress &progress) {
        // Other phases report through the same callback and would mix their counts into the list,
        // so they are left out.
        if (progress.phase == u"Building thumbnails")
            reported.push_back(progress.processedItems);
    };
    const auto preparation = PondlarkCatalogStore::prepareThumbnails(items, qPath(folder.path()), {}, options);
    // With 23 items the reports fall at 10 and 20 and at the end, 23, which is no multiple of ten.
    // Each item has one byte, so the bytes written equal the count.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{10, 20, 23}));
    EXPECT_EQ(preparation.thumbnailCount, 23);
    EXPECT_EQ(preparation.thumbnailBytesWritten, 23);
    ASSERT_EQ(preparation.catalogItems.size(), 23u);
    // No name prefix was set in the options, so the plain file name of the item is expected,
    // without a token.
    EXPECT_EQ(preparation.catalogItems[5].thumbnailFilename, CatalogPaths::thumbnailFilename(items[5].id));
}

// ---- Presentation assets of a save ----

TEST(CatalogPresentationAssetSaveTests, EachPresentedItemOnceAndMissingItemsSkipped)
{
    testing::TemporaryDirectory folder;
    BrowserItem item;
    item.id = Uuid::random();
    // The item has no file URL, only a thumbnail, so the still has to be derived from that.
    item.title = "gone.jpg";
    item.thumbnailData = jpegBytes(64, 48, Qt::darkGreen);
    const Uuid removed = Uuid::random();
    // The same item appears in three slideshows, and the last also names an item the catalog
    // lacks. The ids come back without repeats, in the order of first appearance.
    std::vector<SavedSlideshow> shows(3);
    for (SavedSlideshow &show : shows) {
        show.id = Uuid::random();
        show.items.push_back({Uuid::random(), item.id, std::nullopt, std::nullopt, std::nullopt});
    }
    shows[2].items.push_back({Uuid::random(), removed, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(PondlarkCatalogStore::presentationItemIDs(shows), (std::vector<Uuid>{item.id, removed}));

    QStringList phases;
    const auto build = PondlarkCatalogStore::buildPresentationAssets(
        {item}, shows, {}, qPath(folder / "staging"), urlOf(folder / "P.plk"), false,
        [&](const PondlarkCatalogWriteProgress &progress) { phases.push_back(progress.phase); }, {});
    ASSERT_EQ(build.records.size(), 1u);
    EXPECT_EQ(build.generated, 1);
    // An item missing from the catalog is counted as skipped and does not fail the build, so a
    // slideshow with a stale entry can still be saved.
    EXPECT_EQ(build.skipped, 1);
    EXPECT_EQ(build.records[0].sourceKind, PresentationAssetSourceKind::thumbnailDerived);
    EXPECT_TRUE(QFile::exists(build.filePathByItemID.at(item.id)));
    EXPECT_EQ(phases.front(), u"Preparing presentation assets");

    // Without slideshows there is nothing to build, and a single progress report says so. The list
    // is cleared first so that only this call's phases are compared.
    phases.clear();
    const auto none = PondlarkCatalogStore::buildPresentationAssets({item}, {}, {}, qPath(folder / "staging"),
                                                                    urlOf(folder / "P.plk"), false,
                                                                    [&](const PondlarkCatalogWriteProgress &progress) {
                                                                        phases.push_back(progress.phase);
                                                                    },
                                                                    {});
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(phases, QStringList{QStringLiteral("No presentation assets")});
}

TEST(CatalogPresentationAssetSaveTests, SavedAssetSurvivesTheNextSaveInPlace)
{
    SaveFixture fixture;
    SavedSlideshow show;
    show.id = Uuid::random();
    show.items.push_back({Uuid::random(), fixture.content.items[0].id, std::nullopt, std::nullopt, std::nullopt});
    fixture.content.savedSlideshows = {show};
    // The original is no image: the still comes from the thumbnail.
    const PondlarkCatalogWriteSummary first = fixture.save();
    EXPECT_EQ(first.presentationAssetCount, 1);
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(loaded.presentationAssetCount, 1);
    ASSERT_TRUE(loaded.items[0].presentationAssetFileURL);
    EXPECT_EQ(loaded.items[0].presentationAssetFileURL->toLocalFile(),
              first.presentationAssetFilePathByItemID.at(fixture.content.items[0].id));
    // The ids are unchanged by the load, so the slideshow still refers to its item, which now
    // names its asset file in the package.
    fixture.content.items = loaded.items;
    const PondlarkCatalogWriteSummary second = fixture.save();
    // The asset is reused and not built again. The last two checks show that the reused file is
    // still the one referenced and that no second copy lies beside it.
    EXPECT_EQ(second.presentationAssetsReused, 1);
    const PondlarkCatalogDocument again = PondlarkCatalogStore::load(urlOf(fixture.package));
    EXPECT_EQ(again.presentationAssetCount, 1);
    EXPECT_EQ(again.orphanPresentationAssetCount, 0);
}

} // namespace
} // namespace pondlark
