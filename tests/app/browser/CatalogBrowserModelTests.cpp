// The browser model over a session made here: what each filter, search word and sort shows, the
// displayed-items cache and its key, the setters' counters and the search-text caches.
#include "browser/BrowserItemsAppend.h"
#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "items/BrowserText.h"
#include "items/ImportableFileExtensions.h"
#include "platform/UserDefaults.h"
#include "search/BrowserSearchPlan.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Each call draws a new random id, so two items with the same title are still different items. The
// subtitle repeats the title, which is why texts joined from both hold the title twice.
BrowserItem makeItem(const QString &title, const QString &path = {})
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.subtitle = title;
    // Without a path the file URL stays unset instead of holding an empty URL; the item named
    // "New" further down is made that way.
    if (!path.isEmpty())
        item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

// Members are built in the order they are declared and destroyed in reverse. The directory must
// come before the settings whose file lies in it, and the model must come last, so that it goes
// while the session, status and settings it was built over still exist.
class BrowserModelTest : public ::testing::Test {
protected:
    BrowserModelTest() : defaults(QString::fromStdString((directory.path() / "settings.ini").string())) {}

    void SetUp() override
    {
        // The tests address these four items by position: 0 is Beach, 1 is Hill, 2 is Clip and 3
        // is Seahorse. Changing their order or values shifts the expected lists in nearly every
        // test of the fixture.
        BrowserItem beach = makeItem(QStringLiteral("Beach"), QStringLiteral("/Photos/Trips/beach.jpg"));
        beach.rating = 1;
        beach.keywords = {QStringLiteral("sea")};
        // The bar sets off a nested set: this item counts as a member when "Trips" is asked for.
        // Clip's "Tripsmore" begins with the same letters but must not count, so a plain prefix
        // test would give a wrong list.
        beach.catalogSets = {QStringLiteral("Trips|Summer")};
        beach.catalogSetSortIndexes = {{QStringLiteral("Trips|Summer"), 5}};
        BrowserItem hill = makeItem(QStringLiteral("Hill"), QStringLiteral("/Photos/Trips/Alps/hill.png"));
        hill.colorLabel = ColorLabel::red;
        hill.catalogSets = {QStringLiteral("trips")};
        hill.catalogSetSortIndexes = {{QStringLiteral("trips"), 1}};
        BrowserItem clip = makeItem(QStringLiteral("Clip"), QStringLiteral("/Videos/clip.mov"));
        // Spaces alone are a deliberate edge case. The labeled quick filter passes this item over,
        // while the search text treats the spaces as a label and so holds no "-" for it.
        clip.labelText = QStringLiteral("   ");
        // This status alone puts Clip under both the offline media facet and the missing quick
        // filter; no file is looked up on disk for it.
        clip.originalStatus = BrowserItemOriginalStatus::offline;
        clip.catalogSets = {QStringLiteral("Tripsmore")};
        BrowserItem seahorse = makeItem(QStringLiteral("Seahorse"), QStringLiteral("/Photos/seahorse.JPG"));
        seahorse.rating = 4;
        // No sort index is given here, so that the order within a set has to fall back on the
        // item's position.
        seahorse.catalogSets = {QStringLiteral("Trips")};
        items = {beach, hill, clip, seahorse};
        session.setItems(items);
        // The model is built only after the session holds its items, so every test starts from a
        // filled catalog.
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
    }

    // Reading the titles goes through the displayed-items cache, so a call may recompute the list.
    // Tests that look at the cache's counters or at the folder index state depend on when this is
    // called.
    QStringList shownTitles()
    {
        QStringList titles;
        for (const BrowserItem &item : model->displayed().displayedSnapshot().items)
            titles.append(item.title);
        return titles;
    }

    // ASSERT_TRUE returns only from the function it stands in. When a wait fails, the test is
    // marked as failed, yet the lines after the call in the test body still run.
    void waitFor(const std::function<bool()> &condition) { ASSERT_TRUE(testing::waitUntil(condition)); }

    testing::TemporaryDirectory directory;
    UserDefaults defaults;
    WindowStatusModel status;
    CatalogDocumentSession session;
    // The test's own copy of the starting items. Tests rely on its ids, which go on naming the
    // same items after a title or keyword has been changed in the session.
    std::vector<BrowserItem> items;
    std::unique_ptr<CatalogBrowserModel> model;
};

TEST_F(BrowserModelTest, StartsUnnarrowedWithItsOwnSeed)
{
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(model->displayed().sortKey(), BrowserSortKey::manual);
    EXPECT_TRUE(model->displayed().sortAscending());
    EXPECT_EQ(model->viewMode(), BrowserViewMode::thumbnails);
    EXPECT_EQ(model->filters().visibilityMode(), CatalogVisibilityMode::all);
    EXPECT_FALSE(model->filters().quickFilter());
    EXPECT_TRUE(model->filters().includesItemsInSubfolders());
    EXPECT_TRUE(model->filters().isUnfilteredCatalogView());
    // A second model over the same session and settings shows that the random sort seed belongs to
    // the model and not to what the two share.
    CatalogBrowserModel other(status, session, defaults);
    EXPECT_NE(other.displayed().randomSortSeed(), model->displayed().randomSortSeed());
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Beach"), QStringLiteral("Hill"),
                                                       QStringLiteral("Clip"), QStringLiteral("Seahorse")}));
}

TEST_F(BrowserModelTest, LocalWritesNestAndEndEvenWhenTheWriteThrows)
{
    // The mark can only be seen while the inner write runs, so the lambda stores it here for the
    // check after both writes have ended.
    bool inner = false;
    writeLocally(*model, [&] {
        writeLocally(*model, [&] { inner = model->isPerformingLocalMutation(); });
        // The inner write ends without taking the outer one's mark.
        EXPECT_TRUE(model->isPerformingLocalMutation());
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(model->isPerformingLocalMutation());
    // The exception must reach the caller and the mark must still come down. A mark left standing
    // would make later session changes count as local ones, which leave the selection as it is.
    EXPECT_THROW(writeLocally(*model, [] { throw std::runtime_error("write failed"); }), std::runtime_error);
    EXPECT_FALSE(model->isPerformingLocalMutation());
}

TEST_F(BrowserModelTest, SubfolderSettingIsTrueUnlessStoredFalse)
{
    // A stored text that is no boolean reads as true; only a stored false turns the setting off. A
    // new model is made for each check, so each one starts from the value just stored.
    defaults.setString(QStringLiteral("includesItemsInSubfolders"), QStringLiteral("some text"));
    EXPECT_TRUE(CatalogBrowserModel(status, session, defaults).filters().includesItemsInSubfolders());
    defaults.setBool(QStringLiteral("includesItemsInSubfolders"), false);
    EXPECT_FALSE(CatalogBrowserModel(status, session, defaults).filters().includesItemsInSubfolders());
}

TEST_F(BrowserModelTest, FacetsShowTheirItems)
{
    using Kind = SidebarFacet::Kind;
    struct Case {
        SidebarFacet facet;
        bool subfolders;
        QStringList shown;
    };
    // The first two cases differ from the stored folder in letter case and a trailing slash, and
    // in the subfolder flag: Hill lies in Alps below Trips and drops out when the flag is false.
    // The set case expects the set's own order, Hill with index 1, Seahorse at position 2, Beach
    // with index 5. The file type is read from Clip itself, so no display name is written out
    // here.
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
        {SidebarFacet::withText(Kind::fileType, model->displayed().displayedSnapshot().items[2].kindDisplayName()),
         true,
         {"Clip"}},
        {SidebarFacet::of(Kind::aiMedia), true, {}},
        {SidebarFacet::of(Kind::nonAIMedia), true, {"Beach", "Hill", "Clip", "Seahorse"}},
        {SidebarFacet::of(Kind::lastImport), true, {}},
    };
    for (const Case &test : cases) {
        // The flag is set for every case, because the one folder case that turns it off would
        // otherwise carry over into the later ones.
        model->filters().setIncludesItemsInSubfolders(test.subfolders);
        model->filters().setActiveSidebarFacet(test.facet);
        EXPECT_EQ(shownTitles(), test.shown) << test.facet.text().toStdString();
    }
}

TEST_F(BrowserModelTest, FolderFacetGivesTheSameItemsWithAndWithoutTheIndex)
{
    model->filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos/Trips")));
    // The titles are read before the index state is checked, since the state tells how the latest
    // computation went. No derived caches are installed yet, hence the miss.
    const QStringList tested = shownTitles();
    EXPECT_EQ(model->displayed().lastFolderIndexState(), QStringLiteral("miss"));
    DerivedItemCaches caches;
    caches.addItems(session.items());
    // The caches are handed over with the key of the present session items, which lets the model
    // take them as current and answer the folder facet from their index.
    model->sessionItems().setDerivedItemCaches(caches, model->sessionItems().currentCacheSourceKey());
    // Dropping the stored list forces a new computation, so the state checked below belongs to
    // this run and not to the earlier one.
    model->displayed().displayedItemsCache().reset();
    EXPECT_EQ(shownTitles(), tested);
    EXPECT_EQ(model->displayed().lastFolderIndexState(), QStringLiteral("hit"));
    // With a generation pending, the installed index is passed over although it is still there.
    // The titles must not change, only the way they are found.
    model->sessionItems().setDerivedCachesPendingGeneration(1);
    model->displayed().displayedItemsCache().reset();
    EXPECT_EQ(shownTitles(), tested);
    EXPECT_EQ(model->displayed().lastFolderIndexState(), QStringLiteral("miss"));
}

TEST_F(BrowserModelTest, QuickFiltersVisibilityExclusionsAndFileTypes)
{
    model->filters().setQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Seahorse"}));
    model->filters().setQuickFilter(CatalogQuickFilter::labeled); // a label of spaces alone does not count
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));
    model->filters().setQuickFilter(CatalogQuickFilter::missing);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    // The duplicates are given to the model as a set of ids and the filter tests membership alone.
    // One id is therefore enough to show Beach, with no second copy in the catalog.
    model->filters().setDuplicateItemIDs({items[0].id});
    model->filters().setQuickFilter(CatalogQuickFilter::duplicates);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach"}));
    model->filters().setVisualSimilarItemIDs({items[1].id, items[3].id});
    // The ranks run against the session order, Seahorse 0 and Hill 1, so the expected list proves
    // that this filter sorts by rank instead of by position.
    model->filters().setVisualSimilarityRankByItemID({{items[3].id, 0}, {items[1].id, 1}});
    model->filters().setQuickFilter(CatalogQuickFilter::similar);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill"}));
    // The quick filter is cleared so that the visibility modes below work on all four items.
    model->filters().setQuickFilter(std::nullopt);

    // The hidden mode shows just the hidden ids, so it shows nothing until an id is given. The
    // visible mode below is its complement: hiding Hill leaves the other three.
    model->filters().setVisibilityMode(CatalogVisibilityMode::hidden);
    EXPECT_TRUE(shownTitles().isEmpty());
    model->filters().setHiddenItemIDs({items[1].id});
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Clip", "Seahorse"}));
    model->filters().setVisibilityMode(CatalogVisibilityMode::selected);
    EXPECT_TRUE(shownTitles().isEmpty());
    // The selected mode follows the selection as it changes; the list was empty a line earlier
    // because nothing was selected.
    model->selection().setSelectedItemID(items[2].id);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    model->filters().setVisibilityMode(CatalogVisibilityMode::all);

    // An excluded set takes its nested sets with it and ignores case: Beach in "Trips|Summer",
    // Hill in "trips" and Seahorse in "Trips" all go, and Clip in "Tripsmore" stays.
    model->filters().setExcludedSidebarFacets(
        {SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QStringLiteral("trips"))});
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
    model->filters().setExcludedSidebarFacets({});
    model->filters().setDisabledFileTypes({items[2].kindDisplayName()});
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Hill", "Seahorse"}));
}

TEST_F(BrowserModelTest, SearchWordsAndPlanWords)
{
    struct Case {
        QString query;
        QStringList shown;
    };
    // A bare "sea" matches inside words, so it finds Beach by keyword and Seahorse by title.
    // Prefixed words narrow the list instead: "type:jpg" also takes the ".JPG" file, a leading
    // slash searches paths, and "is:non-ai beach" needs both the kind and the word. A prefix with
    // nothing after it, as in "sem:", leaves the list whole.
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
        model->filters().setSearchQuery(test.query);
        EXPECT_EQ(shownTitles(), test.shown) << test.query.toStdString();
    }
    // The query of the last case, "sem:waves", is still set, and the ranks are handed in for the
    // same text "waves". From then on only ranked items show, in rank order: Seahorse with 0, Hill
    // with 1, while Beach and Clip have no rank and drop out.
    model->semanticRanks().setSemanticRanks({{items[3].id, 0}, {items[1].id, 1}}, QStringLiteral("waves"));
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill"}));
}

TEST_F(BrowserModelTest, PlanKindsAndWholeWords)
{
    // The path part is taken out of the words and kept apart as a filter, so the only token left
    // is the lowercased "sea". With this pair of flags the plain word starts no semantic query.
    const BrowserSearchPlan keyword(QStringLiteral("Sea path:/x"), true, false);
    EXPECT_EQ(keyword.tokens, QStringList{"sea"});
    EXPECT_TRUE(keyword.includesPaths);
    EXPECT_EQ(keyword.pathFilter, QStringLiteral("/x"));
    // With both flags set, plain words become the semantic query as well. The last word then
    // counts as whole even though no space follows it.
    const BrowserSearchPlan implicit(QStringLiteral("red car"), true, true);
    EXPECT_EQ(implicit.semanticQuery, QStringLiteral("red car"));
    EXPECT_TRUE(implicit.isImplicitSemantic);
    EXPECT_TRUE(implicit.lastTokenIsWholeWord);
    // The prefix is recognised in capitals too, and everything after it goes to the semantic
    // query. No tokens remain, so there is no last word that could be whole.
    const BrowserSearchPlan explicitPlan(QStringLiteral("SEM: red car"), true, false);
    EXPECT_TRUE(explicitPlan.tokens.isEmpty());
    EXPECT_FALSE(explicitPlan.lastTokenIsWholeWord);
    EXPECT_FALSE(explicitPlan.isImplicitSemantic);
    EXPECT_FALSE(BrowserSearchPlan(QStringLiteral("sem:"), false, true).semanticQuery);

    // The folded texts are UTF-8: a letter or number of any length around a hit joins the word, a
    // character beyond the basic plane never does.
    const std::pair<const char *, bool> wholeWordCases[] = {
        {"concat, cat.", true}, {"cats concat2", false}, {"cat", true},      {"«cat»", true},
        {"ñcat", false},        {"catñ", false},         {"猫cat", false},   {"😀cat😀", true},
        {"caté cat", true},     {"", false},
    };
    // A hit that is joined to a letter must not end the search. In "concat, cat." the first hit
    // follows an "n" and fails, and the second stands between a space and a full stop and counts;
    // "caté cat" fails at the "é" first in the same way.
    for (const auto &[haystack, whole] : wholeWordCases)
        EXPECT_EQ(containsWholeWord("cat", haystack), whole) << haystack;
    // A plain text search finds an empty string in any text, so the empty word has to be turned
    // down on its own.
    EXPECT_FALSE(containsWholeWord("", "cat"));
}

TEST_F(BrowserModelTest, PresentationsAndCatalogSetOrder)
{
    SavedSlideshow show;
    show.id = Uuid::random();
    // The entries run against the catalog order, Seahorse before Beach, so that the presentation's
    // order can be told from any sorted one.
    for (const BrowserItem &item : {items[3], items[0]}) {
        SavedSlideshowItem entry;
        entry.id = Uuid::random();
        entry.itemID = item.id;
        show.items.push_back(entry);
    }
    session.commitSavedSlideshows({show});
    model->filters().setActiveSavedSlideshowID(show.id);
    model->filters().setQuickFilter(CatalogQuickFilter::rated);
    // Sorting by file name would put Beach first. The list below starts with Seahorse, so the
    // active presentation overrides the chosen sort key.
    model->displayed().setSortKey(BrowserSortKey::fileName);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Beach"})); // presentation order, no filter
    // A search word ends the presentation's hold on the order, and the file name sort set above
    // takes effect: Beach, then Seahorse.
    model->filters().setSearchQuery(QStringLiteral("sea"));
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Seahorse"}));
    // The search, filter, presentation and sort key are all put back, because the set's own order
    // is checked next and each of them could change the list.
    model->filters().setSearchQuery({});
    model->filters().setQuickFilter(std::nullopt);
    model->filters().setActiveSavedSlideshowID(std::nullopt);
    model->displayed().setSortKey(BrowserSortKey::manual);

    // Hill's index 1, Beach's 5, Seahorse without an index takes its position 2.
    model->filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QStringLiteral("Trips")));
    EXPECT_EQ(shownTitles(), (QStringList{"Hill", "Seahorse", "Beach"}));

    // Once the slideshow is gone from the session, the model must drop its id as well, or it would
    // go on pointing at a presentation that no longer exists.
    session.commitSavedSlideshows({});
    EXPECT_FALSE(model->filters().activeSavedSlideshowID());
}

TEST_F(BrowserModelTest, CacheRecomputesOnlyWhenItsKeyChanges)
{
    const auto &first = model->displayed().displayedSnapshot();
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, 1);
    model->selection().setSelectedItemID(items[0].id); // not part of the key while all items show
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, 1);
    // In this mode the selection decides what shows, so it becomes part of the key. The same kind
    // of change that kept revision 1 above now moves the revision from 2 to 3.
    model->filters().setVisibilityMode(CatalogVisibilityMode::selected);
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, 2);
    model->selection().setSelectedItemIDs({items[1].id});
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, 3);
    model->filters().setVisibilityMode(CatalogVisibilityMode::all);
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true);
    // This is read after both the mode and the setting have changed, so it already takes in their
    // effect. The single step checked below then belongs to the next setting change alone.
    const std::int64_t before = model->displayed().displayedSnapshot().revision;
    // Holding the shared pointer stands for a view that still uses the list while the model
    // computes the next one.
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> kept = model->displayed().sharedDisplayedSnapshot();
    const std::vector<Uuid> keptIDs = kept->itemIDs;
    defaults.setBool(QStringLiteral("searchByMeaningByDefault"), false);
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, before + 1);
    // A recomputation does not refill the lists a view keeps.
    EXPECT_EQ(kept->itemIDs, keptIDs);
    EXPECT_EQ(kept->revision, before);
    EXPECT_EQ(model->displayed().displayedItemsCache().rebuildCount(), before + 1);
}

TEST_F(BrowserModelTest, ExtendAndPreparedSnapshotsAreChecked)
{
    // During a bulk import the key carries an items revision of 0, as checked below. Growth of the
    // session then does not by itself look like a change that needs a full recomputation, and the
    // list can be extended.
    model->setBulkImporting(true);
    // This key has to be taken before the session grows, since it names the list that the
    // following read puts in the cache and that the extension must start from.
    BrowserDisplayedItemsSourceKey previous = model->displayed().displayedItemsSourceKey();
    BrowserDisplayedItemsCache &cache = model->displayed().displayedItemsCache();
    (void)model->displayed().displayedSnapshot();
    BrowserItem added = makeItem(QStringLiteral("New"));
    std::vector<BrowserItem> all = session.items();
    all.push_back(added);
    all.push_back(items[0]); // a repeat keeps its first position
    session.setItems(all);
    BrowserDisplayedItemsSourceKey next = model->displayed().displayedItemsSourceKey();
    EXPECT_EQ(next.itemsRevision, 0);
    // Refused, because the cached list was made under the previous key and not under the next one.
    EXPECT_FALSE(cache.extend(next, next, {added, items[0]}));
    // Refused, because the session grew by two entries and only one is handed over; the extended
    // list would be one short of the session.
    EXPECT_FALSE(cache.extend(previous, next, {added}));
    EXPECT_EQ(cache.extensionCount(), 0);
    // A view keeping the snapshot keeps it as it was; the extension goes to a copy.
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> kept = cache.sharedSnapshot();
    const std::size_t keptCount = kept->items.size();
    ASSERT_TRUE(cache.extend(previous, next, {added, items[0]}));
    EXPECT_EQ(kept->items.size(), keptCount);
    EXPECT_NE(kept.get(), &cache.currentSnapshot());
    EXPECT_EQ(cache.extensionCount(), 1);
    // Four items plus two make six: the repeated Beach stays in the list as an entry of its own,
    // while the index below keeps pointing at its first place, 0, and not at 5.
    EXPECT_EQ(cache.currentSnapshot().items.size(), 6u);
    EXPECT_EQ(cache.currentSnapshot().indexByItemID.at(items[0].id), 0);
    EXPECT_EQ(cache.currentSnapshot().revision, cache.rebuildCount());
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, cache.rebuildCount()); // a hit

    const BrowserDisplayedItemsSnapshot prepared = BrowserDisplayedItemsSnapshot::fromItems(session.items());
    // The next four attempts each break one condition: a bulk import is running, the file size
    // revision is 1 where the model stands at 0, the sort key differs, or the list holds four
    // items while the session holds six. The accepted call further down meets all of them.
    EXPECT_FALSE(model->displayed().installPreparedDisplayedSnapshot(prepared, model->displayed().makeItemSorter(), 0));
    model->setBulkImporting(false);
    EXPECT_FALSE(model->displayed().installPreparedDisplayedSnapshot(prepared, model->displayed().makeItemSorter(), 1));
    BrowserItemSorter otherSort = model->displayed().makeItemSorter();
    otherSort.sortKey = BrowserSortKey::fileName;
    EXPECT_FALSE(model->displayed().installPreparedDisplayedSnapshot(prepared, otherSort, 0));
    EXPECT_FALSE(model->displayed().installPreparedDisplayedSnapshot(BrowserDisplayedItemsSnapshot::fromItems(items),
                                                         model->displayed().makeItemSorter(), 0));
    const std::int64_t rebuilds = cache.rebuildCount();
    // An accepted list counts as a rebuild, so the revision rises by one and the read that follows
    // is served from it without another computation.
    ASSERT_TRUE(model->displayed().installPreparedDisplayedSnapshot(prepared, model->displayed().makeItemSorter(), 0));
    EXPECT_EQ(model->displayed().displayedSnapshot().revision, rebuilds + 1);
    EXPECT_EQ(cache.rebuildCount(), rebuilds + 1);
}

TEST_F(BrowserModelTest, AHandedOverPreparedListIsTakenOnlyWhereItsStorageHasHeadroom)
{
    for (const bool withHeadroom : {true, false}) {
        SCOPED_TRACE(withHeadroom);
        std::vector<BrowserItem> sorted;
        // The room is reserved before the items are assigned, because assigning into a vector that
        // is large enough keeps its storage. Without the reservation the vector has no such room
        // promised.
        if (withHeadroom)
            sorted.reserve(browserItemCapacityWithHeadroom(session.items().size()));
        sorted.assign(session.items().begin(), session.items().end());
        BrowserDisplayedItemsSnapshot prepared = BrowserDisplayedItemsSnapshot::fromItems(std::move(sorted));
        // The ids are copied and the address is noted before the list is moved away. Moving a
        // vector hands over its storage, so an unchanged address later shows that no item was
        // copied.
        const std::vector<Uuid> ids = prepared.itemIDs;
        const BrowserItem *storage = prepared.items.data();
        ASSERT_TRUE(model->displayed().installPreparedDisplayedSnapshot(
            std::move(prepared), model->displayed().makeItemSorter(), model->scans().originalFileSizeRevision()));
        const BrowserDisplayedItemsSnapshot &shown = model->displayed().displayedSnapshot();
        // Only the address is compared and nothing is read through it, since the old storage may
        // already be gone in the case without headroom.
        EXPECT_EQ(shown.items.data() == storage, withHeadroom);
        EXPECT_EQ(shown.itemIDs, ids);
        EXPECT_EQ(shown.items, session.items());
        // Headroom is there in both rounds: a list that came without it has been given new storage
        // with room to grow.
        EXPECT_GE(shown.items.capacity(), browserItemCapacityWithHeadroom(shown.items.size()));
    }
}

TEST_F(BrowserModelTest, InstallingASessionStartsFromTheWholeCatalog)
{
    // A prepared list is taken as it is only while no file size reached the browser after it
    // was sorted; a stale one is computed anew.
    for (const bool preparedIsCurrent : {true, false}) {
        SCOPED_TRACE(preparedIsCurrent);
        // Everything set from here to the read of the snapshot is state that the installation must
        // clear. Each piece differs from its starting value, so one that survives shows up in the
        // checks below.
        model->filters().setSearchQuery(QStringLiteral("sea"));
        model->filters().setQuickFilter(CatalogQuickFilter::rated);
        model->filters().setHiddenItemIDs({items[1].id});
        model->filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos")));
        model->selection().selectItem(items[2].id);
        model->selection().setPreviewItemID(items[3].id);
        model->setViewMode(BrowserViewMode::list);
        model->history().browserStateBackStack.push_back(model->filters().captureBrowserState());
        (void)model->displayed().displayedSnapshot();

        // Reversed order marks the prepared list. If it is taken, Seahorse comes first; if the
        // model computes its own list, Beach does.
        std::vector<BrowserItem> reversed(items.rbegin(), items.rend());
        const BrowserDisplayedItemsSnapshot prepared = BrowserDisplayedItemsSnapshot::fromItems(reversed);
        BrowserSessionInstall install;
        install.preparedDisplayed = prepared;
        install.preparedSorter = model->displayed().makeItemSorter();
        // Taking one off makes the revision look as if a file size had arrived after the list was
        // sorted, which is the stale case.
        install.fileSizeRevision = model->scans().originalFileSizeRevision() - (preparedIsCurrent ? 0 : 1);
        install.missingOriginals = {items[3].id};
        install.firstItemID = items[0].id;
        model->installSession(std::move(install));

        EXPECT_TRUE(model->filters().isUnfilteredCatalogView());
        EXPECT_TRUE(model->filters().searchQuery().isEmpty());
        EXPECT_TRUE(model->filters().hiddenItemIDs().empty());
        EXPECT_TRUE(model->history().browserStateBackStack.empty());
        // The first item given to the installation becomes both the selection and the item to
        // return to, and the earlier selection of Clip is gone.
        EXPECT_EQ(model->selection().selectedItemIDs(), std::unordered_set<Uuid>{items[0].id});
        EXPECT_EQ(model->selection().browserReturnItemID(), items[0].id);
        EXPECT_EQ(model->selection().previewItemID(), std::nullopt);
        EXPECT_EQ(model->viewMode(), BrowserViewMode::thumbnails);
        EXPECT_EQ(model->scans().missingOriginalFileItemIDs(), std::unordered_set<Uuid>{items[3].id});
        const QStringList expected = preparedIsCurrent
                                         ? QStringList{QStringLiteral("Seahorse"), QStringLiteral("Clip"),
                                                       QStringLiteral("Hill"), QStringLiteral("Beach")}
                                         : QStringList{QStringLiteral("Beach"), QStringLiteral("Hill"),
                                                       QStringLiteral("Clip"), QStringLiteral("Seahorse")};
        EXPECT_EQ(shownTitles(), expected);
    }
}

TEST_F(BrowserModelTest, SettersRaiseTheirCounters)
{
    const std::int64_t generation = model->selection().selectionGeneration();
    // Clearing a selection that is already empty is no change and must not raise the generation.
    // Below, choosing the same item twice raises it once.
    model->selection().setSelectedItemID(std::nullopt);
    EXPECT_EQ(model->selection().selectionGeneration(), generation);
    model->selection().setSelectedItemID(items[0].id);
    model->selection().setSelectedItemID(items[0].id);
    EXPECT_EQ(model->selection().selectionGeneration(), generation + 1);
    model->selection().setScrollTargetItemID(items[0].id);
    model->selection().setScrollTargetItemID(items[0].id);
    model->selection().setScrollTargetItemID(std::nullopt);
    EXPECT_EQ(model->selection().scrollTargetSerial(), 2);
    const std::int64_t missing = model->scans().missingOriginalRevision();
    // This counter follows the assignment and not the content: handing in an empty set still
    // raises it by one.
    model->scans().setMissingOriginalFileItemIDs({});
    EXPECT_EQ(model->scans().missingOriginalRevision(), missing + 1);
    // Assignments of the search text count even when the text stays empty, so two of them give 2.
    // This differs from the selection, where equal values are passed over.
    model->filters().setSearchQuery({});
    model->filters().setSearchQuery({});
    EXPECT_EQ(model->filters().searchQueryAssignmentRevision(), 2);
    const std::int64_t evaluations = model->smartEvaluationRequestCount();
    // Setting the facet to the one already active still asks for a new smart evaluation.
    model->filters().setActiveSidebarFacet(model->filters().activeSidebarFacet());
    EXPECT_EQ(model->smartEvaluationRequestCount(), evaluations + 1);
}

TEST_F(BrowserModelTest, SessionSubscriptionsAndLocalMutations)
{
    const std::int64_t sidebar = model->sessionItems().sidebarRevision();
    model->setSession(session); // the same session: subscriptions rebuilt, not doubled
    // The count is taken after the session was set again, as that raises it too. One commit must
    // then add exactly 1; a second subscription left over from the first would add 2.
    const std::int64_t afterReset = model->sessionItems().sidebarRevision();
    session.commitCatalogSetLibrary({QStringLiteral("A")});
    EXPECT_EQ(model->sessionItems().sidebarRevision(), afterReset + 1);
    EXPECT_GT(afterReset, sidebar);

    model->selection().setSelectedItemIDs({items[0].id});
    // Only Seahorse has rating 4, so the selected Beach is now outside the shown list. This is
    // what lets the two ways of writing the items below have different effects on the selection.
    model->filters().setActiveSidebarFacet(SidebarFacet::rating(4));
    std::vector<BrowserItem> changed = session.items();
    model->commitItems(changed); // a local mutation leaves the selection to the edit
    EXPECT_TRUE(model->selection().selectedItemIDs().contains(items[0].id));
    // The same items written straight to the session count as a change from outside, and the
    // selection then loses the item that is not shown.
    session.setItems(changed);
    EXPECT_FALSE(model->selection().selectedItemIDs().contains(items[0].id));

    CatalogDocumentSession other;
    LastImportMembership membership;
    // A last import is recorded so that there is something to lose: its ids belong to the old
    // session, and the switch to another one must empty it.
    membership.record({items[0].id}, LastImportMembership::Source::drop(), 1);
    model->setLastImportMembership(membership);
    const std::int64_t smart = model->smartMembershipRevision();
    const std::int64_t selection = model->selection().selectionGeneration();
    model->setSession(other);
    EXPECT_EQ(model->smartMembershipRevision(), smart + 2);
    EXPECT_EQ(model->selection().selectionGeneration(), selection + 1);
    EXPECT_TRUE(model->lastImportMembership().recordedIDs.empty());
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Availability refresh cancelled; previous observations retained"));
}

// A setting written on another thread reaches the model on its own thread.
TEST_F(BrowserModelTest, SearchDefaultsChangeIsHandledOnTheMainThread)
{
    int reruns = 0;
    QThread *handledOn = nullptr;
    // The direct connection runs the lambda on whichever thread emits the signal, so the stored
    // thread is that of the model's handling. A queued connection would move the call to the
    // receiver's thread and the check would prove nothing.
    QObject::connect(
        model.get(), &CatalogBrowserModel::semanticSearchRequested, model.get(),
        [&] {
            ++reruns;
            handledOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    std::thread writer([&] { defaults.setBool(QStringLiteral("searchByMeaningByDefault"), true); });
    writer.join();
    // The write is complete once the thread is joined, but the change waits for the main thread's
    // event loop. No rerun can have happened until the wait below lets events through.
    EXPECT_EQ(reruns, 0);
    waitFor([&] { return reruns == 1; });
    EXPECT_EQ(handledOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(model->semanticRanks().lastSearchByMeaningByDefault());
    // Written on the main thread, a change is handled before the call returns, so the counts here
    // are checked without waiting. A setting that has nothing to do with searching starts no
    // rerun.
    defaults.setString(QStringLiteral("unrelated"), QStringLiteral("x"));
    EXPECT_EQ(reruns, 1);
    defaults.setString(QStringLiteral("searchMode"), QStringLiteral("hybrid"));
    EXPECT_EQ(reruns, 2);
    EXPECT_EQ(model->semanticRanks().lastObservedSearchMode(), QStringLiteral("hybrid"));
}

// An edit while a rebuild is in flight keeps the rebuild for every other item.
TEST_F(BrowserModelTest, SearchTextRebuildSurvivesAnItemPatch)
{
    model->sessionItems().rebuildSearchCachesIfNeeded();
    // All four texts are in the cache before anything changes. Later steps then replace existing
    // entries, and the lookups by id that are followed through a pointer have an entry to find.
    waitFor([&] { return model->sessionItems().cachedSearchTextCount() == items.size(); });

    // Two items change; the catalog edit starts a rebuild, and one item is patched before it lands.
    session.changeItems([](std::vector<BrowserItem> &all) {
        all[1].keywords = {QStringLiteral("glacier")};
        all[2].keywords = {QStringLiteral("meadow")};
    });
    // Changing the items leaves the cached texts as they are; the change revision is raised before
    // the rebuild is asked for, so that the call finds them out of date.
    session.setChangeRevision(session.changeRevision() + 1);
    model->sessionItems().rebuildSearchCachesIfNeeded();
    session.changeItems([](std::vector<BrowserItem> &all) { all[1].keywords = {QStringLiteral("fjord")}; });
    model->sessionItems().updateSearchTextCache(session.items()[1]);
    // Clip is not patched by hand, so "meadow" can only come from the rebuild. Its arrival shows
    // that the rebuild has landed and that the patch of Hill did not discard it.
    waitFor([&] { return model->sessionItems().cachedSearchText(items[2].id)->find("meadow") != std::string::npos; });
    // The rebuild was started while Hill's keyword was still "glacier". The patch made in the
    // meantime is newer, so "fjord" must stay and the older text must not overwrite it.
    EXPECT_TRUE(model->sessionItems().cachedSearchText(items[1].id)->find("fjord") != std::string::npos);
    EXPECT_FALSE(model->sessionItems().cachedSearchText(items[1].id)->find("glacier") != std::string::npos);
    model->filters().setSearchQuery(QStringLiteral("meadow"));
    EXPECT_EQ(shownTitles(), (QStringList{"Clip"}));
}

TEST_F(BrowserModelTest, RepeatedSortsAndSearchesFollowEveryChangeOfTheirInputs)
{
    // The search texts are cached first, because the later part of the test depends on them
    // falling behind the renamed items.
    model->sessionItems().rebuildSearchCachesIfNeeded();
    waitFor([&] { return model->sessionItems().cachedSearchTextCount() == items.size(); });
    model->displayed().setSortKey(BrowserSortKey::fileName);
    EXPECT_EQ(shownTitles(), (QStringList{"Beach", "Clip", "Hill", "Seahorse"}));
    model->displayed().setSortAscending(false);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Hill", "Clip", "Beach"}));

    // A renamed item sorts by its new name, in the whole list and in a filtered part of it.
    session.changeItems([](std::vector<BrowserItem> &all) { all[0].title = QStringLiteral("Zebra"); });
    model->displayed().setSortAscending(true);
    EXPECT_EQ(shownTitles(), (QStringList{"Clip", "Hill", "Seahorse", "Zebra"}));
    model->filters().setQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(shownTitles(), (QStringList{"Seahorse", "Zebra"}));
    model->filters().setQuickFilter(std::nullopt);
    // A sort by another kind of key lets the collated names go; a rename meanwhile and the next
    // sort by name find them made again.
    model->displayed().setSortKey(BrowserSortKey::rating);
    // The list is computed when it is read, so these reads are what makes the sort by rating take
    // place; without them the key would change back with nothing done in between.
    EXPECT_EQ(shownTitles().size(), 4);
    session.changeItems([](std::vector<BrowserItem> &all) { all[1].title = QStringLiteral("Alp"); });
    EXPECT_EQ(shownTitles().size(), 4);
    model->displayed().setSortKey(BrowserSortKey::fileName);
    EXPECT_EQ(shownTitles(), (QStringList{"Alp", "Clip", "Seahorse", "Zebra"}));
    session.changeItems([](std::vector<BrowserItem> &all) { all[1].title = QStringLiteral("Hill"); });

    // The search texts are the cached ones until they are patched or rebuilt, whatever the
    // items revision: the first item still holds its old keyword text.
    model->filters().setSearchQuery(QStringLiteral("beach"));
    // "Zebra" is the renamed Beach. It is found by a word of its old text but listed under its new
    // title, since titles come from the session and search texts from the cache.
    EXPECT_EQ(shownTitles(), (QStringList{"Zebra"}));
    // Only this copy gets the keyword and only the cache is told of it. Finding Hill by "tundra"
    // therefore shows that the search reads the cached text and not the session's item.
    BrowserItem hill = session.items()[1];
    hill.keywords = {QStringLiteral("tundra")};
    model->sessionItems().updateSearchTextCache(hill);
    model->filters().setSearchQuery(QStringLiteral("tundra"));
    EXPECT_EQ(shownTitles(), (QStringList{"Hill"}));

    // A rebuild replaces every cached text.
    session.setChangeRevision(session.changeRevision() + 1);
    model->sessionItems().rebuildSearchCachesIfNeeded();
    waitFor([&] { return model->sessionItems().cachedSearchText(items[0].id)->find("zebra") != std::string::npos; });
    // "tundra" finds nothing because it was never in the session, and "zebra" is found because the
    // new title is read there. "sea" gives Seahorse by title and Zebra by its keyword, in file
    // name order.
    for (const auto &[query, shown] : std::vector<std::pair<QString, QStringList>>{
             {"tundra", {}}, {"zebra", {"Zebra"}}, {"sea", {"Seahorse", "Zebra"}}}) {
        model->filters().setSearchQuery(query);
        EXPECT_EQ(shownTitles(), shown) << query.toStdString();
    }
}

TEST(BrowserItemTexts, SearchAndPathTextsHoldTheirPieces)
{
    BrowserItem item = makeItem(QStringLiteral("Title"), QStringLiteral("/a/b.jpg"));
    item.rating = 1;
    item.sidecarPath = QStringLiteral("/a/b.xmp");
    // The "-" stands in the place of the missing label, and the pieces that are empty add no extra
    // spaces.
    EXPECT_EQ(browserSearchText(item, {QStringLiteral("dog")}), QStringLiteral("Title - 1 stars dog"));
    // The title appears twice because the subtitle equals it; the file's path appears twice as
    // well, followed by the sidecar's path.
    EXPECT_EQ(browserPathSearchText(item), QStringLiteral("Title Title /a/b.jpg /a/b.jpg /a/b.xmp"));
    // Runs of spaces and tabs separate the words, and white space at either end gives no empty
    // word.
    EXPECT_EQ(tokenizeSearchQuery(QStringLiteral("  a\tb  c ")), (QStringList{"a", "b", "c"}));
}

// Capitals at the edges of the ASCII letters, a character beyond ASCII in the first piece, in a
// late one or in the metadata, a URL held whole, no URL at all and an item of empty pieces.
std::vector<BrowserItem> foldingCases()
{
    std::vector<BrowserItem> items;
    // The characters next to the letters catch a range that is off by one. Adding 0x20, as for a
    // capital letter, would turn "@" (0x40) into a backquote (0x60) and "[" (0x5B) into "{"
    // (0x7B).
    BrowserItem edges = makeItem(QStringLiteral("@AZ[`az{\x7f Lake"), QStringLiteral("/Photos/IMG_1.JPG"));
    edges.rating = 3;
    // The empty keyword checks that a piece without text leaves the same spacing in both ways of
    // folding.
    edges.keywords = {QStringLiteral("Dawn"), QString()};
    edges.sidecarPath = QStringLiteral("/Photos/IMG_1.XMP");
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/Volumes/Card/IMG_1.JPG");
    metadata.aiPrompt = QStringLiteral("A Lake AT Dawn");
    edges.metadata = metadata;
    items.push_back(edges);
    // The copy keeps everything but the title, so the subtitle stays plain ASCII while the first
    // piece does not.
    BrowserItem accented = edges;
    accented.title = QStringLiteral("\u00C5ngstr\u00F6m Caf\u00C9");
    items.push_back(accented);
    BrowserItem lateAccent = edges;
    lateAccent.volumeName = QStringLiteral("\u00DCber");
    // The items made above hold their own copies of the metadata, so the caption added here
    // reaches only this one. Its Greek word ends in a capital sigma, a letter with two lowercase
    // forms, on which both ways of folding must agree.
    metadata.caption = QStringLiteral("\u03A3\u039F\u03A3 na\u00EFve");
    lateAccent.metadata = metadata;
    items.push_back(lateAccent);
    BrowserItem remote = edges;
    remote.fileURL = QUrl(QStringLiteral("file://Server/Share/IMG_2.JPG"));
    items.push_back(remote);
    BrowserItem unplaced = edges;
    unplaced.fileURL.reset();
    items.push_back(unplaced);
    items.push_back(BrowserItem{});
    return items;
}

// The folded texts the caches hold are the unfolded texts folded, whichever way they are made
// and however the items hold their texts.
TEST(BrowserItemTexts, FoldedTextsAreTheTextsFoldedEitherWay)
{
    // Items whose texts are held in UTF-16 fold as those held in Latin-1 where they fit.
    OptionalText::storesLatin1Texts() = false;
    // The flag is off only while these items are made and is turned on again before the second
    // set. Both sets hold the same texts in the same order, so one index serves both; their random
    // ids differ but do not enter the texts.
    const std::vector<BrowserItem> utf16Items = foldingCases();
    OptionalText::storesLatin1Texts() = true;
    const std::vector<BrowserItem> items = foldingCases();
    const QStringList labels{QStringLiteral("Dog"), QStringLiteral("Gr\u00FCn")};
    for (const bool direct : {true, false}) {
        // This switches between the two ways of folding, and each round compares the result with
        // the plain text folded as a whole. The round for false comes last, so the switch is set
        // back to true after the loop for the tests that follow.
        setFoldsSearchTextsDirectly(direct);
        for (std::size_t index = 0; index < items.size(); ++index) {
            const BrowserItem &item = items[index];
            EXPECT_EQ(foldedBrowserSearchText(item, {}), foldedUTF8Text(browserSearchText(item, {})))
                << index << ", direct: " << direct;
            EXPECT_EQ(foldedBrowserSearchText(item, labels), foldedUTF8Text(browserSearchText(item, labels)))
                << index << ", direct: " << direct;
            EXPECT_EQ(foldedBrowserPathSearchText(item), foldedUTF8Text(browserPathSearchText(item)))
                << index << ", direct: " << direct;
            EXPECT_EQ(foldedBrowserSearchText(item, labels), foldedBrowserSearchText(utf16Items[index], labels))
                << index << ", direct: " << direct;
            EXPECT_EQ(foldedBrowserPathSearchText(item), foldedBrowserPathSearchText(utf16Items[index]))
                << index << ", direct: " << direct;
        }
        // A written-out result guards against both ways being wrong alike. Only A to Z have
        // changed; the signs around them stand as they were, and the source path from the metadata
        // comes before the sidecar's.
        EXPECT_EQ(foldedBrowserPathSearchText(items.front()),
                  "@az[`az{\x7f lake @az[`az{\x7f lake /photos/img_1.jpg /photos/img_1.jpg /volumes/card/img_1.jpg "
                  "/photos/img_1.xmp");
    }
    setFoldsSearchTextsDirectly(true);
}

TEST(QuickFilterTexts, CountsTakeTheirNouns)
{
    // Zero has a sentence of its own, one takes the singular noun and two the plural.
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
    // The literal above is a set, which would silently swallow an extension typed twice, so the
    // count is checked as well: six rows of nine make 54.
    EXPECT_EQ(importableFileExtensions().size(), 54);
    EXPECT_FALSE(importableFileExtensions().contains(QStringLiteral("jpe")));
    EXPECT_FALSE(importableFileExtensions().contains(QStringLiteral("mkv")));
    EXPECT_EQ(photoshopFileExtensions(), (QSet<QString>{"psd", "psb"}));
}

} // namespace
} // namespace pondlark
