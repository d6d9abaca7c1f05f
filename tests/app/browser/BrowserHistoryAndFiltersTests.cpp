// The recorded browser-state changes with Back and Forward, the quick filters, hiding, Show All,
// facet exclusion, the clean-up after removals and the Last Import view.
#include "BrowserCommandsFixture.h"

namespace pondlark {
namespace {

using testing::BrowserCommandsTest;
using IDs = std::unordered_set<Uuid>;

// Checks how the browser model records, restores and reports changes of its filter state, and how
// it shows and selects the items of a last import. The tests act through the model's history,
// filters and selection, then read back the status text, the displayed titles and the captured
// state. Changes made through changeBrowserState or a quick filter can be taken back, so several
// tests step through the history to compare states. The fixture gives each of its tests fresh
// items A to E, while the snapshot test builds its own sets.
class BrowserHistoryTest : public BrowserCommandsTest {
protected:
    QStringList shownTitles()
    {
        QStringList titles;
        for (const BrowserItem &item : model->displayed().displayedSnapshot().items)
            titles.append(item.title);
        return titles;
    }
};

TEST_F(BrowserHistoryTest, ANoOpRecordsNothingButStillReports)
{
    // One change followed by Back leaves an empty back stack and one forward entry. The no-op that
    // follows can then be seen both to add nothing behind and to keep the forward entry, which a
    // real change would discard.
    model->history().changeBrowserState(QStringLiteral("First"), [&] { model->filters().setSearchQuery(QStringLiteral("A")); });
    model->history().goBack();
    ASSERT_EQ(model->history().browserStateForwardStack.size(), 1u);
    model->history().changeBrowserState(QStringLiteral("Same"), [&] { model->filters().setVisibilityMode(CatalogVisibilityMode::all); });
    EXPECT_TRUE(model->history().browserStateBackStack.empty());
    EXPECT_EQ(model->history().browserStateForwardStack.size(), 1u);
    EXPECT_EQ(statusText(), "Same");
}

TEST_F(BrowserHistoryTest, FiftyOneChangesKeepTheFiftyNewest)
{
    // The 51 changes record the states before them: the empty query, then q1 to q50. The limit of
    // 50 drops the empty one, so q1 is at the front and q50 at the back, while q51 is the current
    // state and not on the stack.
    for (int change = 1; change <= 51; ++change)
        model->history().changeBrowserState(QStringLiteral("Query"),
                                  [&] { model->filters().setSearchQuery(QStringLiteral("q%1").arg(change)); });
    ASSERT_EQ(model->history().browserStateBackStack.size(), 50u);
    EXPECT_EQ(model->history().browserStateBackStack.front().searchQuery, "q1") << "the state before the first is gone";
    EXPECT_EQ(model->history().browserStateBackStack.back().searchQuery, "q50");

    // Two steps back put two states on the forward stack, so the new change has something to
    // discard.
    model->history().goBack();
    model->history().goBack();
    EXPECT_EQ(model->history().browserStateForwardStack.size(), 2u);
    model->history().changeBrowserState(QStringLiteral("New"), [&] { model->filters().setSearchQuery(QStringLiteral("new")); });
    EXPECT_TRUE(model->history().browserStateForwardStack.empty());
}

TEST_F(BrowserHistoryTest, BackThenForwardRestoresEveryField)
{
    // All the setters run inside one change, so a single Back undoes them together. The values
    // differ from the defaults, so a captured field that Back fails to reset or Forward fails to
    // bring back breaks a comparison.
    model->history().changeBrowserState(QStringLiteral("Everything"), [&] {
        model->filters().setSearchQuery(QStringLiteral("A"));
        model->filters().setActiveSidebarFacet(SidebarFacet::rating(3));
        model->filters().setActiveSavedSlideshowID(Uuid::random());
        model->filters().setDisabledFileTypes({QStringLiteral("Movie")});
        model->filters().setExcludedSidebarFacets({SidebarFacet::of(SidebarFacet::Kind::aiMedia)});
        model->filters().setQuickFilter(CatalogQuickFilter::similar);
        model->filters().setVisibilityMode(CatalogVisibilityMode::hidden);
        model->filters().setHiddenItemIDs({id(0)});
        model->filters().setDuplicateItemIDs({id(1), id(2)});
        model->filters().setDuplicateGroupKeyByItemID({{id(1), QStringLiteral("3|ab")}});
        model->filters().setVisualSimilarItemIDs({id(3)});
        model->filters().setVisualSimilarityRankByItemID({{id(3), 0}});
        model->filters().setVisualSimilarityReference(id(4), QStringLiteral("E"));
    });
    const BrowserStateSnapshot changed = model->filters().captureBrowserState();
    model->history().goBack();
    EXPECT_EQ(statusText(), "Restored previous browser state");
    // Nothing was set before the change, so the restored state must equal a default-constructed
    // snapshot.
    EXPECT_EQ(model->filters().captureBrowserState(), BrowserStateSnapshot{});
    // Read after Back, so that the growth checked below comes from Forward alone. Restoring a
    // query has to count as a new assignment.
    const std::int64_t revision = model->filters().searchQueryAssignmentRevision();
    model->history().goForward();
    EXPECT_EQ(statusText(), "Restored next browser state");
    EXPECT_EQ(model->filters().captureBrowserState(), changed);
    EXPECT_GT(model->filters().searchQueryAssignmentRevision(), revision);
    // The forward stack is empty by now, so this step only reports.
    model->history().goForward();
    EXPECT_EQ(statusText(), "No next browser state");
}

TEST_F(BrowserHistoryTest, EmptyCatalogRefusesChangesButWalksHistory)
{
    model->history().changeBrowserState(QStringLiteral("Query"), [&] { model->filters().setSearchQuery(QStringLiteral("A")); });
    // Emptying the session leaves the change recorded above in place, which gives Back one state
    // to return to.
    session.setItems({});
    bool ran = false;
    // The flag shows that the change is refused before its callback runs, not undone afterwards.
    model->history().changeBrowserState(QStringLiteral("Never"), [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(statusText(), "Open or import media before changing the browser state");
    model->history().goBack();
    EXPECT_EQ(statusText(), "Restored previous browser state");
    EXPECT_EQ(model->filters().searchQuery(), "");
    // The second Back finds no earlier state. It must leave the forward entry made by the first
    // one alone.
    model->history().goBack();
    EXPECT_EQ(statusText(), "No previous browser state");
    EXPECT_EQ(model->history().browserStateForwardStack.size(), 1u);
}

TEST_F(BrowserHistoryTest, QuickFiltersReportTheirCounts)
{
    // B gets a rating, D a red label and E a label text of spaces only. Blank text does not count
    // as a label, so the labeled filter below finds one item, D.
    items[1].rating = 2;
    items[3].colorLabel = ColorLabel::red;
    items[4].labelText = QStringLiteral("  ");
    session.setItems(items);
    model->filters().applyQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(statusText(), "Showing 1 rated item");
    EXPECT_EQ(shownTitles(), QStringList{"B"});
    // A filter that finds nothing is still applied and recorded, which is why Back returns to the
    // rated filter afterwards.
    model->filters().applyQuickFilter(CatalogQuickFilter::duplicates);
    EXPECT_EQ(statusText(), "No exact duplicate files found");
    model->history().goBack();
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::rated);

    // With B's rating gone no item is rated, so the rated filter shows an empty list. Back then
    // returns to the labeled filter and D.
    items[1].rating = 0;
    session.setItems(items);
    model->filters().applyQuickFilter(CatalogQuickFilter::labeled);
    EXPECT_EQ(statusText(), "Showing 1 labeled item");
    model->filters().applyQuickFilter(CatalogQuickFilter::rated);
    EXPECT_EQ(statusText(), "No rated items found");
    EXPECT_TRUE(shownTitles().isEmpty());
    model->history().goBack();
    EXPECT_EQ(shownTitles(), QStringList{"D"});
}

TEST_F(BrowserHistoryTest, QuickFiltersLeavePresentationsAndKeepOrClearResults)
{
    // Sets up a running presentation, duplicate results and similarity results, so the filters
    // below can be seen to leave the first and to treat the other two differently.
    model->filters().setActiveSavedSlideshowID(Uuid::random());
    model->filters().setDuplicateItemIDs({id(0), id(1)});
    model->filters().setVisualSimilarItemIDs({id(2)});
    model->filters().setVisualSimilarityReference(id(3), QStringLiteral("D"));
    // The similar filter needs the stored similarity results and keeps them.
    model->filters().applyQuickFilter(CatalogQuickFilter::similar);
    EXPECT_FALSE(model->filters().activeSavedSlideshowID());
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(model->filters().visualSimilarItemIDs(), IDs{id(2)});
    EXPECT_EQ(statusText(), "Showing 1 similar image");
    // Moving to another quick filter drops the similar items and their reference image, but the
    // duplicate ids stay.
    model->filters().applyQuickFilter(CatalogQuickFilter::labeled);
    EXPECT_TRUE(model->filters().visualSimilarItemIDs().empty());
    EXPECT_FALSE(model->filters().captureBrowserState().visualSimilarityReferenceItemID);
    EXPECT_EQ(model->filters().duplicateItemIDs(), (IDs{id(0), id(1)}));
}

TEST_F(BrowserHistoryTest, MissingOriginalsAskForAnAvailabilityRefresh)
{
    model->displayed().setSortKey(BrowserSortKey::fileSize);
    // Missing originals are shown through the offline media facet, so the quick filter itself
    // stays unset.
    model->filters().applyQuickFilter(CatalogQuickFilter::missing);
    EXPECT_EQ(statusText(), "Showing Missing Originals (cached availability)");
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    EXPECT_FALSE(model->filters().quickFilter());
    // The status text speaks of cached availability because the filter is applied at once, while
    // the refresh it asked for is still running.
    EXPECT_TRUE(model->scans().isAvailabilityRefreshing());
}

TEST_F(BrowserHistoryTest, HidingShowAllAndShowVisible)
{
    // Nothing is selected yet, so the call only reports and must not leave an entry in the
    // history.
    model->filters().hideSelected();
    EXPECT_EQ(statusText(), "Select items before hiding them");
    EXPECT_TRUE(model->history().browserStateBackStack.empty());

    model->selection().selectItem(id(0));
    model->filters().hideSelected();
    EXPECT_EQ(statusText(), "Hid 1 selected item");
    // A is hidden already, so hiding B, C and D brings the hidden items to four and leaves only E
    // on show.
    model->selection().setSelectedItemIDs({id(1), id(2), id(3)});
    model->filters().hideSelected();
    EXPECT_EQ(statusText(), "Hid 3 selected items");
    EXPECT_EQ(shownTitles(), QStringList{"E"});
    EXPECT_EQ(model->selection().selectedItemID(), id(4)) << "the selection is pruned to what is shown";

    // Showing all items changes the visibility mode, not the hidden set: five titles appear while
    // four ids stay hidden. Going back to visible items therefore shows E alone again.
    model->filters().showAllItems(QStringLiteral("Showing all items"));
    EXPECT_EQ(statusText(), "Showing all items");
    EXPECT_EQ(shownTitles().size(), 5);
    EXPECT_EQ(model->filters().hiddenItemIDs().size(), 4u) << "Show All unhides nothing";
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible, QStringLiteral("Showing visible items"));
    EXPECT_EQ(statusText(), "Showing visible items");
    EXPECT_EQ(shownTitles(), QStringList{"E"});
}

TEST_F(BrowserHistoryTest, ExcludingTheActiveFacetReturnsToTheCatalog)
{
    const SidebarFacet keyword = SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("sea"));
    model->filters().setActiveSidebarFacet(keyword);
    // The excluded facet is the active one, so the view has to fall back to the whole catalog.
    model->history().changeBrowserState(QStringLiteral("Hiding sea"), [&] { model->filters().setSidebarFacetExcluded(keyword, true); });
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_TRUE(model->filters().excludedSidebarFacets().contains(keyword));
    model->history().changeBrowserState(QStringLiteral("Showing sea"), [&] { model->filters().setSidebarFacetExcluded(keyword, false); });
    EXPECT_TRUE(model->filters().excludedSidebarFacets().empty());
    // Only the two changeBrowserState calls count; the facet set directly at the start was not
    // recorded.
    EXPECT_EQ(model->history().browserStateBackStack.size(), 2u);
}

TEST_F(BrowserHistoryTest, RemovingTheReferenceImageClearsTheSimilarity)
{
    model->filters().setHiddenItemIDs({id(0), id(1)});
    model->filters().setVisualSimilarItemIDs({id(1), id(2)});
    model->filters().setVisualSimilarityRankByItemID({{id(1), 0}, {id(2), 1}});
    model->filters().setVisualSimilarityReference(id(3), QStringLiteral("D"));
    model->filters().setQuickFilter(CatalogQuickFilter::similar);
    // Taken before any removal, to prove later that forgetting items does not reach into states
    // already captured.
    const BrowserStateSnapshot recorded = model->filters().captureBrowserState();
    // B is both hidden and a similar result, so it must leave both sets. C keeps rank 1 and does
    // not move up to 0.
    model->filters().forgetRemovedItems({id(1)});
    EXPECT_EQ(model->filters().hiddenItemIDs(), IDs{id(0)});
    EXPECT_EQ(model->filters().visualSimilarityRankByItemID().at(id(2)), 1) << "ranks keep their numbers";
    EXPECT_EQ(model->filters().quickFilter(), CatalogQuickFilter::similar);
    EXPECT_EQ(recorded.hiddenItemIDs.size(), 2u) << "recorded states keep the old ids";
    // D is the reference and not one of the results. Without it the ranking has no meaning, so the
    // results and the similar filter go too, although C is still in the catalog.
    model->filters().forgetRemovedItems({id(3)});
    EXPECT_TRUE(model->filters().visualSimilarItemIDs().empty());
    EXPECT_FALSE(model->filters().quickFilter());
}

TEST(BrowserStateSharing, CopiesShareTheirSetsAndCompareAtOnce)
{
    BrowserStateSnapshot state;
    std::unordered_set<Uuid> many;
    for (int index = 0; index < 1000; ++index)
        many.insert(Uuid::random());
    state.hiddenItemIDs = many;
    const BrowserStateSnapshot copy = state;
    // Built with the plain containers, each copy holds its own.
    EXPECT_EQ(&copy.hiddenItemIDs.get() == &state.hiddenItemIDs.get(), bool(PONDLARK_COMPACT_ITEM_FIELDS));
    EXPECT_EQ(copy, state);
    // Filled separately from the same ids, so this set is not shared with state. Equality must
    // then come from comparing contents, not from finding the same container.
    BrowserStateSnapshot rebuilt;
    rebuilt.hiddenItemIDs = many;
    EXPECT_EQ(rebuilt, state) << "equal contents still compare equal";
    // Giving rebuilt a new set must leave state as it was, so the two now differ.
    rebuilt.hiddenItemIDs = std::unordered_set<Uuid>{};
    EXPECT_TRUE(rebuilt.hiddenItemIDs.empty());
    EXPECT_FALSE(rebuilt == state);
}

class LastImportTest : public BrowserCommandsTest {
protected:
    void record(const std::vector<Uuid> &ids)
    {
        // Stands in for a finished import: the membership is built from the ids and handed to the
        // model. The session is not touched, so a test has to add the items itself.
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
    // Drops "new 3" and "new 4" after the import was recorded. The membership still names five
    // ids, so the view has to count only the three that the session still holds.
    all.erase(all.end() - 2, all.end());
    session.setItems(all);
    model->showLastImport();
    EXPECT_EQ(statusText(), "Showing Last Import: 3 items");
    EXPECT_EQ(model->displayed().displayedSnapshot().itemIDs,
              (std::vector<Uuid>{importedIDs[0], importedIDs[1], importedIDs[2]}));

    // Deleting one while the facet is active prunes the selection.
    model->selection().selectItem(importedIDs[2]);
    // Read before the removal, so that the growth checked below is due to the item being deleted.
    const std::int64_t revision = model->sessionItems().sidebarRevision();
    // The last item left is "new 2", the selected one. With it gone the selection is expected on
    // the first survivor, "new 0".
    all.pop_back();
    session.setItems(all);
    EXPECT_GT(model->sessionItems().sidebarRevision(), revision);
    EXPECT_EQ(model->selection().selectedItemID(), importedIDs[0]);
}

TEST_F(LastImportTest, SelectsTheDisplayedImportedItemsInDisplayOrder)
{
    // The search leaves only B on show, so neither A nor C can be selected. The distinct count
    // still reports both, since it does not depend on what is displayed.
    model->filters().setSearchQuery(QStringLiteral("B"));
    const CatalogBrowserModel::ImportedSelection nothing = model->selectImportedItems({id(0), id(2)});
    EXPECT_TRUE(nothing.displayedIDs.empty());
    EXPECT_EQ(nothing.distinctCount, 2);

    model->filters().setSearchQuery({});
    model->filters().setHiddenItemIDs({id(3)});
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible);
    const std::int64_t serial = model->selection().scrollTargetSerial();
    // E is given twice and D is hidden, so four ids make three distinct ones and two displayed
    // ones. The result follows the display order, B before E, not the order of the argument.
    const CatalogBrowserModel::ImportedSelection selection = model->selectImportedItems({id(4), id(3), id(1), id(4)});
    EXPECT_EQ(selection.distinctCount, 3);
    EXPECT_EQ(selection.displayedIDs, (std::vector<Uuid>{id(1), id(4)}));
    EXPECT_EQ(model->selection().selectedItemID(), id(1));
    EXPECT_EQ(model->selection().selectionAnchorItemID(), id(1));
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(1), id(4)}));
    // The scroll request is deferred, so the events must run before the serial is read. Selecting
    // two items asks for one scroll.
    settle();
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 1);

    // In the media view the selected item must also become the one previewed.
    model->setViewMode(BrowserViewMode::media);
    model->selectImportedItems({id(2)});
    EXPECT_EQ(model->selection().previewItemID(), id(2));
}

TEST_F(LastImportTest, ClearingAnEmptyRecordAnnouncesNothing)
{
    const std::int64_t revision = model->smartMembershipRevision();
    model->clearLastImportMembership();
    EXPECT_EQ(model->smartMembershipRevision(), revision);
    record({id(0)});
    // Read again after recording, so that the final check counts only the single step made by
    // clearing.
    const std::int64_t recorded = model->smartMembershipRevision();
    model->clearLastImportMembership();
    EXPECT_EQ(model->smartMembershipRevision(), recorded + 1);
    EXPECT_EQ(model->lastImportMembership(), LastImportMembership{});
}

} // namespace
} // namespace pondlark
