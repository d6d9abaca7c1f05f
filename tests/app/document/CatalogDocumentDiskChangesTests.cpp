// A saved catalog's package follows what its commands changed on disk before they return: after
// a folder rename, files moved into a folder and one moved to the Trash, a reopen without saving
// (as after Don't Save, or a kill) finds every original and none of the other unsaved edits; the
// undo changes the package back with the disk. A change made while a save runs follows the save.
#include "app/editing/EditFixture.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include "catalog/PondlarkCatalogStore.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "document/CatalogDocumentDiskChanges.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/FolderFileCommands.h"
#include "editing/ItemDeleteCommands.h"
#include "editing/LocalItemWrites.h"
#include "items/FolderPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Each test builds real folders and a saved package in a temporary directory, runs folder, file or
// Trash commands through the window's edit context, then loads the package from disk and compares
// it with the files. DiskChangeCatalog holds the window and the starting state, and changeTheDisk
// is the command sequence shared by two tests. Results are read back with reopen, which takes
// nothing from the open window, so an edit held only in memory cannot pass for a recorded one. The
// kill test starts this same program again as a child and checks what the child left behind.
const char *const killedFolderVariable = "PONDLARK_TEST_DISK_CHANGE_FOLDER";

// Originals in Photos/Trip (a, b, c) and Photos/Other (d), a saved package naming them, and a
// window over it; the Trash is the folder's own.
class DiskChangeCatalog {
public:
    explicit DiskChangeCatalog(const QString &folder) : window(0), folder_(folder)
    {
        // The tests step back through window.undo directly, so the commands must register their
        // undo with that same manager before the first of them runs.
        window.controllers.undo().undoManager = &window.undo;
        CatalogDocument document;
        for (const char *relative : {"Photos/Trip/a.jpg", "Photos/Trip/b.jpg", "Photos/Trip/c.jpg", "Photos/Other/d.jpg"}) {
            const QString path = at(QString::fromLatin1(relative));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(relative);
            file.close();
            CatalogItem item;
            item.id = Uuid::random();
            item.title = QFileInfo(path).fileName().toStdString();
            item.subtitle = QFileInfo(path).path().toStdString();
            item.filePath = path.toStdString();
            item.originalStatus = CatalogOriginalStatus::available;
            // 2 is the saved rating; the 5 set later in the window can be told from it after a
            // reopen.
            item.rating = 2;
            document.items.push_back(item);
        }
        // Only Trip is listed as a catalog folder, so the folder checks follow one entry through
        // rename, Trash and undo.
        document.catalogFolderPaths = {at(QStringLiteral("Photos/Trip")).toStdString()};
        QDir().mkpath(at(QStringLiteral("Photos/Dest")));
        QDir().mkpath(package());
        // The package is written straight into its database, not by the window's save, so its
        // content is known before the window first reads it.
        CatalogConnection::openQueue(CatalogPaths::databaseURL(package().toStdString()),
                                     [&](const CatalogWriteHandle &catalog) {
                                         CatalogBulkWriter::writeAll(document, {}, 1700000000, catalog);
                                     });
        window.controllers.document().opening().openCatalog(QUrl::fromLocalFile(package()));
        // The items may arrive after openCatalog returns, so all four are waited for, and
        // background work is drained before a test touches the files.
        EXPECT_TRUE(testing::waitUntil([&] { return window.items().size() == 4; }));
        testing::settleBackgroundWork();
    }

    QString at(const QString &relative) const { return folder_ + u'/' + relative; }
    QString package() const { return at(QStringLiteral("Catalog.plk")); }
    // Ids are random in each run, so the tests find items by title. This searches the window's
    // current items; a title no longer there gives a default Uuid.
    Uuid idOf(const QString &name)
    {
        for (const BrowserItem &item : window.items())
            if (item.title == name)
                return item.id;
        return {};
    }

    // A rating no save writes, then the three commands that change the disk.
    void changeTheDisk()
    {
        // setRating takes no ids and works on the selection, so c alone is selected first, both as
        // the set and as the single item.
        window.browser().selection().setSelectedItemIDs({idOf(QStringLiteral("c.jpg"))});
        window.browser().selection().setSelectedItemID(idOf(QStringLiteral("c.jpg")));
        window.edit().fields().setRating(5);
        // The order matters: after the rename, a and b lie in Photos/Journey, so a is moved and b
        // trashed from the new place. c is touched by the rename alone.
        FolderFileCommands::renameFolderTo(window.edit().context(), at(QStringLiteral("Photos/Trip")), QStringLiteral("Journey"));
        // a comes from the renamed folder and d from Photos/Other, so one move has two source
        // folders.
        ASSERT_TRUE(FolderFileCommands::moveFilesToFolder(
            window.edit().context(), {idOf(QStringLiteral("a.jpg")), idOf(QStringLiteral("d.jpg"))}, at(QStringLiteral("Photos/Dest"))));
        // The delete takes positions in the session, not ids, so b's position is worked out after
        // the move, when the list is as the delete will find it.
        const std::vector<std::size_t> trashed =
            sessionPositionsOf(window.session(), std::unordered_set<Uuid>{idOf(QStringLiteral("b.jpg"))});
        ItemDeleteCommands::deleteCatalogItems(window.edit().context(), trashed, true);
        window.settle();
        // A failed ASSERT leaves only this function; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(QFile::exists(at(QStringLiteral("Photos/Dest/a.jpg"))));
        ASSERT_TRUE(QFile::exists(at(QStringLiteral("Photos/Journey/c.jpg"))));
        ASSERT_FALSE(QFile::exists(at(QStringLiteral("Photos/Journey/b.jpg"))));
        // Recording the disk changes must not pass for a save: c's rating is still waiting.
        ASSERT_TRUE(window.session().hasUnsavedChanges());
    }

    EditFixture window;

private:
    QString folder_;
};

// What a reopen of the package finds, by title: where each original is and its rating.
struct Reopened {
    // Titles serve as keys because the four file names differ; two items with one title would
    // collapse into a single entry.
    std::map<QString, std::pair<QString, int>> items;
    QStringList folders;
};

// Loads through the store without a window. Paths are standardized so that they can be compared as
// text with the ones the tests build.
Reopened reopen(const QString &package)
{
    const PondlarkCatalogDocument document = PondlarkCatalogStore::load(QUrl::fromLocalFile(package));
    Reopened reopened;
    for (const BrowserItem &item : document.items)
        reopened.items[item.title] = {standardizedPath(item.fileURL), int(item.rating)};
    reopened.folders = document.catalogFolderPaths;
    return reopened;
}

// An empty result passes here, so callers also check the number of items or the whole map.
void expectEveryOriginalThere(const Reopened &reopened)
{
    for (const auto &[title, placement] : reopened.items)
        EXPECT_TRUE(QFile::exists(placement.first)) << title.toStdString() << " missing at "
                                                     << placement.first.toStdString();
}

// The package of the folder after changeTheDisk, reopened without a save.
void expectChangedPlaces(const QString &folder)
{
    const auto at = [&](const char *relative) { return folder + u'/' + QString::fromLatin1(relative); };
    const Reopened reopened = reopen(at("Catalog.plk"));
    using Place = std::pair<QString, int>;
    // The whole map is compared, so a leftover entry for b fails just as a wrong path does.
    const std::map<QString, Place> expected{{QStringLiteral("a.jpg"), {at("Photos/Dest/a.jpg"), 2}},
                                            {QStringLiteral("c.jpg"), {at("Photos/Journey/c.jpg"), 2}},
                                            {QStringLiteral("d.jpg"), {at("Photos/Dest/d.jpg"), 2}}};
    EXPECT_EQ(reopened.items, expected) << "b went to the Trash; c's new rating was never saved";
    expectEveryOriginalThere(reopened);
    // The new name must replace the old entry, not stand beside it.
    EXPECT_FALSE(reopened.folders.contains(at("Photos/Trip")));
    EXPECT_TRUE(reopened.folders.contains(at("Photos/Journey")));
}

class PackageFollowsDisk : public ::testing::Test {
protected:
    PackageFollowsDisk()
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // This has to happen before a test builds its window. The home Trash lies under
        // XDG_DATA_HOME, so trashed originals stay in the temporary folder and out of the user's
        // own Trash.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
    }
    ~PackageFollowsDisk() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    QTemporaryDir temporary;
    QByteArray previousDataHome;
    RecordingAlerts alerts;
};

TEST_F(PackageFollowsDisk, AReopenWithoutSavingFindsTheNewPlacesAndNoOtherEditAndUndoPutsThemBack)
{
    DiskChangeCatalog catalog(temporary.path());
    catalog.changeTheDisk();
    expectChangedPlaces(temporary.path());
    EXPECT_TRUE(catalog.window.session().hasUnsavedChanges()) << "the rating still waits for a save";

    // Trash, moves and rename undone, last first: the disk and the package as they were.
    // Each undo of a file change is a pass of its own, as the window's Undo waits for one to end.
    for (int step = 0; step < 3; ++step) {
        catalog.window.undo.undo();
        catalog.window.settle();
    }
    const Reopened undone = reopen(catalog.package());
    // Four again: b must return to the package as well as to the disk.
    ASSERT_EQ(undone.items.size(), 4u);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(undone.items.at(QString::fromLatin1(name)).first,
                  catalog.at(QStringLiteral("Photos/Trip/") + QString::fromLatin1(name)));
    EXPECT_EQ(undone.items.at(QStringLiteral("d.jpg")).first, catalog.at(QStringLiteral("Photos/Other/d.jpg")));
    expectEveryOriginalThere(undone);
    EXPECT_TRUE(undone.folders.contains(catalog.at(QStringLiteral("Photos/Trip"))));
    EXPECT_TRUE(alerts->shown.empty());

    // A save after these writes still writes everything the window holds.
    catalog.window.browser().selection().setSelectedItemIDs({catalog.idOf(QStringLiteral("c.jpg"))});
    catalog.window.browser().selection().setSelectedItemID(catalog.idOf(QStringLiteral("c.jpg")));
    catalog.window.edit().fields().setRating(5);
    bool saved = false;
    // The result comes through the callback. A save that fails leaves the flag false, so the wait
    // below runs out and the test fails.
    catalog.window.controllers.document().saving().saveCatalog([&](bool done) { saved = done; });
    ASSERT_TRUE(testing::waitUntil([&] { return saved; }));
    EXPECT_EQ(reopen(catalog.package()).items.at(QStringLiteral("c.jpg")).second, 5);
}

TEST_F(PackageFollowsDisk, AFolderMovedToTheTrashLeavesThePackageWithItsItemsAndComesBackWithTheUndo)
{
    DiskChangeCatalog catalog(temporary.path());
    const QString trip = catalog.at(QStringLiteral("Photos/Trip"));
    // The ids are gathered while the window still lists the items, as trashFolder is told which
    // items lie in the folder.
    std::unordered_set<Uuid> inTrip;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        inTrip.insert(catalog.idOf(QString::fromLatin1(name)));
    const CatalogFolderCommands::FolderTrashOutcome outcome = CatalogFolderCommands::trashFolder(
        catalog.window.edit().context(), trip, inTrip, QStringLiteral("Move Folder to Trash"), std::nullopt);
    catalog.window.settle();
    ASSERT_FALSE(outcome.failed);
    ASSERT_FALSE(QFileInfo::exists(trip));

    const Reopened trashed = reopen(catalog.package());
    // Only d is left, since its original is in Photos/Other.
    EXPECT_EQ(trashed.items.size(), 1u);
    EXPECT_TRUE(trashed.items.contains(QStringLiteral("d.jpg")));
    EXPECT_FALSE(trashed.folders.contains(trip));

    // Nothing is settled between this undo and the reopen: files and package must both be back
    // when undo returns.
    catalog.window.undo.undo();
    ASSERT_TRUE(QFile::exists(trip + QStringLiteral("/a.jpg")));
    const Reopened undone = reopen(catalog.package());
    EXPECT_EQ(undone.items.size(), 4u);
    expectEveryOriginalThere(undone);
    EXPECT_TRUE(undone.folders.contains(trip));
    EXPECT_TRUE(alerts->shown.empty());
}

// The commands of the test above in a process of its own, which dies by SIGKILL right after them.
TEST_F(PackageFollowsDisk, DISABLED_ChangesTheDiskAndIsKilled)
{
    // The parent passes its folder through the environment. Without it, as when someone runs all
    // disabled tests, the test skips before it reaches the kill.
    const QString folder = qEnvironmentVariable(killedFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill test";
    DiskChangeCatalog catalog(folder);
    // No save is called, and SIGKILL runs no destructors or exit handlers, so the package holds
    // only what was written up to this point.
    catalog.changeTheDisk();
    ::kill(::getpid(), SIGKILL);
}

TEST_F(PackageFollowsDisk, AWindowKilledAfterTheCommandsLeavesAPackageThatNamesTheNewPlaces)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedFolderVariable), temporary.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), temporary.filePath(QStringLiteral("data")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The test program runs itself with a filter for the one disabled test. The second flag is
    // needed because GoogleTest leaves out DISABLED_ tests even when the filter names them.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PackageFollowsDisk.DISABLED_ChangesTheDiskAndIsKilled"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(300'000));
    // QProcess reports death by a signal as CrashExit, while a child that skipped or ran to its
    // end gives NormalExit. An earlier crash would count too, so the package check below is what
    // shows that the commands ran.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";
    expectChangedPlaces(temporary.path());
}

TEST_F(PackageFollowsDisk, AChangeDuringASaveIsWrittenOnceTheSaveEnds)
{
    DiskChangeCatalog catalog(temporary.path());
    CatalogDocumentController &document = catalog.window.controllers.document();
    // A save that has begun and not ended.
    bool saved = false;
    // Taking a ticket marks a save as running without writing anything, so the test decides when
    // it ends: at the call to end with the same ticket and session id.
    auto ticket = document.saving().catalogSaveLifecycle().begin(catalog.window.session().id(),
                                                                 [&](bool) { saved = true; });
    ASSERT_TRUE(ticket);
    // The folder is renamed on disk directly, and applyFolderRename then brings the catalog into
    // line with it.
    ASSERT_TRUE(QDir().rename(catalog.at(QStringLiteral("Photos/Trip")), catalog.at(QStringLiteral("Photos/Journey"))));
    FolderFileCommands::applyFolderRename(catalog.window.edit().context(), catalog.at(QStringLiteral("Photos/Trip")),
                                          catalog.at(QStringLiteral("Photos/Journey")));
    // The change is held back, not dropped; the package still names Photos/Trip.
    EXPECT_TRUE(document.diskChanges().hasPendingChange());
    EXPECT_EQ(reopen(catalog.package()).items.at(QStringLiteral("a.jpg")).first,
              catalog.at(QStringLiteral("Photos/Trip/a.jpg")))
        << "nothing is written beside a running save";
    // Nothing is waited for after this call: the callback and the write of the held change must
    // both be done when end returns.
    document.saving().catalogSaveLifecycle().end(*ticket, catalog.window.session().id(), [] { return false; });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(document.diskChanges().hasPendingChange());
    EXPECT_EQ(reopen(catalog.package()).items.at(QStringLiteral("a.jpg")).first,
              catalog.at(QStringLiteral("Photos/Journey/a.jpg")));
}

TEST_F(PackageFollowsDisk, ACatalogNeverSavedHasNoPackageToWriteAndAFailedWriteIsSaid)
{
    // Never saved: the commands change the disk and nothing else is written or said.
    {
        EditFixture window(0);
        const QString trip = temporary.filePath(QStringLiteral("Loose/Trip"));
        QDir().mkpath(trip);
        BrowserItem item = testing::itemAt(trip + QStringLiteral("/a.jpg"));
        // The item goes straight into the session and no package is opened, so the catalog has no
        // place on disk.
        window.session().setItems({item});
        QFile(trip + QStringLiteral("/a.jpg")).open(QIODevice::WriteOnly);
        FolderFileCommands::renameFolderTo(window.edit().context(), trip, QStringLiteral("Journey"));
        EXPECT_TRUE(QFile::exists(temporary.filePath(QStringLiteral("Loose/Journey/a.jpg"))));
        // With no package the change is not queued either; a pending one would have nothing to be
        // written to.
        EXPECT_FALSE(window.controllers.document().diskChanges().hasPendingChange());
        EXPECT_TRUE(alerts->shown.empty());
    }
    // A package whose database went away meanwhile: the alert says what was not recorded.
    DiskChangeCatalog catalog(temporary.path());
    // Only the database goes; the package folder stays and the window still has it open, so the
    // write is tried and fails.
    ASSERT_TRUE(QFile::remove(catalog.package() + QStringLiteral("/catalog.sqlite")));
    FolderFileCommands::renameFolderTo(catalog.window.edit().context(), catalog.at(QStringLiteral("Photos/Trip")),
                                       QStringLiteral("Journey"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("The Catalog Could Not Record the Change"));
    EXPECT_TRUE(alerts->shown[0].content.informativeText.contains(QStringLiteral("Catalog.plk")));
    // The package lacks the rename, so the catalog has to stay marked as unsaved.
    EXPECT_TRUE(catalog.window.session().hasUnsavedChanges());
}

} // namespace
} // namespace pondlark
