// The rename dialog's model over a real service, and a whole window renaming its originals from its
// commands: Undo and Redo, a save that retires the journal, and a close without saving that puts
// the names back.
#include "RenameFixture.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/OperationJournalStore.h"
#include "maintenance/views/BatchOriginalRenameDialog.h"
#include "maintenance/views/BatchOriginalRenamePresenter.h"
#include "originals/OriginalLocations.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkCommandActions.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScopedVariable.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <future>

#include <unistd.h>

namespace pondlark {
namespace {

using testing::readFile;
using testing::RenameFolder;
using testing::waitUntil;

// The default journal folder of this test alone.
class RenameWindowTest : public ::testing::Test {
protected:
    // Declared before dataHome, whose initializer reads this folder's path. Members are destroyed
    // in reverse order, so the variable's object goes while the folder is still there.
    testing::TemporaryDirectory data;
    testing::ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString(data.path().string())};

    // Lists plain files, so the Left Alone subfolder and the journals set aside in it are not
    // counted. A folder not yet made gives an empty list, so isEmpty() also holds before the first
    // rename of a test.
    QStringList journals() const
    {
        return QDir(BatchOriginalRenameService::defaultJournalDirectory()).entryList(QDir::Files | QDir::Hidden);
    }
};

// A rename part that answers as the test says and notes what the dialog asked of it.
struct DialogCalls final : BatchOriginalRenameDialogModel::RenamePart {
    // What currentItems() answers. The tests build the model from this same list and then change
    // it here to play a catalog that changed under an open dialog.
    std::vector<BrowserItem> items;
    // Empty lets the run go ahead; a text refuses it before a file has moved, and the dialog shows
    // that text as its message.
    std::optional<QString> validation;
    // Empty accepts the new names. A text refuses them once the files have moved, so the model has
    // to roll the files back.
    std::optional<QString> mapping;
    // The calls in the order they came. A run that reaches the catalog reads validate, running,
    // apply, stopped.
    QStringList log;

    std::vector<BrowserItem> currentItems() const override { return items; }
    std::optional<QString> validateBeforeExecute(const BatchRenamePlan &) override
    {
        log << "validate";
        return validation;
    }
    void executionStateChanged(bool running) override { log << (running ? "running" : "stopped"); }
    std::optional<QString> applyMappings(const BatchRenamePlan &) override
    {
        log << "apply";
        return mapping;
    }
    // Not owned: each test keeps it past the model and the model's runs.
    std::shared_ptr<RenamePart> part() { return std::shared_ptr<RenamePart>(std::shared_ptr<RenamePart>(), this); }
};

TEST_F(RenameWindowTest, TheDialogModelDropsStaleAnswersAndCountsOriginals)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("a.xmp");
    folder.add("b.jpg");
    DialogCalls calls;
    calls.items = {RenameFolder::item(folder.path("a.jpg")), RenameFolder::item(folder.path("b.jpg"))};
    BatchOriginalRenameDialogModel model(calls.items, std::make_shared<BatchOriginalRenameService>(), folder.url("C.plk"),
                                         calls.part());
    // Three requests are made without waiting between them, so answers to the first two may still
    // be on their way when the third is asked for. Shown late, they would replace the plan of
    // x{number}, or its message.
    model.preview();
    model.setNameTemplate(QString());
    model.setNameTemplate(QStringLiteral("x{number}"));
    EXPECT_EQ(model.message(), QStringLiteral("Preparing preview…"));
    ASSERT_TRUE(waitUntil([&] { return model.canApply(); }));
    // Gives answers still on their way time to arrive. Without it the checks below could pass
    // before a stale answer had its chance to overwrite the message.
    testing::settleBackgroundWork();
    // Only the last request's answer shows: two originals, the sidecar not counted.
    EXPECT_EQ(model.message(), QStringLiteral("Ready to rename 2 original files."));
    ASSERT_EQ(model.plan()->references.size(), 2u);
    // The template x{number} names no extension: the first item gets number 001 and keeps the .jpg
    // of its source, which gives x001.jpg.
    EXPECT_EQ(model.plan()->references[0].destination, folder.url("x001.jpg"));

    // An empty template must also take away the plan already shown, or the names of the former
    // template could still be applied.
    model.setNameTemplate(QString());
    testing::settleBackgroundWork();
    EXPECT_EQ(model.message(), QStringLiteral("Enter a rename template."));
    EXPECT_FALSE(model.plan());
    EXPECT_FALSE(model.canApply());
}

TEST_F(RenameWindowTest, APlanThatMovesNothingCannotBeApplied)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    DialogCalls calls;
    calls.items = {RenameFolder::item(folder.path("a.jpg"))};
    BatchOriginalRenameDialogModel model(calls.items, std::make_shared<BatchOriginalRenameService>(), folder.url("C.plk"),
                                         calls.part());
    // {original} gives a.jpg its own name again, so a plan is made but counts 0 files. The wait is
    // therefore for the plan: canApply() stays false here, and waiting for it would fail.
    model.setNameTemplate(QStringLiteral("{original}"));
    ASSERT_TRUE(waitUntil([&] { return model.plan().has_value(); }));
    EXPECT_EQ(model.message(), QStringLiteral("Ready to rename 0 original files."));
    EXPECT_FALSE(model.canApply());
}

TEST(ItemsSharingAvailableOriginals, TakesEveryItemOfAChosenAvailableOriginalInListOrder)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    // The link stands beside the originals folder and leads into it, so a.jpg can be reached by
    // two different paths. Comparing paths as text would take them for two originals.
    const QString linked = folder.originals() + QStringLiteral("-link");
    ASSERT_EQ(::symlink(QFile::encodeName(folder.originals()).constData(), QFile::encodeName(linked).constData()), 0);
    BrowserItem other = RenameFolder::item(folder.path("b.jpg"));
    BrowserItem first = RenameFolder::item(folder.path("a.jpg"));
    BrowserItem throughLink = RenameFolder::item(linked + QStringLiteral("/a.jpg"));
    BrowserItem offline = RenameFolder::item(folder.path("b.jpg"));
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    const std::vector<BrowserItem> items{other, first, throughLink, offline};
    const auto ids = [](const std::vector<BrowserItem> &found) {
        std::vector<Uuid> result;
        for (const BrowserItem &item : found)
            result.push_back(item.id);
        return result;
    };
    // Of the list b, a, a through the link, b offline, the third is chosen. The second shares its
    // file and is taken too, and comes first because the result follows the list and not the
    // choice.
    EXPECT_EQ(ids(OriginalLocations::itemsSharingOriginals(items, {throughLink.id})),
              std::vector<Uuid>({first.id, throughLink.id}));
    // An offline item chooses nothing, though its file is there for another item.
    EXPECT_TRUE(OriginalLocations::itemsSharingOriginals(items, {offline.id}).empty());
    EXPECT_TRUE(OriginalLocations::itemsSharingOriginals(items, {}).empty());
    ::unlink(QFile::encodeName(linked).constData());
}

TEST_F(RenameWindowTest, TheDialogRefusesBeforeAnythingMovesAndRollsBackWhatTheCatalogRefuses)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    DialogCalls calls;
    calls.items = {RenameFolder::item(folder.path("a.jpg")), RenameFolder::item(folder.path("b.jpg"))};
    BatchOriginalRenameDialogModel model(calls.items, std::make_shared<BatchOriginalRenameService>(), folder.url("C.plk"),
                                         calls.part());
    bool closed = false;
    // Set by the model's request to close. It has to stay false through all the refusals below,
    // since a dialog that closed would take its message with it.
    model.close = [&] { closed = true; };
    // One model serves every case, so each refusal must leave it able to preview and apply again.
    // An ASSERT that fails in here leaves the lambda alone; the test goes on to the checks after
    // the call.
    const auto previewAndApply = [&] {
        model.preview();
        ASSERT_TRUE(waitUntil([&] { return model.canApply(); }));
        model.apply();
        ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
        testing::settleBackgroundWork();
    };

    // A selected item gone from the catalog.
    const std::vector<BrowserItem> selected = calls.items;
    // The part now answers with one item, while the model was built with two. Applying must notice
    // the difference.
    calls.items.pop_back();
    previewAndApply();
    EXPECT_EQ(model.message(), QStringLiteral("The catalog selection changed. Preview the rename again."));
    calls.items = selected;

    // A source renamed on disk since the preview.
    model.preview();
    // Spelled out instead of calling previewAndApply, because the file has to be renamed after the
    // preview is ready and before apply() is called.
    ASSERT_TRUE(waitUntil([&] { return model.canApply(); }));
    ASSERT_TRUE(QFile::rename(folder.path("b.jpg"), folder.path("c.jpg")));
    model.apply();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    EXPECT_EQ(model.message(), QStringLiteral("No such file or directory."));
    // Puts the name back, so that the next cases start again from a.jpg and b.jpg.
    ASSERT_TRUE(QFile::rename(folder.path("c.jpg"), folder.path("b.jpg")));

    calls.validation = QStringLiteral("The catalog changed while the rename preview was open. Preview the rename again.");
    previewAndApply();
    EXPECT_EQ(model.message(), *calls.validation);
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg"}));
    calls.validation.reset();

    // Drops what the earlier cases logged, so that the exact comparison below covers this one run.
    calls.log.clear();
    calls.mapping = QStringLiteral("The catalog changed before its renamed paths could be saved.");
    previewAndApply();
    EXPECT_EQ(model.message(), *calls.mapping + QStringLiteral(" The file rename was rolled back."));
    // Validation comes before the run is announced, and the catalog is asked once the files have
    // moved. The part hears of the end of the run after a refusal too, so a window is not left
    // believing that a rename is still going on.
    EXPECT_EQ(calls.log, QStringList({"validate", "running", "apply", "stopped"}));
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_FALSE(closed);

    calls.mapping.reset();
    previewAndApply();
    EXPECT_EQ(model.message(), QStringLiteral("Renamed 2 original files."));
    EXPECT_TRUE(closed);
    // The model was given no template here, so these names come from the one it starts with:
    // number, hyphen, original name.
    EXPECT_EQ(folder.names(), QStringList({"001-a.jpg", "002-b.jpg"}));
    // A successful run keeps its journal. The rename is still unsaved, and the journal is what
    // would put the names back.
    EXPECT_EQ(journals().size(), 1);
}

// Another catalog's rename waits for its save, its journal the first of the folder.
struct OtherCatalogsRename {
    RenameFolder elsewhere;
    QString journal;
    OtherCatalogsRename()
    {
        elsewhere.add("x.jpg");
        const BatchOriginalRenameService service;
        // Executed but not finalized, so the journal stays in the folder as that of a rename
        // awaiting its save.
        const BatchRenamePlan other = service.execute(
            service.makePlan(testing::renameRequest({RenameFolder::item(elsewhere.path("x.jpg"))}, QStringLiteral("y"))),
            QUrl::fromLocalFile(elsewhere.path("Other.plk")));
        // With this name, a rollback that took whichever journal comes first would take this one
        // and turn y.jpg back into x.jpg, which the tests would see in the names of elsewhere.
        journal = service.journalDirectory() +
                  QStringLiteral("/batch-original-rename-00000000-0000-0000-0000-000000000000.json");
        // EXPECT and not ASSERT: a fatal assertion returns from its function with an expression
        // that a constructor does not allow.
        EXPECT_TRUE(QFile::rename(service.journalURL(*other.journalOperationID).toLocalFile(), journal));
    }
};

// The dialog's rollbacks, after the catalog refused the new names and when the dialog is gone by
// the time the files have moved, put back the dialog's own rename alone, with another catalog's
// pending beside it, and say it was rolled back only when it was.
TEST_F(RenameWindowTest, TheDialogRollsBackOnlyItsOwnRename)
{
    // Made after the fixture has set XDG_DATA_HOME, so its journal lies in the same default folder
    // as the one the dialog's rename will write.
    const OtherCatalogsRename other;
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    DialogCalls calls;
    calls.items = {RenameFolder::item(folder.path("a.jpg")), RenameFolder::item(folder.path("b.jpg"))};
    // Three things together show that the right rename was undone: the dialog's files have their
    // old names, the other catalog's file keeps its new one, and the single journal left is the
    // other's.
    const auto expectOnlyOwnRolledBack = [&] {
        EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg"}));
        EXPECT_EQ(other.elsewhere.names(), QStringList({"y.jpg"}));
        EXPECT_EQ(journals(), QStringList{QFileInfo(other.journal).fileName()});
    };

    {
        SCOPED_TRACE("refused by the catalog");
        calls.mapping = QStringLiteral("The catalog changed before its renamed paths could be saved.");
        BatchOriginalRenameDialogModel model(calls.items, std::make_shared<BatchOriginalRenameService>(),
                                             folder.url("C.plk"), calls.part());
        model.preview();
        ASSERT_TRUE(waitUntil([&] { return model.canApply(); }));
        model.apply();
        ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
        testing::settleBackgroundWork();
        EXPECT_EQ(model.message(), *calls.mapping + QStringLiteral(" The file rename was rolled back."));
        expectOnlyOwnRolledBack();
    }
    {
        SCOPED_TRACE("the dialog gone before the files moved");
        // The first move waits until the dialog is gone.
        std::promise<void> dialogGone;
        // Shared and captured by copy, so the move function can wait on it at every call: the
        // first call blocks until the promise is kept, and later ones pass straight through.
        std::shared_future<void> gone = dialogGone.get_future().share();
        // Atomic because the moves run on another thread than the test. They must: a move on this
        // thread would wait for a promise that this thread has yet to keep.
        std::atomic<bool> moving = false;
        auto service = std::make_shared<BatchOriginalRenameService>(std::nullopt, [&, gone](const QUrl &from, const QUrl &to) {
            moving = true;
            gone.wait();
            BatchOriginalRenameService::defaultMove(from, to);
        });
        calls.mapping.reset();
        calls.log.clear();
        auto model = std::make_unique<BatchOriginalRenameDialogModel>(calls.items, service, folder.url("C.plk"), calls.part());
        model->preview();
        ASSERT_TRUE(waitUntil([&] { return model->canApply(); }));
        model->apply();
        // Waits until the run is inside its first move. Destroying the model earlier could end the
        // run before it touched a file, and there would be nothing to roll back.
        ASSERT_TRUE(waitUntil([&] { return moving.load(); }));
        // The order matters: the model goes first, then the move is let through. Its destructor
        // must not wait for the run, which is held until the next line.
        model.reset();
        dialogGone.set_value();
        // The end is still reported to the part after the model is gone, which is why calls has to
        // outlive the run. With no dialog left, the new names are not offered to the catalog, so
        // apply must be missing from the log.
        ASSERT_TRUE(waitUntil([&] { return calls.log.contains(QStringLiteral("stopped")); }));
        testing::settleBackgroundWork();
        EXPECT_FALSE(calls.log.contains(QStringLiteral("apply")));
        expectOnlyOwnRolledBack();
    }
}

// A catalog of three originals in a window, saved where it was read.
class RenameWindow : public RenameWindowTest {
protected:
    void SetUp() override
    {
        CatalogDocument document;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            folder.add(name);
            CatalogItem item = testing::storedItem(name);
            item.filePath = folder.path(name).toStdString();
            item.subtitle = folder.path(name).toStdString();
            item.originalStatus = CatalogOriginalStatus::available;
            document.items.push_back(std::move(item));
        }
        package = data.path() / "Renames.plk";
        testing::writePackage(package, document);
        // A fatal failure inside a helper returns from that helper alone. This macro ends the
        // caller as well, so that no test goes on with a window that did not open.
        ASSERT_NO_FATAL_FAILURE(openWindow());
    }
    // A new window on the package, as after the process ended: the catalog on disk is what it reads.
    void openWindow()
    {
        // The old window goes before a new one is built on the same defaults and package. Nothing
        // is saved here, so a rename not yet saved stays as a journal on disk and the catalog
        // still names the old files.
        window.reset();
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        window->show();
        document_().opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(package.string())));
        ASSERT_TRUE(waitUntil([&] { return document_().session()->items().size() == 3; }));
        testing::settleBackgroundWork();
    }
    // Destroys the window while the other members still exist. Left to the member order, alerts,
    // declared after window, would be gone before it.
    void TearDown() override { window.reset(); }

    CatalogDocumentController &document_() { return window->controllers().document(); }
    CatalogMaintenanceRenames &renames() { return window->controllers().maintenance().renames(); }
    WindowStatusModel &status() { return window->controllers().status(); }
    const PondlarkCommandActions &record() { return window->commandActions().actions(); }
    QStringList recordedNames()
    {
        // Names come in the order of the session's items, not sorted as folder.names() is. The
        // numbers given in a rename follow the items, so here both orders agree.
        QStringList names;
        for (const BrowserItem &item : document_().session()->items())
            names << item.fileURL->fileName();
        return names;
    }
    // The dialog of a rename of every item, opened from the menu and ready to apply.
    void openRenameOfAll(BatchOriginalRenameDialog *&dialog)
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : document_().session()->items())
            ids.insert(item.id);
        window->controllers().browser().selection().setSelectedItemIDs(ids);
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return record().state.canRenameSelectedOriginals; }));
        record().actions->renameSelectedOriginals();
        ASSERT_EQ(BatchOriginalRenamePresenter::openDialogs().size(), 1u);
        // Handed back through the reference because a function that uses ASSERT must return void.
        dialog = BatchOriginalRenamePresenter::openDialogs().front();
        ASSERT_TRUE(waitUntil([&] { return dialog->applyButton()->isEnabled(); }));
    }
    void renameAllFromTheMenu()
    {
        // On return the files have moved and the session records the new names, but nothing is
        // saved: the journal is still there and the rename can still be undone.
        BatchOriginalRenameDialog *dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(openRenameOfAll(dialog));
        dialog->applyButton()->click();
        ASSERT_TRUE(waitUntil([&] { return BatchOriginalRenamePresenter::openDialogs().empty(); }));
        ASSERT_TRUE(waitUntil([&] { return !status().isWorking(); }));
    }

    RenameFolder folder;
    std::filesystem::path package;
    // Declared before defaults, whose file path is taken from this folder.
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MainWindow> window;
    RecordingAlerts alerts;
};

TEST_F(RenameWindow, RenamesUndoesRedoesSavesAndPutsNamesBackOnAClose)
{
    const QStringList old = {"a.jpg", "b.jpg", "c.jpg"};
    const QStringList renamed = {"001-a.jpg", "002-b.jpg", "003-c.jpg"};
    // With nothing selected, the rename called directly must answer with a status text and open no
    // dialog.
    window->controllers().browser().selection().setSelectedItemIDs({});
    window->controllers().browser().selection().setSelectedItemID(std::nullopt);
    EXPECT_FALSE(renames().canRenameOriginals());
    renames().renameOriginals();
    EXPECT_EQ(status().statusText(), QStringLiteral("Select one or more available originals to rename."));
    EXPECT_TRUE(BatchOriginalRenamePresenter::openDialogs().empty());
    renameAllFromTheMenu();
    EXPECT_EQ(folder.names(), renamed);
    EXPECT_EQ(recordedNames(), renamed);
    EXPECT_EQ(journals().size(), 1);
    EXPECT_TRUE(document_().session()->hasUnsavedChanges());
    // The command is off while this rename waits for its save, so a second one cannot be started
    // on top of it from the menu.
    EXPECT_FALSE(record().state.canRenameSelectedOriginals);
    EXPECT_EQ(window->undoManager().undoActionName(), QStringLiteral("Rename Originals"));

    // Undo of the unsaved rename: its own journal puts the files back.
    const auto settled = [&](const QStringList &names) {
        // Both conditions are needed. Just after undo() or redo() the window may still look idle
        // with the former names recorded, and names alone may match while work is going on.
        return waitUntil([&] { return !status().isWorking() && recordedNames() == names; });
    };
    record().actions->undo();
    ASSERT_TRUE(settled(old));
    EXPECT_EQ(folder.names(), old);
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_FALSE(renames().pendingOriginalRenamePlan());
    EXPECT_TRUE(window->undoManager().canRedo());

    record().actions->redo();
    ASSERT_TRUE(settled(renamed));
    EXPECT_EQ(folder.names(), renamed);
    // The redo moves the files again as a run of its own, so there is a journal and a pending plan
    // once more for the save to retire.
    EXPECT_EQ(journals().size(), 1);
    ASSERT_TRUE(renames().pendingOriginalRenamePlan());

    record().actions->saveCatalog();
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty() && !renames().pendingOriginalRenamePlan(); }));
    EXPECT_FALSE(document_().session()->hasUnsavedChanges());

    // Undo of the saved rename: a journal of its own, pending until the next save.
    testing::settleBackgroundWork();
    record().actions->undo();
    ASSERT_TRUE(settled(old));
    EXPECT_EQ(folder.names(), old);
    EXPECT_EQ(journals().size(), 1);
    EXPECT_TRUE(document_().session()->hasUnsavedChanges());
    ASSERT_TRUE(renames().pendingOriginalRenamePlan());

    // Closing without saving puts the saved catalog's names back.
    record().actions->closeCatalog();
    ASSERT_TRUE(waitUntil([&] { return !alerts->shown.empty(); }));
    // The third button of the alert, the one that closes without saving.
    alerts->answer(alertFirstButtonReturn + 2);
    ASSERT_TRUE(waitUntil([&] { return document_().session()->items().empty(); }));
    // The catalog was saved after the redo and so records 001-a.jpg and the others. Dropping the
    // unsaved undo has to move a.jpg back to 001-a.jpg, not leave the older names.
    EXPECT_EQ(folder.names(), renamed);
    EXPECT_TRUE(journals().isEmpty());
}

TEST_F(RenameWindow, ADialogLeftOpenByItsClosedWindowRenamesNothing)
{
    BatchOriginalRenameDialog *dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRenameOfAll(dialog));
    // The dialog outlives its window. Its click reaches a rename part whose catalog is gone, which
    // has to end in a refusal before any file moves or a journal is written.
    window.reset();
    dialog->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return dialog->messageLabel()->text() == QStringLiteral("The catalog selection changed. Preview the rename again.");
    })) << dialog->messageLabel()->text().toStdString();
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(journals().isEmpty());
    // A refusal leaves the dialog open, so the test closes it. One left behind would break the
    // count of exactly one open dialog in openRenameOfAll.
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return BatchOriginalRenamePresenter::openDialogs().empty(); }));
}

// Saved as a legacy JSON file while the dialog was open (a Save Catalog As… to one): that file
// cannot record a rename, and nothing moves.
TEST_F(RenameWindow, ACatalogSavedAsALegacyJSONFileWhileTheDialogIsOpenRenamesNothing)
{
    BatchOriginalRenameDialog *dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRenameOfAll(dialog));
    // Setting the session's URL plays the Save As. The dialog was opened while the catalog was
    // still a package, so the check has to be made again when Apply is clicked.
    document_().session()->setSavedCatalogURL(
        QUrl::fromLocalFile(QString::fromStdString((data.path() / "Renames.json").string())));
    dialog->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return dialog->messageLabel()->text() == QStringLiteral("Save this legacy JSON catalog as a .plk package with "
                                                               "Save Catalog As… before renaming its originals.");
    })) << dialog->messageLabel()->text().toStdString();
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(journals().isEmpty());
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return BatchOriginalRenamePresenter::openDialogs().empty(); }));
}

TEST_F(RenameWindow, AnOpenSettlesWhatAKilledRunLeft)
{
    renameAllFromTheMenu();
    ASSERT_EQ(journals().size(), 1);
    // As if the process had ended here: the catalog on disk still names the old files.
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // The recovery's note is appended after a semicolon to what the open itself reports, hence the
    // comparison with the end of the text.
    ASSERT_TRUE(waitUntil([&] {
        return status().statusText().endsWith(QStringLiteral("; restored files from an interrupted unsaved rename"));
    })) << status().statusText().toStdString();
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(journals().isEmpty());
}

// Another program adds a keyword to a renamed file before the save: the save still finishes the
// rename, and the next rename goes ahead.
TEST_F(RenameWindow, ASaveAfterARenamedFileWasWrittenIntoFinishesTheRename)
{
    renameAllFromTheMenu();
    testing::addKeywordAsAnotherProgram(folder.path("002-b.jpg"), false);
    record().actions->saveCatalog();
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty() && !renames().pendingOriginalRenamePlan(); }))
        << status().statusText().toStdString();
    EXPECT_FALSE(status().statusText().contains(QStringLiteral("retained"))) << status().statusText().toStdString();
    testing::settleBackgroundWork();
    renameAllFromTheMenu();
    // The second rename starts from the names of the first: 001-a.jpg becomes number 001, a hyphen
    // and its present name, which gives 001-001-a.jpg.
    EXPECT_EQ(folder.names(), QStringList({"001-001-a.jpg", "002-002-b.jpg", "003-003-c.jpg"}));
    EXPECT_EQ(readFile(folder.path("002-002-b.jpg")), "original b.jpg keyword");
}

// Killed before the save, after another program wrote a renamed file anew: the open puts back the
// files it finds, says which it left and why until its status bar has drawn that, and the journal
// holds nothing back after.
TEST_F(RenameWindow, AnOpenPutsBackWhatItFindsAndSaysWhatItLeftUntilTheWindowShowsIt)
{
    renameAllFromTheMenu();
    testing::addKeywordAsAnotherProgram(folder.path("002-b.jpg"), true);
    // Taken before the window opens again, because the recovery moves the journal into the Left
    // Alone folder and journals() then comes back empty.
    const QString journal = BatchOriginalRenameService::defaultJournalDirectory() + u'/' + journals().front();
    for (int open = 0; open < 2; ++open) {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        const QString attention =
            QStringLiteral("; rename recovery needs attention: Put back the files of an interrupted unsaved rename "
                           "but left alone ") +
            folder.path("002-b.jpg") + QStringLiteral(" (not the file the rename moved from ") + folder.path("b.jpg") +
            QStringLiteral("; another program's, left as it is); its journal, set aside, holds no rename back: ") +
            testing::setAsidePath(journal);
        // One check for both passes: the first open must end with this text, and the second, when
        // it has been shown already, must not.
        EXPECT_EQ(status().statusText().endsWith(attention), open == 0) << status().statusText().toStdString();
        // a.jpg and c.jpg are back, while 002-b.jpg keeps its name because another file now stands
        // there. No b.jpg exists, and the second open must leave it at that.
        EXPECT_EQ(folder.names(), QStringList({"002-b.jpg", "a.jpg", "c.jpg"}));
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(QFileInfo(testing::setAsidePath(journal)).isFile());
        const OperationJournalStore store(BatchOriginalRenameService::defaultJournalDirectory(),
                                          batchRenameJournalPrefix);
        // Waits until the store counts the message as told. Destroying the window earlier would
        // leave it untold, and the second open would rightly say it again.
        ASSERT_TRUE(waitUntil([&] { return store.untold(10).journals.empty(); }));
    }
}

// Undoing the unsaved rename puts back its own files, whatever other journal lies first.
TEST_F(RenameWindow, AnUndoOfAnUnsavedRenameTakesItsOwnJournal)
{
    const RenameFolder elsewhere;
    elsewhere.add("x.jpg");
    const BatchOriginalRenameService service;
    const BatchRenamePlan other = service.execute(
        service.makePlan(testing::renameRequest({RenameFolder::item(elsewhere.path("x.jpg"))}, QStringLiteral("y"))),
        QUrl::fromLocalFile(elsewhere.path("Other.plk")));
    const QString first = service.journalDirectory() + QStringLiteral("/batch-original-rename-00000000-0000-0000-0000-000000000000.json");
    ASSERT_TRUE(QFile::rename(service.journalURL(*other.journalOperationID).toLocalFile(), first));
    renameAllFromTheMenu();
    // Both renames are pending in one folder, the other catalog's and this window's, so the undo
    // has a wrong journal it could take.
    ASSERT_EQ(journals().size(), 2);
    record().actions->undo();
    ASSERT_TRUE(waitUntil([&] { return !status().isWorking() && !renames().pendingOriginalRenamePlan(); }))
        << status().statusText().toStdString();
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(elsewhere.names(), QStringList({"y.jpg"}));
    EXPECT_EQ(journals(), QStringList{QFileInfo(first).fileName()});
}

} // namespace
} // namespace pondlark
