// A window's Save and Save As over real packages and JSON files: the refusals in their order, the
// panel, the lock, the log lines, stopping, edits made while a save runs, and the rebuild commands.
#include "DocumentControllerWindow.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"

#include "catalog/CatalogSaveArtifacts.h"
#include "document/CatalogDocumentControllerSaveTexts.h"
#include "import/IndexingPerformance.h"
#include "legacy/PondlarkCatalogSnapshot.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ControllerWindow;
using testing::LogTail;
using testing::settleBackgroundWork;


// The item has encoded JPEG bytes but no fileURL, so a save can store its thumbnail without an
// original to build one from.
BrowserItem itemWithThumbnail(const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.subtitle = QStringLiteral("/originals");
    item.thumbnailData = testing::jpegBytes(24, 16, Qt::red);
    return item;
}

// Records what each save told its caller.
struct Outcomes {
    // One entry for each completion call, in call order. Comparing the whole vector shows both
    // what a save answered and that it answered only once.
    std::vector<bool> results;
    CatalogDocumentController::SaveCompletion completion()
    {
        // The lambda keeps a pointer to this object, so the object must stay in place until the
        // save has answered. Results would not reach a copy of it.
        return [this](bool saved) { results.push_back(saved); };
    }
};

class CatalogDocumentControllerSaveTests : public ::testing::Test {
protected:
    // A performance setting left in the shared defaults would change the worker count and the
    // performance name in the START line, which the package test expects to be balanced.
    void SetUp() override { UserDefaults::shared().remove(QStringLiteral("indexingPerformance")); }

    // Builds a file URL inside the temporary directory from a bare name. Nothing is created on
    // disk, so the path may name a package that does not exist yet.
    QUrl url(const QString &name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString((directory / name.toStdString()).string()));
    }
    // Every panel the window shows answers with the next of these (none: cancelled).
    void answerPanels(ControllerWindow &window, std::vector<std::optional<QUrl>> answers)
    {
        // Assigning the list drops unused answers from an earlier call. The presenter captures the
        // fixture, which outlives the window that each test body declares.
        panelAnswers = std::move(answers);
        window.controller.saving().setSavePanelPresenter(
            [this](QWidget *, const QString &proposedName, std::function<void(std::optional<QUrl>)> done) {
                // The name is recorded before the answer is chosen, so proposedNames also counts
                // cancelled panels. The refusal test relies on this to tell "no panel" from "panel
                // cancelled".
                proposedNames.push_back(proposedName);
                std::optional<QUrl> answer;
                if (!panelAnswers.empty()) {
                    answer = panelAnswers.front();
                    panelAnswers.erase(panelAnswers.begin());
                }
                // The answer is given inside the presenter call, so saveCatalog has already gone
                // past the panel when it returns. Tests can therefore check the running state on
                // the next line.
                done(answer);
            });
    }
    // Replaces the session's items with count new ones, photo0.jpg upwards, each with its own
    // random id and thumbnail bytes.
    void fill(ControllerWindow &window, int count)
    {
        std::vector<BrowserItem> items;
        for (int index = 0; index < count; ++index)
            items.push_back(itemWithThumbnail(QStringLiteral("photo%1.jpg").arg(index)));
        window.session().setItems(std::move(items));
    }

    testing::TemporaryDirectory directory;
    std::vector<std::optional<QUrl>> panelAnswers;
    QStringList proposedNames;
};

TEST_F(CatalogDocumentControllerSaveTests, APackageSaveWritesLogsAndPatchesTheItemsInPlace)
{
    // The counts 8 and 8 are passed in explicitly, so the expected workers=6 does not depend on
    // the machine. The live log line further down is compared with the count computed for the real
    // machine instead.
    EXPECT_EQ(saveStartLogLine(QStringLiteral("C.plk"), 3,
                               IndexingPerformances::workerCount(IndexingPerformance::balanced, 8, 8),
                               IndexingPerformance::balanced),
              QStringLiteral("START save catalog=\"C.plk\" items=3 workers=6 performance=balanced"));

    ControllerWindow window;
    fill(window, 3);
    const QUrl package = url(QStringLiteral("C.plk"));
    answerPanels(window, {package});
    // Both revisions are read after fill, so the comparisons at the end measure only what the save
    // did to them.
    const auto changeRevision = window.session().changeRevision();
    const auto itemsRevision = window.session().itemsRevision();
    LogTail log;
    Outcomes outcomes;
    QStringList progressTexts;
    // The progress text is cleared when the save ends, so the texts have to be collected as they
    // change. Empty ones are skipped to keep the last entry meaningful.
    QObject::connect(&window.status, &WindowStatusModel::changed, [&] {
        if (window.status.workProgressText() && !window.status.workProgressText()->isEmpty())
            progressTexts << *window.status.workProgressText();
    });
    window.controller.saving().saveCatalog(outcomes.completion());
    // The untitled catalog goes to the panel under a proposed file name, which differs from the
    // display name "Untitled Catalog" that the refusals use.
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("Pondlark Catalog.plk")});
    // These checks come before settleBackgroundWork because the save's result only reaches the
    // window there. Until then the saving flag, the activity name and the status text must all
    // show a running save.
    EXPECT_TRUE(window.controller.saving().isSavingCatalog());
    EXPECT_EQ(window.status.workActivityName(), QStringLiteral("the save"));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Saving C.plk..."));
    settleBackgroundWork();

    EXPECT_EQ(outcomes.results, std::vector<bool>{true});
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_FALSE(window.status.workProgressText());
    ASSERT_FALSE(progressTexts.isEmpty());
    EXPECT_TRUE(progressTexts.back().startsWith(QStringLiteral("Saving C.plk: "))) << progressTexts.back().toStdString();
    EXPECT_EQ(window.session().savedCatalogURL(), package);
    EXPECT_FALSE(window.session().hasUnsavedChanges());
    EXPECT_TRUE(window.controller.opening().lastKnownCatalogStamp());
    // The rows as saved, for the next save in place there and nowhere else.
    EXPECT_FALSE(window.session().storedRows(package).empty());
    EXPECT_TRUE(window.session().storedRows(url(QStringLiteral("D.plk"))).empty());
    const QString text = window.status.statusText();
    // The byte sizes depend on the JPEG encoder, so only the text around them is compared. The
    // three zeros at the end count presentation assets, not thumbnails.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Saved 3 items, 3 thumbnails (")) &&
                text.contains(QStringLiteral(" cache), and 0 presentation assets (")) &&
                text.endsWith(QStringLiteral("; 0 generated, 0 reused, 0 skipped) to ") + package.toLocalFile()))
        << text.toStdString();

    // The items point at the package's files now; nothing counts that as an edit.
    for (const BrowserItem &item : window.session().items()) {
        EXPECT_FALSE(item.thumbnailData);
        ASSERT_TRUE(item.thumbnailFileURL);
        // The slash after the package path makes this a test for a file inside the package.
        // Without it, a sibling whose name merely starts with C.plk would match too.
        EXPECT_TRUE(item.thumbnailFileURL->toLocalFile().startsWith(package.toLocalFile() + u'/'));
    }
    EXPECT_EQ(window.session().changeRevision(), changeRevision);
    // The items revision rises by one for all three items together, so the new locations arrive as
    // a single update, while the change revision that marks edits stays the same.
    EXPECT_EQ(window.session().itemsRevision(), itemsRevision + 1);

    const QStringList lines = log.lines();
    // Gives the index of the first line that contains the text, or -1 when there is none.
    const auto position = [&](const QString &start) {
        for (qsizetype index = 0; index < lines.size(); ++index)
            if (lines[index].contains(start))
                return index;
        return qsizetype(-1);
    };
    const int workers = IndexingPerformances::workerCount(IndexingPerformance::balanced);
    const qsizetype start = position(QStringLiteral("START save catalog=\"C.plk\" items=3 workers=") +
                                     QString::number(workers) + QStringLiteral(" performance=balanced"));
    const qsizetype thumbnails = position(QStringLiteral("CATALOG-SAVE phase=thumbnails reusedInPlace=0 written=3"));
    const qsizetype end = position(QStringLiteral("END   save catalog=\"C.plk\" duration="));
    const qsizetype write = position(QStringLiteral("CATALOG-SAVE phase=write ms="));
    const qsizetype patch = position(QStringLiteral("CATALOG-SAVE phase=patch ms="));
    const qsizetype finish = position(QStringLiteral("CATALOG-SAVE phase=finish main="));
    // The first check rules out -1 for the START line, and each later index must be larger than
    // the one before. A missing line would give -1 and break the chain, so the order checks also
    // prove that all six lines exist.
    EXPECT_GE(start, 0);
    EXPECT_LT(start, thumbnails);
    EXPECT_LT(thumbnails, end);
    // The END line is logged before the write, patch and finish phase lines, so it does not mark
    // the last line of a save.
    EXPECT_LT(end, write);
    EXPECT_LT(write, patch);
    EXPECT_LT(patch, finish);
    // QList::value returns an empty string for an index out of range, so a missing END line fails
    // the comparison instead of reading outside the list.
    EXPECT_TRUE(lines.value(end).endsWith(QStringLiteral(" items=3 workers=") + QString::number(workers) +
                                          QStringLiteral(" thumbnails=3 failed=false")))
        << lines.value(end).toStdString();
    EXPECT_TRUE(lines.value(write).endsWith(QStringLiteral(" items=3")));
    EXPECT_TRUE(lines.value(patch).endsWith(QStringLiteral(" patched=3")));

    // The staging folder went with the save.
    const QStringList staged =
        QDir(package.toLocalFile()).entryList({QStringLiteral(".save-*")}, QDir::AllEntries | QDir::Hidden);
    // The filter includes QDir::Hidden because the names start with a dot. Without it, Unix-like
    // systems would list nothing even if a staging folder were still there.
    EXPECT_TRUE(staged.isEmpty());
}

// A save answers true only when nothing is left unsaved. Here the package is written and the items
// get their new locations, yet the completion receives false because the catalog changed in the
// meantime.
TEST_F(CatalogDocumentControllerSaveTests, AChangeDuringASaveLeavesTheCatalogUnsaved)
{
    struct Case {
        // The name labels failures, forms part of the file name and selects the extra rating check
        // at the end of the loop.
        const char *name;
        std::function<void(CatalogDocumentSession &)> change;
    };
    const std::vector<Case> cases{
        {"edit",
         [](CatalogDocumentSession &session) {
             // This case changes an item, raises the change revision and sets the unsaved flag.
             // The other case sets only the flag, so a save that compared revisions alone would
             // pass this one and fail that one.
             session.changeItems([](std::vector<BrowserItem> &items) { items[1].rating = 5; });
             session.setChangeRevision(session.changeRevision() + 1);
             session.setHasUnsavedChanges(true);
         }},
        // An import's metadata flush marks the catalog unsaved without a new change revision.
        {"mark only", [](CatalogDocumentSession &session) { session.setHasUnsavedChanges(true); }},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ControllerWindow window;
        fill(window, 3);
        // With a saved URL the save goes straight to that file, so no panel presenter is needed.
        // The case name keeps the two packages apart in the directory they share.
        window.session().setSavedCatalogURL(url(QStringLiteral("Edited %1.plk").arg(testCase.name)));
        Outcomes outcomes;
        window.controller.saving().saveCatalog(outcomes.completion());
        // The change runs after saveCatalog has returned and before background work is settled. It
        // therefore falls within the running save without any sleeping or timing.
        testCase.change(window.session());
        settleBackgroundWork();

        EXPECT_EQ(outcomes.results, std::vector<bool>{false});
        EXPECT_TRUE(window.session().hasUnsavedChanges());
        EXPECT_TRUE(window.status.statusText().endsWith(QStringLiteral("; newer unsaved changes remain")))
            << window.status.statusText().toStdString();
        // The edit survives, and the saved locations reached the edited items too.
        for (const BrowserItem &item : window.session().items())
            EXPECT_TRUE(item.thumbnailFileURL && !item.thumbnailData);
        // Converting to std::string compares the characters. Comparing the two const char pointers
        // directly would compare addresses.
        if (std::string(testCase.name) == "edit") {
            EXPECT_EQ(window.session().items()[1].rating, 5);
        }
    }
}

TEST_F(CatalogDocumentControllerSaveTests, RefusalsComeInTheirOrderAndTouchNothingElse)
{
    ControllerWindow window;
    Outcomes outcomes;
    // With no answers prepared, a panel would be cancelled but its name still recorded. The later
    // check that proposedNames is empty therefore proves that these refusals come before the
    // panel.
    answerPanels(window, {});
    window.controller.saving().saveCatalog(outcomes.completion());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Open or import media before saving"));

    fill(window, 1);
    // The flag is set by hand to stand for another operation. Save As is used here and plain Save
    // above, so both commands are seen to refuse.
    window.status.setWorkActivityName(QStringLiteral("import"));
    window.status.setIsWorking(true);
    window.controller.saving().saveCatalogAs(outcomes.completion());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Wait for the current operation to finish before saving"));

    // A running save comes first of all, named by the catalog's display name while untitled.
    window.controller.saving().setSavingCatalog(true);
    // isWorking is still true at this point. Getting the "Already saving" text instead of the
    // "Wait" text shows that the saving flag is checked first.
    window.controller.saving().saveCatalog(outcomes.completion());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Already saving Untitled Catalog"));
    window.session().setSavedCatalogURL(url(QStringLiteral("Named.plk")));
    window.controller.saving().saveCatalogAs(outcomes.completion());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Already saving Named.plk"));
    // Both flags were set by hand, so no save will ever clear them. Left on, they would make the
    // last step refuse before it reached the panel.
    window.controller.saving().setSavingCatalog(false);
    window.status.setIsWorking(false);

    // Each of the four refused calls has answered false exactly once, and without any background
    // work being settled.
    EXPECT_EQ(outcomes.results, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(proposedNames.isEmpty());

    // A cancelled panel answers false and leaves the status as it was.
    window.session().setSavedCatalogURL(std::nullopt);
    // The saved URL has just been cleared, so the catalog is untitled again and Save has to ask
    // for a destination. The marker text would be overwritten if a cancelled panel set a status.
    window.status.setStatusText(QStringLiteral("before"));
    window.controller.saving().saveCatalog(outcomes.completion());
    EXPECT_EQ(proposedNames.size(), 1);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("before"));
    EXPECT_EQ(outcomes.results.back(), false);
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
}

TEST_F(CatalogDocumentControllerSaveTests, AJSONDestinationWritesTheLegacyFileOrRefusesWhatItCannotKeep)
{
    ControllerWindow window;
    fill(window, 2);
    // The extension is in capitals on purpose: the destination must still be treated as JSON and
    // not as a package.
    const QUrl file = url(QStringLiteral("Old.JSON"));
    answerPanels(window, {file});
    Outcomes outcomes;
    window.controller.saving().saveCatalogAs(outcomes.completion());
    settleBackgroundWork();
    EXPECT_EQ(outcomes.results, std::vector<bool>{true});
    // The size is read from the finished file, so the status text has to report the bytes that are
    // really on disk.
    const qint64 bytes = QFileInfo(file.toLocalFile()).size();
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Saved 2 items (%1 bytes) to %2").arg(bytes).arg(file.toLocalFile()));
    EXPECT_EQ(window.session().savedCatalogURL(), file);
    QFile written(file.toLocalFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Reading the file back through the snapshot decoder checks its content as well as its
    // existence: schema version 3 and both items.
    const PondlarkCatalogSnapshot snapshot = PondlarkCatalogSnapshot::decoded(written.readAll().toStdString());
    EXPECT_EQ(snapshot.schemaVersion, 3);
    EXPECT_EQ(snapshot.items.size(), 2u);

    // Saved again in place, with data only a package keeps: refused, the file as it was.
    window.session().changeItems([](std::vector<BrowserItem> &items) { items[0].notes = QStringLiteral("x"); });
    // The saved URL is now the JSON file, so this Save goes in place without a panel, and the new
    // notes are what makes it refuse.
    window.controller.saving().saveCatalog(outcomes.completion());
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Use Save Catalog As\u2026 to save a .plk package and preserve this catalog's metadata. "
                             "The legacy JSON file was not changed."));
    // The notes are still on the first item when the Smart Set is added. The status then names
    // Smart Sets, so that check comes before the one for package-only metadata.
    CatalogSmartSet smartSet;
    smartSet.id = Uuid::random();
    smartSet.name = "Best";
    window.session().setSmartSets({smartSet});
    window.controller.saving().saveCatalog(outcomes.completion());
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Legacy JSON cannot preserve Smart Sets. Save As a Pondlark catalog instead."));
    // This is checked before settling, since a refusal must not leave a save marked as running
    // even for a moment.
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
    settleBackgroundWork();
    // The size is compared only after background work has settled, so a write started in spite of
    // the refusal would have had time to show.
    EXPECT_EQ(QFileInfo(file.toLocalFile()).size(), bytes);
    EXPECT_EQ(outcomes.results, (std::vector<bool>{true, false, false}));
}

TEST_F(CatalogDocumentControllerSaveTests, APackageLockedElsewhereFailsWithItsReason)
{
    ControllerWindow window;
    fill(window, 1);
    const QUrl package = url(QStringLiteral("Busy.plk"));
    window.session().setSavedCatalogURL(package);
    // Constructing this object is enough to hold the package for another writer. The package
    // itself need not have been saved before.
    CatalogSaveArtifacts otherWriter(package);
    LogTail log;
    Outcomes outcomes;
    window.controller.saving().saveCatalog(outcomes.completion());
    settleBackgroundWork();
    // The other writer lets go only after the background save has tried and failed. Finishing
    // earlier could free the package in time for the save to succeed.
    otherWriter.finish();
    EXPECT_EQ(outcomes.results, std::vector<bool>{false});
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Could not save Busy.plk: Another save is already updating this catalog. Try saving "
                             "again when it finishes."));
    // A failed save must clear both flags, or every later save in the window would be refused as
    // already running.
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
    EXPECT_FALSE(window.status.isWorking());
    // The write never reached its start.
    EXPECT_TRUE(log.matching(QStringLiteral("START save")).isEmpty());
    EXPECT_TRUE(log.matching(QStringLiteral("END   save")).isEmpty());
}

TEST_F(CatalogDocumentControllerSaveTests, AStoppedSaveEndsAtOnceAndItsLateResultChangesNothing)
{
    ControllerWindow window;
    fill(window, 2);
    const QUrl package = url(QStringLiteral("Stopped.plk"));
    window.session().setSavedCatalogURL(package);
    window.session().setHasUnsavedChanges(true);
    window.status.setStatusText(QStringLiteral("idle"));
    // Stopping while no save runs does nothing, so the status stays "idle" instead of claiming
    // that a save was stopped.
    window.controller.saving().stopSaving();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("idle"));
    Outcomes outcomes;
    window.controller.saving().saveCatalog(outcomes.completion());
    // The stop answers the caller itself: the false result and the cleared saving flag are visible
    // before any background work is settled.
    window.controller.saving().stopSaving();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Stopped saving in this window"));
    EXPECT_EQ(outcomes.results, std::vector<bool>{false});
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
    settleBackgroundWork();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Stopped saving in this window"));
    // The background result has arrived by now. A vector that still holds one entry shows that the
    // completion was not called a second time.
    EXPECT_EQ(outcomes.results, std::vector<bool>{false});
    // The unsaved flag was set before the save and the thumbnail bytes are still in memory, so the
    // late result neither marked the catalog as saved nor patched its items.
    EXPECT_TRUE(window.session().hasUnsavedChanges());
    EXPECT_TRUE(window.session().items().front().thumbnailData);

    // Another catalog installed in the window stops its save the same way.
    window.controller.saving().saveCatalog(outcomes.completion());
    // Without a save really running here, the checks after installSession would pass without
    // testing anything.
    ASSERT_TRUE(window.controller.saving().isSavingCatalog());
    window.controller.installSession(std::make_shared<CatalogDocumentSession>());
    EXPECT_FALSE(window.controller.saving().isSavingCatalog());
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_EQ(outcomes.results, (std::vector<bool>{false, false}));
    settleBackgroundWork();
    // window.session() is now the new session. The late result of the old save must not give it
    // the old catalog's location.
    EXPECT_FALSE(window.session().savedCatalogURL());
}

TEST_F(CatalogDocumentControllerSaveTests, RebuildOnACatalogWithoutAPackageCarriesItsFlagThroughSaveAs)
{
    // An original without a thumbnail: only a rebuild makes one for it.
    const QString original = QString::fromStdString((directory / "still.jpg").string());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The original has to be a real, readable image, because the rebuild makes the thumbnail from
    // this file.
    ASSERT_TRUE(image.save(original, "JPEG"));
    ControllerWindow window;
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("still.jpg");
    item.fileURL = QUrl::fromLocalFile(original);
    item.originalStatus = BrowserItemOriginalStatus::available;
    window.session().setItems({item});

    // Saved as JSON so far: the rebuild asks for a package.
    window.session().setSavedCatalogURL(url(QStringLiteral("legacy.json")));
    const QUrl package = url(QStringLiteral("Rebuilt.plk"));
    answerPanels(window, {package});
    // A JSON catalog has no package to rebuild, so the command turns into a Save As. The one
    // recorded panel confirms that route.
    window.controller.saving().rebuildThumbnailCache();
    EXPECT_EQ(proposedNames.size(), 1);
    settleBackgroundWork();
    EXPECT_EQ(window.session().savedCatalogURL(), package);
    // The item started without a thumbnail, so a count of 1 shows that the rebuild request was
    // still in force after the panel. A plain save would have had none to write.
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Saved 1 items, 1 thumbnails (")))
        << window.status.statusText().toStdString();
    ASSERT_TRUE(window.session().items().front().thumbnailFileURL);

    // Refusals of the rebuilds, in their order.
    ControllerWindow empty;
    // This window gets no panel presenter, because each of its commands refuses before it would
    // need a destination.
    empty.controller.saving().rebuildThumbnailCache();
    EXPECT_EQ(empty.status.statusText(), QStringLiteral("Open or import media before building the thumbnail cache"));
    empty.controller.saving().setSavingCatalog(true);
    // The window still has no items here, yet the answer is about the running save, so that check
    // comes before the one for content.
    empty.controller.saving().rebuildPresentationAssets();
    EXPECT_EQ(empty.status.statusText(), QStringLiteral("Finish saving before rebuilding presentation assets"));
    empty.controller.saving().setSavingCatalog(false);
    fill(empty, 1);
    empty.controller.saving().rebuildPresentationAssets();
    // With an item present, the next obstacle is the missing presentation. It is reported even
    // though this catalog has no package either.
    EXPECT_EQ(empty.status.statusText(),
              QStringLiteral("Create a saved presentation before rebuilding presentation assets"));
}

TEST(CatalogSaveTextsTests, ProgressAndSummaryTextsKeepTheirPlurals)
{
    // The values are positional: 10 of 20 items, 1 thumbnail with 0 bytes, then 2 presentation
    // assets with 0 bytes. One count of 1 and one of 2 exercise both the singular and the plural
    // wording.
    PondlarkCatalogWriteProgress progress{QStringLiteral("Building thumbnails"), 10, 20, 1, 0, 2, 0};
    EXPECT_EQ(saveProgressText(progress, QStringLiteral("C.plk")),
              QStringLiteral("Saving C.plk: Building thumbnails 10 of 20 items, 1 thumbnail cached (Zero KB), 2 "
                             "presentation assets embedded (Zero KB)"));
    PondlarkCatalogWriteSummary summary;
    summary.itemCount = 1;
    summary.thumbnailCount = 1;
    summary.presentationAssetCount = 1;
    summary.presentationAssetsGenerated = 1;
    summary.warnings = {QStringLiteral("Catalog saved, but database cleanup failed: busy")};
    // The summary inflects only the presentation asset: "1 items" and "1 thumbnails" keep their
    // plural at one. Passing true adds the note about newer changes, and the warnings follow it,
    // joined by semicolons.
    EXPECT_EQ(packageSaveSummaryText(summary, QStringLiteral("/p/C.plk"), true),
              QStringLiteral("Saved 1 items, 1 thumbnails (Zero KB cache), and 1 presentation asset (Zero KB; 1 "
                             "generated, 0 reused, 0 skipped) to /p/C.plk; newer unsaved changes remain; Catalog "
                             "saved, but database cleanup failed: busy"));
}

} // namespace
} // namespace pondlark
