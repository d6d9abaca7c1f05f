// The recorded browser-state changes with Back and Forward, the quick filters, hiding, Show All,
// facet exclusion, the clean-up after removals and the Last Import view.
#include "BrowserCommandsFixture.h"

namespace pondlark {
namespace {

using testing::BrowserCommandsTest;
using IDs = std::unordered_set<Uuid>;

class BrowserHistoryTest : public BrowserCommandsTest {
protected:
    QStringList shownTitles()
    {
        QStringList titles;
        for (const BrowserItem &item : model->displayedSnapshot().items)
            titles.append(item.title);
        return titles;
    }
};

TEST_F(BrowserHistoryTest, ANoOpRecordsNothingButStillReports)
{
    model->changeBrowserState(QStringLiteral("First"), [&] { model->setSearchQuery(QStringLiteral("A")); });
    model->goBack();
    ASSERT_EQ(model->browserStateForwardStack.size(), 1u);
    model->changeBrowserState(QStringLiteral("Same"), [&] { model->setVisibilityMode(CatalogVisibilityMode::all); });
    EXPECT_TRUE(model->browserStateBackStack.empty());
    EXPECT_EQ(model->browserStateForwardStack.size(), 1u);
    EXPECT_EQ(statusText(), "Same");
}

TEST_F(BrowserHistoryTest, FiftyOneChangesKeepTheFiftyNewest)
{
    for (int change = 1; change <= 51; ++change)
        model->changeBrowserState(QStringLiteral("Query"),
                                  [&] { model->setSearchQuery(QStringLiteral("q%1").arg(change)); });
    ASSERT_EQ(model->browserStateBackStack.size(), 50u);
    EXPECT_EQ(model->browserStateBackStack.front().searchQuery, "q1") << "the state before the first is gone";
    EXPECT_EQ(model->browserStateBackStack.back().searchQuery, "q50");

    model->goBack();
    model->goBack();
    EXPECT_EQ(model->browserStateForwardStack.size(), 2u);
    model->changeBrowserState(QStringLiteral("New"), [&] { model->setSearchQuery(QStringLiteral("new")); });
    EXPECT_TRUE(model->browserStateForwardStack.empty());
}

TEST_F(BrowserHistoryTest, BackThenForwardRestoresEveryField)
{
    model->changeBrowserState(QStringLiteral("Everything"), [&] {
        model->setSearchQuery(QStringLiteral("A"));
        model->setActiveSidebarFacet(SidebarFacet::rating(3));
        model->setActiveSavedSlideshowID(Uuid::random());
        model->setDisabledFileTypes({QStringLiteral("Movie")});
        model->setExcludedSidebarFacets({SidebarFacet::of(SidebarFacet::Kind::aiMedia)});
        model->setQuickFilter(CatalogQuickFilter::similar);
        model->setVisibilityMode(CatalogVisibilityMode::hidden);
        model->setHiddenItemIDs({id(0)});
        model->setDuplicateItemIDs({id(1), id(2)});
        model->setDuplicateGroupKeyByItemID({{id(1), QStringLiteral("3|ab")}});
        model->setVisualSimilarItemIDs({id(3)});
        model->setVisualSimilarityRankByItemID({{id(3), 0}});
        model->setVisualSimilarityReference(id(4), QStringLiteral("E"));
    });
    const BrowserStateSnapshot changed = model->captureBrowserState();
    model->goBack();
    EXPECT_EQ(statusText(), "Restored previous browser state");
    EXPECT_EQ(model->captureBrowserState(), BrowserStateSnapshot{});
    const std::int64_t revision = model->searchQueryAssignmentRevision();
    model->goForward();
    EXPECT_EQ(statusText(), "Restored next browser state");
    EXPECT_EQ(model->captureBrowserState(), changed);
    EXPECT_GT(model->searchQueryAssignmentRevision(), revision);
    model->goForward();
    EXPECT_EQ(statusText(), "No next browser state");
}

TEST_F(BrowserHistoryTest, EmptyCatalogRefusesChangesButWalksHistory)
{
    model->changeBrowserState(QStringLiteral("Query"), [&] { model->setSearchQuery(QStringLiteral("A")); });
    session.setItems({});
    bool ran = false;
    model->changeBrowserState(QStringLiteral("Never"), [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(statusText(), "Open or import media before changing the browser state");
    model->goBack();
    EXPECT_EQ(statusText(), "Restored previous browser state");
    EXPECT_EQ(model->searchQuery(), "");
    model->goBack();
    EXPECT_EQ(statusText(), "No previous browser state");
    EXPECT_EQ(model->browserStateForwardStack.size(), 1u);
}

TEST_F(BrowserHistoryTest, QuickFiltersReportTheirCounts)
{
    items[1].rating = 2;
    items[3].colorLabel = ColorLabel::red;
    items[4].labelText = QStringLiteral("  ");
    session.setItems(items);
    model->applyQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(statusText(), "Showing 1 rated item");
    EXPECT_EQ(shownTitles(), QStringList{"B"});
    model->applyQuickFilter(CatalogQuickFilter::duplicates);
    EXPECT_EQ(statusText(), "No exact duplicate files found");
    model->goBack();
    EXPECT_EQ(model->quickFilter(), CatalogQuickFilter::rated);

    items[1].rating = 0;
    session.setItems(items);
    model->applyQuickFilter(CatalogQuickFilter::labeled);
    EXPECT_EQ(statusText(), "Showing 1 labeled item");
    model->applyQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(statusText(), "No rated items found");
    EXPECT_TRUE(shownTitles().isEmpty());
    model->goBack();
    EXPECT_EQ(shownTitles(), QStringList{"D"});
}

TEST_F(BrowserHistoryTest, QuickFiltersLeavePresentationsAndKeepOrClearResults)
{
    model->setActiveSavedSlideshowID(Uuid::random());
    model->setDuplicateItemIDs({id(0), id(1)});
    model->setVisualSimilarItemIDs({id(2)});
    model->setVisualSimilarityReference(id(3), QStringLiteral("D"));
    model->applyQuickFilter(CatalogQuickFilter::similar);
    EXPECT_FALSE(model->activeSavedSlideshowID());
    EXPECT_EQ(model->activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(model->visualSimilarItemIDs(), IDs{id(2)});
    EXPECT_EQ(statusText(), "Showing 1 similar image");
    model->applyQuickFilter(CatalogQuickFilter::labeled);
    EXPECT_TRUE(model->visualSimilarItemIDs().empty());
    EXPECT_FALSE(model->captureBrowserState().visualSimilarityReferenceItemID);
    EXPECT_EQ(model->duplicateItemIDs(), (IDs{id(0), id(1)}));
}

TEST_F(BrowserHistoryTest, MissingOriginalsAskForAnAvailabilityRefresh)
{
    model->setSortKey(BrowserSortKey::fileSize);
    model->applyQuickFilter(CatalogQuickFilter::missing);
    EXPECT_EQ(statusText(), "Showing Missing Originals (cached availability)");
    EXPECT_EQ(model->activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    EXPECT_FALSE(model->quickFilter());
    EXPECT_TRUE(model->isAvailabilityRefreshing());
}

TEST_F(BrowserHistoryTest, HidingShowAllAndShowVisible)
{
    model->hideSelected();
    EXPECT_EQ(statusText(), "Select items before hiding them");
    EXPECT_TRUE(model->browserStateBackStack.empty());

    model->selectItem(id(0));
    model->hideSelected();
    EXPECT_EQ(statusText(), "Hid 1 selected item");
    model->setSelectedItemIDs({id(1), id(2), id(3)});
    model->hideSelected();
    EXPECT_EQ(statusText(), "Hid 3 selected items");
    EXPECT_EQ(shownTitles(), QStringList{"E"});
    EXPECT_EQ(model->selectedItemID(), id(4)) << "the selection is pruned to what is shown";

    model->showAllItems(QStringLiteral("Showing all items"));
    EXPECT_EQ(statusText(), "Showing all items");
    EXPECT_EQ(shownTitles().size(), 5);
    EXPECT_EQ(model->hiddenItemIDs().size(), 4u) << "Show All unhides nothing";
    model->setVisibilityMode(CatalogVisibilityMode::visible, QStringLiteral("Showing visible items"));
    EXPECT_EQ(statusText(), "Showing visible items");
    EXPECT_EQ(shownTitles(), QStringList{"E"});
}

TEST_F(BrowserHistoryTest, ExcludingTheActiveFacetReturnsToTheCatalog)
{
    const SidebarFacet keyword = SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("sea"));
    model->setActiveSidebarFacet(keyword);
    model->changeBrowserState(QStringLiteral("Hiding sea"), [&] { model->setSidebarFacetExcluded(keyword, true); });
    EXPECT_EQ(model->activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_TRUE(model->excludedSidebarFacets().contains(keyword));
    model->changeBrowserState(QStringLiteral("Showing sea"), [&] { model->setSidebarFacetExcluded(keyword, false); });
    EXPECT_TRUE(model->excludedSidebarFacets().empty());
    EXPECT_EQ(model->browserStateBackStack.size(), 2u);
}

TEST_F(BrowserHistoryTest, RemovingTheReferenceImageClearsTheSimilarity)
{
    model->setHiddenItemIDs({id(0), id(1)});
    model->setVisualSimilarItemIDs({id(1), id(2)});
    model->setVisualSimilarityRankByItemID({{id(1), 0}, {id(2), 1}});
    model->setVisualSimilarityReference(id(3), QStringLiteral("D"));
    model->setQuickFilter(CatalogQuickFilter::similar);
    const BrowserStateSnapshot recorded = model->captureBrowserState();
    model->forgetRemovedItems({id(1)});
    EXPECT_EQ(model->hiddenItemIDs(), IDs{id(0)});
    EXPECT_EQ(model->visualSimilarityRankByItemID().at(id(2)), 1) << "ranks keep their numbers";
    EXPECT_EQ(model->quickFilter(), CatalogQuickFilter::similar);
    EXPECT_EQ(recorded.hiddenItemIDs.size(), 2u) << "recorded states keep the old ids";
    model->forgetRemovedItems({id(3)});
    EXPECT_TRUE(model->visualSimilarItemIDs().empty());
    EXPECT_FALSE(model->quickFilter());
}

TEST(BrowserStateSharing, CopiesShareTheirSetsAndCompareAtOnce)
{
    BrowserStateSnapshot state;
    std::unordered_set<Uuid> many;
    for (int index = 0; index < 1000; ++index)
        many.insert(Uuid::random());
    state.hiddenItemIDs = many;
    const BrowserStateSnapshot copy = state;
    EXPECT_EQ(&copy.hiddenItemIDs.get(), &state.hiddenItemIDs.get());
    EXPECT_EQ(copy, state);
    BrowserStateSnapshot rebuilt;
    rebuilt.hiddenItemIDs = many;
    EXPECT_EQ(rebuilt, state) << "equal contents still compare equal";
    rebuilt.hiddenItemIDs = std::unordered_set<Uuid>{};
    EXPECT_TRUE(rebuilt.hiddenItemIDs.empty());
    EXPECT_FALSE(rebuilt == state);
}

class LastImportTest : public BrowserCommandsTest {
protected:
    void record(const std::vector<Uuid> &ids)
    {
        LastImportMembership membership;
        membership.record(ids, LastImportMembership::Source::drop(), catalogNow());
        model->setLastImportMembership(membership);
    }
};

TEST_F(LastImportTest, ShowsTheSurvivorsOfTheImport)
{
    std::vector<BrowserItem> imported;
    std::vector<Uuid> importedIDs;
    for (int index = 0; index < 5; ++index) {
        imported.push_back(testing::titledItem(QStringLiteral("new %1").arg(index)));
        importedIDs.push_back(imported.back().id);
    }
    std::vector<BrowserItem> all = items;
    all.insert(all.end(), imported.begin(), imported.end());
    session.setItems(all);
    record(importedIDs);
    all.erase(all.end() - 2, all.end());
    session.setItems(all);
    model->showLastImport();
    EXPECT_EQ(statusText(), "Showing Last Import: 3 items");
    EXPECT_EQ(model->displayedSnapshot().itemIDs,
              (std::vector<Uuid>{importedIDs[0], importedIDs[1], importedIDs[2]}));

    // Deleting one while the facet is active prunes the selection.
    model->selectItem(importedIDs[2]);
    const std::int64_t revision = model->sidebarRevision();
    all.pop_back();
    session.setItems(all);
    EXPECT_GT(model->sidebarRevision(), revision);
    EXPECT_EQ(model->selectedItemID(), importedIDs[0]);
}

TEST_F(LastImportTest, SelectsTheDisplayedImportedItemsInDisplayOrder)
{
    model->setSearchQuery(QStringLiteral("B"));
    const CatalogBrowserModel::ImportedSelection nothing = model->selectImportedItems({id(0), id(2)});
    EXPECT_TRUE(nothing.displayedIDs.empty());
    EXPECT_EQ(nothing.distinctCount, 2);

    model->setSearchQuery({});
    model->setHiddenItemIDs({id(3)});
    model->setVisibilityMode(CatalogVisibilityMode::visible);
    const std::int64_t serial = model->scrollTargetSerial();
    const CatalogBrowserModel::ImportedSelection selection = model->selectImportedItems({id(4), id(3), id(1), id(4)});
    EXPECT_EQ(selection.distinctCount, 3);
    EXPECT_EQ(selection.displayedIDs, (std::vector<Uuid>{id(1), id(4)}));
    EXPECT_EQ(model->selectedItemID(), id(1));
    EXPECT_EQ(model->selectionAnchorItemID(), id(1));
    EXPECT_EQ(model->selectedItemIDs(), (IDs{id(1), id(4)}));
    settle();
    EXPECT_EQ(model->scrollTargetSerial(), serial + 1);

    model->setViewMode(BrowserViewMode::media);
    model->selectImportedItems({id(2)});
    EXPECT_EQ(model->previewItemID(), id(2));
}

TEST_F(LastImportTest, ClearingAnEmptyRecordAnnouncesNothing)
{
    const std::int64_t revision = model->smartMembershipRevision();
    model->clearLastImportMembership();
    EXPECT_EQ(model->smartMembershipRevision(), revision);
    record({id(0)});
    const std::int64_t recorded = model->smartMembershipRevision();
    model->clearLastImportMembership();
    EXPECT_EQ(model->smartMembershipRevision(), recorded + 1);
    EXPECT_EQ(model->lastImportMembership(), LastImportMembership{});
}

} // namespace
} // namespace pondlark
