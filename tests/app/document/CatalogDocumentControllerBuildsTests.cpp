// A window's background builds driven by test builders: preview builds that replace, drain and
// summarise, the pixel size they ask for, and the collection export
// sources the window offers.
#include "DocumentControllerWindow.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "catalog/CatalogSaveArtifacts.h"
#include "document/CatalogDocumentControllerSaveTexts.h"
#include "platform/UserDefaults.h"

#include <QThread>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ControllerWindow;
using testing::settleBackgroundWork;
using testing::waitUntil;

// A preview builder that runs until released or stopped and answers with the result it is given.
struct FakePreviewBuilder {
    // Shared between the test and the runner it hands out. The runner locks the mutex to record
    // its arguments and to read the result, but it reads reportProgress without it, so set that
    // flag before a build starts. The gate starts closed, which holds a build at its wait until
    // the test opens it.
    struct State {
        std::mutex mutex;
        testing::Gate released;
        ThumbnailPreviewBuildResult result;
        std::vector<std::vector<BrowserItem>> runs;
        std::vector<int> pixelSizes;
        bool reportProgress = false;
    };
    // Held by shared pointer because the runner takes its own copy: a build that is still ending
    // keeps the state alive even when the builder itself is gone.
    std::shared_ptr<State> state = std::make_shared<State>();

    // Gives the controller a function that records what it was asked for, may report progress
    // once, blocks on the gate and then answers with the result the test has set.
    CatalogDocumentController::PreviewBuildRunner runner() const
    {
        return [state = state](const std::vector<BrowserItem> &items, int pixelSize, int, QThread::Priority,
                               std::stop_token stop, const ThumbnailPreviewBuilder::Progress &progress) {
            {
                // The lock ends with this block, before the wait below. Held any longer, a second
                // build would block on the mutex while the first one sits at the gate.
                const std::lock_guard lock(state->mutex);
                state->runs.push_back(items);
                state->pixelSizes.push_back(pixelSize);
            }
            // Reports all items as processed, so two items give 2 of 2 and a fraction of 1.0. It
            // comes before the wait, so a test can see full progress while the build is still
            // running.
            if (progress && state->reportProgress)
                progress(std::int64_t(items.size()), std::int64_t(items.size()), 0, 0);
            // Takes the stop token as well as the gate, so a replaced build ends while the gate
            // stays closed for its successor.
            state->released.wait(stop);
            ThumbnailPreviewBuildResult result;
            {
                // The result is read only after the wait, so a test may choose it while a build is
                // already held.
                const std::lock_guard lock(state->mutex);
                result = state->result;
            }
            // Overwrites whatever the test put in the result, so cancellation always follows the
            // token.
            result.wasCancelled = stop.stop_requested();
            return result;
        };
    }
};

// Makes a result whose processed count equals its total, as for a finished run: built(10, 8, 2) is
// ten items processed, eight ready and two failed.
ThumbnailPreviewBuildResult built(std::int64_t total, std::int64_t ready, std::int64_t failed)
{
    ThumbnailPreviewBuildResult result;
    result.totalItems = total;
    result.processedItems = total;
    result.readyItems = ready;
    result.failedItems = failed;
    return result;
}

// Has thumbnail bytes but no file URL. The bytes alone are enough to make it a candidate for a
// build; an item with nothing but an id is not one.
BrowserItem previewableItem(const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.thumbnailData = QByteArray("jpeg");
    return item;
}

// Puts the gated builder into a window with two buildable items. Each test decides when a build
// may end by opening the gate, and reads the outcome from the controller, the status and the
// builder's records.
class CatalogDocumentControllerBuildsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting lives in a shared store, so a value left there would change the pixel size
        // that a build asks for. It is removed before and after each test.
        UserDefaults::shared().remove(QStringLiteral("thumbnailSize"));
        window.controller.saving().setPreviewBuildRunner(builder.runner());
        window.session().setItems({previewableItem(QStringLiteral("a.jpg")), previewableItem(QStringLiteral("b.jpg"))});
    }
    void TearDown() override
    {
        // The gate opens before the work is settled, because a build still held there could not
        // come to its end.
        builder.state->released.open();
        settleBackgroundWork();
        UserDefaults::shared().remove(QStringLiteral("thumbnailSize"));
    }

    ControllerWindow window;
    FakePreviewBuilder builder;
};

// Holds two builds at the closed gate in turn. The first keeps its id when it moves from the
// current build to the draining set, which is how the test follows it to its end.
TEST_F(CatalogDocumentControllerBuildsTests, ANewBuildReplacesTheRunningOneWhichDrainsUntilItsTaskEnds)
{
    CatalogDocumentController &controller = window.controller;
    controller.saving().startPreviewBuild(window.session().items(), true);
    const std::optional<Uuid> first = controller.saving().previewBuildID();
    ASSERT_TRUE(first);
    ASSERT_TRUE(controller.saving().previewBuildProgressText());
    EXPECT_TRUE(
        controller.saving().previewBuildProgressText()->startsWith(QStringLiteral("Building Previews")));
    // The fraction is present and zero from the start, not empty: reportProgress is off here, so
    // no report from the builder could have set it.
    EXPECT_EQ(controller.saving().previewBuildProgressFraction(), 0.0);

    // Items of which none can get a preview leave the running build alone.
    BrowserItem nothing;
    // Neither a thumbnail nor a file URL is set, so the list has no candidate and the call must
    // return without touching the running build.
    nothing.id = Uuid::random();
    controller.saving().startPreviewBuild({nothing}, true);
    EXPECT_EQ(controller.saving().previewBuildID(), first);

    controller.saving().startPreviewBuild(window.session().items(), true);
    ASSERT_TRUE(controller.saving().previewBuildID());
    EXPECT_NE(controller.saving().previewBuildID(), first);
    // The first build has been told to stop but its task has not been seen to end, so its id waits
    // here while the new build already owns previewBuildID.
    EXPECT_EQ(controller.saving().drainingPreviewBuildIDs(), std::set<Uuid>{*first});

    // The stopped build's end only leaves the draining set.
    builder.state->result = built(2, 2, 0);
    // A marker for the check below. If the stopped build summarised its result, built(2, 2, 0)
    // would replace it with "Built previews for 2 items".
    window.status.setStatusText(QStringLiteral("before"));
    ASSERT_TRUE(waitUntil([&] { return controller.saving().drainingPreviewBuildIDs().empty(); }));
    // The gate is still closed, so the replacement has not ended and must keep its id.
    EXPECT_TRUE(controller.saving().previewBuildID());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("before"));

    // Now the second build ends without having been stopped. Two ready out of two with none failed
    // gives the short summary, without "of" or "skipped".
    builder.state->released.open();
    settleBackgroundWork();
    EXPECT_FALSE(controller.saving().previewBuildID());
    EXPECT_FALSE(controller.saving().isPreviewBuildRunning());
    EXPECT_FALSE(controller.saving().previewBuildProgressText());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Built previews for 2 items"));
}

// Counts the controller's change signal over one build with a single progress report, which makes
// three: start, progress and end.
TEST_F(CatalogDocumentControllerBuildsTests, EveryProgressChangeIsAnnouncedToTheWindow)
{
    CatalogDocumentController &controller = window.controller;
    int announced = 0;
    QObject::connect(&controller, &CatalogDocumentController::objectWillChange, [&] { ++announced; });
    builder.state->reportProgress = true;
    controller.saving().startPreviewBuild(window.session().items(), true);
    EXPECT_EQ(announced, 1) << "the start";
    // The gate keeps the build from ending, so the count read next holds the start and the
    // progress but cannot include the end.
    ASSERT_TRUE(waitUntil([&] { return controller.saving().previewBuildProgressFraction() == 1.0; }));
    EXPECT_EQ(announced, 2) << "the progress";
    builder.state->released.open();
    settleBackgroundWork();
    EXPECT_FALSE(controller.saving().previewBuildProgressText());
    EXPECT_EQ(announced, 3) << "the end";
}

// Runs one build per table row and compares the status text afterwards. A row that expects
// "before" is one in which the build must leave the status as it was.
TEST_F(CatalogDocumentControllerBuildsTests, OnlyAVisibleBuildThatWasNotCancelledAndOwnsTheStatusSummarises)
{
    struct Case {
        ThumbnailPreviewBuildResult result;
        bool showsProgress;
        bool statusWorking;
        QString expected;
    };
    // The counts come from the prepared result, not from the window's two items, so even the row
    // with zero items does start a build. Ten items with eight ready and two failed give "8 of 10
    // items; skipped 2", and a single item takes the singular. The last two rows stay quiet, one
    // for a silent build and one because the status is marked as working.
    const std::vector<Case> cases{
        {built(10, 8, 2), true, false, QStringLiteral("Built previews for 8 of 10 items; skipped 2")},
        {built(1, 1, 0), true, false, QStringLiteral("Built previews for 1 item")},
        {built(0, 0, 0), true, false, QStringLiteral("No previews needed")},
        {built(2, 2, 0), false, false, QStringLiteral("before")},
        {built(2, 2, 0), true, true, QStringLiteral("before")},
    };
    // Opened once for the whole loop, since the gate stays open and each later build runs straight
    // through.
    builder.state->released.open();
    builder.state->reportProgress = true;
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.expected.toStdString());
        builder.state->result = testCase.result;
        window.status.setStatusText(QStringLiteral("before"));
        // Set before the build starts, so that in the last row the status already belongs to other
        // work when the build ends.
        window.status.setIsWorking(testCase.statusWorking);
        window.controller.saving().startPreviewBuild(window.session().items(), testCase.showsProgress);
        // Checked before the work is settled: a silent build must show no text while it runs
        // either, although the builder does report progress.
        if (!testCase.showsProgress) {
            EXPECT_FALSE(window.controller.saving().previewBuildProgressText());
        }
        settleBackgroundWork();
        EXPECT_EQ(window.status.statusText(), testCase.expected);
        EXPECT_FALSE(window.controller.saving().previewBuildProgressText());
        // The text and the fraction are separate values, and both must be empty again after a
        // build, whether or not it was shown.
        EXPECT_FALSE(window.controller.saving().previewBuildProgressFraction());
    }
    window.status.setIsWorking(false);
}

// First checks which items reach the builder and in what state, then which pixel size goes with
// them. The gate stays open, so each build is complete after settling.
TEST_F(CatalogDocumentControllerBuildsTests, CandidatesPixelSizesAndMissingOriginals)
{
    testing::TemporaryDirectory directory;
    const QString present = QString::fromStdString((directory / "present.jpg").string());
    // Creates an empty file, which is enough because the builder here never reads it. The
    // temporary object closes it again at the end of the statement.
    QFile(present).open(QIODevice::WriteOnly);
    BrowserItem onDisk;
    onDisk.id = Uuid::random();
    onDisk.fileURL = QUrl::fromLocalFile(present);
    onDisk.originalStatus = BrowserItemOriginalStatus::available;
    // Claims to be available although its file does not exist. Its thumbnail bytes keep it in the
    // list, but it must reach the builder marked offline.
    BrowserItem unreachable = previewableItem(QStringLiteral("gone.jpg"));
    unreachable.fileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/gone.jpg"));
    unreachable.originalStatus = BrowserItemOriginalStatus::available;
    // Copies the item on disk, file URL included, but is marked offline and has no thumbnail. It
    // is left out even though the file exists, so the status counts here and not the disk.
    BrowserItem offlineWithoutThumbnail = onDisk;
    offlineWithoutThumbnail.id = Uuid::random();
    offlineWithoutThumbnail.originalStatus = BrowserItemOriginalStatus::offline;
    window.session().setItems({onDisk, unreachable, offlineWithoutThumbnail});

    builder.state->released.open();
    builder.state->result = built(2, 1, 1);
    // Names the item whose file does exist, so the check on the session below can pass only if the
    // builder's answer is passed on.
    builder.state->result.missingOriginalFileItemIDs = {onDisk.id};
    window.controller.saving().startPreviewBuild(window.session().items(), false);
    settleBackgroundWork();
    // A single run with two of the three items, in the session's order.
    ASSERT_EQ(builder.state->runs.size(), 1u);
    const auto &candidates = builder.state->runs.front();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(candidates[1].id, unreachable.id);
    // Only the item handed to the builder is compared here: its status was changed from available
    // to offline on the way.
    EXPECT_EQ(candidates[1].originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(window.session().observedMissingOriginalItemIDs(), std::unordered_set<Uuid>{onDisk.id});

    // Stored "thumbnailSize" points to the pixel size the build asks for.
    for (const auto &[stored, pixels] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("100"), 180}, {QStringLiteral("1000"), 960}, {QStringLiteral("large"), 240},
             {QStringLiteral("200.5"), 240}, {QStringLiteral("300"), 480}}) {
        // The stored text is turned into a point size first and then into pixels. 100 is raised to
        // 120 points and gives 180, and 1000 is lowered to 640 and gives 960. "large" and "200.5"
        // end at 240, the same as with no setting. 300 gives 480 and not 450, so pixels are not
        // simply one and a half times the stored number.
        UserDefaults::shared().setString(QStringLiteral("thumbnailSize"), stored);
        window.controller.saving().startPreviewBuild({unreachable}, false);
        settleBackgroundWork();
        // The builder's records grow with each build in this test, so the last entry belongs to
        // the build just settled.
        EXPECT_EQ(builder.state->pixelSizes.back(), pixels) << stored.toStdString();
    }
    // With no stored value the build asks for 240 pixels, which matches the default of 160 points
    // below.
    UserDefaults::shared().remove(QStringLiteral("thumbnailSize"));
    window.controller.saving().startPreviewBuild({unreachable}, false);
    settleBackgroundWork();
    EXPECT_EQ(builder.state->pixelSizes.back(), 240);
    // The point size alone, without a build: 100 is below the smallest size and becomes 120, 1000
    // is above the largest and becomes 640, and no value gives 160.
    EXPECT_EQ(previewBuildPointSize(QStringLiteral("100")), 120);
    EXPECT_EQ(previewBuildPointSize(QStringLiteral("1000")), 640);
    EXPECT_EQ(previewBuildPointSize(std::nullopt), 160);
}

// A reopen whose items lack a catalog thumbnail and whose originals are gone starts no build, and
// so reports no "Built previews for 0 of 2 items; skipped 2".
TEST_F(CatalogDocumentControllerBuildsTests, ItemsWithNothingToBuildFromStartNoBuild)
{
    // These items say they are available, but their folder does not exist and they carry no
    // thumbnail, so neither source for a preview is left.
    std::vector<BrowserItem> gone;
    for (const char *name : {"a.jpg", "b.jpg"}) {
        BrowserItem item;
        item.id = Uuid::random();
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/") + QString::fromLatin1(name));
        item.originalStatus = BrowserItemOriginalStatus::available;
        gone.push_back(item);
    }
    window.session().setItems(gone);
    window.status.setStatusText(QStringLiteral("before"));
    // With the gate open, a build started by mistake would run to its end and appear in the
    // builder's runs, so the empty list below means that none was started.
    builder.state->released.open();
    window.controller.saving().startPreviewBuild(window.session().items(), true);
    settleBackgroundWork();
    EXPECT_TRUE(builder.state->runs.empty());
    EXPECT_FALSE(window.controller.saving().previewBuildProgressText());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("before"));
}

// Follows the builds around two saves of a package that another writer holds. The gate stays
// closed until the end, so a build's id changes only when the controller stops or replaces it.
TEST_F(CatalogDocumentControllerBuildsTests, ASaveStopsAVisibleBuildAndAFailedSaveStartsASilentOne)
{
    testing::TemporaryDirectory directory;
    const QUrl package = QUrl::fromLocalFile(QString::fromStdString((directory / "Locked.plk").string()));
    window.session().setSavedCatalogURL(package);
    // Kept open on the same package while the save runs, which then ends in the "Could not save"
    // text.
    CatalogSaveArtifacts otherWriter(package);

    window.controller.saving().startPreviewBuild(window.session().items(), true);
    const std::optional<Uuid> visible = window.controller.saving().previewBuildID();
    window.controller.saving().saveCatalog();
    // Only compared as different, because the visible build is gone at this point and there need
    // not be a new one yet.
    EXPECT_NE(window.controller.saving().previewBuildID(), visible);
    EXPECT_TRUE(window.controller.saving().drainingPreviewBuildIDs().count(*visible));
    EXPECT_FALSE(window.controller.saving().previewBuildProgressText());
    // The save ends later than the call that starts it, so its status text and the build that
    // follows it can be read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return !window.controller.saving().isSavingCatalog(); }));
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Could not save Locked.plk: ")));
    // An id without progress text is the mark of a silent build: one is running, but the window
    // shows nothing of it.
    ASSERT_TRUE(window.controller.saving().previewBuildID());
    EXPECT_FALSE(window.controller.saving().previewBuildProgressText());

    // A silent build gives the save no way.
    const std::optional<Uuid> silent = window.controller.saving().previewBuildID();
    // The save before this one moved the visible build to the draining set. The silent build must
    // keep its id instead.
    window.controller.saving().saveCatalog();
    EXPECT_EQ(window.controller.saving().previewBuildID(), silent);
    // The build is released and all work settled before the other writer finishes, so the package
    // stays held until the second save is over.
    builder.state->released.open();
    settleBackgroundWork();
    otherWriter.finish();
}

// Replaces the export presenter with one that stores the sources it is given. The items have
// ratings 1, 3 and 1, so a view of one star holds the first and the third.
class CatalogDocumentControllerExportTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Adds one entry per call, so the size of shown tells how often an export got as far as
        // being presented.
        window.controller.saving().setCollectionExportPresenter(
            [this](std::vector<CollectionExportSource> sources) { shown.push_back(std::move(sources)); });
        for (int rating : {1, 3, 1}) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("r%1.jpg").arg(rating);
            item.rating = rating;
            items.push_back(item);
        }
        window.session().setItems(items);
    }

    ControllerWindow window;
    std::vector<BrowserItem> items;
    std::vector<std::vector<CollectionExportSource>> shown;
};

// Checks the name a view gets from its facet, including the fallbacks used when a facet has no
// usable name of its own.
TEST_F(CatalogDocumentControllerExportTests, ViewTitlesFollowTheirFacets)
{
    using Kind = SidebarFacet::Kind;
    CatalogSmartSet smartSet;
    smartSet.id = Uuid::random();
    smartSet.name = "Favourites";
    // Only this set is known to the session. Its id gives its own name, while a random id falls
    // back to "Smart Set".
    window.session().setSmartSets({smartSet});
    // A folder is named by its last path part, ignoring the closing slash, and a part made of
    // spaces gives "Folder". Only a rating of 1 takes the singular, so 0 gives "0 Stars". The bars
    // in a nested set's path become " - ".
    const std::vector<std::pair<SidebarFacet, QString>> cases{
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/Photos/2019 Rome/")), QStringLiteral("2019 Rome")},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/Photos/  ")), QStringLiteral("Folder")},
        {SidebarFacet::withText(Kind::keyword, QStringLiteral("night")), QStringLiteral("night")},
        {SidebarFacet::rating(1), QStringLiteral("1 Star")},
        {SidebarFacet::rating(3), QStringLiteral("3 Stars")},
        {SidebarFacet::rating(0), QStringLiteral("0 Stars")},
        {SidebarFacet::smartCatalogSet(smartSet.id), QStringLiteral("Favourites")},
        {SidebarFacet::smartCatalogSet(Uuid::random()), QStringLiteral("Smart Set")},
        {SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Travel|2019|Rome")),
         QStringLiteral("Travel - 2019 - Rome")},
        {SidebarFacet::of(Kind::catalog), QStringLiteral("Catalog")},
        {SidebarFacet::of(Kind::offlineMedia), QStringLiteral("Missing Originals")},
        {SidebarFacet::of(Kind::nonAIMedia), QStringLiteral("Non-AI Media")},
    };
    for (const auto &[facet, title] : cases)
        EXPECT_EQ(window.controller.saving().currentViewTitle(facet), title);
}

// Exports with a filter and a selection, then with neither a selection nor a view offered, then
// during a save, and last from a context facet.
TEST_F(CatalogDocumentControllerExportTests, TheCurrentViewAndTheSelectionAreOffered)
{
    window.browser.filters().setActiveSidebarFacet(SidebarFacet::rating(1));
    // Picks the third and second items, but the second has three stars and is hidden by the
    // one-star view, so only the third may be offered.
    window.browser.selection().setSelectedItemIDs({items[2].id, items[1].id});
    window.browser.selection().setSelectedItemID(std::nullopt);
    window.controller.saving().exportCollection(false);
    ASSERT_EQ(shown.size(), 1u);
    const auto &sources = shown.front();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].id, QStringLiteral("current"));
    EXPECT_EQ(sources[0].name, QStringLiteral("1 Star"));
    ASSERT_EQ(sources[0].items.size(), 2u);
    EXPECT_EQ(sources[0].items[0].id, items[0].id);
    // A filtered view has no presentation order of its own, so this stays empty; a saved slideshow
    // fills it.
    EXPECT_FALSE(sources[0].orderedPresentationEntries);
    // Only what the view shows of the selection, in the view's order.
    EXPECT_EQ(sources[1].id, QStringLiteral("selection"));
    EXPECT_EQ(sources[1].name, QStringLiteral("Selection"));
    ASSERT_EQ(sources[1].items.size(), 1u);
    EXPECT_EQ(sources[1].items[0].id, items[2].id);

    window.browser.selection().setSelectedItemIDs({});
    window.browser.selection().setSelectedItemID(std::nullopt);
    // With true the current view is not offered, although it still has two items. The selection is
    // empty too, and the presenter is still called, with an empty list.
    window.controller.saving().exportCollection(true);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown.back().empty());

    // While the saving flag is set both export calls must return without presenting anything and
    // without a status message, so the count stays at two.
    window.controller.saving().setSavingCatalog(true);
    window.status.setStatusText(QStringLiteral("before"));
    window.controller.saving().exportCollection(false);
    window.controller.saving().exportCollectionFromContext(SidebarFacet::rating(3));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("before"));
    window.controller.saving().setSavingCatalog(false);

    // The context facet is used instead of the active filter: the window still shows one star, but
    // the source holds the single item with three.
    window.controller.saving().exportCollectionFromContext(SidebarFacet::rating(3));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back().front().id, QStringLiteral("context"));
    EXPECT_EQ(shown.back().front().items.size(), 1u);
}

// Separates what a presentation exports as items from the entries it plays: repeated items are
// exported once, but their repeated entries stay.
TEST_F(CatalogDocumentControllerExportTests, APresentationIsNamedByItsGroupAndExportsEachItemOnce)
{
    SavedSlideshow presentation;
    presentation.id = Uuid::random();
    presentation.title = QStringLiteral("Rome");
    // The spaces around the parts and the closing slash must disappear, which gives "Trips/2024"
    // in front of the title.
    presentation.groupPath = QStringLiteral(" Trips / 2024 /");
    // Four entries: the first item twice, the second once, and an id that no item has. That makes
    // two distinct items, three resolved entries and one unresolved.
    for (const Uuid &itemID : {items[0].id, items[1].id, items[0].id, Uuid::random()})
        presentation.items.push_back(SavedSlideshowItem{Uuid::random(), itemID, std::nullopt, std::nullopt, std::nullopt});
    SavedSlideshow ungrouped = presentation;
    ungrouped.id = Uuid::random();
    // Every part of this path is blank, so no group remains and the name is the title alone.
    ungrouped.groupPath = QStringLiteral(" / /");
    window.session().setSavedSlideshows({presentation, ungrouped});

    const auto source = window.controller.saving().presentationExportSource(presentation.id, false);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->id, QString::fromStdString(presentation.id.uuidString()));
    EXPECT_EQ(source->name, QStringLiteral("Trips/2024/Rome"));
    ASSERT_EQ(source->items.size(), 2u);
    EXPECT_EQ(source->items[0].id, items[0].id);
    EXPECT_EQ(source->items[1].id, items[1].id);
    ASSERT_TRUE(source->orderedPresentationEntries);
    EXPECT_EQ(source->orderedPresentationEntries->size(), 3u);
    EXPECT_EQ(source->unresolvedEntryCount, 1);
    EXPECT_EQ(window.controller.saving().presentationExportSource(ungrouped.id, false)->name,
              QStringLiteral("Rome"));
    // An id that belongs to no saved slideshow gives no source rather than an empty one.
    EXPECT_FALSE(window.controller.saving().presentationExportSource(Uuid::random(), false));

    // The whole catalog exports every presentation, keeping the entries of exported items.
    const auto [presentations, unresolved] = window.controller.saving().contextExportPresentations(
        SidebarFacet::of(SidebarFacet::Kind::catalog), {items[0].id});
    // Only the first item is exported. Each presentation keeps that item's two entries and loses
    // the second item's entry and the unknown one. Two lost in each of two presentations makes the
    // four unresolved, so an item left out of the export counts like one that does not exist.
    ASSERT_EQ(presentations.size(), 2u);
    EXPECT_EQ(presentations[0].items.size(), 2u);
    EXPECT_EQ(unresolved, 4);
    EXPECT_TRUE(window.controller.saving()
                    .contextExportPresentations(SidebarFacet::rating(1), {items[0].id})
                    .first.empty());

    // An active slideshow takes the place of the filtered view as the first source offered, under
    // its group path and title.
    window.browser.filters().setActiveSavedSlideshowID(presentation.id);
    window.controller.saving().exportCollection(false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().front().name, QStringLiteral("Trips/2024/Rome"));
}

} // namespace
} // namespace pondlark
