// A folder sync applied, and undone, in a child process that kills itself at each step of the
// apply: every original keeps its bytes, size, time and inode, the folder's listing is unchanged,
// and the saved package loads as it was saved, since the apply changes only the open catalog.
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentOpening.h"
#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/SHA256.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

namespace fs = std::filesystem;

// The parent test passes its orders to the child through the environment. This variable holds the
// temporary directory that contains both the package and the Trips folder, not Trips itself.
const char *const folderVariable = "PONDLARK_TEST_KILLED_SYNC_FOLDER";
// Holds the number of a FolderSyncApplyStep. The child compares it with each step reached, so a
// number that matches no step lets the apply run through.
const char *const stepVariable = "PONDLARK_TEST_KILLED_SYNC_STEP";
// Set: the apply runs through and the catalog's save is killed at this checkpoint instead.
const char *const saveCheckpointVariable = "PONDLARK_TEST_KILLED_SYNC_SAVE";

QUrl urlOf(const fs::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file need not exist: the hash is taken from the given bytes, which is how a record at
// old.jpg can match a file now named moved.jpg.
BrowserItem recordAt(const fs::path &path, const std::string &bytes)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QString::fromStdString(path.filename().string());
    item.subtitle = QString::fromStdString(path.parent_path().string());
    item.fileURL = urlOf(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.originalContentSHA256 = sha256Hex(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return item;
}

// Every entry below the folder: its kind, size, modification time, inode and bytes.
std::map<std::string, std::string> listing(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a link itself and not its target. The inode shows a file that was
        // replaced by an equal copy, and a folder's own modification time shows entries added or
        // removed inside it. Access time is left out because reading the bytes can change it.
        struct stat values {};
        ::lstat(entry.path().c_str(), &values);
        std::string facts = std::to_string(values.st_mode) + ' ' + std::to_string(values.st_size) + ' ' +
                            std::to_string(values.st_mtim.tv_sec) + '.' + std::to_string(values.st_mtim.tv_nsec) +
                            ' ' + std::to_string(values.st_ino);
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            facts += ' ' + std::string(std::istreambuf_iterator<char>(in), {});
        }
        // Paths relative to the folder are the keys of a sorted map, so two listings compare equal
        // whatever order the directory was walked in.
        entries.emplace(fs::relative(entry.path(), folder).string(), std::move(facts));
    }
    return entries;
}

// In the child: opens the saved catalog, syncs the folder with the default choices, undoes it when
// asked, and kills itself at the named step.
TEST(FolderSyncKill, DISABLED_ApplyKilledAtAStep)
{
    // Without the variable the test skips, so running all disabled tests by hand does no harm to
    // the process.
    const QString folder = qEnvironmentVariable(folderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    const auto step = static_cast<FolderSyncApplyStep>(qEnvironmentVariableIntValue(stepVariable));
    // The directory above the originals: Trip.plk and Trips lie side by side in it.
    const fs::path base = folder.toStdString();
    MainWindowControllers controllers;
    UndoManager undoManager;
    controllers.undo().undoManager = &undoManager;
    CatalogDocumentController &document = controllers.document();
    document.saving().setPreviewBuildRunner([](const std::vector<BrowserItem> &, int, int, QThread::Priority,
                                               std::stop_token, const ThumbnailPreviewBuilder::Progress &) {
        return ThumbnailPreviewBuildResult{};
    });
    document.opening().openCatalog(urlOf(base / "Trip.plk"));
    // The catalog opens in the background. The sync must not start before the three saved records
    // are there, or their files would be compared with an empty catalog.
    ASSERT_TRUE(testing::waitUntil([&] { return document.session()->items().size() == 3; }));
    // SIGKILL cannot be caught, so no destructor, buffer flush or cleanup runs and the disk is
    // left as it was at that moment.
    controllers.maintenance().folderSync().setApplyCheckpoint([step](FolderSyncApplyStep reached) {
        if (reached == step)
            ::kill(::getpid(), SIGKILL);
    });
    // Answers inside the call that opens the review, with the default choices: import the new
    // files, relink the move and mark the missing record offline.
    controllers.maintenance().folderSync().setReviewOpener([](FolderSyncReviewRequest request) {
        request.onApply(*FolderSyncReviewSelection{}.resolution(request.input, request.currentGeneration()));
    });
    controllers.maintenance().folderSync().syncFolder(QString::fromStdString((base / "Trips").string()));
    // When the chosen step belongs to the apply, the process dies during this wait. Otherwise it
    // goes on to the save or to the undo below.
    ASSERT_TRUE(testing::waitUntil([&] { return !controllers.status().isWorking(); }));
    if (qEnvironmentVariableIsSet(saveCheckpointVariable)) {
        const auto point = static_cast<CatalogSaveCheckpoint>(qEnvironmentVariableIntValue(saveCheckpointVariable));
        // The package is loaded again and only its items and folder list are replaced, so
        // everything else is written back as it was saved.
        PondlarkCatalogStore::SaveContent content = PondlarkCatalogStore::load(urlOf(base / "Trip.plk"));
        content.items = document.session()->items();
        content.catalogFolderPaths = document.session()->catalogFolderLibrary();
        PondlarkCatalogStore::PackageSaveOptions options;
        options.checkpoint = [point](CatalogSaveCheckpoint reached) {
            if (reached == point)
                ::kill(::getpid(), SIGKILL);
        };
        // The process should die inside this call. If the checkpoint is not reached, the test
        // returns, the child exits normally and runChild() reports false.
        PondlarkCatalogStore::savePackage(content, urlOf(base / "Trip.plk"), options);
        return;
    }
    ASSERT_TRUE(undoManager.canUndo());
    // Reached when no step of the apply matched. The step undoApplied then kills the process from
    // within this call.
    undoManager.undo();
}

// A fresh temporary directory with the originals, a saved package of three records, and what both
// held before the child ran. Each case builds its own, so a killed child leaves nothing behind for
// the next.
struct SyncedDisk {
    testing::TemporaryDirectory disk;
    // Built from disk, so it has to be declared after it.
    fs::path originals = disk / "Trips";
    std::vector<BrowserItem> saved;
    std::map<std::string, std::string> originalsBefore;

    SyncedDisk()
    {
        writeFile(originals / "kept.jpg", "K");
        writeFile(originals / "Sub" / "moved.jpg", "M");
        writeFile(originals / "Sub" / "n1.jpg", "N1");
        writeFile(originals / "Sub" / "n2.jpg", "N2");
        PondlarkCatalogStore::SaveContent content;
        // Against the four files these records give one file in place, one move from old.jpg to
        // Sub/moved.jpg, one missing original and two additions, so a full apply ends with five
        // records.
        content.items = {recordAt(originals / "kept.jpg", "K"), recordAt(originals / "old.jpg", "M"),
                         recordAt(originals / "gone.jpg", "G")};
        PondlarkCatalogStore::savePackage(content, urlOf(package()), {});
        // Read back from the package instead of kept from the list above, so that later checks
        // compare one load with another.
        saved = PondlarkCatalogStore::load(urlOf(package())).items;
        originalsBefore = listing(originals);
    }
    fs::path package() const { return disk / "Trip.plk"; }
    // Starts this same test program again, limited to the one disabled test. Returns true only if
    // the child died from a signal or crash: a failed assertion or a run to the end is a normal
    // exit and gives false.
    bool runChild(FolderSyncApplyStep step, std::optional<CatalogSaveCheckpoint> save = std::nullopt)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(folderVariable), QString::fromStdString(disk.path().string()));
        environment.insert(QString::fromLatin1(stepVariable), QString::number(static_cast<int>(step)));
        // The child only asks whether this variable is set, so it is left out when the kill is
        // meant for the apply or the undo.
        if (save)
            environment.insert(QString::fromLatin1(saveCheckpointVariable), QString::number(static_cast<int>(*save)));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FolderSyncKill.DISABLED_ApplyKilledAtAStep"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        // The limit is in milliseconds and gives the child five minutes.
        EXPECT_TRUE(child.waitForFinished(300'000));
        return child.exitStatus() == QProcess::CrashExit;
    }
};

TEST(FolderSyncKill, ASaveKilledRightAfterTheApplyLeavesTheCatalogAsSavedOrAsWhollySynced)
{
    for (const CatalogSaveCheckpoint point :
         {CatalogSaveCheckpoint::beforeDatabaseWrite, CatalogSaveCheckpoint::insideDatabaseWrite,
          CatalogSaveCheckpoint::afterDatabaseCommit}) {
        SCOPED_TRACE(::testing::Message() << "save killed at checkpoint " << static_cast<int>(point));
        SyncedDisk disk;
        // A step the apply never reaches: it runs through, and the save is killed.
        EXPECT_TRUE(disk.runChild(static_cast<FolderSyncApplyStep>(-1), point));
        EXPECT_EQ(listing(disk.originals), disk.originalsBefore);
        const std::vector<BrowserItem> loaded = PondlarkCatalogStore::load(urlOf(disk.package())).items;
        // The number of records tells the two allowed results apart: three means the old catalog,
        // which must be equal in full, and five means the whole sync. Any other number fails,
        // since it would be a sync saved in part.
        if (loaded.size() == disk.saved.size()) {
            EXPECT_EQ(loaded, disk.saved);
        } else {
            ASSERT_EQ(loaded.size(), 5u);
            EXPECT_EQ(loaded[1].fileURL, urlOf(disk.originals / "Sub" / "moved.jpg"));
            // The default choices mark gone.jpg offline, so this status proves that record changes
            // were saved together with the imports.
            EXPECT_EQ(loaded[2].originalStatus, BrowserItemOriginalStatus::offline);
        }
    }
}

TEST(FolderSyncKill, AKillAtAnyStepOfTheApplyOrItsUndoLeavesOriginalsAndTheSavedCatalogAsTheyWere)
{
    // The child calls undo after the apply, so the list can also hold a step of the undo. A step
    // that is not reached fails the case, because the child then exits normally.
    const std::vector<FolderSyncApplyStep> steps = {
        FolderSyncApplyStep::revalidated,  FolderSyncApplyStep::undoRegistered, FolderSyncApplyStep::itemsReplaced,
        FolderSyncApplyStep::foldersAdded, FolderSyncApplyStep::importsAppended, FolderSyncApplyStep::undoApplied};
    for (const FolderSyncApplyStep step : steps) {
        SCOPED_TRACE(::testing::Message() << "killed at step " << static_cast<int>(step));
        SyncedDisk disk;
        const auto packageBefore = listing(disk.package());
        EXPECT_TRUE(disk.runChild(step));
        EXPECT_EQ(listing(disk.originals), disk.originalsBefore);
        // The package's files are compared before it is loaded on the next line, so nothing that
        // loading might do to them can affect the result.
        EXPECT_EQ(listing(disk.package()), packageBefore);
        EXPECT_EQ(PondlarkCatalogStore::load(urlOf(disk.package())).items, disk.saved);
    }
}

} // namespace
} // namespace pondlark
