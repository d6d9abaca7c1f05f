// What the browser recomputes after a catalog changes, off the main thread, keeping only the newest
// result: the derived caches, the availability refresh, smart-set membership and semantic ranks.
#include "browser/CatalogBrowserModel.h"
#include "browser/DerivedItemCaches.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "diagnostics/ApplicationLog.h"
#include "originals/OriginalAvailabilityRefresh.h"
#include "platform/UserDefaults.h"
#include "search/BrowserSearchPlan.h"
#include "search/PackageSideRows.h"
#include "search/SemanticImageIndexer.h"
#include "search/SigLIP2Encoders.h"
#include "thumbnails/IndexWorkerPool.h"

#include "app/items/ItemFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

using Status = BrowserItemOriginalStatus;

using testing::settleBackgroundWork;
using testing::waitUntil;

// Returns the log lines with the tag that were written after a byte offset. Tests take the offset
// from logSize() just before the action, so lines left by earlier work do not count. A log that
// cannot be opened gives an empty list.
QStringList logLinesSince(qint64 offset, const QString &tag)
{
    QFile file(indexingLogURL());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // The offset counts bytes, so the seek has to come before the text is decoded; an index into
    // the decoded string would be off after any non-ASCII character.
    file.seek(offset);
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.contains(tag))
            lines.push_back(line);
    }
    return lines;
}

qint64 logSize()
{
    // QFileInfo reports 0 for a file that does not exist, so a log created later is read from its
    // start.
    return QFileInfo(indexingLogURL()).size();
}

// Holds one window's model over a session, a status line and settings of its own. Work started by
// the model finishes on later turns of the event loop, so tests check the immediate state first,
// then wait for an idle condition, then check the outcome.
class BrowserHookTest : public ::testing::Test {
protected:
    // The settings live in the temporary directory, so a mode that one test switches on is not
    // seen by the next.
    BrowserHookTest() : defaults(pathOf("settings.ini")) {}

    void SetUp() override
    {
        // Progress texts group digits by locale; with another default, "1,200" could be written
        // with a different separator and the text checks would fail.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
        model->setSession(session);
    }
    void TearDown() override
    {
        // The model goes before the wait, so that results still on their way find no window to
        // apply themselves to.
        model.reset();
        // Late results of this test's background work must not reach the next one.
        settleBackgroundWork();
    }

    QString pathOf(const std::string &name) const { return QString::fromStdString((directory / name).string()); }
    // The unnamed stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned.
    QString write(const std::string &name, const std::string &bytes = "x") const
    {
        std::ofstream(directory / name, std::ios::binary) << bytes;
        return pathOf(name);
    }
    // The title is set to the file name because shownTitles() reports titles, which lets a test
    // name the files it expects.
    static BrowserItem item(const QString &path, Status status = Status::available)
    {
        BrowserItem result = testing::itemAt(path);
        result.title = QUrl::fromLocalFile(path).fileName();
        result.originalStatus = status;
        return result;
    }
    // Nothing is written at these paths. The items still say available, so a missing result can
    // come only from a check of the disk.
    std::vector<BrowserItem> missingItems(int count) const
    {
        std::vector<BrowserItem> items;
        for (int index = 0; index < count; ++index)
            items.push_back(item(pathOf("missing-" + std::to_string(index) + ".jpg")));
        return items;
    }
    // Sorted, so that a test compares which items are shown and does not depend on the display
    // order.
    QStringList shownTitles()
    {
        QStringList titles;
        for (const BrowserItem &shown : model->displayed().displayedSnapshot().items)
            titles.push_back(shown.title);
        titles.sort();
        return titles;
    }
    // Becomes true when the newest requested build has landed. Builds it replaced may still be
    // running, which is why tests that read the log also call settleBackgroundWork().
    bool derivedCachesIdle() { return !model->sessionItems().derivedCachesPendingGeneration(); }
    bool refreshIdle() { return !model->scans().hasOriginalFileSizeRefreshTask(); }

    // Members are destroyed in reverse order: the model goes before the session, status and
    // settings it was given, and the directory goes last, after the settings file in it is no
    // longer used.
    testing::TemporaryDirectory directory;
    UserDefaults defaults;
    WindowStatusModel status;
    CatalogDocumentSession session;
    std::unique_ptr<CatalogBrowserModel> model;
};

// MARK: the change hook and the derived caches

TEST_F(BrowserHookTest, ABurstOfEditsBuildsTheCachesOnceAndLogsOneLine)
{
    BrowserItem beach = item(QStringLiteral("/Photos/Trips/beach.jpg"));
    beach.catalogSets = {QStringLiteral("Trips|Summer")};
    beach.labelText = QStringLiteral("Keep");
    session.setItems({beach, item(QStringLiteral("/Photos/hill.png"))});
    session.commitCatalogSetLibrary({QStringLiteral("Archive")});
    // Setting the items and the library may start builds of their own. Waiting here means that the
    // counters and the log offset below are taken with nothing outstanding.
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));

    const qint64 offset = logSize();
    const std::int64_t generation = model->sessionItems().derivedCacheGeneration();
    const std::int64_t sidebar = model->sessionItems().sidebarRevision();
    const std::int64_t change = session.changeRevision();
    for (int edit = 0; edit < 3; ++edit)
        model->noteCatalogChanged();
    // The counters move inside the call, once per edit, while only the last generation is waited
    // for. That is how three edits can lead to a single applied build.
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation + 3);
    EXPECT_EQ(model->sessionItems().derivedCachesPendingGeneration(), generation + 3);
    EXPECT_EQ(model->sessionItems().sidebarRevision(), sidebar + 3);
    EXPECT_EQ(session.changeRevision(), change + 3);
    EXPECT_TRUE(session.hasUnsavedChanges());
    // The old lists stay in place but no longer match the catalog, so callers can tell stale from
    // current while the build runs.
    EXPECT_FALSE(model->sessionItems().derivedItemCachesAreCurrent());
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    // Gives replaced builds time to end as well; one that logged by mistake would otherwise write
    // its line after the log was read.
    settleBackgroundWork();

    const QStringList lines = logLinesSince(offset, QStringLiteral("DERIVED-CACHES"));
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("items=2 incremental=false offMain=true"))) << lines[0].toStdString();
    EXPECT_TRUE(model->sessionItems().derivedItemCachesAreCurrent());
    // The list joins the saved library with the sets found on items: "Archive" is on no item, and
    // "Trips|Summer" is in no library.
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(),
              (QStringList{QStringLiteral("Archive"), QStringLiteral("Trips|Summer")}));
    EXPECT_EQ(model->sessionItems().cachedLabelNames(), QStringList{QStringLiteral("Keep")});
    // The items lie in two folders, /Photos/Trips and /Photos, and no folder library was saved.
    EXPECT_EQ(model->sessionItems().cachedCatalogFolderPaths().size(), 2);
    EXPECT_TRUE(model->sessionItems().isAIMediaCacheReady());
}

TEST_F(BrowserHookTest, EditsOfOtherFieldsJoinTheBuildInFlight)
{
    BrowserItem beach = item(QStringLiteral("/Photos/beach.jpg"));
    beach.catalogSets = {QStringLiteral("Trips")};
    session.setItems({beach});
    model->sessionItems().refreshDerivedCachesIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));

    // The argument says whether a field that feeds the derived lists may have changed. True starts
    // a new build; false lets the edit rely on a build already in flight.
    model->noteCatalogChanged(true);
    const std::int64_t generation = model->sessionItems().derivedCacheGeneration();
    ASSERT_TRUE(model->sessionItems().derivedCachesPendingGeneration());
    for (int keystroke = 0; keystroke < 3; ++keystroke)
        model->noteCatalogChanged(false);
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation) << "no build per keystroke";
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    // The three later edits have not made the result stale: once the build lands, it counts for
    // them too.
    EXPECT_TRUE(model->sessionItems().derivedItemCachesAreCurrent());
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(), QStringList{QStringLiteral("Trips")});

    // A list's field changed after all: the edit builds anew even with a build in flight.
    model->noteCatalogChanged(true);
    model->noteCatalogChanged(true);
    // The generation was read after the first call with true, so the two calls just above account
    // for exactly two more.
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation + 2);
    // A catalog changed behind the hook's back is never taken as built.
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    // The library changes here without a call of the hook that reports it. The call below claims
    // that no list field changed, yet it must build, because the caches no longer match the
    // catalog they were made from.
    session.commitCatalogSetLibrary({QStringLiteral("Archive")});
    model->noteCatalogChanged(false);
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation + 3);
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(),
              (QStringList{QStringLiteral("Archive"), QStringLiteral("Trips")}));
}

// An edit's build reads copies of only some fields of each item: what it makes must be what the
// whole items make.
TEST_F(BrowserHookTest, AnEditsBuildMakesWhatTheWholeItemsMake)
{
    BrowserItem beach = item(QStringLiteral("/Photos/Trips/beach.jpg"));
    // The item spells the set in lower case while the library below has "Trips|Summer". The two
    // must merge into one entry, with the library's spelling kept.
    beach.catalogSets = {QStringLiteral("trips|summer"), QStringLiteral("Album 10")};
    beach.colorLabel = ColorLabel::green;
    beach.keywords = {QStringLiteral("sea")};
    BrowserItem heron = item(QStringLiteral("/Art/heron.png"));
    heron.labelText = QStringLiteral("Keep");
    heron.colorLabel = ColorLabel::red;
    BrowserItemMetadata generated;
    generated.digitalSourceType = QStringLiteral("TRAINEDALGORITHMICMEDIA");
    generated.aiPrompt = QStringLiteral("a heron at dawn");
    heron.metadata = generated;
    // This item has no file location, so the build also has to cope with an item that belongs to
    // no folder.
    BrowserItem plain;
    plain.id = Uuid::random();
    plain.catalogSets = {QStringLiteral("Album 9")};
    session.setItems({beach, heron, plain});
    session.commitCatalogSetLibrary({QStringLiteral("Trips|Summer"), QStringLiteral("Archive")});
    model->noteCatalogChanged();
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    settleBackgroundWork();

    // The reference result is made directly on this thread from the complete items. Saved paths go
    // in before the items, so that the library's spelling is there first when an item names the
    // same set.
    DerivedItemCaches whole;
    whole.addSavedPaths(session.catalogSetLibrary(), session.catalogFolderLibrary());
    whole.addItems(session.items());
    ASSERT_TRUE(model->sessionItems().derivedItemCaches());
    EXPECT_EQ(*model->sessionItems().derivedItemCaches(), whole);
    // The order is by number within the name, Album 9 before Album 10, where a plain text
    // comparison would put Album 10 first.
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(),
              (QStringList{"Album 9", "Album 10", "Archive", "Trips|Summer"}));
    // The expected set applies itemCountsAsAIMedia to the full items, so a field of that rule left
    // out of the build's copies would show as a difference.
    std::unordered_set<Uuid> aiMedia;
    for (const BrowserItem &each : session.items()) {
        if (itemCountsAsAIMedia(each))
            aiMedia.insert(each.id);
    }
    EXPECT_EQ(model->sessionItems().cachedAIMediaItemIDs(), aiMedia);
}

// A catalog that shrinks and grows again leaves no entry of the items gone behind in the derived
// lists, nor misses the items added, and a build from scratch makes the same lists.
TEST_F(BrowserHookTest, BuildsFollowTheCatalogDownAndUp)
{
    BrowserItem beach = item(QStringLiteral("/Photos/Trips/beach.jpg"));
    beach.catalogSets = {QStringLiteral("Trips")};
    beach.labelText = QStringLiteral("Keep");
    BrowserItem heron = item(QStringLiteral("/Art/heron.png"));
    heron.catalogSets = {QStringLiteral("Birds")};
    const std::vector<BrowserItem> both{beach, heron};
    // Replaces the catalog, reports the change and waits for the build. It returns the wait's
    // result so that the caller can assert it; an ASSERT inside a lambda would leave only the
    // lambda.
    const auto buildFor = [&](std::vector<BrowserItem> items) {
        session.setItems(std::move(items));
        model->noteCatalogChanged();
        return waitUntil([&] { return derivedCachesIdle(); });
    };
    ASSERT_TRUE(buildFor(both));
    ASSERT_TRUE(buildFor({heron}));
    // A reference into the model's current caches, used only until the next build, which may put
    // another object in their place.
    const DerivedItemCaches &caches = *model->sessionItems().derivedItemCaches();
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(), QStringList{QStringLiteral("Birds")});
    EXPECT_TRUE(model->sessionItems().cachedLabelNames().isEmpty());
    // Only heron is left, so the folder index must count one item and not still hold beach.
    EXPECT_EQ(caches.folderItemIndex.indexedItemCount, 1);
    EXPECT_EQ(model->sessionItems().cachedAIMediaItemIDs().size(), 0U);

    ASSERT_TRUE(buildFor(both));
    EXPECT_EQ(model->sessionItems().cachedCatalogSetPaths(),
              (QStringList{QStringLiteral("Birds"), QStringLiteral("Trips")}));
    EXPECT_EQ(model->sessionItems().cachedLabelNames(), QStringList{QStringLiteral("Keep")});
    // A copy, not a reference: the rebuild below may replace the object, and the comparison needs
    // the state from before it.
    const DerivedItemCaches grown = *model->sessionItems().derivedItemCaches();
    model->sessionItems().invalidateDerivedCaches();
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    EXPECT_EQ(*model->sessionItems().derivedItemCaches(), grown);
}

TEST_F(BrowserHookTest, InvalidatingRebuildsAndAGoneModelLogsNothing)
{
    session.setItems({item(QStringLiteral("/Photos/a.jpg"))});
    model->sessionItems().refreshDerivedCachesIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    const std::int64_t generation = model->sessionItems().derivedCacheGeneration();
    model->sessionItems().refreshDerivedCachesIfNeeded();
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation) << "an unchanged catalog builds nothing";
    // Invalidating builds even though the catalog is unchanged, where the refresh just above did
    // nothing.
    model->sessionItems().invalidateDerivedCaches();
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation + 1);
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));

    const qint64 offset = logSize();
    // Starts a build and drops the model at once, so the build ends with nobody to receive it. It
    // must then leave no log line, since a line stands for a result that was applied.
    model->noteCatalogChanged();
    model.reset();
    settleBackgroundWork();
    EXPECT_TRUE(logLinesSince(offset, QStringLiteral("DERIVED-CACHES")).isEmpty());
}

TEST_F(BrowserHookTest, ImportBatchesUpdateTheCachesIncrementallyOnlyFromCurrentCaches)
{
    session.setItems({item(QStringLiteral("/Photos/a.jpg"))});
    model->sessionItems().refreshDerivedCachesIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));

    const std::int64_t sidebar = model->sessionItems().sidebarRevision();
    const std::int64_t generation = model->sessionItems().derivedCacheGeneration();
    // An empty batch without folders is no change: no new revision, no build and no view sync.
    model->sessionItems().noteItemsAppended({}, {}, true);
    EXPECT_EQ(model->sessionItems().sidebarRevision(), sidebar);
    EXPECT_EQ(model->sessionItems().derivedCacheGeneration(), generation);
    EXPECT_FALSE(model->sessionItems().isImportViewSyncPending());

    // Adds two items and a folder the way an import does. The session is changed first and
    // noteItemsAppended() called last, as it works on a catalog that already holds the batch.
    auto appendBatch = [&](const QString &folder) {
        // Read before the session changes, because the append itself makes the caches differ from
        // the catalog. The value says whether they were complete up to this batch, which is what
        // allows adding only the batch.
        const bool current = model->sessionItems().derivedItemCachesAreCurrent();
        std::vector<BrowserItem> batch{item(folder + QStringLiteral("/b.jpg")), item(folder + QStringLiteral("/c.jpg"))};
        std::vector<BrowserItem> all = session.items();
        all.insert(all.end(), batch.begin(), batch.end());
        session.setItems(std::move(all));
        QStringList folders = session.catalogFolderLibrary();
        folders.push_back(folder);
        session.commitCatalogFolderLibrary(folders);
        model->sessionItems().noteItemsAppended(batch, {folder}, current);
    };
    qint64 offset = logSize();
    appendBatch(QStringLiteral("/Imports/One"));
    EXPECT_TRUE(model->sessionItems().isImportViewSyncPending());
    // The caches already carry the key of the enlarged catalog right after the call, before the
    // build has been waited for. A refresh in between therefore sees no reason to start a full
    // build.
    EXPECT_TRUE(model->sessionItems().derivedMetadataCacheSourceKey() == model->sessionItems().currentCacheSourceKey());
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    QStringList lines = logLinesSince(offset, QStringLiteral("DERIVED-CACHES"));
    ASSERT_EQ(lines.size(), 1);
    // One item from the start and two from the batch make three; the line also says that they were
    // added to the existing lists.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("items=3 incremental=true"))) << lines[0].toStdString();
    EXPECT_TRUE(model->sessionItems().cachedCatalogFolderPaths().contains(QStringLiteral("/Imports/One")));

    // A batch while a build is outstanding takes the full path.
    model->noteCatalogChanged();
    // The offset is taken after the edit has started its build. That build is overtaken by the
    // batch and logs nothing, so one line remains, for the full build of 3 + 2 = 5 items.
    offset = logSize();
    appendBatch(QStringLiteral("/Imports/Two"));
    ASSERT_TRUE(waitUntil([&] { return derivedCachesIdle(); }));
    settleBackgroundWork();
    lines = logLinesSince(offset, QStringLiteral("DERIVED-CACHES"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("items=5 incremental=false"))) << lines[0].toStdString();
}

TEST_F(BrowserHookTest, ABulkImportBatchExtendsTheUnfilteredViewInsteadOfRebuildingIt)
{
    std::vector<BrowserItem> items{item(QStringLiteral("/Photos/a.jpg")), item(QStringLiteral("/Photos/b.jpg"))};
    session.setItems(items);
    model->setBulkImporting(true);
    // Reading the snapshot is what computes the view. Without it there would be nothing to extend,
    // and the counts below would start from an empty cache.
    ASSERT_EQ(model->displayed().displayedSnapshot().items.size(), 2U);
    const std::int64_t rebuilds = model->displayed().displayedItemsCache().rebuildCount();
    const std::vector<BrowserItem> batch{item(QStringLiteral("/Imports/c.jpg"))};
    items.insert(items.end(), batch.begin(), batch.end());
    // Taken before the items are committed, for the same reason as in the import test above:
    // afterwards the caches no longer match the catalog.
    const bool current = model->sessionItems().derivedItemCachesAreCurrent();
    // A bulk batch is stored without its commit, whose subscribers would re-derive the sizes and
    // so move the displayed key.
    session.setSuppressesItemsCommit(true);
    model->commitItems(items);
    // Lifted again straight away, so that later commits reach their subscribers.
    session.setSuppressesItemsCommit(false);
    model->sessionItems().noteItemsAppended(batch, {QStringLiteral("/Imports")}, current);
    EXPECT_EQ(model->displayed().displayedItemsCache().extensionCount(), 1);
    EXPECT_EQ(model->displayed().displayedSnapshot().items.size(), 3U);
    // The rebuild counter also counts an extension. A rise of one together with one extension
    // means that no full computation came on top.
    EXPECT_EQ(model->displayed().displayedItemsCache().rebuildCount(), rebuilds + 1) << "the extension, and no recomputation";
    model->setBulkImporting(false);
}

// The import's commit into a catalog that is already shown: the view computed before the import
// is extended when it lists the items in storage order, as the bulk view does, and recomputed when
// it sorts them otherwise; a new Last Import leaves the whole catalog's view alone.
TEST_F(BrowserHookTest, AnImportIntoAShownCatalogExtendsItsViewWhenItShowsStorageOrder)
{
    // The sort key, and whether a view shown with it can be extended by appending the new items.
    struct Case {
        BrowserSortKey sortKey;
        bool extended;
    };
    for (const Case &test : {Case{BrowserSortKey::manual, true}, Case{BrowserSortKey::fileName, false}}) {
        SCOPED_TRACE(int(test.sortKey));
        // Stored as b, then a, so that storage order and file name order differ; with a first,
        // both sort keys would give the same list.
        std::vector<BrowserItem> items{item(QStringLiteral("/Photos/b.jpg")), item(QStringLiteral("/Photos/a.jpg"))};
        session.setItems(items);
        model->displayed().setSortKey(test.sortKey);
        // Computes the view with the sort key under test before the import begins, so the import
        // meets a view that is already shown.
        ASSERT_EQ(model->displayed().displayedSnapshot().items.size(), 2U);
        const std::int64_t extensions = model->displayed().displayedItemsCache().extensionCount();
        const std::int64_t rebuilds = model->displayed().displayedItemsCache().rebuildCount();

        // Bulk mode starts only after the view was read. For the manual key that view already has
        // the bulk order and can be kept; for the file name key it has to be computed again.
        model->setBulkImporting(true);
        const std::vector<BrowserItem> batch{item(QStringLiteral("/Imports/c.jpg"))};
        items.insert(items.end(), batch.begin(), batch.end());
        session.setSuppressesItemsCommit(true);
        model->commitItems(items);
        session.setSuppressesItemsCommit(false);
        model->sessionItems().noteItemsAppended(batch, {}, model->sessionItems().derivedItemCachesAreCurrent());
        // The expected flag converts to 1 or 0, so the count rises by one for the manual key and
        // stays put for the file name key.
        EXPECT_EQ(model->displayed().displayedItemsCache().extensionCount(), extensions + int(test.extended));
        LastImportMembership membership;
        membership.record({batch[0].id}, LastImportMembership::Source::drop(), 0);
        // The sidebar is on the whole catalog, so a new Last Import must not count as a reason to
        // compute the view again.
        model->setLastImportMembership(std::move(membership));

        // Either way the bulk view lists the items as stored, the new one last.
        const BrowserDisplayedItemsSnapshot &shown = model->displayed().displayedSnapshot();
        ASSERT_EQ(shown.items.size(), 3U);
        EXPECT_EQ(shown.itemIDs, (std::vector<Uuid>{items[0].id, items[1].id, items[2].id}));
        // The position index has to grow with the list: the appended item is third, at index 2.
        EXPECT_EQ(shown.indexByItemID.at(batch[0].id), 2);
        EXPECT_EQ(model->displayed().displayedItemsCache().rebuildCount(), rebuilds + 1)
            << "one extension or one recomputation, and none for the Last Import";
        model->setBulkImporting(false);
        // Back to storage order, so that the next round does not begin with the sort key of this
        // one.
        model->displayed().setSortKey(BrowserSortKey::manual);
    }

    // A view of the Last Import follows it.
    model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::lastImport));
    // The size before the change is kept so that a view which went on showing the previous Last
    // Import would fail.
    const std::size_t before = model->displayed().displayedSnapshot().items.size();
    LastImportMembership membership;
    membership.record({session.items()[0].id, session.items()[1].id}, LastImportMembership::Source::drop(), 0);
    model->setLastImportMembership(std::move(membership));
    EXPECT_NE(model->displayed().displayedSnapshot().items.size(), before);
    EXPECT_EQ(model->displayed().displayedSnapshot().items.size(), 2U);
}

TEST_F(BrowserHookTest, ImportViewSyncsCoalesceIntoOne)
{
    const std::int64_t sidebar = model->sessionItems().sidebarRevision();
    // Both requests are made without returning to the event loop, so the first is still waiting
    // when the second arrives.
    model->sessionItems().scheduleImportViewSync(30'000'000);
    model->sessionItems().scheduleImportViewSync(30'000'000);
    EXPECT_TRUE(model->sessionItems().isImportViewSyncPending());
    ASSERT_TRUE(waitUntil([&] { return !model->sessionItems().isImportViewSyncPending(); }));
    settleBackgroundWork();
    // At least one, because the sync may move the revision more than once. That no second sync
    // follows is checked by the value staying the same after a further wait.
    EXPECT_GE(model->sessionItems().sidebarRevision(), sidebar + 1);
    const std::int64_t afterSync = model->sessionItems().sidebarRevision();
    settleBackgroundWork();
    EXPECT_FALSE(model->sessionItems().isImportViewSyncPending()) << "no second sync waits";
    EXPECT_EQ(model->sessionItems().sidebarRevision(), afterSync) << "the second request joined the first";
    EXPECT_TRUE(model->sessionItems().searchCacheSourceKey().has_value());
}

TEST_F(BrowserHookTest, AChangedItemDropsAnAIMediaRebuildInFlight)
{
    session.setItems({item(QStringLiteral("/Photos/a.jpg"))});
    // Marks the membership as ready and empty, so that the rebuild started next is the only thing
    // that could replace it.
    model->sessionItems().setCachedAIMediaItemIDs({}, true);
    model->sessionItems().rebuildAIMediaCache();
    ASSERT_TRUE(model->sessionItems().requestedAIMediaCacheBuildID());
    BrowserItem changed = session.items()[0];
    // The running rebuild read the item before this change. Updating one membership therefore
    // cancels the rebuild's request, or its older answer would overwrite the newer one.
    model->sessionItems().updateAIMediaMembership(changed);
    EXPECT_FALSE(model->sessionItems().requestedAIMediaCacheBuildID());
    // This ID belongs to no item, so a rebuild that still landed would remove it from the set.
    const Uuid planted = Uuid::random();
    model->sessionItems().setCachedAIMediaItemIDs({planted}, true);
    settleBackgroundWork();
    EXPECT_TRUE(model->sessionItems().cachedAIMediaItemIDs().contains(planted)) << "the dropped rebuild replaced nothing";
}

// MARK: the availability refresh

TEST_F(BrowserHookTest, WorkerCountAndProgressTexts)
{
    // An empty list still gets one worker, and 256 items are the last count that one worker
    // handles alone.
    EXPECT_EQ(OriginalAvailabilityRefresh::workerCount(0), 1U);
    EXPECT_EQ(OriginalAvailabilityRefresh::workerCount(256), 1U);
    const unsigned many = OriginalAvailabilityRefresh::workerCount(257);
    // From 257 items on, the count follows the processor's threads, kept between 1 and 8. The
    // lower bound matters as well, since the ideal thread count is not promised to be positive.
    EXPECT_EQ(many, static_cast<unsigned>(std::clamp(QThread::idealThreadCount(), 1, 8)));
    EXPECT_EQ(OriginalAvailabilityRefresh::progressText(1200, 5000), QStringLiteral("Checking originals 1,200 of 5,000"));

    OriginalAvailabilityRefresh::Progress progress;
    // The clock's time is passed in, so the reporting interval can be tested with made-up times
    // and no sleeping.
    const auto start = OriginalAvailabilityRefresh::Progress::Clock::now();
    EXPECT_EQ(progress.noteDone(start), 1) << "the first checked original always reports";
    EXPECT_FALSE(progress.noteDone(start + std::chrono::milliseconds(199)));
    // The call at 199 ms reported nothing but was counted, so the next report, at 200 ms, says 3
    // and not 2.
    EXPECT_EQ(progress.noteDone(start + std::chrono::milliseconds(200)), 3);
}

TEST_F(BrowserHookTest, ARefreshRecordsObservationsMissingOriginalsAndSizes)
{
    const QString present = write("present.jpg", "12345");
    // A directory with a photo's name: something exists at the path, but it is no original file.
    // The check must call it unknown rather than available or missing.
    std::filesystem::create_directory(directory / "folder.jpg");
    BrowserItem available = item(present);
    BrowserItem missing = item(pathOf("missing.jpg"));
    BrowserItem folder = item(pathOf("folder.jpg"));
    session.setItems({available, missing, folder});
    const std::int64_t revision = session.availabilityRevision();
    model->displayed().setSortKey(BrowserSortKey::fileSize);
    // Sorting by file size needs sizes that only a check of the disk can supply, so choosing this
    // key starts a refresh.
    model->scans().sortKeyDidChange();
    EXPECT_TRUE(model->scans().isAvailabilityRefreshing());
    // The progress text is set by the call itself, so the window can show 0 of 3 before the first
    // result arrives.
    EXPECT_EQ(model->scans().availabilityProgressText(), QStringLiteral("Checking originals 0 of 3"));
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(), QStringLiteral("Checked 3 originals: 1 missing, 1 unknown"));
    EXPECT_FALSE(model->scans().isAvailabilityRefreshing());
    EXPECT_FALSE(model->scans().availabilityProgressText());
    // All three results reach the session in one commit, which moves the revision by one and not
    // by the number of items.
    EXPECT_EQ(session.availabilityRevision(), revision + 1);
    EXPECT_EQ(session.originalObservations().size(), 3U);
    // The folder is unknown, not missing, so it does not appear here.
    EXPECT_EQ(model->scans().missingOriginalFileItemIDs(), std::unordered_set<Uuid>{missing.id});
    EXPECT_EQ(model->scans().originalFileSizeByItemID().at(available.id), 5);
    // Only the file that was really found counts as accessible; the stored status of available,
    // which all three items have, is not enough.
    EXPECT_EQ(model->scans().cachedOriginalAccessibility(), std::unordered_set<Uuid>{available.id});

    model->displayed().setSortKey(BrowserSortKey::rating);
    model->scans().sortKeyDidChange();
    EXPECT_FALSE(model->scans().isAvailabilityRefreshing()) << "other sort keys start nothing";
}

TEST_F(BrowserHookTest, ManyItemsReportGroupedProgressAndAPlainSummary)
{
    session.setItems(missingItems(1200));
    model->scans().refreshOriginalAvailability(false);
    EXPECT_EQ(model->scans().availabilityProgressText(), QStringLiteral("Checking originals 0 of 1,200"));
    // A second request does not restart the check. It changes the status line only and leaves the
    // running one with its progress.
    model->scans().refreshOriginalAvailability(false);
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Availability refresh is already running; use Stop Refreshing to cancel."));
    EXPECT_EQ(model->scans().availabilityProgressText(), QStringLiteral("Checking originals 0 of 1,200"));
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    // The summary writes 1200 without grouping, while the progress text of the same run writes
    // 1,200.
    EXPECT_EQ(status.statusText(), QStringLiteral("Checked 1200 originals: 1200 missing, 0 unknown"));
    EXPECT_EQ(model->scans().missingOriginalFileItemIDs().size(), 1200U);
}

TEST_F(BrowserHookTest, AnEmptyCatalogChecksNothingAndReplacesTheObservations)
{
    BrowserItem gone = item(pathOf("gone.jpg"));
    session.setItems({gone});
    // Leaves an observation behind first, so that the empty result at the end shows a replacement
    // and not just an untouched start.
    session.recordMissingOriginals({gone});
    session.setItems({});
    model->scans().refreshOriginalAvailability(false);
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(), QStringLiteral("Checked 0 originals: 0 missing, 0 unknown"));
    EXPECT_TRUE(session.originalObservations().empty());
}

TEST_F(BrowserHookTest, StopThenRefreshDropsTheStoppedRefresh)
{
    // Enough items that the first refresh cannot have applied its outcome by the time it is
    // stopped below.
    session.setItems(missingItems(3000));
    const std::int64_t revision = session.availabilityRevision();
    model->scans().refreshOriginalAvailability(false);
    const std::int64_t generation = model->scans().availabilityGeneration();
    model->scans().stopAvailabilityRefresh();
    EXPECT_EQ(status.statusText(), QStringLiteral("Availability refresh cancelled; previous observations retained"));
    // Stopping moves the generation on. Results of the stopped refresh carry the older number and
    // can be told apart from those of the next one, which takes generation + 2.
    EXPECT_EQ(model->scans().availabilityGeneration(), generation + 1);
    EXPECT_FALSE(model->scans().isAvailabilityRefreshing());
    EXPECT_FALSE(model->scans().hasOriginalFileSizeRefreshTask());
    model->scans().refreshOriginalAvailability(false);
    EXPECT_EQ(model->scans().availabilityGeneration(), generation + 2);
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    settleBackgroundWork();
    EXPECT_EQ(status.statusText(), QStringLiteral("Checked 3000 originals: 3000 missing, 0 unknown"));
    EXPECT_EQ(session.availabilityRevision(), revision + 1) << "only the second refresh reached the session";

    // Stop with nothing running still says the observations stay.
    status.setStatusText(QString());
    model->scans().stopAvailabilityRefresh();
    EXPECT_EQ(status.statusText(), QStringLiteral("Availability refresh cancelled; previous observations retained"));
}

// What an open's recovery said stays after a check's outcome until the window has drawn it: also
// when it is drawn while the check runs, as the check began owing it. Drawn, the next outcome
// replaces it; neither a refusal nor a stop wipes one not drawn; another report may.
TEST_F(BrowserHookTest, ACheckKeepsAfterItsOutcomeWhatTheWindowHadNotDrawnWhenItBegan)
{
    session.setItems(missingItems(3));
    const QString restored = QStringLiteral("; restored files from an interrupted unsaved rename");
    const QString checked = QStringLiteral("Checked 3 originals: 3 missing, 0 unknown");
    status.setStatusText(QStringLiteral("Opened Shoot.plk") + restored);
    // Marks the tail of the text as something the window has yet to draw. Until it is reported as
    // shown, later status texts of the check have to carry it.
    status.holdUntilShown(restored);
    model->scans().refreshOriginalAvailability(false);
    // The sentence is drawn while the check runs. Nothing is unshown any more, but the check took
    // the sentence over when it began, so its outcome still ends with it.
    status.noteStatusTextShown(status.statusText());
    EXPECT_TRUE(status.unshownSentences().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(), checked + restored);
    // This check begins after the sentence was drawn, so it takes over nothing and its summary
    // stands alone.
    model->scans().refreshOriginalAvailability(false);
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(), checked);

    status.setStatusText(checked + restored);
    status.holdUntilShown(restored);
    model->scans().refreshOriginalAvailability(false);
    // The second call is refused because the first is running; the refusal is put in front of the
    // sentence and does not replace it.
    model->scans().refreshOriginalAvailability(false);
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Availability refresh is already running; use Stop Refreshing to cancel.") + restored);
    model->scans().stopAvailabilityRefresh();
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Availability refresh cancelled; previous observations retained") + restored);

    // Another report in its place let it go: no check brings it back.
    model->scans().refreshOriginalAvailability(false);
    // A text set from elsewhere replaces the line without the sentence, and that ends the claim to
    // show it, even for the check already running.
    status.setStatusText(QStringLiteral("Renamed 3 original files."));
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(), checked);
}

TEST_F(BrowserHookTest, AnEditDuringTheRefreshKeepsThePreviousObservations)
{
    std::vector<BrowserItem> items = missingItems(2000);
    session.setItems(items);
    // One known observation to begin with, so that keeping the previous ones can be told apart
    // from having none.
    session.recordMissingOriginals({items[0]});
    const auto previous = session.originalObservations();
    model->scans().refreshOriginalAvailability(false);
    // A rating has nothing to do with files, yet the outcome is discarded: the check compares the
    // catalog as a whole, not only the fields it read.
    items[1].rating = 3;
    session.setItems(items);
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Catalog changed during refresh; refresh again for current availability"));
    EXPECT_EQ(session.originalObservations(), previous);
}

TEST_F(BrowserHookTest, AWindowClosedDuringTheRefreshChangesNothing)
{
    session.setItems(missingItems(2000));
    const std::int64_t revision = session.availabilityRevision();
    model->scans().refreshOriginalAvailability(false);
    // The session outlives the model here, so a result that was still applied would show in its
    // revision or its observations.
    model.reset();
    settleBackgroundWork();
    EXPECT_EQ(session.availabilityRevision(), revision);
    EXPECT_TRUE(session.originalObservations().empty());
}

TEST_F(BrowserHookTest, ObservationsOfAnotherLocationOrStatusAreIgnored)
{
    BrowserItem moved = item(pathOf("moved.jpg"));
    BrowserItem restatused = item(pathOf("restatused.jpg"));
    BrowserItem storedOffline = item(pathOf("offline.jpg"), Status::offline);
    BrowserItem sized = item(pathOf("sized.jpg"));
    session.setItems({moved, restatused, storedOffline, sized});
    // The observations carry a location, the item's status at the time, the status found and a
    // size. An observation counts only while its location and earlier status match the item. The
    // first was made at another path and the second when the item was still unknown, so both are
    // ignored; the third fits.
    session.commitOriginalObservations(
        {{moved.id, {QUrl::fromLocalFile(pathOf("else.jpg")), Status::available, Status::offline, std::nullopt}},
         {restatused.id, {restatused.fileURL, Status::unknown, Status::offline, std::nullopt}},
         {sized.id, {sized.fileURL, Status::available, Status::available, 42}}});
    // The offline item has no observation at all; its own stored status makes it missing.
    EXPECT_EQ(model->scans().missingOriginalFileItemIDs(), std::unordered_set<Uuid>{storedOffline.id});
    EXPECT_EQ(model->scans().originalFileSizeByItemID(), (std::unordered_map<Uuid, std::int64_t>{{sized.id, 42}}));
    // Even an item marked available cannot be accessible without a location to look at.
    BrowserItem noLocation = moved;
    noLocation.fileURL.reset();
    EXPECT_TRUE(model->scans().accessibleOriginalItemIDs({noLocation}).empty());
}

// MARK: smart sets

class SmartSetTest : public BrowserHookTest {
protected:
    // The base set-up has to run first, since it makes the model that follows the session. The
    // keywords "Red" and "red " both match the rule "red", because case and outer spaces are
    // ignored; "blue" does not.
    void SetUp() override
    {
        BrowserHookTest::SetUp();
        BrowserItem red = item(QStringLiteral("/Photos/red.jpg"));
        red.keywords = {QStringLiteral("Red")};
        BrowserItem crimson = item(QStringLiteral("/Photos/crimson.jpg"));
        crimson.keywords = {QStringLiteral("red ")};
        BrowserItem blue = item(QStringLiteral("/Photos/blue.jpg"));
        blue.keywords = {QStringLiteral("blue")};
        session.setItems({red, crimson, blue});
        redSet.id = Uuid::random();
        redSet.name = "Red";
        redSet.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Keyword{"red"}}};
        session.commitSmartSets({redSet});
    }
    // Both conditions are needed: a request can be pending before its task exists, and either one
    // alone could look finished too early.
    bool evaluated() { return !model->smartEvaluationPending() && !model->hasSmartEvaluationTask(); }

    CatalogSmartSet redSet;
};

TEST_F(SmartSetTest, PublishesMembersWithTheirCountAndAnswersARepeatFromTheCache)
{
    model->showSmartSet(redSet.id);
    EXPECT_TRUE(model->smartEvaluationPending());
    // The view is empty while it waits, rather than showing the whole catalog or the members of
    // the set before.
    EXPECT_TRUE(shownTitles().isEmpty()) << "nothing while the evaluation is pending";
    EXPECT_FALSE(model->isSmartEvaluationCurrent());
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    EXPECT_EQ(status.statusText(), QStringLiteral("Red: 2 matching items"));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("crimson.jpg"), QStringLiteral("red.jpg")}));
    EXPECT_TRUE(model->isSmartEvaluationCurrent());
    EXPECT_EQ(model->smartEvaluationWorker().evaluationCount(), 1);

    // Leaving the set drops its members at once. Coming back asks with the same key, since neither
    // the catalog nor the set has changed.
    model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_TRUE(model->smartMembershipIDs().empty());
    model->filters().setActiveSidebarFacet(SidebarFacet::smartCatalogSet(redSet.id));
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    EXPECT_EQ(model->smartMembershipIDs().size(), 2U);
    EXPECT_EQ(model->smartEvaluationWorker().evaluationCount(), 1) << "a repeated key comes from the cache";
}

TEST_F(SmartSetTest, ReturningWhileTheEvaluationRunsShowsItsMembers)
{
    model->showSmartSet(redSet.id);
    // Leaves before the first evaluation can deliver, then comes back. The result has to be
    // accepted for the second visit; if leaving discarded it for good, the set would stay pending.
    model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_FALSE(model->smartEvaluationKey());
    model->filters().setActiveSidebarFacet(SidebarFacet::smartCatalogSet(redSet.id));
    EXPECT_TRUE(model->smartEvaluationPending());
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    EXPECT_EQ(model->smartEvaluationKey(), model->currentSmartEvaluationKey());
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("crimson.jpg"), QStringLiteral("red.jpg")}));
    EXPECT_EQ(status.statusText(), QStringLiteral("Red: 2 matching items"));
}

TEST_F(SmartSetTest, AnEditReEvaluatesAndADeletedSetFallsBackToTheCatalog)
{
    model->showSmartSet(redSet.id);
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    std::vector<BrowserItem> items = session.items();
    items[2].keywords = {QStringLiteral("RED")};
    session.setItems(items);
    EXPECT_TRUE(model->smartEvaluationPending());
    // The old members go as soon as the items change, so an outdated membership is not shown
    // meanwhile.
    EXPECT_TRUE(model->smartMembershipIDs().empty());
    // A second edit while the first evaluation runs leads to one more, for the latest key.
    items[0].keywords = {};
    session.setItems(items);
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("blue.jpg"), QStringLiteral("crimson.jpg")}));
    // The first evaluation is the one for opening the set; the two edits add one each. The members
    // follow the second edit: red.jpg lost its keyword, and blue.jpg gained "RED".
    EXPECT_EQ(model->smartEvaluationWorker().evaluationCount(), 3);

    // The set being shown is deleted, so the sidebar moves to the whole catalog and the evaluation
    // key is cleared with it.
    session.commitSmartSets({});
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_TRUE(model->smartMembershipIDs().empty());
    EXPECT_FALSE(model->smartEvaluationKey());
}

TEST_F(SmartSetTest, AnUnsupportedSetShowsNothingAndCountsAsCurrent)
{
    CatalogSmartSet unsupported = redSet;
    unsupported.id = Uuid::random();
    // A match mode this code does not know. The set is kept as it is but not evaluated, and no
    // members are guessed.
    unsupported.matchMode = CatalogSmartSetMatchMode::unknown("most");
    session.commitSmartSets({redSet, unsupported});
    model->showSmartSet(unsupported.id);
    EXPECT_EQ(status.statusText(), QStringLiteral("Unsupported Smart Set — preserved on save, not evaluated"));
    EXPECT_TRUE(shownTitles().isEmpty());
    // There is nothing to wait for, so the empty result counts as current. A bulk import or a
    // running availability refresh, tried below, takes that away even without an evaluation.
    EXPECT_TRUE(model->isSmartEvaluationCurrent());
    model->setBulkImporting(true);
    EXPECT_FALSE(model->isSmartEvaluationCurrent());
    model->setBulkImporting(false);
    model->scans().refreshOriginalAvailability(false);
    EXPECT_FALSE(model->isSmartEvaluationCurrent());
    ASSERT_TRUE(waitUntil([&] { return refreshIdle(); }));
}

TEST_F(SmartSetTest, TheDeferredEvaluationIsQueuedOnceAndOnlyWhenTheKeyMoved)
{
    model->showSmartSet(redSet.id);
    ASSERT_TRUE(waitUntil([&] { return evaluated(); }));
    // Counts requests and not evaluations, so a repeat that the worker answers from its cache
    // would still be noticed.
    const std::int64_t requests = model->smartEvaluationRequestCount();
    model->scheduleSmartEvaluationIfNeeded();
    settleBackgroundWork();
    EXPECT_EQ(model->smartEvaluationRequestCount(), requests) << "an unchanged key queues nothing";

    // Items written without their commit move the key without evaluating, as a view then finds it.
    session.setSuppressesItemsCommit(true);
    std::vector<BrowserItem> items = session.items();
    items[2].keywords = {QStringLiteral("red")};
    session.setItems(items);
    session.setSuppressesItemsCommit(false);
    // Two calls in a row, as when a view is drawn twice; the second finds the evaluation already
    // queued.
    model->scheduleSmartEvaluationIfNeeded();
    model->scheduleSmartEvaluationIfNeeded();
    // evaluated() is still true before the queued call has run, so waiting for it alone would
    // return at once. The request count has to rise first.
    ASSERT_TRUE(waitUntil([&] { return model->smartEvaluationRequestCount() > requests && evaluated(); }));
    EXPECT_EQ(model->smartEvaluationRequestCount(), requests + 1);
    EXPECT_EQ(model->smartMembershipIDs().size(), 3U);
}

// MARK: semantic ranks

class TestEncoder final : public SemanticTextEncoder {
public:
    // Gives words fixed directions: "red" the first axis, "blue" the second and other texts the
    // third, where no stored item has a part. Scores can so be worked out by hand. "fail" stands
    // for a text that cannot be encoded.
    std::optional<std::vector<float>> encode(const QString &text) override
    {
        if (text == u"fail")
            return std::nullopt;
        if (text == u"red")
            return std::vector<float>{1, 0, 0, 0};
        if (text == u"blue")
            return std::vector<float>{0, 1, 0, 0};
        return std::vector<float>{0, 0, 1, 0};
    }
};

// Claims to have a model in either case but hands out an encoder only when told to, which
// separates a model that is absent from one that does not load.
class TestEncoderSource final : public SemanticTextEncoderSource {
public:
    explicit TestEncoderSource(bool loads) : loads_(loads) {}
    bool isBundled() const override { return true; }
    std::shared_ptr<SemanticTextEncoder> load() const override
    {
        // Counted in a const method, hence the mutable member. Tests read it to see that the
        // encoder is reused, or never asked for.
        ++loadCount;
        return loads_ ? std::make_shared<TestEncoder>() : nullptr;
    }
    mutable int loadCount = 0;

private:
    bool loads_;
};

// Adds three items with hand-made embeddings and the test encoder. A test has to call useEncoder()
// to connect them; without it, the model keeps its own encoder source and has no embeddings.
class SemanticRankTest : public BrowserHookTest {
protected:
    void SetUp() override
    {
        BrowserHookTest::SetUp();
        for (const char *name : {"red.jpg", "crimson.jpg", "blue.jpg"})
            items.push_back(item(QStringLiteral("/Photos/") + QLatin1String(name)));
        session.setItems(items);
        packageURL = QUrl::fromLocalFile(pathOf("Catalog.plk"));
        // Unit vectors: red, a reddish one that still passes the threshold, blue.
        cache = SemanticSearchEmbeddingCache{packageURL, QStringLiteral("siglip2-base-patch16-224"), 4, {}, {}, std::nullopt};
        // The second row has length one as 0.36 + 0.64 = 1. Against the query (1, 0, 0, 0) the
        // rows score 1, 0.6 and 0.
        std::vector<std::pair<Uuid, std::vector<float>>> rows{
            {items[0].id, {1, 0, 0, 0}}, {items[1].id, {0.6F, 0, 0, 0.8F}}, {items[2].id, {0, 1, 0, 0}}};
        // Item IDs are random, so the rows are sorted by ID together with their vectors; sorting
        // the IDs alone would pair them with the wrong ones.
        std::sort(rows.begin(), rows.end());
        for (const auto &[id, vector] : rows) {
            cache.itemIDs.push_back(id);
            // The vectors lie end to end in one array, four numbers per ID and in the order of the
            // IDs, so the vector at position n starts at 4n.
            cache.vectors.insert(cache.vectors.end(), vector.begin(), vector.end());
        }
        source = std::make_shared<TestEncoderSource>(true);
    }
    void useEncoder()
    {
        model->semanticRanks().setSemanticTextEncoderSource(source);
        // The catalog's address is set before the cache, which is labelled with the same package;
        // embeddings of another package would not belong to this catalog.
        session.setSavedCatalogURL(packageURL);
        model->semanticRanks().setSemanticEmbeddingCache(std::make_shared<const SemanticSearchEmbeddingCache>(cache));
    }
    void search(const QString &query)
    {
        // The query has to be in the filters first, because runSemanticSearch() takes no argument
        // and works on what they hold.
        model->filters().setSearchQuery(query);
        model->semanticRanks().runSemanticSearch();
    }
    bool searchIdle() { return !model->semanticRanks().hasSemanticSearchTask(); }

    std::vector<BrowserItem> items;
    QUrl packageURL;
    SemanticSearchEmbeddingCache cache;
    std::shared_ptr<TestEncoderSource> source;
};

TEST_F(SemanticRankTest, RefusalsSayWhyOnlyForAnExplicitSearch)
{
    search(QStringLiteral("sem:red"));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search needs the bundled model; this build does not include it"));
    EXPECT_FALSE(model->semanticRanks().hasSemanticSearchTask());
    EXPECT_FALSE(model->semanticRanks().semanticRankQueryText());

    model->semanticRanks().setSemanticTextEncoderSource(source);
    // The prefix is accepted in upper case and with a space after it. With a model present, the
    // next obstacle is reported: the catalog has no saved location.
    search(QStringLiteral("SEM: red car"));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Save the catalog before using semantic search"));
    // With this setting plain words are searched by meaning too. The user did not ask for it
    // explicitly, so the earlier refusal is cleared and no new one is shown.
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true);
    search(QStringLiteral("red"));
    EXPECT_FALSE(model->semanticRanks().semanticSearchStatus()) << "an implicit search fails silently";
    EXPECT_TRUE(model->semanticRanks().semanticRankByItemID().empty());

    const std::int64_t generation = model->semanticRanks().semanticSearchGeneration();
    search(QStringLiteral("sem:is:ai"));
    EXPECT_FALSE(model->semanticRanks().semanticSearchStatus());
    EXPECT_EQ(model->semanticRanks().semanticSearchGeneration(), generation) << "a filter token alone is no meaning search";
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), false);
    // The prefix without any words has nothing to encode, so no task starts.
    search(QStringLiteral("sem:"));
    EXPECT_FALSE(model->semanticRanks().hasSemanticSearchTask());
}

// The window's own encoder source, over a build without model files.
TEST_F(SemanticRankTest, WithoutAModelMeaningModeMatchesKeywordsAndSaysWhy)
{
    const auto shown = [&] { return model->displayed().displayedSnapshot().itemIDs; };
    search(QStringLiteral("sem: red sunset"));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search needs the bundled model; this build does not include it"));
    // Neither word narrows the list: the prefix turned off keyword matching, and no ranks came to
    // replace it, so all three items stay.
    EXPECT_EQ(shown().size(), 3u) << "an explicit search filters nothing by its words";

    defaults.setString(QStringLiteral("searchMode"), QStringLiteral("semantic"));
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true);
    search(QStringLiteral("red"));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search needs the bundled model; this build does not include it — showing "
                             "keyword matches"));
    // Only red.jpg contains the word, in its name; "crimson" does not. The fallback therefore
    // shows real keyword matches and not the whole catalog.
    EXPECT_EQ(shown(), std::vector<Uuid>{items[0].id});
    EXPECT_FALSE(model->semanticRanks().hasSemanticSearchTask());

    // A model that is there but does not load falls back the same way.
    model->semanticRanks().setSemanticTextEncoderSource(std::make_shared<TestEncoderSource>(false));
    session.setSavedCatalogURL(packageURL);
    search(QStringLiteral("blue"));
    // This source says that it has a model, so the failure comes out only when the background task
    // tries to load it, and the test has to wait.
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search is unavailable — showing keyword matches"));
    EXPECT_EQ(shown(), std::vector<Uuid>{items[2].id});
    search(QStringLiteral("sem:blue"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    // An explicit search has no keyword matches to offer, so the status lacks the second half seen
    // above.
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Semantic search is unavailable"));
}

TEST_F(SemanticRankTest, RanksAndStatusTextsWithATestEncoder)
{
    useEncoder();
    search(QStringLiteral("sem:red"));
    // The status and the task are set by the call itself, before any result, so the window can say
    // at once what it is looking for.
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Searching “red”…"));
    EXPECT_TRUE(model->semanticRanks().hasSemanticSearchTask());
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    // Scores of 1 and 0.6 pass and blue.jpg's 0 does not: two matches out of three indexed items.
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Showing 2 semantic matches for “red” from 3 indexed"));
    EXPECT_EQ(model->semanticRanks().semanticRankQueryText(), QStringLiteral("red"));
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID(),
              (std::unordered_map<Uuid, std::int64_t>{{items[0].id, 0}, {items[1].id, 1}}));
    EXPECT_EQ(model->semanticRanks().semanticRankProvenanceByItemID().at(items[1].id), SemanticQueryRanker::ResultProvenance::image);

    // The same trigger again changes nothing.
    const std::int64_t generation = model->semanticRanks().semanticSearchGeneration();
    // Neither the query nor its surroundings changed, so the request is recognised as a repeat and
    // takes no new generation.
    model->semanticRanks().runSemanticSearch();
    EXPECT_EQ(model->semanticRanks().semanticSearchGeneration(), generation);
    EXPECT_FALSE(model->semanticRanks().hasSemanticSearchTask());

    search(QStringLiteral("sem:blue"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Showing 1 semantic match for “blue” from 3 indexed"));
    search(QStringLiteral("sem:green"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    // The encoder puts "green" on an axis where all three vectors are 0, so nothing passes
    // although every item was considered.
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("No semantic matches for “green” among 3 indexed"));

    // Switching the mode reruns the same query.
    defaults.setString(QStringLiteral("searchMode"), QStringLiteral("hybrid"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    EXPECT_GT(model->semanticRanks().semanticSearchGeneration(), generation + 2);

    // The encoder loaded earlier but returns nothing for this text. The image half is lost, and
    // the name and keyword half finds no "fail", hence 0 matches.
    search(QStringLiteral("sem:fail"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search is unavailable — showing 0 file name, keyword and title matches for "
                             "“fail”"))
        << "a hybrid search keeps its metadata half";
    EXPECT_TRUE(model->semanticRanks().semanticRankByItemID().empty());
    // Still one load after several searches, a change of mode and a text that failed to encode.
    EXPECT_EQ(source->loadCount, 1) << "the encoder loads once per window";
}

TEST_F(SemanticRankTest, RanksArrivingAfterTheSearchShowTheirFirstMatch)
{
    useEncoder();
    // Begins on blue.jpg, which the ranks for "red" leave out, so the selection has to move once
    // they arrive.
    model->selection().selectItem(items[2].id);
    // As the window does when the search text changes, before the ranks are there.
    search(QStringLiteral("sem:red"));
    model->selection().updateSelectionForFilters();
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    const auto &shown = model->displayed().displayedSnapshot().itemIDs;
    ASSERT_EQ(shown, (std::vector<Uuid>{items[0].id, items[1].id}));
    // The first match is also the scroll target; otherwise the list could stay at the place of the
    // item that is gone.
    EXPECT_EQ(model->selection().selectedItemID(), items[0].id);
    EXPECT_EQ(model->selection().scrollTargetItemID(), items[0].id);
}

TEST_F(SemanticRankTest, ANewQuerySupersedesTheRunningSearch)
{
    useEncoder();
    search(QStringLiteral("sem:red"));
    const std::int64_t first = model->semanticRanks().semanticSearchGeneration();
    search(QStringLiteral("sem:blue"));
    // The second search replaces the first without waiting for it, status included.
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Searching “blue”…"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    settleBackgroundWork();
    EXPECT_EQ(model->semanticRanks().semanticRankQueryText(), QStringLiteral("blue"));
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID(), (std::unordered_map<Uuid, std::int64_t>{{items[2].id, 0}}));

    // A late outcome of an older search is ignored.
    BrowserSemanticRanks::SemanticSearchOutcome stale{
        {{items[0].id, 0}}, 3, nullptr, {}, nullptr, BrowserSemanticRanks::ImageSide::ranked};
    // Delivered with the generation of the first search. The number no longer fits, so neither its
    // ranks nor its query text replace those of "blue".
    model->semanticRanks().applySemanticOutcome(stale, QStringLiteral("red"), false, first);
    EXPECT_EQ(model->semanticRanks().semanticRankQueryText(), QStringLiteral("blue"));

    model->semanticRanks().clearSemanticRanks();
    EXPECT_TRUE(model->semanticRanks().semanticRankByItemID().empty());
    EXPECT_FALSE(model->semanticRanks().semanticSearchStatus());
}

TEST_F(SemanticRankTest, AnUnindexedCatalogAsksForTheIndex)
{
    model->semanticRanks().setSemanticTextEncoderSource(source);
    session.setSavedCatalogURL(packageURL);
    // A model and a saved address are there, but no embeddings were set and no package was
    // written, so the search ends by asking for the index.
    search(QStringLiteral("sem:red"));
    ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(), QStringLiteral("Build the semantic index first (Catalog ▸ Build Semantic Index)"));
}

TEST_F(SemanticRankTest, ClosingTheWindowWhileSearchingAppliesNothing)
{
    useEncoder();
    search(QStringLiteral("sem:red"));
    ASSERT_TRUE(model->semanticRanks().hasSemanticSearchTask());
    model.reset();
    settleBackgroundWork();
    // The search went with the window before it began: nothing was computed for it to apply, so
    // no encoder was ever loaded.
    EXPECT_EQ(source->loadCount, 0);
}

// Calls computeSemanticOutcome() directly on prepared inputs, so ranking rules and limits are
// tested without a window, a task or any waiting.
TEST_F(SemanticRankTest, LimitsOfImageAndHybridRankings)
{
    constexpr int count = 300;
    BrowserSemanticRanks::SemanticSearchInputs inputs;
    inputs.text = QStringLiteral("red");
    inputs.packageURL = packageURL;
    inputs.modelID = QStringLiteral("siglip2-base-patch16-224");
    inputs.encoderBox = std::make_shared<SemanticTextEncoderBox>(source);
    SemanticSearchEmbeddingCache big{packageURL, inputs.modelID, 4, {}, {}, std::nullopt};
    for (int index = 0; index < count; ++index) {
        BrowserItem candidate = item(QStringLiteral("/Photos/red-%1.jpg").arg(index));
        inputs.candidateIDs.insert(candidate.id);
        inputs.candidates.push_back(candidate);
    }
    // The set has no useful order, so the IDs are sorted here. Scores are then given by position
    // in this list, which makes ids[0] and ids[299] the worst and the best item to look up.
    std::vector<Uuid> ids(inputs.candidateIDs.begin(), inputs.candidateIDs.end());
    std::sort(ids.begin(), ids.end());
    for (int index = 0; index < count; ++index) {
        big.itemIDs.push_back(ids[std::size_t(index)]);
        // Every tenth item scores below the threshold.
        const float score = index % 10 == 0 ? 0.04F : 0.1F + float(index) / 1000;
        // Fills the second component so that the vector has length one; the product with the query
        // "red" is then exactly the score.
        const float rest = std::sqrt(1 - score * score);
        big.vectors.insert(big.vectors.end(), {score, rest, 0, 0});
    }
    inputs.cache = std::make_shared<const SemanticSearchEmbeddingCache>(std::move(big));
    auto outcome = BrowserSemanticRanks::computeSemanticOutcome(inputs);
    ASSERT_TRUE(outcome);
    // Thirty of the 300 items score 0.04 and fail, 270 pass, and the ranking keeps the best 240 of
    // them.
    EXPECT_EQ(outcome->rankByItemID.size(), 240U);
    // The count covers what was searched, so it stays at 300 although fewer items are ranked.
    EXPECT_EQ(outcome->consideredCount, count);
    EXPECT_FALSE(outcome->rankByItemID.contains(ids[0])) << "scores below 0.05 stay unranked";
    // The last item scores 0.1 + 0.299 = 0.399, the highest of all, and so takes rank 0.
    EXPECT_EQ(outcome->rankByItemID.at(ids[count - 1]), 0);

    inputs.mode = BrowserSemanticRanks::SearchMode::hybrid;
    outcome = BrowserSemanticRanks::computeSemanticOutcome(inputs);
    ASSERT_TRUE(outcome);
    // All 300 file names contain "red", so the name half alone could rank more items; the limit of
    // 240 applies to the fused list as well.
    EXPECT_EQ(outcome->rankByItemID.size(), 240U);
    EXPECT_EQ(outcome->provenanceByItemID.at(ids[count - 1]), SemanticQueryRanker::ResultProvenance::both);

    inputs.candidateIDs.clear();
    outcome = BrowserSemanticRanks::computeSemanticOutcome(inputs);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->consideredCount, 1) << "no candidates report no matches, not a missing index";
    EXPECT_TRUE(outcome->rankByItemID.empty());
}

// From the thumbnails on disk to the fused order of a hybrid search typed in the search field:
// embedded by the indexer's jobs, saved into the package, loaded and searched.
class SemanticSearchEndToEndTest : public SemanticRankTest {
protected:
    void SetUp() override
    {
        SemanticRankTest::SetUp();
        std::filesystem::create_directories(directory / "Catalog.plk");
        // Saving embeddings writes into the package's database, so an empty catalog has to be
        // written there before embed() is called.
        CatalogConnection::openQueue(CatalogPaths::databaseURL(directory / "Catalog.plk"),
                                     [](const CatalogWriteHandle &catalog) {
                                         CatalogBulkWriter::writeAll(CatalogDocument{}, {}, 1700000000, catalog);
                                     });
        const std::vector<QColor> colours{QColor(255, 0, 0), QColor(200, 0, 60), QColor(0, 0, 255)};
        for (std::size_t index = 0; index < items.size(); ++index) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(colours[index]);
            const QString path = pathOf("thumb-" + std::to_string(index) + ".png");
            ASSERT_TRUE(image.save(path));
            items[index].thumbnailFileURL = QUrl::fromLocalFile(path);
        }
        // The base set-up gave the session copies without thumbnails, so the items have to be set
        // again now that they have them.
        session.setItems(items);
        session.setSavedCatalogURL(packageURL);
        defaults.setString(QStringLiteral("searchMode"), QStringLiteral("hybrid"));
    }
    // The stand-in image tower: red, blue, nothing, green, in the test text encoder's space.
    static std::vector<float> colourEmbedding(const SemanticImageIndexer::EmbeddingInput &input)
    {
        const QColor colour = SigLIP2ImageEncoder::decodeThumbnail(input.url, input.data).pixelColor(0, 0);
        // The parts follow the axes of the text encoder: "red" meets the red part and "blue" the
        // blue part. For (200, 0, 60) that is about 0.78 and 0.24, which comes to 0.96 for red at
        // unit length.
        return {float(colour.redF()), float(colour.blueF()), 0, float(colour.greenF())};
    }
    // Runs the chosen items through the indexer's own worker jobs on two threads and saves the
    // rows into the package. The window is told nothing, as with a pass that runs beside it.
    void embed(const std::vector<std::size_t> &which)
    {
        SemanticImageIndexer::EmbedPassTally tally;
        tally.total = std::int64_t(which.size());
        std::size_t next = 0;
        runIndexWorkerJobs<SemanticImageIndexer::EmbedJob, SemanticImageIndexer::EmbedResult>(
            [&]() -> std::optional<SemanticImageIndexer::EmbedJob> {
                if (next == which.size())
                    return std::nullopt;
                // Taken before next is raised inside the job below, so the job's number and its
                // item belong together.
                const BrowserItem &each = items[which[next]];
                return SemanticImageIndexer::EmbedJob{std::int64_t(next++), each.id,
                                                      *SemanticImageIndexer::embeddingInput(each)};
            },
            2, QThread::LowPriority,
            [](SemanticImageIndexer::EmbedJob job) {
                // The real job code with only the image model swapped for colourEmbedding(). The
                // rows carry the indexer's own model ID, which lets a search find them afterwards.
                return SemanticImageIndexer::runEmbedJob(job, colourEmbedding, 4, SemanticImageIndexer::modelID);
            },
            [&](SemanticImageIndexer::EmbedResult &result) { SemanticImageIndexer::recordEmbedResult(result, tally); },
            [] { return false; });
        // A thumbnail that could not be read or embedded would be missing from this count and
        // would otherwise pass unnoticed as a lower rank.
        ASSERT_EQ(tally.generated, std::int64_t(which.size()));
        std::vector<CatalogSemanticEmbedding> rows;
        for (auto &[index, row] : tally.pendingRows)
            rows.push_back(row);
        PackageSideRows::saveSemanticEmbeddings(rows, packageURL);
    }
    void searchAndWait(const QString &query)
    {
        // Forgets the previous request. The tests search for the same words again after saving new
        // rows, and the repeat would otherwise be taken as nothing new.
        model->semanticRanks().setLastSemanticRequestKey({});
        search(query);
        ASSERT_TRUE(waitUntil([&] { return searchIdle(); }));
    }
};

TEST_F(SemanticSearchEndToEndTest, FusedOrderAndRowsSavedLaterRankOnTheNextSearch)
{
    using Provenance = SemanticQueryRanker::ResultProvenance;
    model->semanticRanks().setSemanticTextEncoderSource(source);
    // Only red.jpg has an embedding at first, so one item is ranked and the window holds a cache
    // with a single row.
    embed({0});
    searchAndWait(QStringLiteral("sem:red"));
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID(), (std::unordered_map<Uuid, std::int64_t>{{items[0].id, 0}}));
    ASSERT_TRUE(model->semanticRanks().semanticEmbeddingCache());
    EXPECT_EQ(model->semanticRanks().semanticEmbeddingCache()->itemIDs.size(), 1U);

    // An import's pass saves the other two while the window holds its cache.
    embed({1, 2});
    searchAndWait(QStringLiteral("sem:red"));
    // red.jpg: first by image (score 1) and by name; crimson: second by image (about 0.96), no
    // name match; blue scores 0 and stays out. 1/60 + 1/60 before 1/61.
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID(),
              (std::unordered_map<Uuid, std::int64_t>{{items[0].id, 0}, {items[1].id, 1}}));
    EXPECT_EQ(model->semanticRanks().semanticRankProvenanceByItemID(),
              (std::unordered_map<Uuid, Provenance>{{items[0].id, Provenance::both}, {items[1].id, Provenance::image}}));
    // The cache has grown from one row to three, so the search noticed the rows saved meanwhile
    // and loaded them without being told.
    EXPECT_EQ(model->semanticRanks().semanticEmbeddingCache()->itemIDs.size(), 3U);
    EXPECT_EQ(model->displayed().displayedSnapshot().itemIDs, (std::vector<Uuid>{items[0].id, items[1].id}));

    // The same cache serves a search that nothing was saved before.
    const SharedSemanticEmbeddingCache held = model->semanticRanks().semanticEmbeddingCache();
    searchAndWait(QStringLiteral("sem:blue"));
    EXPECT_EQ(model->semanticRanks().semanticEmbeddingCache(), held);
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID().at(items[2].id), 0);
}

TEST_F(SemanticSearchEndToEndTest, WithoutTheModelTheBrowserSaysSoAndTheMetadataHalfRanks)
{
    // All three items are embedded, yet no test encoder is set, so the stored rows are of no use
    // without a model to encode the query.
    embed({0, 1, 2});
    searchAndWait(QStringLiteral("sem:red"));
    EXPECT_EQ(model->semanticRanks().semanticSearchStatus(),
              QStringLiteral("Semantic search needs the bundled model; this build does not include it — showing 1 "
                             "file name, keyword and title match for “red”"));
    // Only red.jpg has the word in its name. It is ranked by that half alone, so its origin is
    // metadata and not both.
    EXPECT_EQ(model->semanticRanks().semanticRankByItemID(), (std::unordered_map<Uuid, std::int64_t>{{items[0].id, 0}}));
    EXPECT_EQ(model->semanticRanks().semanticRankProvenanceByItemID().at(items[0].id),
              SemanticQueryRanker::ResultProvenance::metadata);
}

} // namespace
} // namespace pondlark
