// Delete: the question by mode, availability and view; originals to the Trash and back, shared
// and offline originals among them; undo over a taken place and a swapped Trash file; redo after
// a partial undo; and an answer that arrives after the catalog changed.
#include "EditFixture.h"
#include "FilePassGate.h"

#include "editing/EditFilePass.h"
#include "editing/ItemDeleteCommands.h"
#include "support/PrivateDisk.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace pondlark {
namespace {

using testing::EditFixture;
namespace Delete = ItemDeleteCommands;
using Choice = Delete::DeleteChoice;

// Checks deletion in two layers: first the pure functions that build the question, status and
// failure texts, then whole deletes against real files in a temporary tree. A whole delete asks
// through a recorded alert, waits for the test to answer it, moves originals in a file pass, and
// then removes the entries and registers the undo. The tests read both sides afterwards, the
// catalog items and the files on disk, since the two must agree even when some originals fail to
// move or cannot come back. The alert recorder keeps every alert shown, so a second entry is the
// failure alert.
BrowserItem itemNamed(const QString &title, BrowserItemOriginalStatus status)
{
    BrowserItem item = testing::itemAt(QStringLiteral("/Photos/") + title);
    // The title differs from the file name, so the expected texts prove that the question quotes
    // the file name.
    item.title = QStringLiteral("Title of ") + title;
    item.originalStatus = status;
    return item;
}

// The view button appears only in keyboard mode with a narrowed view; the trash and entries-only
// rows are narrowed too and do not offer it. In keyboard mode one available original among the
// items is enough to offer the Trash. A single item adds its path to the text, two items do not.
TEST(DeleteQuestion, TextsAndButtonsFollowModeAvailabilityAndView)
{
    constexpr auto online = BrowserItemOriginalStatus::available;
    constexpr auto offline = BrowserItemOriginalStatus::offline;
    const QString view = QStringLiteral("Remove from Catalog Set");
    const QString path = QStringLiteral("\n\n/Photos/a.jpg");
    // One row of the table: the inputs, then the expected texts and choices. The number of
    // statuses is also the number of items.
    struct Case {
        int mode;
        std::vector<BrowserItemOriginalStatus> statuses;
        bool narrowed;
        QString message;
        QString informative;
        std::vector<Choice> choices;
    };
    const std::vector<Case> cases{
        {CatalogEditRemoval::deleteModeKeyboard,
         {online},
         true,
         QStringLiteral("Delete \"a.jpg\"?"),
         QStringLiteral(
             "Remove from the current view, move originals to Trash, or remove only the catalog entries. "
             "Remove from Catalog leaves original files where they are.") +
             path,
         {Choice::removeFromView, Choice::moveToTrash, Choice::removeFromCatalog, Choice::cancel}},
        {CatalogEditRemoval::deleteModeKeyboard,
         {offline, online},
         false,
         QStringLiteral("Delete 2 selected items?"),
         QStringLiteral(
             "Move originals to Trash, or remove only the catalog entries. Remove from Catalog leaves "
             "original files where they are."),
         {Choice::moveToTrash, Choice::removeFromCatalog, Choice::cancel}},
        {CatalogEditRemoval::deleteModeKeyboard,
         {offline},
         true,
         QStringLiteral("Delete \"a.jpg\"?"),
         QStringLiteral(
             "The selected original file is missing or unavailable. You can remove from the current view "
             "or remove the catalog entry.") +
             path,
         {Choice::removeFromView, Choice::removeFromCatalog, Choice::cancel}},
        {CatalogEditRemoval::deleteModeKeyboard,
         {offline, offline},
         false,
         QStringLiteral("Delete 2 selected items?"),
         QStringLiteral(
             "The selected original files are missing or unavailable. This will remove only the catalog "
             "entries."),
         {Choice::removeFromCatalog, Choice::cancel}},
        {CatalogEditRemoval::deleteModeTrash,
         {online, offline},
         true,
         QStringLiteral("Move 2 selected items to Trash?"),
         QStringLiteral(
             "This moves available originals to Trash and removes their catalog entries. Items whose "
             "originals cannot be moved will stay in the catalog."),
         {Choice::moveToTrash, Choice::cancel}},
        {CatalogEditRemoval::deleteModeEntriesOnly,
         {offline},
         true,
         QStringLiteral("Remove \"a.jpg\" from Catalog?"),
         QStringLiteral("This removes only catalog entries. Original files stay where they are.") + path,
         {Choice::removeFromCatalog, Choice::cancel}},
    };
    // Maps each choice to its button title, so that the rows need to list only the choices.
    const std::map<Choice, QString> titles{{Choice::removeFromView, view},
                                           {Choice::moveToTrash, QStringLiteral("Move to Trash")},
                                           {Choice::removeFromCatalog, QStringLiteral("Remove from Catalog")},
                                           {Choice::cancel, QStringLiteral("Cancel")}};
    for (const Case &row : cases) {
        std::vector<BrowserItem> items;
        // Names run a.jpg, b.jpg and so on by index, which is why the single-item rows expect
        // a.jpg.
        for (std::size_t index = 0; index < row.statuses.size(); ++index)
            items.push_back(itemNamed(QString(QChar(static_cast<char16_t>(u'a' + index))) + QStringLiteral(".jpg"), row.statuses[index]));
        const auto question =
            Delete::deleteQuestion(row.mode, items, row.narrowed ? std::optional<QString>(view) : std::nullopt);
        ASSERT_TRUE(question) << row.message.toStdString();
        EXPECT_EQ(question->content.style, AlertStyle::warning);
        EXPECT_EQ(question->content.messageText, row.message);
        EXPECT_EQ(question->content.informativeText, row.informative);
        EXPECT_EQ(question->choices, row.choices) << row.message.toStdString();
        // Buttons must stand in the same order as the choices, because an answer comes back as a
        // button position: the first button plus 1 means the second choice.
        QStringList buttons;
        for (const Choice choice : row.choices)
            buttons.push_back(titles.at(choice));
        EXPECT_EQ(question->content.buttonTitles, buttons);
    }
    // A folder location is no available original.
    BrowserItem folder = itemNamed(QStringLiteral("a.jpg"), online);
    // The trailing slash makes this a folder location. Its status still says available, yet Trash
    // mode finds nothing it could move and returns no question.
    folder.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/Trip/"));
    EXPECT_FALSE(Delete::deleteQuestion(CatalogEditRemoval::deleteModeTrash, {folder}, std::nullopt));
}

// Files and items are counted apart because items can share an original: 1 file moved can remove 2
// items. With no file moved, the text starts at the removal.
TEST(DeleteTexts, StatusAndFailureAlertCountFilesAndItems)
{
    EXPECT_EQ(Delete::deleteStatusText(2, true, 1, 0), QStringLiteral("Moved 1 original to Trash and removed 2 items from catalog"));
    EXPECT_EQ(Delete::deleteStatusText(1, true, 0, 2), QStringLiteral("Removed 1 item from catalog; 2 originals could not be moved"));
    // With false as the second argument the moved count is left out, although 3 is passed, but the
    // failure is still told.
    EXPECT_EQ(Delete::deleteStatusText(3, false, 3, 1), QStringLiteral("Removed 3 items from catalog; 1 original could not be moved"));

    EXPECT_FALSE(Delete::trashFailuresAlertContent({}));
    std::vector<CatalogTrashFailure> failures;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        failures.push_back({itemNamed(QString::fromLatin1(name), BrowserItemOriginalStatus::available),
                            QStringLiteral("No such file or directory.")});
    // One failure shows the full path with the reason on the next line. Several failures show file
    // names only.
    const auto one = Delete::trashFailuresAlertContent({failures.front()});
    EXPECT_EQ(one->messageText, QStringLiteral("Could Not Move Original to Trash"));
    EXPECT_EQ(one->informativeText, QStringLiteral("/Photos/a.jpg\nNo such file or directory."));
    // Four failures are counted in full, but only the first three are listed, which keeps the
    // alert short.
    const auto several = Delete::trashFailuresAlertContent(failures);
    EXPECT_EQ(several->messageText, QStringLiteral("Could Not Move Some Originals to Trash"));
    EXPECT_EQ(several->informativeText,
              QStringLiteral("4 original files could not be moved. Those items were left in the catalog.\n"
                             "a.jpg: No such file or directory.\nb.jpg: No such file or directory.\n"
                             "c.jpg: No such file or directory."));
}

// A window whose items name files in a temporary tree, with the Trash in that tree too.
class DeleteWithOriginals : public ::testing::Test {
protected:
    // Builds the tree that the tests rely on. The data directory is pointed into the temporary
    // tree before any delete runs, so trashed files land there and not in the user's own Trash.
    DeleteWithOriginals() : window(4)
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
        QDir().mkpath(temporary.filePath(QStringLiteral("photos")));
        // 0 online, 1 offline, 2 and 3 share one original.
        place(0, QStringLiteral("a.jpg"), BrowserItemOriginalStatus::available);
        // No b.jpg is ever written, so this item has neither a reachable original nor a file on
        // disk.
        place(1, QStringLiteral("b.jpg"), BrowserItemOriginalStatus::offline);
        place(2, QStringLiteral("c.jpg"), BrowserItemOriginalStatus::available);
        place(3, QStringLiteral("c.jpg"), BrowserItemOriginalStatus::available);
        write(QStringLiteral("a.jpg"), "first");
        write(QStringLiteral("c.jpg"), "shared");
    }
    ~DeleteWithOriginals() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    QString photo(const QString &name) { return temporary.filePath(QStringLiteral("photos/") + name); }
    // Follows the desktop Trash layout: the file itself lies under files, and its record under
    // info with .trashinfo added to the name.
    QString trashed(const QString &name) { return temporary.filePath(QStringLiteral("data/Trash/files/") + name); }
    // Points an item at a file without leaving an undo step, so that canUndo() and undo() in the
    // tests concern the delete alone.
    void place(std::size_t index, const QString &name, BrowserItemOriginalStatus status)
    {
        window.changeWithoutUndo(index, [&](BrowserItem &item) {
            item.fileURL = QUrl::fromLocalFile(photo(name));
            item.originalStatus = status;
        });
    }
    // Opening for writing empties a file that already exists, so this also replaces contents. The
    // function returns nothing because ASSERT_TRUE can only be used in a void function.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void write(const QString &name, const QByteArray &bytes) { writeFile(photo(name), bytes); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Asks in Trash mode and presses the first button, which in that mode is Move to Trash. The
    // check guards the answer: a refused delete shows no alert. Alerts from earlier calls are
    // kept, so it can only catch a refusal on the first delete of a test.
    void deleteToTrash(std::initializer_list<std::size_t> indexes)
    {
        window.edit().removal().deleteSelectedItems(window.idsOf(indexes),
                                                    CatalogEditRemoval::deleteModeTrash);
        ASSERT_FALSE(alerts->shown.empty());
        alerts->answer(alertFirstButtonReturn);
    }

    QTemporaryDir temporary;
    QByteArray previousDataHome;
    RecordingAlerts alerts;
    // Declared last and therefore destroyed first, while the alerts and the temporary tree still
    // exist.
    EditFixture window;
};

TEST_F(DeleteWithOriginals, SharedAndOfflineOriginalsThenUndoOverATakenPlaceThenRedo)
{
    const std::vector<BrowserItem> before = window.items();
    deleteToTrash({0, 1, 2, 3});
    EXPECT_EQ(alerts->shown.size(), 1u) << "no failure alert";
    // Four items but two files: a.jpg and the shared c.jpg, which is moved once. The offline item
    // loses its entry without a file move.
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved 2 originals to Trash and removed 4 items from catalog"));
    EXPECT_TRUE(window.items().empty());
    EXPECT_FALSE(QFile::exists(photo(QStringLiteral("a.jpg"))));
    EXPECT_EQ(read(trashed(QStringLiteral("c.jpg"))), "shared");
    EXPECT_TRUE(QFile::exists(temporary.filePath(QStringLiteral("data/Trash/info/c.jpg.trashinfo"))));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Delete Catalog Items"));

    // Another file now stands where a.jpg was: it stays, and the trashed one stays in the Trash.
    write(QStringLiteral("a.jpg"), "newcomer");
    // The undo brings back all four entries even though only c.jpg can return to its place. The
    // entry of a.jpg comes back to a path that now holds a different file.
    window.undo.undo();
    EXPECT_EQ(window.items(), before);
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Restored 4 catalog items and 1 originals from Trash; 1 originals could not be put back. "
                             "Files in Trash were left there; nothing was overwritten."));
    EXPECT_EQ(read(photo(QStringLiteral("a.jpg"))), "newcomer");
    EXPECT_EQ(read(trashed(QStringLiteral("a.jpg"))), "first");
    EXPECT_EQ(read(photo(QStringLiteral("c.jpg"))), "shared");
    EXPECT_FALSE(QFile::exists(temporary.filePath(QStringLiteral("data/Trash/info/c.jpg.trashinfo"))))
        << "a put-back takes its record along";
    EXPECT_EQ(window.session().availabilityRevision(), 1) << "the item whose original stayed is probed afresh";
    EXPECT_TRUE(window.session().originalObservations().contains(before[0].id));

    // Redo moves only what came back, and takes the entry without an original along.
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved 1 original to Trash and removed 3 items from catalog"));
    ASSERT_EQ(window.items().size(), 1u);
    EXPECT_EQ(window.item(0).id, before[0].id);
    EXPECT_EQ(read(photo(QStringLiteral("a.jpg"))), "newcomer") << "the newcomer is not the trashed file";
    EXPECT_FALSE(QFile::exists(photo(QStringLiteral("c.jpg"))));

    // This undo reports no failure, since the redo it reverses did not touch a.jpg.
    window.undo.undo();
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 3 catalog items and 1 originals from Trash"));
    EXPECT_EQ(read(photo(QStringLiteral("c.jpg"))), "shared");
}

TEST_F(DeleteWithOriginals, AStopMidwayRemovesOnlyTheItemsWhoseOriginalsWent)
{
    // The gate holds the file pass after its first step, so the stop arrives at a known point
    // instead of racing the moves.
    testing::FilePassGate gate(1);
    // The delete has to return while its pass is still held. Waiting for the pass to end here
    // would block, as the gate opens only further down.
    window.settlesFilePasses = false;
    deleteToTrash({0, 1, 2, 3});
    gate.waitUntilHeld();
    window.controllers.status().stopWork();
    // The spy is connected before the gate opens, so the end of the pass cannot go by unheard.
    QSignalSpy ended(&window.edit().context(), &EditContext::filePassEnded);
    gate.release();
    ASSERT_TRUE(ended.wait(testing::eventTimeoutMilliseconds));
    // From here on passes are settled again, so the undo below has finished its file move before
    // the files are read.
    window.settlesFilePasses = true;
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Stopped after 1 of 3 items. Moved 1 original to Trash and removed 1 item from catalog"));
    // Only a.jpg had moved, so only its entry goes. The offline item stays as well, although it
    // had no file to wait for.
    ASSERT_EQ(window.items().size(), 3u);
    EXPECT_EQ(read(trashed(QStringLiteral("a.jpg"))), "first");
    EXPECT_EQ(read(photo(QStringLiteral("c.jpg"))), "shared") << "not reached: left where it was";
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Delete Catalog Item"));
    window.undo.undo();
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_EQ(read(photo(QStringLiteral("a.jpg"))), "first");
}

TEST_F(DeleteWithOriginals, ASwappedFileInTheTrashIsLeftAlone)
{
    deleteToTrash({0});
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved 1 original to Trash and removed 1 item from catalog"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Delete Catalog Item"));
    // Another file takes the trashed one's name in the Trash; made while the first still exists, so
    // that the file system cannot hand it the freed inode.
    writeFile(temporary.filePath(QStringLiteral("impostor")), "impostor");
    // The rename replaces the trashed file in one step, so the name in the Trash stays the same
    // while the file behind it is another.
    ASSERT_EQ(::rename(QFile::encodeName(temporary.filePath(QStringLiteral("impostor"))).constData(),
                       QFile::encodeName(trashed(QStringLiteral("a.jpg"))).constData()),
              0);
    window.undo.undo();
    // The entry comes back even though its original does not. The impostor is neither moved to the
    // photo's place nor removed from the Trash.
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_TRUE(window.statusText().endsWith(QStringLiteral("1 originals could not be put back. Files in Trash were "
                                                            "left there; nothing was overwritten.")));
    EXPECT_FALSE(QFile::exists(photo(QStringLiteral("a.jpg"))));
    EXPECT_EQ(read(trashed(QStringLiteral("a.jpg"))), "impostor");
    EXPECT_FALSE(window.undo.canRedo()) << "nothing is left to redo";
}

// An original on a read-only disk cannot go to any Trash; the alert says that, not how the move
// to the home Trash on another disk failed.
TEST_F(DeleteWithOriginals, AnOriginalOnAReadOnlyDiskSaysTheDiskIsReadOnly)
{
    const QString folder = temporary.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The original must be written while the disk is still writable, so making it read-only comes
    // after the write.
    testing::PrivateDisk disk(folder, 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "this process may not mount a disk of its own";
    const QString original = folder + QStringLiteral("/a.jpg");
    writeFile(original, "on a read-only disk");
    ASSERT_TRUE(disk.makeReadOnly());
    window.changeWithoutUndo(0, [&](BrowserItem &item) { item.fileURL = QUrl::fromLocalFile(original); });
    // The disk is mounted for this thread alone, so the pass runs where it can see it.
    EditFilePass::setRunsOnPool(false);
    deleteToTrash({0});
    EditFilePass::setRunsOnPool(true);
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not move selected original to Trash"));
    // The first alert is the question and the second reports the failure.
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].content.informativeText, original + QStringLiteral("\nRead-only file system."));
    EXPECT_EQ(read(original), "on a read-only disk");
}

TEST_F(DeleteWithOriginals, AnOriginalThatCannotMoveKeepsItsItem)
{
    // The file goes but the item still says available, so the question is asked as usual and the
    // failure shows up only during the move.
    ASSERT_TRUE(QFile::remove(photo(QStringLiteral("a.jpg"))));
    const auto revisions = window.revisions();
    deleteToTrash({0});
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not move selected original to Trash"));
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].content.messageText, QStringLiteral("Could Not Move Original to Trash"));
    // Only the path and the line break are fixed here; the reason after them is left open.
    EXPECT_TRUE(alerts->shown[1].content.informativeText.startsWith(photo(QStringLiteral("a.jpg")) + u'\n'));
    // A delete in which nothing moved must not write to the catalog at all: the revisions stand
    // still and there is no step to undo.
    EXPECT_EQ(window.revisions(), revisions);
    EXPECT_FALSE(window.undo.canUndo());

    // Among others, the failed one stays and the rest go.
    deleteToTrash({0, 2});
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Moved 1 original to Trash and removed 1 item from catalog; 1 original could not be moved"));
    EXPECT_EQ(window.items().size(), 3u);
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Could Not Move Original to Trash"));
}

TEST_F(DeleteWithOriginals, AnAnswerAfterTheCatalogChangedDeletesNothing)
{
    // This only puts the question up. Nothing is moved or removed until the alert is answered,
    // which leaves room for the catalog to change in between.
    window.edit().removal().deleteSelectedItems(window.idsOf({0, 2}), CatalogEditRemoval::deleteModeTrash);
    // While the alert is up, a reload points item 2 at another file.
    place(2, QStringLiteral("a.jpg"), BrowserItemOriginalStatus::available);
    // Item 0 is unchanged, yet it is not deleted either. One item that no longer matches the
    // question calls off the whole delete.
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(window.statusText(), QStringLiteral("The catalog changed while Delete was asking; nothing was deleted"));
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_TRUE(QFile::exists(photo(QStringLiteral("a.jpg"))));

    // An item gone under the alert refuses as well.
    window.edit().removal().deleteSelectedItems(window.idsOf({0, 3}), CatalogEditRemoval::deleteModeKeyboard);
    // Removes item 3 behind the open alert. This is the only removal that takes effect, so 4 items
    // become 3 and item 0 stays.
    window.edit().context().removeItemsWithUndo({3}, QStringLiteral("Remove"), false);
    alerts->answer(alertFirstButtonReturn + 1); // Remove from Catalog
    EXPECT_EQ(window.statusText(), QStringLiteral("The catalog changed while Delete was asking; nothing was deleted"));
    EXPECT_EQ(window.items().size(), 3u);
}

TEST_F(DeleteWithOriginals, RefusalsCancelAndEntriesOnly)
{
    // The only item is offline, so Trash mode has nothing to move and refuses in the status
    // without showing an alert.
    window.edit().removal().deleteSelectedItems(window.idsOf({1}), CatalogEditRemoval::deleteModeTrash);
    EXPECT_EQ(window.statusText(), QStringLiteral("No online originals to move to Trash"));
    EXPECT_TRUE(alerts->shown.empty());
    window.edit().removal().deleteSelectedItems({Uuid::random()}, CatalogEditRemoval::deleteModeKeyboard);
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before deleting"));

    window.edit().removal().deleteSelectedItems(window.idsOf({0}), CatalogEditRemoval::deleteModeKeyboard);
    // No view is offered here, so the buttons are Move to Trash, Remove from Catalog and Cancel,
    // and the first plus 2 is Cancel.
    alerts->answer(alertFirstButtonReturn + 2);
    EXPECT_EQ(window.statusText(), QStringLiteral("Delete canceled"));
    window.edit().removal().deleteSelectedItems(window.idsOf({0}), CatalogEditRemoval::deleteModeKeyboard);
    // An alert that ends without any button pressed counts as Cancel.
    alerts->answer(alertNoButtonReturn);
    EXPECT_EQ(window.statusText(), QStringLiteral("Delete canceled"));
    EXPECT_EQ(window.items().size(), 4u);

    window.edit().removal().deleteSelectedItems(window.idsOf({0, 2}),
                                                CatalogEditRemoval::deleteModeEntriesOnly);
    // In entries-only mode the first button is Remove from Catalog, so the same answer that moves
    // files in Trash mode leaves them in place here.
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 2 items from catalog"));
    EXPECT_TRUE(QFile::exists(photo(QStringLiteral("a.jpg"))));
    window.undo.undo();
    EXPECT_EQ(window.items().size(), 4u);

    // While other work is running, a delete is turned away with a status of its own. This comes
    // last because the working flag stays set and would block a later delete.
    window.controllers.status().setIsWorking(true);
    window.edit().removal().deleteSelectedItems(window.idsOf({0}), CatalogEditRemoval::deleteModeKeyboard);
    EXPECT_EQ(window.statusText(), QStringLiteral("Wait for the current operation to finish before deleting"));
}

} // namespace
} // namespace pondlark
