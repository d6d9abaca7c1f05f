// An import through the window's own controller, from importMedia to the fingerprints, and the
// controller's watched folders across session changes.
#include "DocumentControllerFixture.h"

#include "app/import/ImportMediaFixtures.h"

#include "import/FolderWatchConfiguration.h"
#include "import/FolderWatchControl.h"
#include "platform/UserDefaults.h"

#include <QLocale>

#include <set>

namespace pondlark {
namespace {

using testing::fileURL;
using testing::LogCapture;
using testing::qpath;
using testing::waitUntil;
using testing::Window;
namespace fs = std::filesystem;

class CatalogDocumentControllerImportPipeline : public testing::DocumentControllerTest {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Two camera JPEGs, a DNG with its preview, a PDF and, with ffmpeg, a video.
    std::int64_t makeCard(const fs::path &root)
    {
        testing::makeSmallCameraJPEG(root / "DCIM/IMG_1.JPG", 1);
        testing::makeSmallCameraJPEG(root / "DCIM/IMG_2.JPG", 2);
        testing::makeDNGWithPreview(root / "DCIM/IMG_1.DNG", 1);
        testing::makeSmallPDF(root / "Sheet.pdf");
        return 4 + testing::makeSmallMP4(root / "DCIM/CLIP_1.MP4");
    }
};

TEST_F(CatalogDocumentControllerImportPipeline, ADropAddsEveryItemInOneCommitAndRunsEveryStage)
{
    Window window;
    auto session = std::make_shared<CatalogDocumentSession>();
    window.controller.installSession(session);
    const fs::path card = directory.path() / "Card";
    const std::int64_t count = makeCard(card);
    const QString n = QString::number(count);

    // Every announced change of the items finds either none or all of them.
    std::set<std::size_t> sizesSeen;
    QObject::connect(session.get(), &CatalogDocumentSession::objectWillChange,
                     [&] { sizesSeen.insert(session->items().size()); });
    const LogCapture log;
    window.controller.imports().importMedia({fileURL(card)});
    ASSERT_TRUE(waitUntil([&] { return !log.linesStartingWith(QStringLiteral("END   fingerprint")).isEmpty(); },
                          std::chrono::seconds(120)));
    ASSERT_TRUE(waitUntil([&] { return !window.controller.imports().hasRunningImportTasks(); }));

    ASSERT_EQ(std::int64_t(session->items().size()), count);
    sizesSeen.erase(0);
    EXPECT_EQ(sizesSeen, (std::set<std::size_t>{std::size_t(count)}));
    const QStringList commits = log.linesStartingWith(QStringLiteral("IMPORT-COMMIT "));
    ASSERT_EQ(commits.size(), 1);
    EXPECT_TRUE(commits[0].startsWith(QStringLiteral("IMPORT-COMMIT items=") + n));
    EXPECT_TRUE(commits[0].endsWith(QStringLiteral(" catalogItems=") + n)) << commits[0].toStdString();
    for (const QString &line : {QStringLiteral("IMPORT-FIRST-TURN "), QStringLiteral("IMPORT-WORKERS "),
                                QStringLiteral("IMPORT-ENRICH "), QStringLiteral("IMPORT-OVERLAY "),
                                QStringLiteral("IMPORT-FINALIZE "), QStringLiteral("DISPLAYED-APPEND "),
                                QStringLiteral("START import "), QStringLiteral("START previews+enrich "),
                                QStringLiteral("END   enumerate "), QStringLiteral("END   previews+enrich ")})
        EXPECT_EQ(log.linesStartingWith(line).size(), 1) << line.toStdString();
    const QStringList importEnds = log.linesStartingWith(QStringLiteral("END   import "));
    ASSERT_EQ(importEnds.size(), 1);
    EXPECT_TRUE(importEnds[0].endsWith(QStringLiteral(" indexed=") + n +
                                       QStringLiteral(" reused=0 skipped=0 cancelled=false updated=0")))
        << importEnds[0].toStdString();
    const QStringList fingerprintEnds = log.linesStartingWith(QStringLiteral("END   fingerprint "));
    ASSERT_EQ(fingerprintEnds.size(), 1);
    EXPECT_TRUE(fingerprintEnds[0].contains(QStringLiteral(" indexed=") + n + QStringLiteral(" reused=0 skipped=0 cancelled=false")))
        << fingerprintEnds[0].toStdString();

    // The empty catalog shows its new items, the Last Import selected, the metadata merged.
    EXPECT_EQ(window.browser.filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(window.browser.lastImportMembership().recordedIDs.size(), std::size_t(count));
    EXPECT_TRUE(window.browser.selection().selectedItemID().has_value());
    EXPECT_TRUE(window.controller.imports().pendingImportMetadata().empty());
    EXPECT_TRUE(session->metadataOverlay().empty());
    std::int64_t withMetadata = 0;
    std::int64_t fingerprinted = 0;
    for (const BrowserItem &item : session->items()) {
        withMetadata += item.metadata.has_value();
        fingerprinted += item.originalContentSHA256.has_value();
    }
    EXPECT_EQ(withMetadata, count);
    EXPECT_EQ(fingerprinted, count);
    EXPECT_TRUE(session->hasUnsavedChanges());
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Imported ") + n + QStringLiteral(" items")))
        << window.status.statusText().toStdString();
    EXPECT_FALSE(window.status.isWorking());
    // The three source folders were granted and are open.
    EXPECT_FALSE(session->originalFolderAccessGrants().empty());
    EXPECT_FALSE(window.controller.originalFolderAccess().activeFolderPaths().isEmpty());
}

TEST_F(CatalogDocumentControllerImportPipeline, WatchesFollowTheCatalogTheWindowShows)
{
    Window window;
    const fs::path folder = directory.path() / "Incoming";
    fs::create_directories(folder);
    const QString folderPath = FolderWatchControl::watchPath(qpath(folder));

    // An unsaved catalog watches nothing.
    window.controller.imports().toggleFolderWatch(folderPath);
    EXPECT_EQ(window.status.statusText(), FolderWatchControl::unavailableText());
    EXPECT_TRUE(window.controller.imports().watchedFolderPaths().isEmpty());

    const QUrl catalogURL = fileURL(directory.path() / "Watched.plk");
    FolderWatchConfiguration::save(catalogURL, UserDefaults::shared(), {folderPath}, true);
    auto saved = std::make_shared<CatalogDocumentSession>();
    saved->setSavedCatalogURL(catalogURL);
    int changes = 0;
    QObject::connect(&window.controller, &CatalogDocumentController::watchedFolderPathsChanged, [&] { ++changes; });
    window.controller.installSession(saved);
    EXPECT_EQ(window.controller.imports().watchedFolderPaths(), QSet<QString>{folderPath});
    EXPECT_TRUE(window.controller.imports().isFolderWatched(qpath(folder) + QStringLiteral("/")));
    EXPECT_GE(changes, 1);

    // Another catalog in the window: the watch of the first one ends.
    window.controller.installSession(std::make_shared<CatalogDocumentSession>());
    EXPECT_TRUE(window.controller.imports().watchedFolderPaths().isEmpty());
    FolderWatchConfiguration::save(catalogURL, UserDefaults::shared(), {}, false);
}

} // namespace
} // namespace pondlark
