// Catalog folders on a temporary tree with its own Trash: New Folder's names and its undo and
// redo, Remove Folder from Catalog as one undo step, and a folder to the Trash and back, checked
// by device and inode, with case-differing siblings kept apart.
#include "EditFixture.h"

#include "editing/CatalogFolderCommands.h"
#include "support/RecordingAlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace pondlark {
namespace {

using testing::EditFixture;
namespace Folders = CatalogFolderCommands;

// Each test builds a real folder tree under a temporary directory, runs one folder command against
// an edit window and compares the disk, the catalog's folder list, the items and the status text.
// Commands that ask first leave an alert in the recorder, and the test must call answer() before
// the command goes on. Undo and redo then run on the window's own undo stack, so the steps of a
// test build on each other and cannot be reordered. The fixture makes photos the one catalog
// folder, which leaves its siblings in the temporary directory outside the area where commands may
// act.
class CatalogFolders : public ::testing::Test {
protected:
    CatalogFolders() : window(0)
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // The freedesktop Trash lies under XDG_DATA_HOME, so this sends trashed folders to
        // data/Trash in the temporary tree. Without it the tests would fill the Trash of whoever
        // runs them, and inTrash() would look in the wrong place.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
        QDir().mkpath(root());
        window.session().commitCatalogFolderLibrary({root()});
    }
    // The body runs before the members are destroyed, so the variable is back while the window and
    // the temporary tree still exist.
    ~CatalogFolders() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    QString root() { return temporary.filePath(QStringLiteral("photos")); }
    QString at(const QString &relative) { return root() + u'/' + relative; }
    // A Trash keeps the moved entry under files and its record under info, as name.trashinfo. An
    // empty name gives the files directory itself, which one test lists.
    QString inTrash(const QString &name) { return temporary.filePath(QStringLiteral("data/Trash/files/") + name); }
    // Opening for writing creates the file or empties an existing one, but makes no parent folder.
    // A failed ASSERT_TRUE returns from this function alone; the calling test runs on.
    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Items whose originals lie at the relative paths, and the folders holding them listed.
    void addItems(std::initializer_list<const char *> relatives)
    {
        // Starts from the items already there because setItems replaces the whole list; a second
        // call therefore adds to the first.
        std::vector<BrowserItem> items = window.items();
        for (const char *relative : relatives) {
            const QString path = at(QString::fromUtf8(relative));
            QDir().mkpath(QFileInfo(path).path());
            touch(path);
            BrowserItem item = testing::itemAt(path);
            item.title = QFileInfo(path).fileName();
            item.originalStatus = BrowserItemOriginalStatus::available;
            items.push_back(std::move(item));
        }
        window.session().setItems(std::move(items));
    }
    void list(const QStringList &relatives)
    {
        QStringList paths;
        for (const QString &relative : relatives)
            paths.push_back(at(relative));
        window.edit().context().addCatalogFolderLibraryURLs(paths);
    }
    // Compares whole paths with case, so Trip and trip are different entries, and a listed Trip
    // says nothing about Trip/Day.
    bool listed(const QString &relative) { return window.session().catalogFolderLibrary().contains(at(relative)); }
    // Buttons count from zero in the order of buttonTitles: 0 confirms, 1 is Cancel in the prompts
    // used here.
    void answer(int button, const QString &typed)
    {
        ASSERT_FALSE(alerts->shown.empty());
        alerts->answer(alertFirstButtonReturn + button, typed);
    }
    void answer(int button = 0)
    {
        ASSERT_FALSE(alerts->shown.empty());
        alerts->answer(alertFirstButtonReturn + button);
    }
    void newFolder(const QString &typed)
    {
        Folders::createFolder(window.edit().context(), root());
        answer(0, typed);
    }

    // Members are destroyed in reverse order: the window goes first, while the alert recorder and
    // the files it worked on still exist, and the directory is deleted last. Keep the window
    // declared after both.
    QTemporaryDir temporary;
    QByteArray previousDataHome;
    RecordingAlerts alerts;
    EditFixture window;
};

TEST_F(CatalogFolders, NewFolderTakesAFreeNameAndRefusesNamesThatAreNoName)
{
    // A folder holds the plain name and a file holds the one numbered 2. Both count as taken, so
    // the first free name is number 3.
    QDir().mkpath(at(QStringLiteral("untitled folder")));
    touch(at(QStringLiteral("untitled folder 2")));
    Folders::createFolder(window.edit().context(), root());
    ASSERT_EQ(alerts->shown.size(), 1u);
    // This refers into the recorder's list, so it is read before another prompt can be added to
    // that list.
    const AlertContent &prompt = alerts->shown[0].content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("New Folder"));
    EXPECT_EQ(prompt.informativeText, QStringLiteral("Enter a name for the new folder."));
    EXPECT_EQ(prompt.buttonTitles, (QStringList{QStringLiteral("Create"), QStringLiteral("Cancel")}));
    // The prompt suggests the plain name even though it is taken; the number is added when the
    // folder is made.
    EXPECT_EQ(prompt.textField->text, QStringLiteral("untitled folder"));
    answer(0, QStringLiteral("untitled folder"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Created folder untitled folder 3"));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("untitled folder 3"))).isDir());
    EXPECT_TRUE(listed(QStringLiteral("untitled folder 3")));
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::folder, at(QStringLiteral("untitled folder 3"))));

    newFolder(QStringLiteral("  Trip  "));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Trip"))).isDir()) << "typed with spaces around, made without";

    const QString separators = QStringLiteral("Enter a folder name without / or :");
    // Covers names that are empty once trimmed, hold a separator or a null character, mean a
    // directory itself, or are too long. The null is joined in as a QChar because a path handed to
    // the system ends at the first null, which would turn this name into a. The length limit
    // counts encoded bytes: 128 times é is only 128 characters but 256 bytes in UTF-8, one over.
    const std::vector<std::pair<QString, QString>> refused{
        {QString(), separators},
        {QStringLiteral("   "), separators},
        {QStringLiteral("a/b"), separators},
        {QStringLiteral("a:b"), separators},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), separators},
        {QStringLiteral("."), QStringLiteral("Enter a folder name other than . or ..")},
        {QStringLiteral(".."), QStringLiteral("Enter a folder name other than . or ..")},
        {QString(256, u'x'), QStringLiteral("Enter a folder name of at most 255 bytes")},
        {QString(128, u'\u00E9'), QStringLiteral("Enter a folder name of at most 255 bytes")},
    };
    // Hidden entries are listed too, so a refused name that still left something behind would show
    // up in the comparison after the loop.
    const QStringList before = QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const auto &[typed, refusal] : refused) {
        newFolder(typed);
        EXPECT_EQ(window.statusText(), refusal) << typed.toStdString();
    }
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    newFolder(QString(255, u'x'));
    EXPECT_TRUE(QFileInfo(at(QString(255, u'x'))).isDir()) << "255 bytes is the limit, not over it";

    // Outside the catalog's and the granted folders nothing is made.
    Folders::createFolder(window.edit().context(), temporary.path());
    // The name itself is valid; it is the place, the parent of root(), that is refused.
    answer(0, QStringLiteral("Elsewhere"));
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath(QStringLiteral("Elsewhere"))));
}

TEST_F(CatalogFolders, UndoOfNewFolderTrashesOnlyAnEmptyFolderAndRedoNeverReplaces)
{
    newFolder(QStringLiteral("Trip"));
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid creation of folder Trip"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Trip"))));
    // Undo moves the folder to the Trash instead of deleting it.
    EXPECT_TRUE(QFileInfo(inTrash(QStringLiteral("Trip"))).isDir());
    EXPECT_FALSE(listed(QStringLiteral("Trip")));
    // The new folder had become the active sidebar choice, so undo has to fall back to the whole
    // catalog rather than keep pointing at a folder that is gone.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet().kind, SidebarFacet::Kind::catalog);
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Recreated folder Trip"));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Trip"))).isDir());
    EXPECT_TRUE(listed(QStringLiteral("Trip")));

    // Filled since: the folder and its file stay; only the list entry goes.
    touch(at(QStringLiteral("Trip/.hidden")));
    // Here a hidden file does count as contents, unlike in isFolderEmptyOnDisk, which ignores
    // hidden entries. Undo would otherwise carry away a file that arrived after the folder was
    // made.
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed Trip from catalog; folder was not empty"));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Trip/.hidden"))));
    EXPECT_FALSE(listed(QStringLiteral("Trip")));

    // A file now has the folder's name: redo refuses and leaves it.
    ASSERT_TRUE(QDir(at(QStringLiteral("Trip"))).removeRecursively());
    touch(at(QStringLiteral("Trip")));
    // Earlier prompts are still in the list, so the count taken here shows that redo raised an
    // alert of its own.
    const std::size_t shown = alerts->shown.size();
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not recreate folder Trip"));
    ASSERT_EQ(alerts->shown.size(), shown + 1);
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Could Not Create Folder"));
    EXPECT_EQ(alerts->shown.back().content.informativeText,
              QStringLiteral("Trip\nAn item with that name already exists."));
    // Asks for a file and not mere existence, since a folder put in its place would exist as well.
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Trip"))).isFile());
}

TEST_F(CatalogFolders, RemoveFolderFromCatalogIsOneUndoStepForItemsAndEntries)
{
    addItems({"Trip/a.jpg", "Trip/Day/b.jpg", "Other/c.jpg"});
    list({QStringLiteral("Trip"), QStringLiteral("Trip/Day"), QStringLiteral("Other")});
    // The copy lets undo be checked against the entire list, order included, not just the removed
    // entries.
    const QStringList library = window.session().catalogFolderLibrary();
    Folders::removeFolderFromCatalog(window.edit().context(), at(QStringLiteral("Trip")));
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Remove \"Trip\" from Catalog?"));
    EXPECT_EQ(alerts->shown.back().content.informativeText,
              QStringLiteral("This removes 2 catalog items in this folder and its subfolders. Original files stay "
                             "where they are."));
    answer();
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed Trip from catalog; 2 items removed"));
    // Two of the three items lie under Trip, one of them in its subfolder Day, which leaves
    // Other/c.jpg.
    EXPECT_EQ(window.items().size(), 1u);
    EXPECT_FALSE(listed(QStringLiteral("Trip/Day")));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Trip/a.jpg"))));
    window.undo.undo();
    EXPECT_EQ(window.items().size(), 3u);
    EXPECT_EQ(window.session().catalogFolderLibrary(), library);
    window.undo.redo();
    EXPECT_EQ(window.items().size(), 1u);
    EXPECT_FALSE(listed(QStringLiteral("Trip")));
}

TEST_F(CatalogFolders, RemovingAFolderTheCatalogDoesNotHoldOnlyRefreshesTheFolderList)
{
    QDir().mkpath(at(QStringLiteral("Stray")));
    // Cleared first so that the last check can tell whether the command itself marked the catalog
    // as changed.
    window.session().setHasUnsavedChanges(false);
    const std::int64_t sidebar = window.browser().sessionItems().sidebarRevision();
    const std::size_t shown = alerts->shown.size();
    Folders::removeFolderFromCatalog(window.edit().context(), at(QStringLiteral("Stray")));
    EXPECT_EQ(window.statusText(), QStringLiteral("\"Stray\" is not in the catalog; refreshed the folder list"));
    EXPECT_EQ(alerts->shown.size(), shown);
    EXPECT_GT(window.browser().sessionItems().sidebarRevision(), sidebar);
    EXPECT_FALSE(window.session().hasUnsavedChanges()) << "nothing of the catalog changed";
}

TEST_F(CatalogFolders, AFolderGoesToTheTrashWithItsItemsAndComesBack)
{
    // Trip and trip must be two folders, so this test needs a file system that tells case apart.
    // Three of the four items lie under Trip, the number that the alert and the status give.
    addItems({"Trip/a.jpg", "Trip/b.jpg", "Trip/Day/c.jpg", "trip/d.jpg"});
    list({QStringLiteral("Trip"), QStringLiteral("Trip/Day"), QStringLiteral("trip")});
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Trip")));
    const AlertContent &alert = alerts->shown.back().content;
    EXPECT_EQ(alert.style, AlertStyle::critical);
    EXPECT_EQ(alert.messageText, QStringLiteral("Move \"Trip\" to Trash?"));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("This moves the folder and everything inside it to Trash, including files that may not be "
                             "in the catalog. It also removes 3 catalog items in this folder and its subfolders.\n\n") +
                  at(QStringLiteral("Trip")));
    EXPECT_EQ(alert.buttonTitles, (QStringList{QStringLiteral("Move Folder to Trash"), QStringLiteral("Cancel")}));
    answer();
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved Trip to Trash and removed 3 catalog items"));
    EXPECT_TRUE(QFileInfo::exists(inTrash(QStringLiteral("Trip/Day/c.jpg"))));
    // The sibling differing only in case is another folder: it stays on disk, listed, with its item.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("trip/d.jpg"))));
    EXPECT_TRUE(listed(QStringLiteral("trip")));
    ASSERT_EQ(window.items().size(), 1u);
    EXPECT_EQ(window.item(0).title, QStringLiteral("d.jpg"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Move Folder to Trash"));

    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored Trip from Trash"));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Trip/Day/c.jpg"))));
    // The record has to go along with the folder; one left behind would keep the name Trip
    // occupied in the Trash, and the redo below expects that name again.
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath(QStringLiteral("data/Trash/info/Trip.trashinfo"))));
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_TRUE(listed(QStringLiteral("Trip/Day")));

    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved Trip to Trash and removed 3 catalog items"));
    // Someone puts a new folder of that name in its place: undo keeps the Trash copy.
    QDir().mkpath(at(QStringLiteral("Trip")));
    window.undo.undo();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Restored catalog entries; could not put \u201CTrip\u201D back from Trash. Something "
                             "already exists at its original location. Its files are still in the Trash."));
    // Catalog and disk are undone separately: all four items return although the folder stays in
    // the Trash.
    EXPECT_EQ(window.items().size(), 4u);
    EXPECT_TRUE(QFileInfo::exists(inTrash(QStringLiteral("Trip/Day/c.jpg"))));
    // The path now names a different folder, so the step cannot be redone against it.
    EXPECT_FALSE(window.undo.canRedo());
}

TEST_F(CatalogFolders, UndoRefusesAnEmptiedTrashAndAnotherFolderUnderTheSameTrashName)
{
    QDir().mkpath(at(QStringLiteral("Empty")));
    list({QStringLiteral("Empty")});
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Empty")));
    EXPECT_EQ(alerts->shown.back().content.style, AlertStyle::warning);
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Delete the empty folder \"Empty\"?"));
    EXPECT_EQ(alerts->shown.back().content.buttonTitles.front(), QStringLiteral("Delete Folder"));
    answer();
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved Empty to Trash and removed the folder from the catalog"));
    // Only the entry under files is removed; its record under info stays, which decides the name
    // the next trashed folder gets.
    ASSERT_TRUE(QDir(inTrash(QStringLiteral("Empty"))).removeRecursively()) << "the user empties the Trash";
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored catalog entries; could not put \u201C"
                                                  "Empty\u201D back from Trash. The Trash may have been emptied."));
    EXPECT_TRUE(listed(QStringLiteral("Empty")));
    EXPECT_FALSE(window.undo.canRedo());

    // Another folder takes the trashed one's name in the Trash: it is never brought out.
    QDir().mkpath(at(QStringLiteral("Empty")));
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Empty")));
    answer();
    // The Trash still holds the first one's record, so this one went under a name of its own.
    const QStringList trashed = QDir(inTrash(QString())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The name in the Trash is read from the listing since it is no longer Empty. The size must
    // hold before trashed[0] is used.
    ASSERT_EQ(trashed.size(), 1);
    // The impostor is made while the trashed folder still exists, so the two cannot share an inode
    // number. Made after the removal, it might be given the freed number and pass for the
    // original. The rename then keeps the impostor's own inode under the expected name.
    QDir().mkpath(temporary.filePath(QStringLiteral("impostor")));
    ASSERT_TRUE(QDir(inTrash(trashed[0])).removeRecursively());
    ASSERT_EQ(::rename(QFile::encodeName(temporary.filePath(QStringLiteral("impostor"))).constData(),
                       QFile::encodeName(inTrash(trashed[0])).constData()),
              0);
    window.undo.undo();
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("Restored catalog entries; could not put")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Empty"))));
    EXPECT_TRUE(QFileInfo::exists(inTrash(trashed[0])));
}

TEST_F(CatalogFolders, EmptinessAndRefusals)
{
    QDir().mkpath(at(QStringLiteral("Hidden")));
    touch(at(QStringLiteral("Hidden/.thumbs")));
    QDir().mkpath(at(QStringLiteral("Empty")));
    EXPECT_TRUE(Folders::isFolderEmptyOnDisk(at(QStringLiteral("Empty"))));
    EXPECT_TRUE(Folders::isFolderEmptyOnDisk(at(QStringLiteral("Hidden")))) << "hidden entries alone leave it empty";
    EXPECT_FALSE(Folders::isFolderEmptyOnDisk(at(QStringLiteral("Missing")))) << "a failed listing is not empty";

    // A hidden-only folder is offered as an empty one.
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Hidden")));
    EXPECT_EQ(alerts->shown.back().content.style, AlertStyle::warning);
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Delete the empty folder \"Hidden\"?"));
    // Canceling leaves Hidden on disk for the next step, and the status wording follows the kind
    // of prompt that was shown.
    answer(1);
    EXPECT_EQ(window.statusText(), QStringLiteral("Delete folder canceled"));

    // One visible entry beside the hidden one is contents.
    touch(at(QStringLiteral("Hidden/notes.txt")));
    EXPECT_FALSE(Folders::isFolderEmptyOnDisk(at(QStringLiteral("Hidden"))));
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Hidden")));
    EXPECT_EQ(alerts->shown.back().content.style, AlertStyle::critical);
    // No item is affected, yet the alert is the critical one, because the files on disk decide its
    // style.
    EXPECT_TRUE(alerts->shown.back().content.informativeText.contains(QStringLiteral("removes 0 catalog items")));
    answer(1);
    EXPECT_EQ(window.statusText(), QStringLiteral("Move folder to Trash canceled"));

    // The open catalog's package inside the folder: refused, nothing moves.
    QDir().mkpath(at(QStringLiteral("Library/Main.pondlark")));
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(at(QStringLiteral("Library/Main.pondlark"))));
    const std::size_t shown = alerts->shown.size();
    Folders::moveFolderToTrash(window.edit().context(), at(QStringLiteral("Library")));
    EXPECT_EQ(window.statusText(), QStringLiteral("\"Library\" holds the open catalog; it was not moved to Trash"));
    // The refusal comes before any prompt, so there is nothing to answer.
    EXPECT_EQ(alerts->shown.size(), shown);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Library/Main.pondlark"))));

    // Outside every catalog and granted folder.
    QDir().mkpath(temporary.filePath(QStringLiteral("elsewhere")));
    Folders::moveFolderToTrash(window.edit().context(), temporary.filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(window.statusText(),
              QStringLiteral("\"elsewhere\" is not inside a catalog folder; nothing was changed on disk"));
    EXPECT_TRUE(QFileInfo::exists(temporary.filePath(QStringLiteral("elsewhere"))));

    // A trailing slash is dropped before the last part is taken, while the root, which has no last
    // part, keeps its slash.
    EXPECT_EQ(Folders::folderDisplayName(QStringLiteral("/Photos/Trip/")), QStringLiteral("Trip"));
    EXPECT_EQ(Folders::folderDisplayName(QStringLiteral("/")), QStringLiteral("/"));
    // One item gives the singular, and the third argument leaves no trace in the text once items
    // are named. With both numbers zero the second half of the sentence falls away.
    EXPECT_EQ(Folders::folderTrashStatusText(QStringLiteral("Trip"), 1, 2),
              QStringLiteral("Moved Trip to Trash and removed 1 catalog item"));
    EXPECT_EQ(Folders::folderTrashStatusText(QStringLiteral("Trip"), 0, 0), QStringLiteral("Moved Trip to Trash"));
}

} // namespace
} // namespace pondlark
