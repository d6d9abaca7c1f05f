// Reorganising originals on a temporary tree with its own Trash: Rename Folder carrying every path
// below it, copies under free names imported through the window's real import, moves that the
// items follow, each with undo and redo, and nothing ever replaced on disk.
#include "EditFixture.h"
#include "FilePassGate.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "editing/FolderFileCommands.h"
#include "support/KilledChild.h"
#include "support/PrivateDisk.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::EditFixture;
namespace Files = FolderFileCommands;

// Each test gets an empty catalog over a temporary "photos" folder, which is also the first entry
// of the folder library. Items are added with addItem, commands run through the window's edit
// context, and the results are read both from the items and from the disk.
class FolderFiles : public ::testing::Test {
protected:
    FolderFiles() : window(0)
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // The desktop Trash lies below the data home, so files trashed by an undo land in the
        // temporary folder and can be looked up there.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.filePath(QStringLiteral("data"))));
        QDir().mkpath(root());
        window.session().commitCatalogFolderLibrary({root()});
    }
    // A variable that was unset comes back as an empty one.
    ~FolderFiles() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    QString root() { return temporary.filePath(QStringLiteral("photos")); }
    QString at(const QString &relative) { return root() + u'/' + relative; }
    // Creates the folders on the way and replaces what the file held. A failed open ends only this
    // helper, not the test that called it.
    static void write(const QString &path, const QByteArray &bytes = "bytes")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A small real photograph, which the import takes as any other.
    static void writeJPEG(const QString &path, int seed)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 48, QImage::Format_RGB32);
        // Seeds 1, 2 and 3 give the hues 60, 120 and 180, so the pictures differ in their bytes.
        // Seeds six apart would share a hue.
        image.fill(QColor::fromHsv(seed * 60 % 360, 200, 200));
        ASSERT_TRUE(image.save(path, "JPEG"));
    }
    // A file that cannot be opened reads as empty, so an empty result does not tell a missing file
    // from an empty one.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // An item whose original lies at the relative path (written unless missing), with its sidecar.
    Uuid addItem(const QString &relative, bool exists = true, std::optional<QString> sidecar = std::nullopt)
    {
        const QString path = at(relative);
        // The relative path is the file's content, which gives each original its own bytes. With
        // exists false nothing is written, either because the original is to be missing or because
        // the test has already put a real picture there.
        if (exists)
            write(path, relative.toUtf8());
        else
            QDir().mkpath(QFileInfo(path).path());
        BrowserItem item = testing::itemAt(path);
        item.title = QFileInfo(path).fileName();
        // Marked available even when no file is there, so a command has to find that out on the
        // disk.
        item.originalStatus = BrowserItemOriginalStatus::available;
        if (sidecar) {
            write(at(*sidecar), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
            item.sidecarPath = at(*sidecar);
        }
        // The whole list is copied, extended and set again, so references to items taken before
        // this call must not be used after it. IDs stay good.
        std::vector<BrowserItem> items = window.items();
        items.push_back(item);
        window.session().setItems(std::move(items));
        return item.id;
    }
    // The reference points into the session's items and holds until they are next written, so
    // tests look an item up again after each command.
    const BrowserItem &itemWith(const Uuid &id)
    {
        for (const BrowserItem &item : window.items()) {
            if (item.id == id)
                return item;
        }
        // An empty item keeps the reference valid when the ID is unknown; the test is marked
        // failed and goes on.
        static const BrowserItem none;
        ADD_FAILURE() << "no such item";
        return none;
    }
    // Compares path texts as they stand, without a look at the disk, so it also tells whether the
    // item of a trashed file is gone.
    std::optional<Uuid> itemAtPath(const QString &path)
    {
        for (const BrowserItem &item : window.items()) {
            if (item.fileURL && item.fileURL->toLocalFile() == path)
                return item.id;
        }
        return std::nullopt;
    }
    // Button 0 is the alert's first button, the one that confirms.
    void answer(int button, const QString &typed)
    {
        ASSERT_FALSE(alerts->shown.empty());
        alerts->answer(alertFirstButtonReturn + button, typed);
    }
    // renameFolder only shows its prompt; the rename itself happens on the answer. Where the
    // command refuses without a prompt, tests call it directly, since answer would fail there.
    void rename(const QString &relative, const QString &typed)
    {
        Files::renameFolder(window.edit().context(), at(relative));
        answer(0, typed);
    }
    QString lastAlertText() { return alerts->shown.empty() ? QString() : alerts->shown.back().content.informativeText; }
    bool waitForStatus(const QString &prefix)
    {
        return testing::waitUntil([&] { return window.statusText().startsWith(prefix); });
    }

    // Declared before the window and so destroyed after it: the folder is still there while the
    // window goes down.
    QTemporaryDir temporary;
    QByteArray previousDataHome;
    RecordingAlerts alerts;
    EditFixture window;
};

TEST_F(FolderFiles, FreeNamesAndTravellingSidecarsNeverTakeAnOccupiedName)
{
    write(at(QStringLiteral("dest/photo.jpg")));
    write(at(QStringLiteral("dest/photo 2.jpg")));
    // The link's target does not exist, so a check that follows links would call the name free.
    // The name itself is taken all the same.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(at(QStringLiteral("dest/README"))).constData()), 0);
    write(at(QStringLiteral("dest/.hidden")));
    struct Case {
        const char *file;
        const char *expected;
    };
    // The number goes before the extension and counts past taken names: photo.jpg and photo 2.jpg
    // exist, so the third is photo 3.jpg. README has no extension, and the leading dot of .hidden
    // does not start one, so both get the number at the end.
    for (const Case &c : {Case{"photo.jpg", "photo 3.jpg"}, Case{"other.jpg", "other.jpg"},
                          Case{"README", "README 2"}, Case{".hidden", ".hidden 2"}}) {
        // Nothing lies in src yet: the source gives only its name, and the destination folder
        // decides what is free.
        EXPECT_EQ(Files::uniqueDestinationPath(at(QStringLiteral("src/") + QLatin1String(c.file)), at("dest")),
                  at(QStringLiteral("dest/") + QLatin1String(c.expected)))
            << c.file << " (a dangling link occupies its name)";
    }

    write(at(QStringLiteral("src/photo.jpg")));
    write(at(QStringLiteral("src/photo.XMP")));
    write(at(QStringLiteral("elsewhere/photo.xmp")));
    const QString source = at(QStringLiteral("src/photo.jpg"));
    // Named after the destination original, keeping its extension's case.
    EXPECT_EQ(Files::travellingSidecarTarget(at(QStringLiteral("src/photo.XMP")), source, at("dest/photo 3.jpg")),
              at(QStringLiteral("dest/photo 3.XMP")));
    EXPECT_EQ(Files::travellingSidecarTarget(std::nullopt, source, at("dest/photo 3.jpg")), std::nullopt);
    EXPECT_EQ(Files::travellingSidecarTarget(at(QStringLiteral("elsewhere/photo.xmp")), source, at("dest/photo 3.jpg")),
              std::nullopt)
        << "a sidecar in another folder stays";
    // A sidecar path the disk no longer has gives no target, just as an item without a sidecar
    // does.
    EXPECT_EQ(Files::travellingSidecarTarget(at(QStringLiteral("src/missing.xmp")), source, at("dest/photo 3.jpg")),
              std::nullopt);
    // Takes the very name the first of these calls returned, so the same arguments now give none.
    write(at(QStringLiteral("dest/photo 3.XMP")));
    EXPECT_EQ(Files::travellingSidecarTarget(at(QStringLiteral("src/photo.XMP")), source, at("dest/photo 3.jpg")),
              std::nullopt)
        << "a taken name leaves the sidecar behind, never belonging to another original";
    // Case differs, so these are two folders here.
    EXPECT_FALSE(Files::isSamePlace(at("src"), at("SRC")));
    // A path with dots in it is resolved before the comparison.
    EXPECT_TRUE(Files::isSamePlace(at("src"), at("src/../src")));
}

TEST_F(FolderFiles, RenameCarriesEveryPathBelowTheFolderAndUndoAndRedoMoveItBackAndForth)
{
    std::vector<Uuid> below;
    // A hundred items spread over seven subfolders by index modulo 7; index 3, checked again after
    // undo and redo, lies in Rome 3 as IMG_3.jpg.
    for (int index = 0; index < 100; ++index)
        below.push_back(addItem(QStringLiteral("Trips/Rome %1/IMG_%2.jpg").arg(index % 7).arg(index)));
    const Uuid withSidecar = addItem(QStringLiteral("Trips/a.jpg"), true, QStringLiteral("Trips/a.xmp"));
    const Uuid sidecarOutside = addItem(QStringLiteral("Trips/b.jpg"), true, QStringLiteral("Sidecars/b.xmp"));
    // Begins with the same text as the renamed folder but lies beside it. Comparing path starts
    // without the separator would carry it along.
    const Uuid sibling = addItem(QStringLiteral("Trips 2024/c.jpg"));
    // There are 103 items now, so this is index 100, a.jpg with its sidecar. Its custom title and
    // its metadata's source path both have to follow the rename.
    window.changeWithoutUndo(window.items().size() - 3, [](BrowserItem &item) {
        item.title = QStringLiteral("A custom title");
        BrowserItemMetadata metadata;
        metadata.sourcePath = item.fileURL->toLocalFile();
        item.metadata = metadata;
    });
    window.edit().context().addCatalogFolderLibraryURLs({at("Trips"), at("Trips/Rome 3"), at("Trips 2024")});
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, at("Trips/Rome 3")));
    // One excluded folder below the renamed one and one beside it: only the first may change its
    // path.
    window.browser().filters().setExcludedSidebarFacets(
        {SidebarFacet::withText(SidebarFacet::Kind::folder, at("Trips/Rome 4")),
         SidebarFacet::withText(SidebarFacet::Kind::folder, at("Trips 2024"))});
    const auto revisions = window.revisions();

    // Called directly rather than through rename, so the prompt can be checked before it is
    // answered.
    Files::renameFolder(window.edit().context(), at("Trips"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    const AlertContent &prompt = alerts->shown[0].content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("Rename Folder"));
    EXPECT_EQ(prompt.informativeText, QStringLiteral("Enter a new name for Trips."));
    EXPECT_EQ(prompt.buttonTitles, (QStringList{QStringLiteral("Rename"), QStringLiteral("Cancel")}));
    EXPECT_EQ(prompt.textField->text, QStringLiteral("Trips"));
    answer(0, QStringLiteral("Journeys"));

    EXPECT_EQ(window.statusText(), QStringLiteral("Renamed folder Trips to Journeys"));
    EXPECT_TRUE(QFileInfo(at("Journeys/Rome 3")).isDir());
    EXPECT_FALSE(QFileInfo::exists(at("Trips")));
    // All 103 items go in a single write; a write per item would raise the count by far more than
    // one.
    EXPECT_EQ(window.session().itemsRevision(), revisions.first + 1) << "one write of the items";
    for (std::size_t index = 0; index < below.size(); ++index) {
        const BrowserItem &item = itemWith(below[index]);
        const QString expected = at(QStringLiteral("Journeys/Rome %1/IMG_%2.jpg").arg(index % 7).arg(index));
        ASSERT_EQ(item.fileURL->toLocalFile(), expected);
        EXPECT_TRUE(QFileInfo::exists(expected));
        EXPECT_EQ(item.subtitle, QFileInfo(expected).path());
    }
    const BrowserItem &moved = itemWith(withSidecar);
    EXPECT_EQ(moved.title, QStringLiteral("a.jpg")) << "the title follows the file name";
    EXPECT_EQ(*moved.sidecarPath, at("Journeys/a.xmp"));
    EXPECT_EQ(moved.metadata->sourcePath, at("Journeys/a.jpg"));
    // The sidecar lies outside the renamed folder, so its path stays although its original moved.
    EXPECT_EQ(*itemWith(sidecarOutside).sidecarPath, at("Sidecars/b.xmp"));
    EXPECT_EQ(itemWith(sibling).fileURL->toLocalFile(), at("Trips 2024/c.jpg")) << "a sibling with the old name's start";
    EXPECT_EQ(window.session().catalogFolderLibrary(),
              (QStringList{root(), at("Journeys"), at("Journeys/Rome 3"), at("Trips 2024")}));
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::folder, at("Journeys/Rome 3")));
    EXPECT_EQ(window.browser().filters().excludedSidebarFacets(),
              (SidebarFacetSet{SidebarFacet::withText(SidebarFacet::Kind::folder, at("Journeys/Rome 4")),
                               SidebarFacet::withText(SidebarFacet::Kind::folder, at("Trips 2024"))}));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Rename Folder"));

    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid rename of folder Journeys to Trips"));
    EXPECT_TRUE(QFileInfo(at("Trips/Rome 3")).isDir());
    EXPECT_EQ(itemWith(below[3]).fileURL->toLocalFile(), at("Trips/Rome 3/IMG_3.jpg"));
    EXPECT_EQ(*itemWith(withSidecar).sidecarPath, at("Trips/a.xmp"));
    // Not the order the folders were added in: the list is sorted as plain text, where the space
    // in "Trips 2024" comes before the slash in "Trips/Rome 3".
    EXPECT_EQ(window.session().catalogFolderLibrary(),
              (QStringList{root(), at("Trips"), at("Trips 2024"), at("Trips/Rome 3")}));
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Redid rename of folder Trips to Journeys"));
    EXPECT_EQ(itemWith(below[3]).fileURL->toLocalFile(), at("Journeys/Rome 3/IMG_3.jpg"));

    // Moved away meanwhile: undo refuses and the catalog keeps its paths.
    ASSERT_TRUE(QDir().rename(at("Journeys"), at("Elsewhere")));
    // The folder was moved by hand, so the source of the undo is gone. The items must keep the
    // paths they had, even though these no longer exist.
    window.undo.undo();
    EXPECT_EQ(lastAlertText(), QStringLiteral("The source folder is missing or the destination already exists."));
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Could Not Rename Folder"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not undo folder rename"));
    EXPECT_EQ(itemWith(below[3]).fileURL->toLocalFile(), at("Journeys/Rome 3/IMG_3.jpg"));
    // The refused undo is used up and does not stay to be tried again.
    EXPECT_FALSE(window.undo.canUndo());
}

TEST_F(FolderFiles, RenameRefusalsChangeNothing)
{
    const Uuid id = addItem(QStringLiteral("Trips/a.jpg"));
    // A plain file and not a folder: any entry with the name blocks the rename.
    write(at("Taken"));
    struct Case {
        QString typed;
        QString alert; // empty: a status instead
        QString status;
    };
    const QString separators = QStringLiteral("Enter a non-empty folder name without / or :.");
    // Each row has either an alert or a status. The name of 256 letters is one byte over the
    // limit, and the one with a zero character would be cut short by a system call.
    const std::vector<Case> cases{
        {QStringLiteral("Trips"), {}, QStringLiteral("Folder name unchanged")},
        {QStringLiteral("Taken"), QStringLiteral("A sibling item with that name already exists."), {}},
        {QStringLiteral("trips/x"), separators, {}},
        {QStringLiteral("a:b"), separators, {}},
        {QStringLiteral("  "), separators, {}},
        {QStringLiteral("a") + QChar(u'\0'), separators, {}},
        {QStringLiteral(".."), QStringLiteral("Enter a folder name other than . or ..."), {}},
        {QString(256, u'x'), QStringLiteral("Enter a folder name of at most 255 bytes."), {}},
    };
    for (const Case &c : cases) {
        // A known text, so a refusal that writes no status can be told from one that does.
        window.setStatus(QStringLiteral("before"));
        const std::size_t shown = alerts->shown.size();
        rename(QStringLiteral("Trips"), c.typed);
        if (c.alert.isEmpty()) {
            EXPECT_EQ(window.statusText(), c.status);
            // The one added alert is the prompt itself; an unchanged name brings no second one.
            EXPECT_EQ(alerts->shown.size(), shown + 1);
        } else {
            EXPECT_EQ(lastAlertText(), c.alert) << c.typed.toStdString();
            EXPECT_EQ(window.statusText(), QStringLiteral("before"));
        }
    }
    // One check after all the refusals: folder, item and undo must be as if none had been typed.
    EXPECT_TRUE(QFileInfo(at("Trips/a.jpg")).exists());
    EXPECT_EQ(itemWith(id).fileURL->toLocalFile(), at("Trips/a.jpg"));
    EXPECT_FALSE(window.undo.canUndo());

    // Case alone makes another folder on Linux, so that rename goes ahead.
    rename(QStringLiteral("Trips"), QStringLiteral("trips"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Renamed folder Trips to trips"));

    // No prompt appears for a folder that is gone, so the command is called without an answer.
    Files::renameFolder(window.edit().context(), at("Gone"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Folder no longer exists"));
    // Only the session's path is set; the refusal comes from where the open catalog is said to
    // lie, here right inside the folder.
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(at("trips/Catalog.pondlark")));
    Files::renameFolder(window.edit().context(), at("trips"));
    EXPECT_EQ(window.statusText(), QStringLiteral("\"trips\" holds the open catalog; it was not renamed"));
}

// Sets the immutable flag, which even root cannot rename past; false where the file system or
// the container does not allow it.
bool setImmutable(const QString &path, bool immutable)
{
    // Reading access is enough to reach the flags. The open itself can fail, in which case there
    // is nothing to close.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    // The flags are read first because setting them replaces the whole set: the others must go
    // back unchanged with only the immutable bit turned on or off.
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    // True only when both calls succeeded, so a caller can skip where the flag is not supported or
    // not permitted.
    return done;
}

TEST_F(FolderFiles, CopiesTakeFreeNamesAreImportedAndUndoTrashesThem)
{
    // Real pictures, since the import has to accept the copies. They are written before the items,
    // which are then added with exists false so as not to overwrite them.
    writeJPEG(at("src/photo.jpg"), 1);
    writeJPEG(at("src/other.jpg"), 2);
    writeJPEG(at("dest/photo.jpg"), 3);
    write(at("dest/photo.xmp"), "theirs");
    const Uuid photo = addItem(QStringLiteral("src/photo.jpg"), false, QStringLiteral("src/photo.xmp"));
    const Uuid other = addItem(QStringLiteral("src/other.jpg"), false);
    // Never written, so it is the one failure in the status line.
    const Uuid missing = addItem(QStringLiteral("src/missing.jpg"), false);
    const QByteArray sidecar = read(at("src/photo.xmp"));

    ASSERT_TRUE(Files::copyFilesToFolder(window.edit().context(), {photo, other, missing}, at("dest")));
    // The import of the copies ends with its fingerprints, which add their note to the line.
    const auto waitForImport = [&] {
        return testing::waitUntil([&] { return window.statusText().contains(QStringLiteral("fingerprints")); });
    };
    ASSERT_TRUE(waitForImport());
    // Two of three were copied. The import appends its own words, so only the start of the line is
    // compared.
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("Copied 2 files into dest; failed 1; ")))
        << window.statusText().toStdString();
    // The name photo.jpg is taken in dest, so the copy is photo 2.jpg with the same bytes and,
    // below, the same modification time.
    EXPECT_EQ(read(at("dest/photo 2.jpg")), read(at("src/photo.jpg")));
    EXPECT_EQ(QFileInfo(at("dest/photo 2.jpg")).lastModified(), QFileInfo(at("src/photo.jpg")).lastModified());
    EXPECT_EQ(read(at("dest/photo 2.xmp")), sidecar) << "the sidecar is named after its copy";
    EXPECT_EQ(read(at("dest/photo.xmp")), QByteArray("theirs"));
    EXPECT_TRUE(QFileInfo::exists(at("dest/other.jpg")));
    // No hidden working file may be left beside the copies.
    EXPECT_TRUE(QDir(at("dest")).entryList({QStringLiteral(".pondlark-*")}, QDir::Hidden | QDir::Files).isEmpty());
    const std::optional<Uuid> photoCopy = itemAtPath(at("dest/photo 2.jpg"));
    const std::optional<Uuid> otherCopy = itemAtPath(at("dest/other.jpg"));
    ASSERT_TRUE(photoCopy && otherCopy) << "the import made items of the copies";
    EXPECT_EQ(*itemWith(*photoCopy).sidecarPath, at("dest/photo 2.xmp"));
    EXPECT_TRUE(window.session().catalogFolderLibrary().contains(at("dest")));
    // The copy also turns the browser to the destination folder.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::withText(SidebarFacet::Kind::folder, at("dest")));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Copy Files"));

    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid copy of 2 files"));
    EXPECT_FALSE(QFileInfo::exists(at("dest/photo 2.jpg")));
    EXPECT_FALSE(QFileInfo::exists(at("dest/photo 2.xmp")));
    EXPECT_TRUE(QFileInfo::exists(temporary.filePath("data/Trash/files/photo 2.jpg"))) << "to the Trash, not deleted";
    EXPECT_FALSE(itemAtPath(at("dest/other.jpg")));
    // The three original items remain, the missing one among them; only those of the copies are
    // gone.
    EXPECT_EQ(window.items().size(), 3u);

    window.undo.redo();
    // A redo copies again and imports again, so its line too is complete only with the
    // fingerprints.
    ASSERT_TRUE(waitForImport());
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("Redid copy of 2 files into dest; ")))
        << window.statusText().toStdString();
    ASSERT_TRUE(itemAtPath(at("dest/photo 2.jpg")));

    // One copy that cannot go to the Trash keeps its item; the other goes.
    if (!setImmutable(at("dest/other.jpg"), true))
        GTEST_SKIP() << "this file system or container cannot make a file immutable";
    // The immutable file cannot be moved to the Trash, so this undo succeeds for one copy and
    // fails for the other.
    window.undo.undo();
    // The pass must be over before the flag is cleared, or the file could still be trashed.
    window.settle();
    // Cleared before the checks, since an immutable file could not be removed with the temporary
    // folder.
    setImmutable(at("dest/other.jpg"), false);
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid copy of 1 file; some files could not be moved to Trash"));
    EXPECT_TRUE(itemAtPath(at("dest/other.jpg")));
    EXPECT_FALSE(itemAtPath(at("dest/photo 2.jpg")));
}

TEST_F(FolderFiles, ACopyWithNothingToCopySaysSoAndStartsNoImport)
{
    const Uuid one = addItem(QStringLiteral("src/gone.jpg"), false);
    const Uuid two = addItem(QStringLiteral("src/gone too.jpg"), false);
    QDir().mkpath(at("dest"));
    int imports = 0;
    // Stands in for the window's import and only counts, so a copy that hands over nothing shows
    // as 0.
    window.edit().context().setImportCopiedFileURLsHandler(
        [&](const QList<QUrl> &, EditContext::ImportCompletion) { ++imports; });
    EXPECT_FALSE(Files::copyFilesToFolder(window.edit().context(), {one}, at("dest")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not copy selected file"));
    // The same failure for two items, to check the plural of the message.
    EXPECT_FALSE(Files::copyFilesToFolder(window.edit().context(), {one, two}, at("dest")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not copy selected files"));
    // A destination that does not exist is reported before the original's absence is.
    EXPECT_FALSE(Files::copyFilesToFolder(window.edit().context(), {one}, at("nowhere")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Folder no longer exists"));
    EXPECT_EQ(imports, 0);

    // Paste needs a folder facet, then identifiers on the clipboard.
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    window.edit().folders().pasteItemsIntoFolder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Select a folder before pasting items"));
    // The clipboard takes ownership of the object. It holds no data, so there are no identifiers
    // to paste.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, at("dest")));
    window.edit().folders().pasteItemsIntoFolder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Copy images before pasting into a folder"));
    auto *mime = new QMimeData;
    // The identifier of an item whose original is gone: the paste gets as far as the copy command
    // and ends with that command's message.
    mime->setData(itemIDsMimeType(), itemIDsPasteboardData({one}));
    QGuiApplication::clipboard()->setMimeData(mime);
    window.edit().folders().pasteItemsIntoFolder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not copy selected file"));
}

TEST_F(FolderFiles, AnImportThatReportsAfterTheCatalogWasReplacedTouchesNothing)
{
    const Uuid photo = addItem(QStringLiteral("src/photo.jpg"));
    QDir().mkpath(at("dest"));
    // The handler stores the completion instead of calling it, so the test decides when the import
    // reports.
    EditContext::ImportCompletion completion;
    QList<QUrl> handed;
    window.edit().context().setImportCopiedFileURLsHandler(
        [&](const QList<QUrl> &urls, EditContext::ImportCompletion done) {
            handed = urls;
            completion = std::move(done);
        });
    ASSERT_TRUE(Files::copyFilesToFolder(window.edit().context(), {photo}, at("dest")));
    // The copies are made in a pass; the handler has the URLs only once it has ended.
    window.settle();
    ASSERT_EQ(handed, QList<QUrl>{QUrl::fromLocalFile(at("dest/photo.jpg"))});

    window.controllers.document().resetToNewCatalog(QStringLiteral("Other"));
    // The text and the counts are taken after the reset, so that any difference later comes from
    // the completion alone.
    window.setStatus(QStringLiteral("other catalog"));
    const auto revisions = window.revisions();
    const QStringList library = window.session().catalogFolderLibrary();
    BrowserItem made = testing::itemAt(at("dest/photo.jpg"));
    // Reports an item for the copy just as a finished import would, but the catalog that asked for
    // it is no longer open.
    completion({made});
    EXPECT_EQ(window.revisions(), revisions);
    EXPECT_EQ(window.session().catalogFolderLibrary(), library);
    EXPECT_EQ(window.statusText(), QStringLiteral("other catalog"));
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_NE(window.browser().filters().activeSidebarFacet(), SidebarFacet::withText(SidebarFacet::Kind::folder, at("dest")));
    EXPECT_TRUE(QFileInfo::exists(at("dest/photo.jpg"))) << "the copy is not trashed either";
}

TEST_F(FolderFiles, MovesTakeFreeNamesTheItemsFollowAndUndoGoesBackLastFirst)
{
    write(at("dest/photo.jpg"), "theirs");
    const Uuid photo = addItem(QStringLiteral("src/photo.jpg"), true, QStringLiteral("src/photo.xmp"));
    const Uuid there = addItem(QStringLiteral("dest/there.jpg"));
    const Uuid missing = addItem(QStringLiteral("src/missing.jpg"), false);

    // One name is taken in dest, one item is there already and one has no file, so a single file
    // moves and two are skipped.
    ASSERT_TRUE(Files::moveFilesToFolder(window.edit().context(), {photo, there, missing}, at("dest")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved 1 file to dest; skipped 2"));
    const BrowserItem &moved = itemWith(photo);
    EXPECT_EQ(moved.fileURL->toLocalFile(), at("dest/photo 2.jpg"));
    // The title was the old file name and follows to the new one, as do the subtitle, which is the
    // folder, and the sidecar.
    EXPECT_EQ(moved.title, QStringLiteral("photo 2.jpg"));
    EXPECT_EQ(moved.subtitle, at("dest"));
    EXPECT_EQ(*moved.sidecarPath, at("dest/photo 2.xmp"));
    EXPECT_EQ(moved.originalStatus, BrowserItemOriginalStatus::available);
    // The file that held the name is untouched; the moved one got a number instead.
    EXPECT_EQ(read(at("dest/photo.jpg")), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo::exists(at("src/photo.jpg")));
    EXPECT_TRUE(window.session().catalogFolderLibrary().contains(at("src"))) << "the emptied source stays listed";
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Move File"));

    // With nothing left to move the command returns false and says why, where the mixed selection
    // above only counted the item as skipped.
    EXPECT_FALSE(Files::moveFilesToFolder(window.edit().context(), {there}, at("dest")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected file already in that folder"));

    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid move for 1 file"));
    EXPECT_EQ(itemWith(photo).fileURL->toLocalFile(), at("src/photo.jpg"));
    EXPECT_EQ(*itemWith(photo).sidecarPath, at("src/photo.xmp"));
    EXPECT_TRUE(QFileInfo::exists(at("src/photo.xmp")));
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Redid move for 1 file"));
    EXPECT_TRUE(QFileInfo::exists(at("dest/photo 2.jpg")));
}

// The files move on the pool while the window counts them; a stop leaves the rest where they
// are and the items of those moved follow, undoable as one step.
TEST_F(FolderFiles, AMoveStoppedMidwayMovesOnlyWhatWentAndItsUndoBringsThatBack)
{
    const Uuid a = addItem(QStringLiteral("src/a.jpg"));
    const Uuid b = addItem(QStringLiteral("src/b.jpg"));
    const Uuid c = addItem(QStringLiteral("src/c.jpg"));
    QDir().mkpath(at("dest"));
    {
        // Holds the worker after the first of three files. The gate's block ends before the undo
        // and redo, so they run without the hook.
        testing::FilePassGate gate(1);
        // The fixture's accessors otherwise wait for a running pass to end, and a held worker
        // could not end it.
        window.settlesFilePasses = false;
        ASSERT_TRUE(Files::moveFilesToFolder(window.edit().context(), {a, b, c}, at("dest")));
        gate.waitUntilHeld();
        EXPECT_TRUE(window.controllers.status().isWorking());
        // Asked for while the worker stands after file one, so the pass sees the stop before it
        // takes file two.
        window.controllers.status().stopWork();
        // Set up before the release, so the signal cannot come before anyone listens.
        QSignalSpy ended(&window.edit().context(), &EditContext::filePassEnded);
        gate.release();
        ASSERT_TRUE(ended.wait(testing::eventTimeoutMilliseconds));
        window.settlesFilePasses = true;
    }
    // The line counts what was handled, 1 of 3, and then what was moved.
    EXPECT_EQ(window.statusText(), QStringLiteral("Stopped after 1 of 3 items. Moved 1 file to dest"));
    EXPECT_EQ(itemWith(a).fileURL->toLocalFile(), at("dest/a.jpg"));
    // The items not reached still point at files that exist, which means neither their paths nor
    // their files changed.
    for (const Uuid &id : {b, c})
        EXPECT_TRUE(QFileInfo::exists(itemWith(id).fileURL->toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(at("src/b.jpg")));

    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid move for 1 file"));
    EXPECT_EQ(itemWith(a).fileURL->toLocalFile(), at("src/a.jpg"));
    EXPECT_TRUE(QFileInfo::exists(at("src/a.jpg")));
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Redid move for 1 file"));
    EXPECT_EQ(itemWith(a).fileURL->toLocalFile(), at("dest/a.jpg"));
}

TEST_F(FolderFiles, UndoOfMovesSkipsTheGoneAndNeverOverwrites)
{
    const Uuid a = addItem(QStringLiteral("src/a.jpg"));
    const Uuid b = addItem(QStringLiteral("src/b.jpg"));
    const Uuid c = addItem(QStringLiteral("src/c.jpg"));
    QDir().mkpath(at("dest"));
    // A sidecar whose name is taken at the destination stays behind with the item pointing at it.
    write(at("src/a.xmp"));
    write(at("dest/a.xmp"), "theirs");
    // Index 0 is the item added first. Its sidecar is set directly so that the taken name in dest
    // can be arranged first.
    window.changeWithoutUndo(0, [&](BrowserItem &item) { item.sidecarPath = at("src/a.xmp"); });
    ASSERT_TRUE(Files::moveFilesToFolder(window.edit().context(), {a, b, c}, at("dest")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved 3 files to dest"));
    // The item moved and the sidecar did not, so the item goes on pointing into the old folder
    // rather than at the other file in dest.
    EXPECT_EQ(*itemWith(a).sidecarPath, at("src/a.xmp"));
    EXPECT_EQ(read(at("dest/a.xmp")), QByteArray("theirs"));

    // One moved file deleted, one old place taken: the third goes back alone.
    ASSERT_TRUE(QFile::remove(at("dest/b.jpg")));
    write(at("src/c.jpg"), "new");
    window.undo.undo();
    // The first goes back; the second has no file to move, and the third finds its old place
    // taken.
    EXPECT_EQ(window.statusText(), QStringLiteral("Undid move for 1 file; failed 2"));
    EXPECT_EQ(itemWith(a).fileURL->toLocalFile(), at("src/a.jpg"));
    // An item whose file could not go back keeps its current path, so catalog and disk still
    // agree.
    EXPECT_EQ(itemWith(c).fileURL->toLocalFile(), at("dest/c.jpg"));
    EXPECT_EQ(read(at("src/c.jpg")), QByteArray("new"));
    EXPECT_FALSE(window.undo.canUndo()) << "only the redo of the one that went back";
    // The redo covers only the file that went back; the two failures have left the history.
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Redid move for 1 file"));
    // Now the single file of the step is gone, so nothing can be undone and the message is another
    // one than for a partial undo.
    ASSERT_TRUE(QFile::remove(at("dest/a.jpg")));
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not undo file move"));
}

// ---- Moves across file systems killed part way ----

// A folder on the memory file system, which the temporary folder is not on; none where they share one.
struct OtherFileSystem {
    QString path;
    explicit OtherFileSystem(const QString &besides)
    {
        // An array of its own, because mkdtemp writes the chosen name over the last six letters.
        char pattern[] = "/dev/shm/pondlark-test-XXXXXX";
        struct stat memory {};
        struct stat disk {};
        if (!::mkdtemp(pattern))
            return;
        // Different device numbers mean different file systems, between which a rename cannot move
        // a file. Otherwise the new folder is removed at once and the path stays empty, which
        // makes the test skip.
        if (::stat(pattern, &memory) == 0 && ::stat(QFile::encodeName(besides).constData(), &disk) == 0 &&
            memory.st_dev != disk.st_dev)
            path = QString::fromLatin1(pattern);
        else
            QDir(QString::fromLatin1(pattern)).removeRecursively();
    }
    // The path is set only for a folder that was kept, so nothing else can be removed here.
    ~OtherFileSystem()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// The move a kill test runs in a child of its own: the original named in the parent's folder's
// "original" file into its catalog folder "dest".
struct KilledFolderMove : FolderFiles {};
// The name keeps it out of normal runs; the kill test starts it by name in a child process.
// Without a parent's folder it skips.
TEST_F(KilledFolderMove, DISABLED_MoveKilled)
{
    const QString parent = testing::killedChildFolder(temporary.path().toStdString());
    if (parent.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    const QString original = QString::fromUtf8(read(parent + QStringLiteral("/original")));
    BrowserItem item = testing::itemAt(original);
    window.session().setItems({item});
    // The child has a fixture and a temporary folder of its own, but moves into the parent's
    // folder, where the parent looks at what is left.
    Files::moveFilesToFolder(window.edit().context(), {item.id}, parent + QStringLiteral("/photos/dest"));
    // Gives the pass the time to reach the step at which the child is to be killed.
    window.settle();
}

// Killed with its copy staged, the move leaves a hidden part file; killed at the source's unlink,
// the whole copy under the plain name and the source still in place. The next move of the item
// into that folder finishes either way with one file under the plain name.
TEST_F(FolderFiles, AMoveToAnotherFileSystemKilledPartWayIsFinishedByTheNextMoveThere)
{
    const OtherFileSystem memory(temporary.path());
    if (memory.path.isEmpty())
        GTEST_SKIP() << "no second file system here";
    // On the other file system, so the move has to copy the file and then remove the source; the
    // kill falls between these steps.
    const QString original = memory.path + QStringLiteral("/IMG_1.jpg");
    const QByteArray bytes(300'000, 'p');
    // The child reads the original's path from here, as it shares no memory with this test.
    write(temporary.filePath(QStringLiteral("original")), original.toUtf8());
    const QStringList finished{QStringLiteral("IMG_1.jpg")};
    // Lists hidden entries as well, so a part file left behind would show.
    const auto destination = [&] {
        return QDir(at("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const WriteCheckpoint step : {WriteCheckpoint::stagingWritten, WriteCheckpoint::unlinkingMovedSource}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Both rounds start alike: the destination is emptied and the original written again,
        // since the move that ends each round takes it away.
        QDir(at("dest")).removeRecursively();
        QDir().mkpath(at("dest"));
        write(original, bytes);
        ASSERT_TRUE(testing::runKilledChild("KilledFolderMove.DISABLED_MoveKilled", temporary.path().toStdString(),
                                            step));
        // Whatever the step, the source must be whole after the kill, as the copy may be
        // unfinished.
        EXPECT_EQ(read(original), bytes);
        if (step == WriteCheckpoint::stagingWritten) {
            // Killed before the copy got its plain name: one hidden part file is there, which the
            // next move must clear.
            EXPECT_EQ(testing::stagingLeftovers(at("dest").toStdString()).size(), 1u);
        } else {
            EXPECT_EQ(destination(), finished);
            EXPECT_EQ(read(at("dest/IMG_1.jpg")), bytes);
        }

        // The child's catalog died with it, so the item here is a new one for the same path.
        BrowserItem item = testing::itemAt(original);
        window.session().setItems({item});
        ASSERT_TRUE(Files::moveFilesToFolder(window.edit().context(), {item.id}, at("dest")));
        window.settle();
        // One name only: the part file is gone, and a complete copy from the killed move is
        // recognised and not doubled as IMG_1 2.jpg.
        EXPECT_EQ(destination(), finished);
        EXPECT_EQ(read(at("dest/IMG_1.jpg")), bytes);
        EXPECT_FALSE(QFileInfo::exists(original));
        EXPECT_EQ(itemWith(item.id).fileURL->toLocalFile(), at("dest/IMG_1.jpg"));
    }

    // What is not that copy stays, and the move takes a free name: other bytes of the same size,
    // or the same bytes written at another time.
    for (const bool sameBytes : {false, true}) {
        QDir(at("dest")).removeRecursively();
        write(original, bytes);
        // The size matches in both rounds, so size alone cannot pass for proof that this is the
        // move's own copy.
        write(at("dest/IMG_1.jpg"), sameBytes ? bytes : QByteArray(bytes.size(), 'q'));
        if (sameBytes) {
            // Access and modification time are both set to a fixed past moment, which the freshly
            // written original does not share.
            const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at("dest/IMG_1.jpg")).constData(), times, 0), 0);
        }
        BrowserItem item = testing::itemAt(original);
        window.session().setItems({item});
        ASSERT_TRUE(Files::moveFilesToFolder(window.edit().context(), {item.id}, at("dest")));
        window.settle();
        // Both files are there, in name order: the space in the numbered name sorts before the
        // dot.
        EXPECT_EQ(destination(), (QStringList{QStringLiteral("IMG_1 2.jpg"), QStringLiteral("IMG_1.jpg")}));
        EXPECT_EQ(read(at("dest/IMG_1 2.jpg")), bytes);
    }
}

// A disk that cannot take the files says why nothing was moved or copied; nothing is left on it,
// and every original stays where it was with its item.
TEST_F(FolderFiles, NothingMovedOrCopiedToAFullOrReadOnlyDiskSaysWhy)
{
    QDir().mkpath(at("disk"));
    // The disk holds 64 KiB and each large file 256 KiB, so not even one of them fits.
    testing::PrivateDisk disk(at("disk"), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "this process may not mount a disk of its own";
    const QByteArray large(256 * 1024, 'x');
    const Uuid big = addItem(QStringLiteral("src/big.jpg"));
    const Uuid other = addItem(QStringLiteral("src/other.jpg"));
    // Written over the short content addItem gave the file, once the item exists.
    write(at("src/big.jpg"), large);
    write(at("src/other.jpg"), large);
    // The disk is mounted for this thread only: the passes run here, where it is seen.
    EditFilePass::setRunsOnPool(false);
    // Puts the setting back however the test ends, since it is shared by every later pass in this
    // process.
    const auto onPoolAgain = qScopeGuard([] { EditFilePass::setRunsOnPool(true); });
    Files::moveFilesToFolder(window.edit().context(), {big, other}, at("disk"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not move selected files: No space left on device."));
    Files::copyFilesToFolder(window.edit().context(), {big}, at("disk"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not copy selected file: No space left on device."));

    // Its 13 bytes would fit, so the read-only state alone can be the reason for the refusal.
    const Uuid small = addItem(QStringLiteral("src/small.jpg"));
    ASSERT_TRUE(disk.makeReadOnly());
    Files::moveFilesToFolder(window.edit().context(), {small}, at("disk"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not move selected file: Read-only file system."));
    // One small and one large file: the reason given is the read-only disk and not the lack of
    // room.
    Files::copyFilesToFolder(window.edit().context(), {small, big}, at("disk"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not copy selected files: Read-only file system."));

    // Hidden entries count too, so failed copies must have cleared their part files.
    EXPECT_EQ(QDir(at("disk")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(read(at("src/big.jpg")), large);
    EXPECT_EQ(read(at("src/other.jpg")), large);
    // addItem wrote the relative path as content, so this shows the file was left as made.
    EXPECT_EQ(read(at("src/small.jpg")), QByteArray("src/small.jpg"));
    for (const Uuid &id : {big, other, small})
        EXPECT_TRUE(itemWith(id).fileURL->toLocalFile().startsWith(at("src/")));
}

} // namespace
} // namespace pondlark
