// The browser model over a session made here: what each filter, search word and sort shows, the
// displayed-items cache and its key, the setters' counters and the search-text caches.
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "import/ImportableFileExtensions.h"
#include "platform/UserDefaults.h"
#include "search/BrowserSearchPlan.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

BrowserItem makeItem(const QString &title, const QString &path = {})
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.subtitle = title;
    if (!path.isEmpty())
        item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

class BrowserModelTest : public ::testing::Test {
protected:
    BrowserModelTest() : defaults(QString::fromStdString((directory.path() / "settings.ini").string())) {}

    void SetUp() override
    {
        BrowserItem beach = makeItem(QStringLiteral("Beach"), QStringLiteral("/Photos/Trips/beach.jpg"));
        beach.rating = 1;
        beach.keywords = {QStringLiteral("sea")};
        beach.catalogSets = {QStringLiteral("Trips|Summer")};
        beach.catalogSetSortIndexes = {{QStringLiteral("Trips|Summer"), 5}};
        BrowserItem hill = makeItem(QStringLiteral("Hill"), QStringLiteral("/Photos/Trips/Alps/hill.png"));
        hill.colorLabel = ColorLabel::red;
        hill.catalogSets = {QStringLiteral("trips")};
        hill.catalogSetSortIndexes = {{QStringLiteral("trips"), 1}};
        BrowserItem clip = makeItem(QStringLiteral("Clip"), QStringLiteral("/Videos/clip.mov"));
        clip.labelText = QStringLiteral("   ");
        clip.originalStatus = BrowserItemOriginalStatus::offline;
        clip.catalogSets = {QStringLiteral("Tripsmore")};
        BrowserItem seahorse = makeItem(QStringLiteral("Seahorse"), QStringLiteral("/Photos/seahorse.JPG"));
        seahorse.rating = 4;
        seahorse.catalogSets = {QStringLiteral("Trips")};
        items = {beach, hill, clip, seahorse};
        session.setItems(items);
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
    }

    QStringList shownTitles()
    {
        QStringList titles;
        for (const BrowserItem &item : model->displayedSnapshot().items)
            titles.append(item.title);
        return titles;
    }

    void waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(condition());
    }

    testing::TemporaryDirectory directory;
    UserDefaults defaults;
    WindowStatusModel status;
    CatalogDocumentSession session;
    std::vector<BrowserItem> items;
    std::unique_ptr<CatalogBrowserModel> model;
};

TEST_F(BrowserModelTest, StartsUnnarrowedWithItsOwnSeed)
{
    EXPECT_EQ(model->activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(model->sortKey(), BrowserSortKey::manual);
    EXPECT_TRUE(model->sortAscending());
    EXPECT_EQ(model->viewMode(), BrowserViewMode::thumbnails);
    EXPECT_EQ(model->visibilityMode(), CatalogVisibilityMode::all);
    EXPECT_FALSE(model->quickFilter());
    EXPECT_TRUE(model->includesItemsInSubfolders());
    EXPECT_TRUE(model->isUnfilteredCatalogView());
    CatalogBrowserModel other(status, session, defaults);
    EXPECT_NE(other.randomSortSeed(), model->randomSortSeed());
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Hill", "Clip", "Seahorse"}));
}

TEST_F(BrowserModelTest, SubfolderSettingIsTrueUnlessStoredFalse)
{
    defaults.setString(QStringLiteral("includesItemsInSubfolders"), QStringLiteral("some text"));
    EXPECT_TRUE(CatalogBrowserModel(status, session, defaults).includesItemsInSubfolders());
    defaults.setBool(QStringLiteral("includesItemsInSubfolders"), false);
    EXPECT_FALSE(CatalogBrowserModel(status, session, defaults).includesItemsInSubfolders());
}

TEST_F(BrowserModelTest, FacetsShowTheirItems)
{
    using Kind = SidebarFacet::Kind;
    struct Case {
        SidebarFacet facet;
        bool subfolders;
        QStringList shown;
    };
    const std::vector<Case> cases{
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/photos/trips/")), true, {"Beach", "Hill"}},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/Photos/Trips")), false, {"Beach"}},
        {SidebarFacet::withText(Kind::catalogSet, QStringLiteral("TRIPS")),
         true,
         {"Hill", "Seahorse", "Beach"}},
        {SidebarFacet::withText(Kind::label, QStringLiteral("red")), true, {"Hill"}},
        {SidebarFacet::withText(Kind::keyword, QStringLiteral("SEA")), true, {"Beach"}},
        {SidebarFacet::rating(4), true, {"Seahorse"}},
        {SidebarFacet::of(Kind::offlineMedia), true, {"Clip"}},
        {SidebarFacet::withText(Kind::fileType, model->displayedSnapshot().items[2].kindDisplayName()),
         true,
         {"Clip"}},
        {SidebarFacet::of(Kind::aiMedia), true, {}},
        {SidebarFacet::of(Kind::nonAIMedia), true, {"Beach", "Hill", "Clip", "Seahorse"}},
        {SidebarFacet::of(Kind::lastImport), true, {}},
    };
    for (const Case &test : cases) {
        model->setIncludesItemsInSubfolders(test.subfolders);
        model->setActiveSidebarFacet(test.facet);
        EXPECT_EQ(shownTitles(), test.shown) << test.facet.text().toStdString();
    }
}

TEST_F(BrowserModelTest, FolderFacetGivesTheSameItemsWithAndWithoutTheIndex)
{
    model->setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos/Trips")));
    const QStringList tested = shownTitles();
    EXPECT_EQ(model->lastFolderIndexState(), QStringLiteral("miss"));
    DerivedItemCaches caches;
    caches.addItems(session.items());
    model->setDerivedItemCaches(caches, model->currentCacheSourceKey());
    model->displayedItemsCache().reset();
    EXPECT_EQ(shownTitles(), tested);
    EXPECT_EQ(model->lastFolderIndexState(), QStringLiteral("hit"));
    model->setDerivedCachesPendingGeneration(1);
    model->displayedItemsCache().reset();
    EXPECT_EQ(shownTitles(), tested);
    EXPECT_EQ(model->lastFolderIndexState(), QStringLiteral("miss"));
}

TEST_F(BrowserModelTest, QuickFiltersVisibilityExclusionsAndFileTypes)
{
    model->setQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Seahorse"}));
    model->setQuickFilter(CatalogQuickFilter::labeled); // a label of spaces alone does not count
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));
    model->setQuickFilter(CatalogQuickFilter::missing);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    model->setDuplicateItemIDs({items[0].id});
    model->setQuickFilter(CatalogQuickFilter::duplicates);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach"}));
    model->setVisualSimilarItemIDs({items[1].id, items[3].id});
    model->setVisualSimilarityRankByItemID({{items[3].id, 0}, {items[1].id, 1}});
    model->setQuickFilter(CatalogQuickFilter::similar);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill"}));
    model->setQuickFilter(std::nullopt);

    model->setVisibilityMode(CatalogVisibilityMode::hidden);
    EXPECT_TRUE(shownTitles().isEmpty());
    model->setHiddenItemIDs({items[1].id});
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));
    model->setVisibilityMode(CatalogVisibilityMode::visible);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Clip", "Seahorse"}));
    model->setVisibilityMode(CatalogVisibilityMode::selected);
    EXPECT_TRUE(shownTitles().isEmpty());
    model->setSelectedItemID(items[2].id);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    model->setVisibilityMode(CatalogVisibilityMode::all);

    model->setExcludedSidebarFacets(
        {SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QStringLiteral("trips"))});
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    model->setExcludedSidebarFacets({});
    model->setDisabledFileTypes({items[2].kindDisplayName()});
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Hill", "Seahorse"}));
}

TEST_F(BrowserModelTest, SearchWordsAndPlanWords)
{
    struct Case {
        QString query;
        QStringList shown;
    };
    const std::vector<Case> cases{
        {"sea", {"Beach", "Seahorse"}},
        {"sea ", {"Beach"}}, // whole word: not inside "seahorse"
        {"   ", {"Beach", "Hill", "Clip", "Seahorse"}},
        {"1 stars", {"Beach"}},
        {"-", {"Beach", "Seahorse"}}, // unlabelled items hold "-"; a label of spaces is a label
        {"type:png", {"Hill"}},
        {"type:jpg", {"Beach", "Seahorse"}},
        {"path:alps", {"Hill"}},
        {"/videos", {"Clip"}},
        {"is:ai", {}},
        {"is:non-ai beach", {"Beach"}},
        {"sem:", {"Beach", "Hill", "Clip", "Seahorse"}},
        {"sem:waves", {"Beach", "Hill", "Clip", "Seahorse"}}, // explicit, no ranks yet: sorted filter result
    };
    for (const Case &test : cases) {
        model->setSearchQuery(test.query);
        EXPECT_EQ(shownTitles(), test.shown) << test.query.toStdString();
    }
    model->setSemanticRanks({{items[3].id, 0}, {items[1].id, 1}}, QStringLiteral("waves"));
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill"}));
}

TEST_F(BrowserModelTest, PlanKindsAndWholeWords)
{
    const BrowserSearchPlan keyword(QStringLiteral("Sea path:/x"), true, false);
    EXPECT_EQ(keyword.tokens, QStringList{"sea"});
    EXPECT_TRUE(keyword.includesPaths);
    EXPECT_EQ(keyword.pathFilter, QStringLiteral("/x"));
    const BrowserSearchPlan implicit(QStringLiteral("red car"), true, true);
    EXPECT_EQ(implicit.semanticQuery, QStringLiteral("red car"));
    EXPECT_TRUE(implicit.isImplicitSemantic);
    EXPECT_TRUE(implicit.lastTokenIsWholeWord);
    const BrowserSearchPlan explicitPlan(QStringLiteral("SEM: red car"), true, false);
    EXPECT_TRUE(explicitPlan.tokens.isEmpty());
    EXPECT_FALSE(explicitPlan.lastTokenIsWholeWord);
    EXPECT_FALSE(explicitPlan.isImplicitSemantic);
    EXPECT_FALSE(BrowserSearchPlan(QStringLiteral("sem:"), false, true).semanticQuery);

    EXPECT_TRUE(containsWholeWord(QStringLiteral("cat"), QStringLiteral("concat, cat.")));
    EXPECT_FALSE(containsWholeWord(QStringLiteral("cat"), QStringLiteral("cats concat2")));
    EXPECT_TRUE(containsWholeWord(QStringLiteral("cat"), QStringLiteral("cat")));
}

TEST_F(BrowserModelTest, PresentationsAndCatalogSetOrder)
{
    SavedSlideshow show;
    show.id = Uuid::random();
    for (const BrowserItem &item : {items[3], items[0]}) {
        SavedSlideshowItem entry;
        entry.id = Uuid::random();
        entry.itemID = item.id;
        show.items.push_back(entry);
    }
    session.commitSavedSlideshows({show});
    model->setActiveSavedSlideshowID(show.id);
    model->setQuickFilter(CatalogQuickFilter::rated);
    model->setSortKey(BrowserSortKey::fileName);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Beach"})); // presentation order, no filter
    model->setSearchQuery(QStringLiteral("sea"));
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Seahorse"}));
    model->setSearchQuery({});
    model->setQuickFilter(std::nullopt);
    model->setActiveSavedSlideshowID(std::nullopt);
    model->setSortKey(BrowserSortKey::manual);

    // Hill's index 1, Beach's 5, Seahorse without an index takes its position 2.
    model->setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QStringLiteral("Trips")));
    EXPECT_EQ(shownTitles(), (QStringList{"Hill", "Seahorse", "Beach"}));

    session.commitSavedSlideshows({});
    EXPECT_FALSE(model->activeSavedSlideshowID());
}

TEST_F(BrowserModelTest, CacheRecomputesOnlyWhenItsKeyChanges)
{
    const auto &first = model->displayedSnapshot();
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(model->displayedSnapshot().revision, 1);
    model->setSelectedItemID(items[0].id); // not part of the key while all items show
    EXPECT_EQ(model->displayedSnapshot().revision, 1);
    model->setVisibilityMode(CatalogVisibilityMode::selected);
    EXPECT_EQ(model->displayedSnapshot().revision, 2);
    model->setSelectedItemIDs({items[1].id});
    EXPECT_EQ(model->displayedSnapshot().revision, 3);
    model->setVisibilityMode(CatalogVisibilityMode::all);
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true);
    const std::int64_t before = model->displayedSnapshot().revision;
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> kept = model->sharedDisplayedSnapshot();
    const std::vector<Uuid> keptIDs = kept->itemIDs;
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), false);
    EXPECT_EQ(model->displayedSnapshot().revision, before + 1);
    // A recomputation does not refill the lists a view keeps.
    EXPECT_EQ(kept->itemIDs, keptIDs);
    EXPECT_EQ(kept->revision, before);
    EXPECT_EQ(model->displayedItemsCache().rebuildCount(), before + 1);
}

TEST_F(BrowserModelTest, ExtendAndPreparedSnapshotsAreChecked)
{
    model->setBulkImporting(true);
    BrowserDisplayedItemsSourceKey previous = model->displayedItemsSourceKey();
    BrowserDisplayedItemsCache &cache = model->displayedItemsCache();
    (void)model->displayedSnapshot();
    BrowserItem added = makeItem(QStringLiteral("New"));
    std::vector<BrowserItem> all = session.items();
    all.push_back(added);
    all.push_back(items[0]); // a repeat keeps its first position
    session.setItems(all);
    BrowserDisplayedItemsSourceKey next = model->displayedItemsSourceKey();
    EXPECT_EQ(next.itemsRevision, 0);
    EXPECT_FALSE(cache.extend(next, next, {added, items[0]}));
    EXPECT_FALSE(cache.extend(previous, next, {added}));
    EXPECT_EQ(cache.extensionCount(), 0);
    // A view keeping the snapshot keeps it as it was; the extension goes to a copy.
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> kept = cache.sharedSnapshot();
    const std::size_t keptCount = kept->items.size();
    ASSERT_TRUE(cache.extend(previous, next, {added, items[0]}));
    EXPECT_EQ(kept->items.size(), keptCount);
    EXPECT_NE(kept.get(), &cache.currentSnapshot());
    EXPECT_EQ(cache.extensionCount(), 1);
    EXPECT_EQ(cache.currentSnapshot().items.size(), 6u);
    EXPECT_EQ(cache.currentSnapshot().indexByItemID.at(items[0].id), 0);
    EXPECT_EQ(cache.currentSnapshot().revision, cache.rebuildCount());
    EXPECT_EQ(model->displayedSnapshot().revision, cache.rebuildCount()); // a hit

    const BrowserDisplayedItemsSnapshot prepared = BrowserDisplayedItemsSnapshot::fromItems(session.items());
    EXPECT_FALSE(model->installPreparedDisplayedSnapshot(prepared, model->makeItemSorter(), 0));
    model->setBulkImporting(false);
    EXPECT_FALSE(model->installPreparedDisplayedSnapshot(prepared, model->makeItemSorter(), 1));
    BrowserItemSorter otherSort = model->makeItemSorter();
    otherSort.sortKey = BrowserSortKey::fileName;
    EXPECT_FALSE(model->installPreparedDisplayedSnapshot(prepared, otherSort, 0));
    EXPECT_FALSE(model->installPreparedDisplayedSnapshot(BrowserDisplayedItemsSnapshot::fromItems(items),
                                                         model->makeItemSorter(), 0));
    const std::int64_t rebuilds = cache.rebuildCount();
    ASSERT_TRUE(model->installPreparedDisplayedSnapshot(prepared, model->makeItemSorter(), 0));
    EXPECT_EQ(model->displayedSnapshot().revision, rebuilds + 1);
    EXPECT_EQ(cache.rebuildCount(), rebuilds + 1);
}

TEST_F(BrowserModelTest, SettersRaiseTheirCounters)
{
    const std::int64_t generation = model->selectionGeneration();
    model->setSelectedItemID(std::nullopt);
    EXPECT_EQ(model->selectionGeneration(), generation);
    model->setSelectedItemID(items[0].id);
    model->setSelectedItemID(items[0].id);
    EXPECT_EQ(model->selectionGeneration(), generation + 1);
    model->setScrollTargetItemID(items[0].id);
    model->setScrollTargetItemID(items[0].id);
    model->setScrollTargetItemID(std::nullopt);
    EXPECT_EQ(model->scrollTargetSerial(), 2);
    const std::int64_t missing = model->missingOriginalRevision();
    model->setMissingOriginalFileItemIDs({});
    EXPECT_EQ(model->missingOriginalRevision(), missing + 1);
    model->setSearchQuery({});
    model->setSearchQuery({});
    EXPECT_EQ(model->searchQueryAssignmentRevision(), 2);
    const std::int64_t evaluations = model->smartEvaluationRequestCount();
    model->setActiveSidebarFacet(model->activeSidebarFacet());
    EXPECT_EQ(model->smartEvaluationRequestCount(), evaluations + 1);
}

TEST_F(BrowserModelTest, SessionSubscriptionsAndLocalMutations)
{
    const std::int64_t sidebar = model->sidebarRevision();
    model->setSession(session); // the same session: subscriptions rebuilt, not doubled
    const std::int64_t afterReset = model->sidebarRevision();
    session.commitCatalogSetLibrary({QStringLiteral("A")});
    EXPECT_EQ(model->sidebarRevision(), afterReset + 1);
    EXPECT_GT(afterReset, sidebar);

    model->setSelectedItemIDs({items[0].id});
    model->setActiveSidebarFacet(SidebarFacet::rating(4));
    std::vector<BrowserItem> changed = session.items();
    model->commitItems(changed); // a local mutation leaves the selection to the edit
    EXPECT_TRUE(model->selectedItemIDs().contains(items[0].id));
    session.setItems(changed);
    EXPECT_FALSE(model->selectedItemIDs().contains(items[0].id));

    CatalogDocumentSession other;
    LastImportMembership membership;
    membership.record({items[0].id}, LastImportMembership::Source::drop(), 1);
    model->setLastImportMembership(membership);
    const std::int64_t smart = model->smartMembershipRevision();
    const std::int64_t selection = model->selectionGeneration();
    model->setSession(other);
    EXPECT_EQ(model->smartMembershipRevision(), smart + 2);
    EXPECT_EQ(model->selectionGeneration(), selection + 1);
    EXPECT_TRUE(model->lastImportMembership().recordedIDs.empty());
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Availability refresh cancelled; previous observations retained"));
}

// A setting written on another thread reaches the model on its own thread.
TEST_F(BrowserModelTest, SearchDefaultsChangeIsHandledOnTheMainThread)
{
    int reruns = 0;
    QThread *handledOn = nullptr;
    QObject::connect(
        model.get(), &CatalogBrowserModel::semanticSearchRequested, model.get(),
        [&] {
            ++reruns;
            handledOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    std::thread writer([&] { defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true); });
    writer.join();
    EXPECT_EQ(reruns, 0);
    waitFor([&] { return reruns == 1; });
    EXPECT_EQ(handledOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(model->lastSearchByMeaningByDefault());
    defaults.setString(QStringLiteral("unrelated"), QStringLiteral("x"));
    EXPECT_EQ(reruns, 1);
    defaults.setString(QStringLiteral("searchMode"), QStringLiteral("hybrid"));
    EXPECT_EQ(reruns, 2);
    EXPECT_EQ(model->lastObservedSearchMode(), QStringLiteral("hybrid"));
}

// An edit while a rebuild is in flight keeps the rebuild for every other item.
TEST_F(BrowserModelTest, SearchTextRebuildSurvivesAnItemPatch)
{
    model->rebuildSearchCachesIfNeeded();
    waitFor([&] { return model->cachedSearchTextByItemID().size() == items.size(); });

    // Two items change; the catalog edit starts a rebuild, and one item is patched before it lands.
    session.changeItems([](std::vector<BrowserItem> &all) {
        all[1].keywords = {QStringLiteral("glacier")};
        all[2].keywords = {QStringLiteral("meadow")};
    });
    session.setChangeRevision(session.changeRevision() + 1);
    model->rebuildSearchCachesIfNeeded();
    session.changeItems([](std::vector<BrowserItem> &all) { all[1].keywords = {QStringLiteral("fjord")}; });
    model->updateSearchTextCache(session.items()[1]);
    waitFor([&] { return model->cachedSearchText(items[2].id)->contains(QStringLiteral("meadow")); });
    EXPECT_TRUE(model->cachedSearchText(items[1].id)->contains(QStringLiteral("fjord")));
    EXPECT_FALSE(model->cachedSearchText(items[1].id)->contains(QStringLiteral("glacier")));
    model->setSearchQuery(QStringLiteral("meadow"));
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
}

TEST_F(BrowserModelTest, RepeatedSortsAndSearchesFollowEveryChangeOfTheirInputs)
{
    model->rebuildSearchCachesIfNeeded();
    waitFor([&] { return model->cachedSearchTextByItemID().size() == items.size(); });
    model->setSortKey(BrowserSortKey::fileName);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Clip", "Hill", "Seahorse"}));
    model->setSortAscending(false);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill", "Clip", "Beach"}));

    // A renamed item sorts by its new name, in the whole list and in a filtered part of it.
    session.changeItems([](std::vector<BrowserItem> &all) { all[0].title = QStringLiteral("Zebra"); });
    model->setSortAscending(true);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip", "Hill", "Seahorse", "Zebra"}));
    model->setQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Zebra"}));
    model->setQuickFilter(std::nullopt);

    // The search texts are the cached ones until they are patched or rebuilt, whatever the
    // items revision: the first item still holds its old keyword text.
    model->setSearchQuery(QStringLiteral("beach"));
    EXPECT_EQ(shownTitles(), (QStringList{"Zebra"}));
    BrowserItem hill = session.items()[1];
    hill.keywords = {QStringLiteral("tundra")};
    model->updateSearchTextCache(hill);
    model->setSearchQuery(QStringLiteral("tundra"));
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));

    // A rebuild replaces every cached text.
    session.setChangeRevision(session.changeRevision() + 1);
    model->rebuildSearchCachesIfNeeded();
    waitFor([&] { return model->cachedSearchText(items[0].id)->contains(QStringLiteral("zebra")); });
    for (const auto &[query, shown] : std::vector<std::pair<QString, QStringList>>{
             {"tundra", {}}, {"zebra", {"Zebra"}}, {"sea", {"Seahorse", "Zebra"}}}) {
        model->setSearchQuery(query);
        EXPECT_EQ(shownTitles(), shown) << query.toStdString();
    }
}

TEST(BrowserItemTexts, SearchAndPathTextsHoldTheirPieces)
{
    BrowserItem item = makeItem(QStringLiteral("Title"), QStringLiteral("/a/b.jpg"));
    item.rating = 1;
    item.sidecarPath = QStringLiteral("/a/b.xmp");
    EXPECT_EQ(browserSearchText(item, {QStringLiteral("dog")}), QStringLiteral("Title - 1 stars dog"));
    EXPECT_EQ(browserPathSearchText(item), QStringLiteral("Title Title /a/b.jpg /a/b.jpg /a/b.xmp"));
    EXPECT_EQ(tokenizeSearchQuery(QStringLiteral("  a\tb  c ")), (QStringList{"a", "b", "c"}));
}

TEST(QuickFilterTexts, CountsTakeTheirNouns)
{
    EXPECT_EQ(quickFilterDescription(0, CatalogQuickFilter::rated), QStringLiteral("No rated items found"));
    EXPECT_EQ(quickFilterDescription(1, CatalogQuickFilter::missing),
              QStringLiteral("Showing 1 missing original"));
    EXPECT_EQ(quickFilterDescription(2, CatalogQuickFilter::duplicates),
              QStringLiteral("Showing 2 exact duplicate files"));
}

TEST(ImportableFileExtensions, AreExactlyTheKnownList)
{
    const QSet<QString> expected{"jpg",  "jpeg", "png", "gif", "tif", "tiff", "heic", "heif", "bmp",
                                 "webp", "avif", "psd", "psb", "cr2", "cr3",  "crw",  "dng",  "nef",
                                 "nrw",  "arw",  "srf", "sr2", "raf", "orf",  "rw2",  "rwl",  "pef",
                                 "ptx",  "x3f",  "mos", "dcr", "kdc", "ai",   "ait",  "eps",  "epsf",
                                 "ps",   "pdf",  "mp3", "m4a", "aif", "aiff", "wav",  "flac", "3mf",
                                 "usdz", "obj",  "stl", "ply", "mov", "mp4",  "m4v",  "avi",  "wmv"};
    EXPECT_EQ(importableFileExtensions(), expected);
    EXPECT_EQ(importableFileExtensions().size(), 54);
    EXPECT_FALSE(importableFileExtensions().contains(QStringLiteral("jpe")));
    EXPECT_FALSE(importableFileExtensions().contains(QStringLiteral("mkv")));
    EXPECT_EQ(photoshopFileExtensions(), (QSet<QString>{"psd", "psb"}));
}

} // namespace
} // namespace pondlark
