// Imports entering through the window's controller: one lane per catalog where one import runs at
// a time, stops that keep what was added, the batched metadata and the end of a folder sync.
#include "DocumentControllerFixture.h"

#include "import/ImportSessionQueue.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "shell/MainWindowControllers.h"

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::LogTail;
using testing::Window;

// The runs that reached the stages after preparation; each ends when the test says so.
struct Runs {
    explicit Runs(Window &window)
    {
        window.controller.imports().setProgressiveImportRunner(
            [this](ImportRunValues values, std::function<void()> done) {
                arguments.push_back(values.arguments);
                ends.push_back(std::move(done));
            });
    }
    void end(std::size_t index) { std::exchange(ends.at(index), {})(); }

    std::vector<ImportRunArguments> arguments;
    std::vector<std::function<void()>> ends;
};

class CatalogDocumentControllerImport : public testing::DocumentControllerTest {
protected:
    QUrl mediaFile(const QString &name)
    {
        const auto path = directory.path() / name.toStdString();
        testing::writeFile(path, 64);
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    const QString queuedText = QStringLiteral("Import queued; it starts when the current import in this catalog finishes");
};

TEST_F(CatalogDocumentControllerImport, ACatalogRunsOneImportAtATimeInArrivalOrder)
{
    Window window;
    Runs runs(window);
    window.controller.imports().importMedia({});
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Drop media, vector artwork, or folder files to import"));
    EXPECT_FALSE(ImportSessionQueue::shared().hasJobs(window.controller.imports().importQueueOwnerID()));

    window.controller.imports().importMedia({mediaFile(QStringLiteral("a.jpg"))});
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Importing files..."));
    window.controller.imports().importMedia({mediaFile(QStringLiteral("b.jpg"))});
    EXPECT_EQ(window.status.statusText(), queuedText);
    settleBackgroundWork();
    ASSERT_EQ(runs.arguments.size(), 1u);
    EXPECT_EQ(runs.arguments[0].urls.front().fileName(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(window.controller.opening().hasBackgroundCatalogWork());

    runs.end(0);
    settleBackgroundWork();
    ASSERT_EQ(runs.arguments.size(), 2u);
    EXPECT_EQ(runs.arguments[1].urls.front().fileName(), QStringLiteral("b.jpg"));
    runs.end(1);
    EXPECT_FALSE(ImportSessionQueue::shared().hasJobs(window.controller.imports().importQueueOwnerID()));
    EXPECT_FALSE(window.controller.imports().hasRunningImportTasks());
    EXPECT_FALSE(window.status.isWorking());

    // Windows of different catalogs import side by side.
    Window other;
    Runs otherRuns(other);
    window.controller.imports().importMedia({mediaFile(QStringLiteral("c.jpg"))});
    other.controller.imports().importMedia({mediaFile(QStringLiteral("d.jpg"))});
    settleBackgroundWork();
    EXPECT_EQ(runs.arguments.size(), 3u);
    EXPECT_EQ(otherRuns.arguments.size(), 1u);
    runs.end(2);
    otherRuns.end(0);
}

TEST_F(CatalogDocumentControllerImport, AWindowWithWorkWaitingOrRunningTakesNoOtherCatalog)
{
    Window window;
    ASSERT_TRUE(window.controller.canOpenCatalogInCurrentWindow());
    // Another import holds the catalog's lane: this window's import only waits, the status idle.
    ImportSessionQueue::Job other;
    other.id = Uuid::random();
    other.ownerID = Uuid::random();
    ImportSessionQueue::shared().enqueue(std::move(other), window.controller.session()->id());
    const Uuid otherID = ImportSessionQueue::shared().lanes().at(window.controller.session()->id()).active->id;
    window.controller.imports().importMedia({mediaFile(QStringLiteral("a.jpg"))});
    EXPECT_EQ(window.status.statusText(), queuedText);
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_FALSE(window.controller.canOpenCatalogInCurrentWindow());
    window.controller.imports().stopImports();
    ImportSessionQueue::shared().finish(otherID);
    EXPECT_TRUE(window.controller.canOpenCatalogInCurrentWindow());

    // A folder sync is a part of the window's maintenance, there with all of its controllers.
    MainWindowControllers full;
    ASSERT_TRUE(full.document().canOpenCatalogInCurrentWindow());
    full.maintenance().folderSync().setFolderSyncTask(QStringLiteral("/Photos"), [] {});
    EXPECT_FALSE(full.document().canOpenCatalogInCurrentWindow());
    full.maintenance().folderSync().endFolderSync();
    EXPECT_TRUE(full.document().canOpenCatalogInCurrentWindow());
}

TEST_F(CatalogDocumentControllerImport, StoppingDropsTheWaitingImportsAndStopsTheRunningOne)
{
    Window window;
    Runs runs(window);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        window.controller.imports().importMedia({mediaFile(QString::fromLatin1(name))});
    settleBackgroundWork();
    ASSERT_EQ(runs.arguments.size(), 1u);

    window.controller.imports().stopImports();
    EXPECT_TRUE(runs.arguments[0].isStopped());
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Import stopped; items already added are kept"));
    runs.end(0);
    settleBackgroundWork();
    EXPECT_EQ(runs.arguments.size(), 1u);
    EXPECT_FALSE(ImportSessionQueue::shared().hasJobs(window.controller.imports().importQueueOwnerID()));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Import stopped; items already added are kept"));
}

TEST_F(CatalogDocumentControllerImport, AWindowThatGoesAwayPassesItsCatalogsLaneOn)
{
    auto first = std::make_unique<Window>();
    Runs firstRuns(*first);
    BrowserItem item;
    item.id = Uuid::random();
    first->controller.session()->setItems({item});
    const auto command = first->controller.commandForNewWindow();
    ASSERT_TRUE(command);
    Window second;
    Runs secondRuns(second);
    second.controller.openCatalogSession(command->sessionID);
    ASSERT_EQ(second.controller.session(), first->controller.session());

    first->controller.imports().importMedia({mediaFile(QStringLiteral("a.jpg"))});
    settleBackgroundWork();
    ASSERT_EQ(firstRuns.arguments.size(), 1u);
    second.controller.imports().importMedia({mediaFile(QStringLiteral("b.jpg"))});
    EXPECT_EQ(second.status.statusText(), queuedText);

    first.reset();
    settleBackgroundWork();
    EXPECT_EQ(secondRuns.arguments.size(), 1u);
    if (!secondRuns.ends.empty())
        secondRuns.end(0);
}

TEST_F(CatalogDocumentControllerImport, TheTargetSetAndLabelAreNormalisedBeforeTheRun)
{
    struct Case {
        std::optional<QString> target;
        std::optional<QString> label;
        std::optional<QString> expectedTarget;
        std::optional<QString> expectedLabel;
        std::optional<ColorLabel> expectedColor;
        QString status;
    };
    const std::vector<Case> cases{
        {QStringLiteral(" Trips | | Alps "), std::nullopt, QStringLiteral("Trips|Alps"), std::nullopt, std::nullopt,
         QStringLiteral("Importing files into Trips|Alps...")},
        {QStringLiteral("|"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("Importing files...")},
        {std::nullopt, QStringLiteral("   "), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("Importing files...")},
        {std::nullopt, QStringLiteral(" Grey\n"), std::nullopt, QStringLiteral("Grey"), ColorLabel::grey,
         QStringLiteral("Importing files as Grey...")},
        {std::nullopt, QStringLiteral("Keepers"), std::nullopt, QStringLiteral("Keepers"), std::nullopt,
         QStringLiteral("Importing files as Keepers...")},
    };
    const QUrl file = mediaFile(QStringLiteral("a.jpg"));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.status.toStdString());
        Window window;
        Runs runs(window);
        window.controller.imports().importMedia({file}, test.target, test.label);
        EXPECT_EQ(window.status.statusText(), test.status);
        settleBackgroundWork();
        ASSERT_EQ(runs.arguments.size(), 1u);
        EXPECT_EQ(runs.arguments[0].targetSetPath, test.expectedTarget);
        EXPECT_EQ(runs.arguments[0].labelText, test.expectedLabel);
        EXPECT_EQ(runs.arguments[0].colorLabel, test.expectedColor);
        if (test.expectedTarget) {
            EXPECT_TRUE(window.controller.session()->catalogSetLibrary().contains(*test.expectedTarget));
        }
        runs.end(0);
    }
}

TEST_F(CatalogDocumentControllerImport, PendingMetadataGoesToTheCatalogItWasReadFor)
{
    Window window;
    BrowserItem item;
    item.id = Uuid::random();
    window.controller.session()->setItems({item});
    const auto outgoing = window.controller.session();
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/originals/a.jpg");

    window.controller.imports().receiveImportMetadataBatch({{Uuid::random(), metadata}}, {}, Uuid::random());
    window.controller.imports().receiveImportMetadataBatch({}, {}, outgoing->id());
    EXPECT_TRUE(window.controller.imports().pendingImportMetadata().empty());
    EXPECT_FALSE(window.controller.imports().hasScheduledImportMetadataFlush());

    window.controller.imports().receiveImportMetadataBatch({{item.id, metadata}}, {{item.id, 0}},
                                                           outgoing->id());
    EXPECT_EQ(window.controller.imports().pendingImportMetadata().size(), 1u);
    EXPECT_TRUE(window.controller.imports().hasScheduledImportMetadataFlush());
    EXPECT_FALSE(outgoing->hasUnsavedChanges());

    // Another catalog takes the window: the metadata is written into the outgoing one first.
    window.controller.resetToNewCatalog(QStringLiteral("New catalog"));
    EXPECT_FALSE(window.controller.imports().hasScheduledImportMetadataFlush());
    EXPECT_TRUE(window.controller.imports().pendingImportMetadata().empty());
    ASSERT_TRUE(outgoing->items().front().metadata);
    EXPECT_EQ(outgoing->items().front().metadata->sourcePath, metadata.sourcePath);
    EXPECT_TRUE(outgoing->hasUnsavedChanges());
    EXPECT_TRUE(window.controller.session()->metadataOverlay().empty());
    EXPECT_FALSE(window.controller.session()->hasUnsavedChanges());

    // A late batch of the outgoing catalog is dropped.
    window.controller.imports().receiveImportMetadataBatch({{item.id, metadata}}, {}, outgoing->id());
    EXPECT_TRUE(window.controller.imports().pendingImportMetadata().empty());

    // A flush now writes into the shown catalog's overlay and marks it changed.
    const Uuid shown = window.controller.session()->id();
    window.controller.imports().receiveImportMetadataBatch({{item.id, metadata}}, {}, shown);
    window.controller.imports().flushImportMetadata();
    EXPECT_EQ(window.controller.session()->metadataOverlay().size(), 1u);
    EXPECT_TRUE(window.controller.session()->hasUnsavedChanges());
    EXPECT_FALSE(window.browser.sessionItems().searchCacheSourceKey());
    EXPECT_FALSE(window.controller.imports().hasScheduledImportMetadataFlush());
}

TEST_F(CatalogDocumentControllerImport, CancellingAFolderSyncLogsItAndEndsItsGeneration)
{
    MainWindowControllers window;
    CatalogMaintenanceFolderSync &folderSync = window.maintenance().folderSync();
    window.status().setStatusText(QStringLiteral("Ready"));
    const Uuid idle = folderSync.folderSyncGeneration();
    folderSync.cancelFolderSync();
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Ready"));
    EXPECT_EQ(folderSync.folderSyncGeneration(), idle);

    int cancels = 0;
    folderSync.setFolderSyncTask(QStringLiteral("/Photos/\"Trip\""), [&] { ++cancels; });
    window.status().setIsWorking(true);
    LogTail log;
    folderSync.cancelFolderSync();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(folderSync.hasFolderSyncTask());
    EXPECT_FALSE(folderSync.syncingFolderPath());
    EXPECT_NE(folderSync.folderSyncGeneration(), idle);
    EXPECT_FALSE(window.status().isWorking());
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Sync canceled; catalog unchanged"));
    const QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC CANCEL"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" FOLDER-SYNC CANCEL folder=\"/Photos/'Trip'\" phase=stop")));
}

} // namespace
} // namespace pondlark
