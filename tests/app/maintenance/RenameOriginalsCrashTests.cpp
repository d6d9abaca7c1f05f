// Renames of a thousand originals killed with SIGKILL at every step: before each move of both
// phases and after the last, after the journal write, after the catalog update, inside the save,
// around the finalize, and along an undo of a saved rename and a rollback. The next open's
// recovery must leave every item's recorded original holding its own bytes, no temporary name and
// no journal behind, and a second open must change nothing.
#include "RenameFixture.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentOriginalOperations.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/views/BatchOriginalRenameDialog.h"
#include "maintenance/views/BatchOriginalRenamePresenter.h"
#include "platform/UserDefaults.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkCommandActions.h"
#include "support/KilledChild.h"
#include "support/ScopedVariable.h"
#include "support/UnprivilegedChild.h"
#include "support/WaitUntil.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::failureOf;
using testing::readFile;
using testing::waitUntil;
namespace fs = std::filesystem;
using PondlarkCatalogStore::PackageSaveOptions;

constexpr int originalCount = 1000;
constexpr int sidecarCount = 100;
constexpr int moveCount = originalCount + sidecarCount;
const char *const childTest = "RenameOriginalsCrash.DISABLED_Child";

QString name(int index)
{
    return QStringLiteral("IMG_%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

QUrl packageOf(const fs::path &folder)
{
    return QUrl::fromLocalFile(qPath(folder / "Trip.plk"));
}

QString journalFolder(const fs::path &folder)
{
    return qPath(folder / "data" / "Pondlark" / "Rename Operations");
}

// A thousand originals, the first hundred with a sidecar, and a catalog recording them.
void prepareCase(const fs::path &folder, const QString &scenario)
{
    fs::create_directories(folder / "originals");
    CatalogDocument document;
    for (int index = 0; index < originalCount; ++index) {
        const QString original = qPath(folder / "originals") + u'/' + name(index) + QStringLiteral(".jpg");
        testing::writeFile(original, ("original " + name(index)).toUtf8());
        if (index < sidecarCount)
            testing::writeFile(qPath(folder / "originals") + u'/' + name(index) + QStringLiteral(".xmp"),
                               ("sidecar " + name(index)).toUtf8());
        CatalogItem item = testing::storedItem(name(index).toStdString());
        item.filePath = original.toStdString();
        item.subtitle = original.toStdString();
        item.originalStatus = CatalogOriginalStatus::available;
        document.items.push_back(std::move(item));
    }
    testing::writePackage(folder / "Trip.plk", document);
    testing::writeFile(qPath(folder / "scenario"), scenario.toUtf8());
}

std::vector<BrowserItem> catalogItems(const fs::path &folder)
{
    return PondlarkCatalogStore::load(packageOf(folder)).items;
}

std::unordered_map<Uuid, QUrl> recordedPaths(const std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, QUrl> paths;
    for (const BrowserItem &item : items)
        paths.emplace(item.id, *item.fileURL);
    return paths;
}

BatchRenamePlan planAll(const BatchOriginalRenameService &service, std::vector<BrowserItem> items)
{
    return service.makePlan(testing::renameRequest(std::move(items), QStringLiteral("{number}-{original}")));
}

// The catalog saved with the renamed paths, as the window's save writes it.
void saveRenamedCatalog(const fs::path &folder, const BatchRenamePlan &plan, const PackageSaveOptions &options = {})
{
    PondlarkCatalogStore::SaveContent content = PondlarkCatalogStore::load(packageOf(folder));
    for (BrowserItem &item : content.items) {
        for (const BatchRenameReference &reference : plan.references) {
            if (reference.itemID == item.id) {
                item.fileURL = reference.destination;
                item.subtitle = reference.destination.toLocalFile();
            }
        }
    }
    PondlarkCatalogStore::savePackage(content, packageOf(folder), options);
}

// The original that another program gave a keyword after the rename, in the scenarios that say so.
const QString editedTitle = name(0);

// What every check after a kill demands of the folder and the catalog on disk.
void expectConsistent(const fs::path &folder, const std::vector<BrowserItem> &items, bool edited = false)
{
    std::set<QString> seen;
    for (const BrowserItem &item : items) {
        const QString path = item.fileURL->toLocalFile();
        const QByteArray keyword = edited && item.title == editedTitle ? " keyword" : "";
        ASSERT_EQ(readFile(path), ("original " + item.title).toUtf8() + keyword) << path.toStdString();
        seen.insert(QFileInfo(path).fileName());
        const int index = item.title.mid(4).toInt();
        if (index < sidecarCount) {
            const QString sidecar = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + ".xmp";
            ASSERT_EQ(readFile(sidecar), ("sidecar " + item.title).toUtf8()) << sidecar.toStdString();
            seen.insert(QFileInfo(sidecar).fileName());
        }
    }
    const QStringList names = QDir(qPath(folder / "originals")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), moveCount) << "a temporary or a stray name is left";
    for (const QString &left : names)
        EXPECT_TRUE(seen.contains(left)) << left.toStdString();
    EXPECT_TRUE(QDir(journalFolder(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The recovery of the open, as the window runs it on the catalog's recorded originals, twice.
void recoverAsAnOpenDoes(const fs::path &folder)
{
    static std::mutex oneAtATime;
    const std::lock_guard guard(oneAtATime);
    const BatchOriginalRenameService service(journalFolder(folder));
    const std::vector<BrowserItem> items = catalogItems(folder);
    try {
        service.reconcile(packageOf(folder), recordedPaths(items));
    } catch (const std::exception &error) {
        ADD_FAILURE() << "recovery failed: " << error.what();
    }
    expectConsistent(folder, items);
    const QStringList before = QDir(qPath(folder / "originals")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(service.reconcile(packageOf(folder), recordedPaths(items)),
              BatchOriginalRenameService::ReconciliationResult::none);
    EXPECT_EQ(QDir(qPath(folder / "originals")).entryList(QDir::Files | QDir::Hidden), before);
}

struct Kill {
    QString scenario;
    WriteCheckpoint step;
    int pass;
};

// The child's window, open on its catalog with every item selected and renamed from the commands.
struct ChildWindow {
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MainWindow> window;

    explicit ChildWindow(const QUrl &package)
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        window->show();
        document().opening().openCatalog(package);
        waitUntil([&] { return document().session()->items().size() == std::size_t(originalCount); });
        testing::settleBackgroundWork();
    }
    CatalogDocumentController &document() { return window->controllers().document(); }
    CatalogMaintenanceRenames &renames() { return window->controllers().maintenance().renames(); }
    void renameAll()
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : document().session()->items())
            ids.insert(item.id);
        window->controllers().browser().selection().setSelectedItemIDs(ids);
        QCoreApplication::processEvents();
        const PondlarkCommandActions &record = window->commandActions().actions();
        waitUntil([&] { return record.state.canRenameSelectedOriginals; });
        record.actions->renameSelectedOriginals();
        BatchOriginalRenameDialog *dialog = BatchOriginalRenamePresenter::openDialogs().front();
        waitUntil([&] { return dialog->applyButton()->isEnabled(); });
        dialog->applyButton()->click();
        waitUntil([&] { return BatchOriginalRenamePresenter::openDialogs().empty(); });
        waitUntil([&] { return !window->controllers().status().isWorking(); });
    }
};

TEST(RenameOriginalsCrash, DISABLED_Child)
{
    const QString folderText = testing::killedChildFolder();
    if (folderText.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    const fs::path folder = folderText.toStdString();
    qputenv("XDG_DATA_HOME", QFile::encodeName(qPath(folder / "data")));
    const QStringList scenario = QString::fromUtf8(readFile(qPath(folder / "scenario"))).split(u' ');
    const auto die = [] { ::kill(::getpid(), SIGKILL); };
    if (scenario[0] == "run") {
        const BatchOriginalRenameService service;
        service.execute(planAll(service, catalogItems(folder)), packageOf(folder));
    } else if (scenario[0] == "rollback") {
        // The thousandth move of phase 2 fails: the run rolls every file back.
        int moves = 0;
        const BatchOriginalRenameService service(std::nullopt, [&](const QUrl &from, const QUrl &to) {
            if (++moves == moveCount + 1000)
                throw FileOperationError(QStringLiteral("Input/output error."));
            BatchOriginalRenameService::defaultMove(from, to);
        });
        EXPECT_ANY_THROW(service.execute(planAll(service, catalogItems(folder)), packageOf(folder)));
    } else if (scenario[0] == "undo") {
        const BatchOriginalRenameService service;
        const BatchRenamePlan executed = service.execute(planAll(service, catalogItems(folder)), packageOf(folder));
        saveRenamedCatalog(folder, executed);
        service.finalize(executed);
        service.undo(executed, packageOf(folder));
    } else {
        ChildWindow window(packageOf(folder));
        window.renameAll();
        if (scenario[1] == "update")
            die();
        if (scenario[1] == "edited" || scenario[1] == "replaced") {
            const auto &items = window.document().session()->items();
            const auto edited = std::ranges::find(items, editedTitle, &BrowserItem::title);
            testing::addKeywordAsAnotherProgram(edited->fileURL->toLocalFile(), scenario[1] == "replaced");
            if (scenario[2] == "unsaved")
                die();
        }
        PackageSaveOptions options;
        if (scenario[1] == "save") {
            const auto point = static_cast<CatalogSaveCheckpoint>(scenario[2].toInt());
            options.checkpoint = [point, die](CatalogSaveCheckpoint reached) {
                if (reached == point)
                    die();
            };
        }
        PondlarkCatalogStore::SaveContent content;
        content.items = window.document().session()->items();
        PondlarkCatalogStore::savePackage(content, packageOf(folder), options);
        window.document().originalOperations().finishAfterSave(packageOf(folder));
        waitUntil([&] { return !window.renames().pendingOriginalRenamePlan(); });
        die();
    }
}

// Runs the kills four children at a time; each folder is checked as its child ends.
void runKills(const fs::path &base, const std::vector<Kill> &kills)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&] {
            for (std::size_t index = next++; index < kills.size(); index = next++) {
                const Kill &kill = kills[index];
                const fs::path folder = base / std::to_string(index);
                prepareCase(folder, kill.scenario);
                const bool killed = testing::runKilledChild(childTest, folder, kill.step, kill.pass);
                EXPECT_TRUE(killed) << kill.scenario.toStdString() << " pass " << kill.pass;
                if (killed) {
                    SCOPED_TRACE(kill.scenario.toStdString() + " pass " + std::to_string(kill.pass));
                    recoverAsAnOpenDoes(folder);
                }
                fs::remove_all(folder);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

TEST(RenameOriginalsCrash, AKillAtEveryStepOfARunLeavesEveryOriginalWhereTheCatalogLooks)
{
    testing::TemporaryDirectory base;
    std::vector<Kill> kills{{"run", WriteCheckpoint::renameJournalWritten, 1},
                            {"run", WriteCheckpoint::renameMovesFinished, 1}};
    // Each step of both phases: the first moves, either side of the phase boundary, the last
    // moves and every hundredth between, so that a kill at any kind of step is tried without a
    // child for every one of the two thousand moves.
    std::set<int> passes{1, 2, 3, moveCount - 1, moveCount, moveCount + 1, moveCount + 2, 2 * moveCount - 1,
                         2 * moveCount};
    for (int pass = 100; pass < 2 * moveCount; pass += 100)
        passes.insert(pass);
    for (const int pass : passes)
        kills.push_back({"run", WriteCheckpoint::renameFileMoving, pass});
    runKills(base.path(), kills);
}

TEST(RenameOriginalsCrash, AKillAlongAnUndoOrARollbackLeavesEveryOriginalWhereTheCatalogLooks)
{
    testing::TemporaryDirectory base;
    std::vector<Kill> kills;
    for (int pass = 2 * moveCount + 1; pass <= 4 * moveCount; pass += 200)
        kills.push_back({"undo", WriteCheckpoint::renameFileMoving, pass});
    // The failing call is pass moveCount + 1000; the rollback's moves follow it.
    for (int pass = moveCount + 1000 + 1; pass < moveCount + 1000 + 999 + moveCount; pass += 200)
        kills.push_back({"rollback", WriteCheckpoint::renameFileMoving, pass});
    runKills(base.path(), kills);
}

// Killed at the stages of a rename from the window; each recovered by opening in a real window.
TEST(RenameOriginalsCrash, AKillAtEachStageOfAWindowsRenameIsSettledByTheNextOpen)
{
    const std::vector<Kill> kills{
        {"window journal", WriteCheckpoint::renameJournalWritten, 1},
        {"window update", WriteCheckpoint::trashRecordWritten, 1},
        {"window save " + QString::number(int(CatalogSaveCheckpoint::beforeDatabaseWrite)),
         WriteCheckpoint::trashRecordWritten, 1},
        {"window save " + QString::number(int(CatalogSaveCheckpoint::insideDatabaseWrite)),
         WriteCheckpoint::trashRecordWritten, 1},
        {"window save " + QString::number(int(CatalogSaveCheckpoint::afterDatabaseCommit)),
         WriteCheckpoint::trashRecordWritten, 1},
        {"window finalize", WriteCheckpoint::renameJournalRemoving, 1},
        {"window finalized", WriteCheckpoint::trashRecordWritten, 1},
        // Another program adds a keyword to a renamed file before the save, or the kill.
        {"window edited saved", WriteCheckpoint::trashRecordWritten, 1},
        {"window replaced saved", WriteCheckpoint::trashRecordWritten, 1},
        {"window edited unsaved", WriteCheckpoint::trashRecordWritten, 1},
    };
    for (const Kill &kill : kills) {
        SCOPED_TRACE(kill.scenario.toStdString());
        testing::TemporaryDirectory base;
        const fs::path folder = base.path() / "case";
        prepareCase(folder, kill.scenario);
        ASSERT_TRUE(testing::runKilledChild(childTest, folder, kill.step, kill.pass));
        testing::ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(qPath(folder / "data")));
        for (int open = 0; open < 2; ++open) {
            ChildWindow window(packageOf(folder));
            ASSERT_TRUE(waitUntil([&] {
                return QDir(journalFolder(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty() &&
                       !window.window->controllers().status().isWorking();
            })) << window.window->controllers().status().statusText().toStdString();
            testing::settleBackgroundWork();
            expectConsistent(folder, window.document().session()->items(),
                             kill.scenario.contains("edited") || kill.scenario.contains("replaced"));
            EXPECT_FALSE(window.window->controllers().status().statusText().contains("needs attention"));
        }
    }
}

// Another program's hand between the kill and the next open.
enum class Hand { newFileAtFreedNumber, linkAtFreedNumber, folderAwayThenBack, readOnlyFolder };

// Puts at the path, where the rename's file was deleted, a new file or a link, made again until
// it takes the number the deleted file freed where the file system gives it back soon enough; the
// others made on the way are kept elsewhere until then, so that each takes another number.
void takeFreedNumber(const fs::path &path, bool link, const fs::path &strays)
{
    struct stat deleted {};
    ASSERT_EQ(::lstat(path.c_str(), &deleted), 0);
    ASSERT_TRUE(fs::remove(path));
    fs::create_directories(strays);
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (link)
            fs::create_symlink("IMG_0999.jpg", path);
        else
            testing::writeFile(qPath(path), "another program's picture");
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        if (status.st_ino == deleted.st_ino || attempt == 63)
            break;
        fs::rename(path, strays / std::to_string(attempt));
    }
    fs::remove_all(strays);
}

TEST(RenameOriginalsCrash, NothingAnotherProgramPutsAtANameIsMovedAndEveryFileLeftIsNamed)
{
    struct Case {
        const char *name;
        Kill kill;
        Hand hand;
    };
    const std::vector<Case> cases{
        {"moves done, new file at a freed number", {"run", WriteCheckpoint::renameMovesFinished, 1},
         Hand::newFileAtFreedNumber},
        {"inside phase two, link at a freed number", {"run", WriteCheckpoint::renameFileMoving, moveCount + 500},
         Hand::linkAtFreedNumber},
        {"moves done, folder away", {"run", WriteCheckpoint::renameMovesFinished, 1}, Hand::folderAwayThenBack},
        {"inside phase one, folder away", {"run", WriteCheckpoint::renameFileMoving, 500}, Hand::folderAwayThenBack},
        {"moves done, read-only folder", {"run", WriteCheckpoint::renameMovesFinished, 1}, Hand::readOnlyFolder},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        testing::TemporaryDirectory base;
        const fs::path folder = base.path() / "case";
        prepareCase(folder, each.kill.scenario);
        ASSERT_TRUE(testing::runKilledChild(childTest, folder, each.kill.step, each.kill.pass));
        const BatchOriginalRenameService service(journalFolder(folder));
        const std::vector<BrowserItem> items = catalogItems(folder);
        const std::vector<QUrl> journals = service.journalURLs();
        ASSERT_EQ(journals.size(), 1u);
        const BatchRenameJournal journal = service.readJournal(journals.front());
        const auto opened = [&] { return failureOf([&] { service.reconcile(packageOf(folder), recordedPaths(items)); }); };
        const fs::path originals = folder / "originals";

        if (each.hand == Hand::newFileAtFreedNumber || each.hand == Hand::linkAtFreedNumber) {
            // The renamed IMG_0005.jpg, at its new name by now, is deleted and a new file or a
            // link made at that name.
            const auto moved = std::ranges::find_if(journal.moves, [](const BatchRenameMove &move) {
                return move.source.fileName() == QStringLiteral("IMG_0005.jpg");
            });
            const fs::path taken = moved->destination.toLocalFile().toStdString();
            const bool link = each.hand == Hand::linkAtFreedNumber;
            takeFreedNumber(taken, link, folder / "strays");
            const QString said = opened();
            // Named where it was found, as another program's, and left as it is.
            EXPECT_TRUE(said.contains(qPath(taken) + " (not the file the rename moved from " +
                                      moved->source.toLocalFile()))
                << said.toStdString();
            EXPECT_TRUE(said.contains("set aside")) << said.toStdString();
            if (link) {
                EXPECT_EQ(fs::read_symlink(taken), "IMG_0999.jpg");
            } else {
                EXPECT_EQ(readFile(qPath(taken)), "another program's picture");
            }
            for (const BrowserItem &item : items) {
                if (item.title != name(5)) {
                    EXPECT_EQ(readFile(item.fileURL->toLocalFile()), ("original " + item.title).toUtf8())
                        << item.fileURL->toLocalFile().toStdString();
                }
            }
            EXPECT_FALSE(fs::exists(originals / "IMG_0005.jpg"));
            for (const QString &left : QDir(qPath(originals)).entryList(QDir::Files | QDir::Hidden | QDir::System))
                EXPECT_FALSE(left.startsWith(".pondlark-rename-")) << left.toStdString();
            EXPECT_TRUE(service.journalURLs().empty());
            continue;
        }

        // Away at the first open: the journal waits, says for which folder, touches nothing and
        // holds back no rename elsewhere; back at the second, it is settled as it would have been.
        const QStringList before = QDir(qPath(originals)).entryList(QDir::Files | QDir::Hidden);
        QString said;
        if (each.hand == Hand::folderAwayThenBack) {
            fs::rename(originals, folder / "away");
            said = opened();
            EXPECT_TRUE(said.contains("waits for the folder " + qPath(originals) + ", which cannot be reached"))
                << said.toStdString();
            // Work on its files is refused saying that no save settles it, only an open that finds
            // the folder back.
            const OriginalOperations engine({journalFolder(folder), qPath(folder / "rotations")});
            const auto refusal = engine.refusal({{journal.moves.front().source.toLocalFile(), std::nullopt}},
                                                OperationCatalog::at(packageOf(folder)));
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->settledBy(), "the next open of a catalog that can reach and write " + qPath(originals) +
                                                " settles it");
            // It holds back no other rename of its catalog.
            const testing::RenameFolder elsewhere;
            elsewhere.add("x.jpg");
            EXPECT_NO_THROW(service.finalize(service.execute(
                service.makePlan(testing::renameRequest({testing::RenameFolder::item(elsewhere.path("x.jpg"))},
                                                        QStringLiteral("y"))),
                packageOf(folder))));
            fs::rename(folder / "away", originals);
        } else {
            // The user's own data folder, and a folder of originals they may not write.
            for (const auto &entry : fs::recursive_directory_iterator(folder / "data"))
                ASSERT_EQ(::chown(entry.path().c_str(), testing::unprivilegedUserID, testing::unprivilegedGroupID), 0);
            fs::permissions(originals, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            testing::runUnprivileged([&] {
                said = opened();
                EXPECT_TRUE(said.contains("waits for the folder " + qPath(originals) + ", which cannot be written"))
                    << said.toStdString();
            });
            fs::permissions(originals, fs::perms::owner_write, fs::perm_options::add);
        }
        EXPECT_EQ(QDir(qPath(originals)).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(service.journalURLs().size(), 1u);
        recoverAsAnOpenDoes(folder);
    }
}

} // namespace
} // namespace pondlark
