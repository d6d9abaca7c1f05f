// Granting a folder of originals: the merge of grants, the saved and activated grant, its report,
// and the previews it builds.
#include "DocumentControllerFixture.h"

#include "editing/CatalogUndoCoordinator.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

using testing::itemAt;
using testing::offlineItemAt;
using Originals = CatalogDocumentOriginals;

// Checks how grants of original folders are worded, merged, stored and put to use, with a real
// document controller behind a scripted folder panel. The status text and the merge are called
// directly, and the merge leaves the session's grants as they were. The later tests run
// grantOriginalAccess from the panel's answer to the stored and active grant, the status line and
// the recorded preview builds. They also cover a catalog without items and a folder that does not
// exist.
struct OriginalsWindow {
    MainWindowControllers controllers;
    UndoManager undoManager;
    // The recorder is built from the document controller, and members are constructed in the order
    // they are declared, so this has to stay below controllers.
    testing::RecordedPreviewBuilds previews{controllers.document()};

    OriginalsWindow()
    {
        controllers.undo().undoManager = &undoManager;
    }
    CatalogDocumentController &document() { return controllers.document(); }
    Originals &originals() { return document().originals(); }
    // Dereferenced without a check: the controller must already have a session, which these tests
    // use without installing one.
    CatalogDocumentSession &session() { return *document().session(); }
    WindowStatusModel &status() { return controllers.status(); }
    std::vector<std::vector<Uuid>> builds() const { return previews.builds(); }
};

TEST(CatalogDocumentOriginalsGrants, StatusTextNamesTheFolderAndWhatNeedsAttention)
{
    // A part is left out when it has nothing to add: no stale or failed grants, or an active count
    // of 0 or 1. So 3, 1, 0 names three folders and one bookmark, while 0, 2, 3 names only
    // bookmarks and failures. Each noun follows its own count.
    const struct {
        int active, stale, failed;
        const char *text;
    } cases[] = {
        {1, 0, 0, "Granted original access to Photos"},
        {3, 1, 0, "Granted original access to Photos; 3 folders active; 1 bookmark should be refreshed"},
        {1, 0, 1, "Granted original access to Photos; 1 saved folder failed"},
        {0, 2, 3, "Granted original access to Photos; 2 bookmarks should be refreshed; 3 saved folders failed"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(Originals::grantAccessStatusText(QStringLiteral("Photos"), each.active, each.stale, each.failed),
                  QString::fromUtf8(each.text));
}

TEST(CatalogDocumentOriginalsGrants, AMergeKeepsOneGrantPerFolderInNaturalOrder)
{
    OriginalsWindow window;
    // Stored grants carry the time 1 and new ones 9 or 10, so a date in the result shows which
    // side it came from.
    OriginalFolderAccessGrant photos = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/Photos"), "old", 1);
    OriginalFolderAccessGrant ten = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/Folder 10"), "ten", 1);
    // Stored decomposed, as a catalog made on the Mac has it.
    OriginalFolderAccessGrant cafe = OriginalFolderAccessGrant::made(
        QUrl::fromLocalFile(QStringLiteral("/x/Cafe\u0301")), "cafe", 1);
    window.session().setOriginalFolderAccessGrants({ten, photos, cafe});

    // The trailing slash must not make another folder; this one has to meet the stored
    // /data/Photos.
    const auto renewed = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/Photos/"), "new", 9);
    const auto otherCase = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/photos"), "lower", 9);
    const auto two = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/Folder 2"), "two", 9);
    // The dot segment changes nothing either: this is the same folder as two.
    const auto twoAgain = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/./Folder 2"), "two again", 10);
    const auto cafeComposed = OriginalFolderAccessGrant::made(QUrl::fromLocalFile(QStringLiteral("/x/Caf\u00e9")),
                                                              "cafe new", 9);
    // Three stored and five new grants make eight. renewed falls on photos, cafeComposed on cafe
    // and twoAgain on two, which leaves five.
    const auto merged = window.originals().mergeOriginalFolderAccessGrants({renewed, otherCase, two, twoAgain,
                                                                            cafeComposed});

    QStringList paths;
    for (const auto &grant : merged)
        paths << grant.folderPath;
    // Letter case makes two folders; the Unicode form does not.
    ASSERT_EQ(merged.size(), 5u) << paths.join(u',').toStdString();
    // Natural order reads the digits as numbers, so 2 comes before 10; plain text order would put
    // 10 first.
    EXPECT_LT(paths.indexOf("/x/Folder 2"), paths.indexOf("/x/Folder 10"));
    // The path must be in the result, since the iterator is dereferenced unchecked. The comparison
    // is exact, so it has to be spelled as the merge keeps it.
    const auto find = [&](const QString &path) {
        return *std::find_if(merged.begin(), merged.end(), [&](const auto &grant) { return grant.folderPath == path; });
    };
    const OriginalFolderAccessGrant kept = find("/data/Photos");
    // A renewed grant keeps the stored id and creation time and takes the bookmark and
    // modification time from the new one.
    EXPECT_EQ(kept.id, photos.id);
    EXPECT_EQ(kept.createdAt, 1);
    EXPECT_EQ(kept.modifiedAt, 9);
    EXPECT_EQ(kept.bookmarkData(), QByteArray("new"));
    EXPECT_EQ(find("/data/photos").id, otherCase.id);
    // Duplicates among the new grants collapse too, the later bookmark winning.
    EXPECT_EQ(find("/x/Folder 2").bookmarkData(), QByteArray("two again"));
    // Found under its decomposed spelling: the new grant matched across Unicode forms, but the
    // stored path was kept.
    const OriginalFolderAccessGrant cafeKept = find(QStringLiteral("/x/Cafe\u0301"));
    EXPECT_EQ(cafeKept.id, cafe.id);
    EXPECT_EQ(cafeKept.bookmarkData(), QByteArray("cafe new"));
    // Nothing is stored by the merge itself.
    EXPECT_EQ(window.session().originalFolderAccessGrants().size(), 3u);
}

class CatalogDocumentOriginalsGrant : public testing::DocumentControllerTest {
protected:
    QString pathOf(const std::string &name) const { return QString::fromStdString((directory / name).string()); }
    QString write(const std::string &name)
    {
        std::filesystem::create_directories((directory / name).parent_path());
        // The content is just a word and no image; the tests need files that exist, not files that
        // decode.
        std::ofstream(directory / name) << "jpeg";
        return pathOf(name);
    }
    // Answers the panel with the folder, recording where it was asked to start.
    void choose(OriginalsWindow &window, const QString &folder)
    {
        window.originals().setFolderPanel([this, folder](const std::optional<QUrl> &start, QWidget *,
                                                         std::function<void(const QUrl &)> chosen) {
            panelStarts.push_back(start);
            // Answering inside the call lets the grant go on before grantOriginalAccess returns,
            // so the stored grant and the status can be checked at once.
            chosen(QUrl::fromLocalFile(folder));
        });
    }
    std::vector<std::optional<QUrl>> panelStarts;
};

TEST_F(CatalogDocumentOriginalsGrant, AGrantIsSavedActivatedReportedAndBuildsMissingPreviews)
{
    OriginalsWindow window;
    BrowserItem bare = itemAt(write("Photos/a.jpg"));
    bare.originalStatus = BrowserItemOriginalStatus::available;
    // The item names b.jpeg while only b.jpg is written, so it can be reached only through its
    // twin.
    BrowserItem twin = itemAt(pathOf("Photos/b.jpeg"));
    write("Photos/b.jpg");
    twin.originalStatus = BrowserItemOriginalStatus::available;
    // This item and the next three each miss one condition for a build: c has thumbnail data, d
    // has a thumbnail file, gone is marked available but has no file, and e exists but is an
    // offline item.
    BrowserItem embedded = itemAt(write("Photos/c.jpg"));
    embedded.originalStatus = BrowserItemOriginalStatus::available;
    embedded.thumbnailData = QByteArray("thumb");
    BrowserItem thumbnailFile = itemAt(write("Photos/d.jpg"));
    thumbnailFile.originalStatus = BrowserItemOriginalStatus::available;
    thumbnailFile.thumbnailFileURL = QUrl::fromLocalFile(pathOf("Photos/d.jpg"));
    BrowserItem gone = itemAt(pathOf("Photos/gone.jpg"));
    gone.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem offline = offlineItemAt(write("Photos/e.jpg"));
    window.session().setItems({bare, twin, embedded, thumbnailFile, gone, offline});
    // Cleared so that the flag seen after the grant is the grant's own doing.
    window.session().setHasUnsavedChanges(false);

    choose(window, pathOf("Photos"));
    const std::optional<QUrl> suggestion = QUrl::fromLocalFile(pathOf("Photos"));
    window.originals().grantOriginalAccess(suggestion);
    EXPECT_EQ(panelStarts, std::vector<std::optional<QUrl>>{suggestion});

    ASSERT_EQ(window.session().originalFolderAccessGrants().size(), 1u);
    EXPECT_EQ(window.session().originalFolderAccessGrants().front().folderPath, pathOf("Photos"));
    // Being stored in the session and being active are separate results of a grant, so both are
    // checked.
    EXPECT_TRUE(window.document().originalFolderAccess().activeFolderPaths().contains(pathOf("Photos")));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Granted original access to Photos"));
    EXPECT_TRUE(window.session().hasUnsavedChanges());
    // Only items with no thumbnail of any kind whose file (or its twin) exists.
    ASSERT_TRUE(testing::waitUntil([&] { return !window.builds().empty(); }));
    // Ids come in the order of the session's items, bare before twin.
    EXPECT_EQ(window.builds().front(), (std::vector<Uuid>{bare.id, twin.id}));
}

TEST_F(CatalogDocumentOriginalsGrant, AnEmptyCatalogStaysSavedAndAFailedBookmarkChangesNothing)
{
    OriginalsWindow window;
    write("Photos/a.jpg");
    choose(window, pathOf("Photos"));
    window.originals().grantOriginalAccess(std::nullopt);
    EXPECT_EQ(window.session().originalFolderAccessGrants().size(), 1u);
    // The grant is stored, yet without items the catalog is not marked as changed; the test above,
    // with six items, expects the opposite.
    EXPECT_FALSE(window.session().hasUnsavedChanges());

    const auto before = window.session().originalFolderAccessGrants();
    // This folder is never created, so no bookmark can be made for it. The status names the folder
    // and the system's reason, and the grant for Photos stays as it was.
    choose(window, pathOf("Missing"));
    window.originals().grantOriginalAccess(std::nullopt);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Could not save access for Missing: No such file or directory"));
    EXPECT_EQ(window.session().originalFolderAccessGrants(), before);
    // The same failure without the panel shows up as a false result.
    EXPECT_FALSE(window.originals().saveOriginalFolderAccess(QUrl::fromLocalFile(pathOf("Missing")), true, true, true));
}

} // namespace
} // namespace pondlark
