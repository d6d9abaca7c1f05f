// Item selection, presentation rows and entries, keyboard moves and view modes of the browser.
#include "BrowserCommandsFixture.h"

namespace pondlark {
namespace {

using testing::BrowserCommandsTest;
using IDs = std::unordered_set<Uuid>;

// Checks how the browser's selection follows clicks, filters, keys and view modes over the
// fixture's five items. The item selection is a set with a primary item, an anchor and, in the
// media view, a previewed item. Presentations add a second selection made of entries, because one
// item may fill several rows, and the tests check that the two stay in step. Filters do not move
// the selection by themselves here: a test changes them and then calls updateSelectionForFilters.
// Some scroll requests are delivered a turn later, so those tests call settle before reading the
// scroll target.
class BrowserSelectionTest : public BrowserCommandsTest {
protected:
    // A presentation of the given items (by index; -1 an item not in the catalog), made active.
    SavedSlideshow showPresentation(const std::vector<int> &indexes, SavedSlideshowLayout layout = SavedSlideshowLayout::linear,
                                    const std::vector<std::pair<int, int>> &cells = {})
    {
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = QStringLiteral("Show");
        slideshow.layout = layout;
        for (std::size_t position = 0; position < indexes.size(); ++position) {
            SavedSlideshowItem entry;
            entry.id = Uuid::random();
            // A negative index gets a fresh random item ID, which no catalog item has, so the
            // entry counts as missing when rows are built.
            entry.itemID = indexes[position] < 0 ? Uuid::random() : id(indexes[position]);
            // Cells are matched by position as row and column. Entries past the end of the cell
            // list keep the default row and column.
            if (position < cells.size()) {
                entry.row = cells[position].first;
                entry.column = cells[position].second;
            }
            slideshow.items.push_back(entry);
        }
        // The slideshow must be in the session before its ID is made active, since rows() looks up
        // the active slideshow and dereferences the result.
        session.commitSavedSlideshows({slideshow});
        model->filters().setActiveSavedSlideshowID(slideshow.id);
        return slideshow;
    }
    // Needs an active presentation that exists in the session. The rows come back by value, so a
    // test keeps the vector while it passes pointers to its elements.
    std::vector<PresentationBrowserItem> rows()
    {
        return model->presentationSelection().presentationBrowserItems(*model->filters().activeSavedSlideshow()).rows;
    }
};

TEST_F(BrowserSelectionTest, SelectingCountsRealChangesOnly)
{
    model->selection().selectItem(std::nullopt);
    EXPECT_FALSE(model->selection().selectedItemID());
    EXPECT_TRUE(model->selection().selectedItemIDs().empty());
    EXPECT_FALSE(model->selection().selectionAnchorItemID());

    model->selection().selectItem(id(0));
    // Taken after the first click, so what follows measures changes from a known selection.
    // Selecting the same item again leaves the generation as it is.
    const std::int64_t generation = model->selection().selectionGeneration();
    model->selection().selectItem(id(0));
    EXPECT_EQ(model->selection().selectionGeneration(), generation);
    model->selection().selectItem(id(1));
    // One click on another item moves the generation by two, so it tells that something changed
    // and does not count clicks.
    EXPECT_EQ(model->selection().selectionGeneration(), generation + 2);

    // Adding an item twice has the effect of adding it once. The added item becomes the primary,
    // while the anchor stays on the item where the selection began.
    model->selection().addItemToSelection(id(2));
    model->selection().addItemToSelection(id(2));
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(1), id(2)}));
    EXPECT_EQ(model->selection().selectedItemID(), id(2));
    EXPECT_EQ(model->selection().selectionAnchorItemID(), id(1));

    // The serial rises even when the target is the same, so a second request to scroll to an item
    // that was already the target can still be noticed.
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->selection().requestScroll(id(3));
    model->selection().requestScroll(id(3));
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 2);
}

TEST_F(BrowserSelectionTest, ANonEmptySetWinsOverTheSingleID)
{
    // The single ID is a fallback for an empty set, not an addition to it: {0, 1} with the single
    // ID 2 gives {0, 1}, without 2.
    EXPECT_EQ(BrowserSelection::selectedItemIDSet(IDs{id(0), id(1)}, std::optional<Uuid>(id(2))),
              (IDs{id(0), id(1)}));
    EXPECT_EQ(BrowserSelection::selectedItemIDSet(IDs{}, std::optional<Uuid>(id(2))), IDs{id(2)});
    EXPECT_TRUE(BrowserSelection::selectedItemIDSet(IDs{}, std::optional<Uuid>()).empty());
    // Sets up a set and a primary that disagree, which the setters allow. The effective selection,
    // its count and its storage indices then all follow the set, so item 4 appears in none of
    // them.
    model->selection().setSelectedItemIDs({id(0), id(1)});
    model->selection().setSelectedItemID(id(4));
    EXPECT_EQ(model->selection().effectiveSelectedItemIDs(), (IDs{id(0), id(1)}));
    EXPECT_EQ(model->selection().selectionCount(), 2);
    EXPECT_EQ(model->selection().selectedItemStorageIndices(), (std::vector<std::size_t>{0, 1}));
}

TEST_F(BrowserSelectionTest, SelectAllVisibleReportsAndRespectsMediaMode)
{
    model->selection().selectAllVisible();
    EXPECT_EQ(statusText(), "Selected 5 visible items");
    EXPECT_EQ(model->selection().selectedItemIDs().size(), 5u);
    // Selecting everything makes the first displayed item the primary one.
    EXPECT_EQ(model->selection().selectedItemID(), id(0));

    model->filters().setSearchQuery(QStringLiteral("C"));
    model->selection().selectAllVisible();
    EXPECT_EQ(statusText(), "Selected 1 visible item");

    // With nothing displayed the command reports that and keeps the earlier selection, here item 2
    // from the search for "C".
    model->filters().setSearchQuery(QStringLiteral("nothing matches"));
    model->selection().selectAllVisible();
    EXPECT_EQ(statusText(), "No visible items to select");
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(2)});

    // The status is emptied first so that a message from the media view would show up. There the
    // command does nothing: no text and no change to the selection.
    status.setStatusText({});
    model->setViewMode(BrowserViewMode::media);
    model->selection().selectAllVisible();
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(2)});
}

// The count describes the selection it made: it goes when that selection changes (by a click or by
// emptying it), and a message that came after it stays.
TEST_F(BrowserSelectionTest, TheSelectedCountGoesWithItsSelection)
{
    // The second call produces the same selection. The count must not be taken away as if the
    // selection it describes had changed.
    model->selection().selectAllVisible();
    model->selection().selectAllVisible();
    EXPECT_EQ(statusText(), "Selected 5 visible items") << "the same selection again keeps its count";
    model->selection().selectItem(id(3));
    EXPECT_EQ(statusText(), "");

    model->selection().selectAllVisible();
    model->selection().setSelectedItemIDs({});
    EXPECT_EQ(statusText(), "");

    model->selection().selectAllVisible();
    // Another text has replaced the count, so the selection change that follows has nothing of its
    // own to remove and must leave this one alone.
    status.setStatusText(QStringLiteral("Saved 5 items"));
    model->selection().selectItem(id(1));
    EXPECT_EQ(statusText(), "Saved 5 items");
}

TEST_F(BrowserSelectionTest, HiddenSelectionIsRememberedAndBroughtBackWithOneScroll)
{
    model->selection().selectItem(id(3));
    model->filters().setSearchQuery(QStringLiteral("nothing matches"));
    // The search hides the selected item. The selection becomes empty, but the item is kept as the
    // one to return to.
    model->selection().updateSelectionForFilters();
    EXPECT_FALSE(model->selection().selectedItemID());
    EXPECT_TRUE(model->selection().selectedItemIDs().empty());
    EXPECT_EQ(model->selection().browserReturnItemID(), id(3));

    // Read after the item was hidden, so the difference below covers the return alone.
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->filters().setSearchQuery({});
    model->selection().updateSelectionForFilters();
    EXPECT_EQ(model->selection().selectedItemID(), id(3));
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial) << "the scroll waits for the next turn";
    // Runs the pending turn. The serial must rise by exactly one, so bringing an item back asks
    // for one scroll and not several.
    settle();
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 1);
    EXPECT_EQ(model->selection().scrollTargetItemID(), id(3));
}

TEST_F(BrowserSelectionTest, PruningShrinksTheSetAndMovesAHiddenAnchorToThePrimary)
{
    // The set, the primary and the anchor are set one by one, because the case needs an anchor
    // (item 0) that the filter hides and a primary (item 2) that it keeps.
    model->selection().setSelectedItemIDs({id(0), id(1), id(2)});
    model->selection().setSelectedItemID(id(2));
    model->selection().setSelectionAnchorItemID(id(0));
    model->filters().setHiddenItemIDs({id(0), id(1)});
    // The hidden IDs alone do not take items off the screen; the visibility mode has to be set for
    // them to have an effect.
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible);
    model->selection().updateSelectionForFilters();
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(2)});
    EXPECT_EQ(model->selection().selectedItemID(), id(2));
    // An anchor on a hidden item would let a later range start from something not on screen, so it
    // moves to the primary.
    EXPECT_EQ(model->selection().selectionAnchorItemID(), id(2));

    // A hidden primary with others shown moves the selection to the first shown item.
    model->filters().setHiddenItemIDs({id(0), id(2)});
    model->selection().updateSelectionForFilters();
    // Items 0 and 2 are hidden now, which leaves 1 as the first displayed item. The selection held
    // only item 2, so nothing of it survives the filter.
    EXPECT_EQ(model->selection().selectedItemID(), id(1));
}

// The single-item view shows the previewed item first, so a filter that hides it must move it.
TEST_F(BrowserSelectionTest, TheMediaViewFollowsTheDisplayedItemsThroughAFilter)
{
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible);
    // Asks for the item the view would show, given what is displayed at this moment. The result is
    // empty when nothing is displayed.
    const auto shownItem = [&]() -> std::optional<Uuid> {
        const std::optional<BrowserItem> item = model->selection().mediaViewItem(model->displayed().displayedSnapshot().items);
        return item ? std::optional<Uuid>(item->id) : std::nullopt;
    };
    model->enterMediaView(id(2));
    ASSERT_EQ(shownItem(), id(2));

    // Hidden while others stay: the first displayed item, in both the selection and the view.
    model->filters().setHiddenItemIDs({id(0), id(2)});
    model->selection().updateSelectionForFilters();
    // Both the selection and the preview must move. If only the selection did, the preview would
    // still name the hidden item 2.
    EXPECT_EQ(model->selection().selectedItemID(), id(1));
    EXPECT_EQ(model->selection().previewItemID(), id(1));
    EXPECT_EQ(shownItem(), id(1));

    // Nothing displayed: nothing shown; the next filter that shows the item brings it back.
    model->filters().setSearchQuery(QStringLiteral("nothing matches"));
    model->selection().updateSelectionForFilters();
    EXPECT_FALSE(shownItem());
    model->filters().setSearchQuery({});
    model->selection().updateSelectionForFilters();
    // Items 0 and 2 are still hidden at this point; only the search was cleared. Item 1 returns as
    // the remembered item.
    EXPECT_EQ(shownItem(), id(1));

    // A previewed item the filter keeps stays.
    model->filters().setHiddenItemIDs({id(4)});
    // Hiding only item 4 brings items 0 and 2 back on screen. Item 0 is then the first displayed
    // item, yet the view stays on 1 because the filter still shows it.
    model->selection().updateSelectionForFilters();
    EXPECT_EQ(shownItem(), id(1));
    EXPECT_EQ(model->viewMode(), BrowserViewMode::media);
}

TEST_F(BrowserSelectionTest, RemovalCandidates)
{
    struct Case {
        std::vector<int> removed;
        std::optional<int> expected;
    };
    // The candidate is the next survivor after the removed items: without 1 and 2 it is 3. When
    // none follows, it is the one before them: without 3 and 4 it is 2. Removing everything leaves
    // no candidate, and removing nothing gives the first displayed item.
    const std::vector<Case> cases{{{1, 2}, 3}, {{3, 4}, 2}, {{0, 1, 2, 3, 4}, std::nullopt}, {{}, 0}};
    for (const Case &test : cases) {
        IDs removed;
        for (const int index : test.removed)
            removed.insert(id(index));
        const std::optional<Uuid> expected = test.expected ? std::optional<Uuid>(id(*test.expected)) : std::nullopt;
        // The size of the removed set is printed to tell the cases apart when one fails.
        EXPECT_EQ(model->selection().selectionCandidateAfterRemoval(removed), expected) << test.removed.size();
    }
    // An item that is not displayed: the first displayed item.
    model->filters().setHiddenItemIDs({id(4)});
    model->filters().setVisibilityMode(CatalogVisibilityMode::visible);
    EXPECT_EQ(model->selection().selectionCandidateAfterRemoval({id(4)}), id(0));
    // Nothing displayed: the first surviving item of the catalog.
    model->filters().setSearchQuery(QStringLiteral("nothing matches"));
    // The search displays nothing, so the catalog order decides. Item 0 is being removed, which
    // makes 1 the first survivor.
    EXPECT_EQ(model->selection().selectionCandidateAfterRemoval({id(0)}), id(1));
}

TEST_F(BrowserSelectionTest, MediaViewItemAndTransientMetadata)
{
    model->selection().selectItem(id(1));
    const std::vector<BrowserItem> shown = model->displayed().displayedSnapshot().items;
    // Outside the media view there is no item to show, even with one selected.
    EXPECT_FALSE(model->selection().mediaViewItem(shown));
    model->setViewMode(BrowserViewMode::media);
    // A preview ID that matches no displayed item is passed over in favour of the selected item.
    // Once the selection is cleared too, the first displayed item is used.
    model->selection().setPreviewItemID(Uuid::random());
    EXPECT_EQ(model->selection().mediaViewItem(shown)->id, id(1));
    model->selection().selectItem(std::nullopt);
    EXPECT_EQ(model->selection().mediaViewItem(shown)->id, id(0));

    BrowserItemMetadata metadata;
    metadata.keywords = {QStringLiteral("sea")};
    // Metadata loaded for one item is held beside the catalog and filled into a copy on request.
    // It applies to item 2 only, and it fills the item's own keyword list as well as its metadata.
    model->selection().setTransientMetadata(id(2), metadata, std::nullopt);
    const std::optional<BrowserItem> filled = model->selection().applyTransientMetadata(items[2]);
    ASSERT_TRUE(filled->metadata);
    EXPECT_EQ(filled->keywords, QStringList{"sea"});
    EXPECT_FALSE(model->selection().applyTransientMetadata(items[3])->metadata) << "another item is left alone";
    // Metadata that the item already carries wins over the loaded one, so the keyword stays "own"
    // and does not become "sea".
    BrowserItem carrying = items[2];
    BrowserItemMetadata own;
    own.keywords = {QStringLiteral("own")};
    carrying.metadata = own;
    EXPECT_EQ(model->selection().applyTransientMetadata(carrying)->metadata->keywords, QStringList{"own"});
    // The second call for the same item replaces the first result with a failure, and the error
    // text is passed on to the filled copy.
    model->selection().setTransientMetadata(id(2), std::nullopt, QStringLiteral("unreadable"));
    EXPECT_EQ(model->selection().applyTransientMetadata(items[2])->metadataLoadError, QStringLiteral("unreadable"));
}

TEST_F(BrowserSelectionTest, RemovalLabels)
{
    // Without a search, facet or presentation the view is the whole catalog, so there is nothing
    // to remove an item from and no label.
    EXPECT_FALSE(model->selection().currentViewRemovalLabel());
    model->filters().setSearchQuery(QStringLiteral("A "));
    EXPECT_EQ(model->selection().currentViewRemovalLabel(), QStringLiteral("Remove from Current View"));
    // The search is still set, so this shows that a keyword facet decides the label ahead of a
    // search. Clearing the search afterwards changes nothing.
    model->filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("sea")));
    EXPECT_EQ(model->selection().currentViewRemovalLabel(), QStringLiteral("Remove Keyword"));
    model->filters().setSearchQuery({});
    EXPECT_EQ(model->selection().currentViewRemovalLabel(), QStringLiteral("Remove Keyword"));
    // A presentation comes ahead of the facet. The random ID names no slideshow in the session, so
    // the label depends on an ID being set and not on finding the slideshow.
    model->filters().setActiveSavedSlideshowID(Uuid::random());
    EXPECT_EQ(model->selection().currentViewRemovalLabel(), QStringLiteral("Remove from Presentation"));
    model->filters().setActiveSavedSlideshowID(std::nullopt);
    // This facet is not a property that could be taken off an item, so the general label is used.
    model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::lastImport));
    EXPECT_EQ(model->selection().currentViewRemovalLabel(), QStringLiteral("Remove from Current View"));
}

TEST_F(BrowserSelectionTest, PresentationRowsRepeatItemsAndCountMissingEntries)
{
    // Item 0 stands in two entries and the last entry has no item in the catalog. That gives three
    // rows in the order of the entries and one missing.
    const SavedSlideshow slideshow = showPresentation({0, 1, 0, -1});
    const auto [presentationRows, missing] = model->presentationSelection().presentationBrowserItems(slideshow);
    ASSERT_EQ(presentationRows.size(), 3u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(presentationRows[0].item.id, id(0));
    EXPECT_EQ(presentationRows[1].item.id, id(1));
    EXPECT_EQ(presentationRows[2].item.id, id(0));

    // With no entry selected, an item that fills several rows is represented by its first row.
    // When one of its rows is selected, that row is used instead, here the third.
    EXPECT_EQ(model->presentationSelection().presentationEntryForItem(id(0))->id, presentationRows[0].id());
    model->presentationSelection().selectPresentationEntry(&presentationRows[2]);
    EXPECT_EQ(model->presentationSelection().presentationEntryForItem(id(0))->id, presentationRows[2].id());
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(0)});
    // The selected entry now belongs to item 1, so item 0 falls back to its first row again.
    model->presentationSelection().selectPresentationEntry(&presentationRows[1]);
    EXPECT_EQ(model->presentationSelection().presentationEntryForItem(id(0))->id, presentationRows[0].id());

    model->presentationSelection().clearPresentationSelection();
    EXPECT_EQ(model->selection().selectedItemID(), id(1)) << "clearing entries leaves the items";
    EXPECT_FALSE(model->presentationSelection().selectedPresentationEntryID());
    // A null entry clears the item selection too, unlike the call above, which clears the entries
    // alone.
    model->presentationSelection().selectPresentationEntry(nullptr);
    EXPECT_FALSE(model->selection().selectedItemID());

    // Selecting everything takes three entries but only two distinct items. Both the count and the
    // status text go by entries, so they say 3.
    model->selection().selectAllVisible();
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryIDs().size(), 3u);
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(0), id(1)}));
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), presentationRows[0].id());
    EXPECT_EQ(model->selection().selectedItemID(), id(0));
    EXPECT_EQ(model->selection().selectionCount(), 3);
    EXPECT_EQ(statusText(), "Selected 3 visible items");
}

TEST_F(BrowserSelectionTest, SelectionInTheActivePresentation)
{
    showPresentation({0, 1});
    model->selection().selectItem(std::nullopt);
    EXPECT_FALSE(model->presentationSelection().selectionIsInActivePresentation());
    model->selection().selectItem(id(1));
    EXPECT_TRUE(model->presentationSelection().selectionIsInActivePresentation());
    model->selection().selectItem(id(3));
    EXPECT_FALSE(model->presentationSelection().selectionIsInActivePresentation());
    // Goes back to an item of the presentation, so the false result below comes from the active
    // ID, which no longer names a known slideshow.
    model->selection().selectItem(id(1));
    model->filters().setActiveSavedSlideshowID(Uuid::random());
    EXPECT_FALSE(model->presentationSelection().selectionIsInActivePresentation());
}

TEST_F(BrowserSelectionTest, LeavingAPresentationSelectsTheRememberedItemAgain)
{
    model->selection().selectItem(id(2));
    // The return item has to be remembered while the old selection still stands, before the
    // presentation's own selection replaces it.
    model->presentationSelection().rememberSavedSlideshowReturnItem();
    showPresentation({0});
    model->selection().selectItem(id(0));
    model->presentationSelection().rememberSavedSlideshowReturnItem(); // a second presentation keeps the first memory
    EXPECT_EQ(model->presentationSelection().savedSlideshowReturnItemID(), id(2));
    // The presentation is left first, so that item 2 is displayed again when the return looks for
    // it.
    model->filters().setActiveSavedSlideshowID(std::nullopt);
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->presentationSelection().returnFromSavedSlideshow();
    EXPECT_EQ(model->selection().selectedItemID(), id(2));
    settle();
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 1);

    // Filtered out meanwhile: the selection stays and the memory is consumed.
    model->presentationSelection().rememberSavedSlideshowReturnItem();
    model->selection().selectItem(id(0));
    // The search leaves item 2, the remembered one, off the screen. The return then keeps item 0
    // selected and still forgets the memory, so it cannot take effect at some later exit.
    model->filters().setSearchQuery(QStringLiteral("A"));
    model->presentationSelection().returnFromSavedSlideshow();
    EXPECT_EQ(model->selection().selectedItemID(), id(0));
    EXPECT_FALSE(model->presentationSelection().savedSlideshowReturnItemID());
}

TEST_F(BrowserSelectionTest, CatalogArrowKeys)
{
    // Arrow moves step through the list that the view reports, so the test has to supply one
    // first. Page moves do not need it.
    reportNavigationList();
    model->selection().selectItem(id(2));
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->selection().moveSelection(1, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(3));
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 1);
    // From item 3 the first move reaches 4, the last item, and the second stays there. Both ask
    // for a scroll, which with the earlier move makes three.
    model->selection().moveSelection(1, false);
    model->selection().moveSelection(1, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(4));
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 3) << "the edge selects and scrolls again";
    model->selection().selectItem(id(0));
    model->selection().moveSelection(-1, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(0));

    // Without a selection the move counts from the first item: one step down lands on 1, and one
    // step up is held at 0.
    model->selection().selectItem(std::nullopt);
    model->selection().moveSelection(1, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(1));
    model->selection().selectItem(std::nullopt);
    model->selection().moveSelection(-1, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(0));

    // Shift accumulates over items: moving back deselects nothing.
    model->selection().selectItem(id(1));
    model->selection().moveSelection(1, true);
    model->selection().moveSelection(1, true);
    model->selection().moveSelection(-1, true);
    // The path is 1, 2, 3 and back to 2. The set keeps all three items while the primary goes back
    // to 2 and the anchor stays on 1. Ranges in a linear presentation work on entries instead.
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(1), id(2), id(3)}));
    EXPECT_EQ(model->selection().selectedItemID(), id(2));
    EXPECT_EQ(model->selection().selectionAnchorItemID(), id(1));

    // Home and End never extend.
    model->selection().moveSelectionToEdge(false);
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(4)});
    // True means the start of the list and false the end. Each call replaces the three-item set
    // from the Shift moves with a single item.
    model->selection().moveSelectionToEdge(true);
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(0)});
}

TEST_F(BrowserSelectionTest, MediaModeMovesFromThePreviewWithoutScrolling)
{
    reportNavigationList();
    model->selection().selectItem(id(0));
    model->setViewMode(BrowserViewMode::media);
    // The preview is moved away from the selected item 0, so the result shows where the step
    // starts: from 2 it reaches 3, while from the selection it would have reached 1.
    model->selection().setPreviewItemID(id(2));
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->selection().moveSelection(1, false);
    EXPECT_EQ(model->selection().previewItemID(), id(3));
    EXPECT_EQ(model->selection().selectedItemID(), id(3));
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial);
}

TEST_F(BrowserSelectionTest, PageMovesUseTheDisplayedItems)
{
    // Five more items make ten, with indexes 0 to 9. The fixture's list is updated along with the
    // session so that item 9 can be named below.
    std::vector<BrowserItem> ten = items;
    for (const char *title : {"F", "G", "H", "I", "J"})
        ten.push_back(testing::titledItem(QString::fromLatin1(title)));
    items = ten;
    session.setItems(ten);
    // A stale navigation list must not matter to page moves.
    model->selection().setVisibleNavigationItems({id(0)}, {{id(0), 0}});
    model->selection().selectItem(id(2));
    // Both moves end on the edges of the displayed list: from 2 to the last item, 9, and from
    // there back to 0. Going by the one-item navigation list would have left the selection on item
    // 0.
    model->selection().moveSelection(BrowserSelection::pageStep, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(9));
    model->selection().moveSelection(-BrowserSelection::pageStep, false);
    EXPECT_EQ(model->selection().selectedItemID(), id(0));
}

TEST_F(BrowserSelectionTest, LinearPresentationRangeReplacesTheSet)
{
    showPresentation({0, 1, 2, 3});
    const std::vector<PresentationBrowserItem> presentationRows = rows();
    // Row 2 is the start of the range. Two Shift moves up reach row 0, so the range covers rows 0
    // to 2 and leaves row 3 out.
    model->presentationSelection().selectPresentationEntry(&presentationRows[2]);
    model->selection().moveSelection(-1, true);
    model->selection().moveSelection(-1, true);
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryIDs(),
              (IDs{presentationRows[0].id(), presentationRows[1].id(), presentationRows[2].id()}));
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), presentationRows[0].id());
    // The entry side and the item side name different ends of the range: the primary entry is the
    // reached row 0, while the primary item is 2, from the row where the range began, and the item
    // anchor is 0.
    EXPECT_EQ(model->selection().selectedItemID(), id(2));
    EXPECT_EQ(model->selection().selectionAnchorItemID(), id(0));
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(0), id(1), id(2)}));
    // A move without Shift starts from the primary entry, row 0, and collapses the range to row 1.
    // The scroll target is an entry, because an item ID could not tell repeated rows apart.
    model->selection().moveSelection(1, false);
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryIDs(), IDs{presentationRows[1].id()});
    EXPECT_EQ(model->presentationSelection().presentationScrollTargetEntryID(), presentationRows[1].id());

    // In the media view Shift does not extend; the reached row is previewed.
    model->setViewMode(BrowserViewMode::media);
    model->selection().moveSelection(1, true);
    // The move goes from row 1 to row 2 and drops row 1, although Shift was held.
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryIDs(), IDs{presentationRows[2].id()});
    EXPECT_EQ(model->selection().previewItemID(), id(2));

    model->setViewMode(BrowserViewMode::thumbnails);
    model->selection().moveSelectionToEdge(false);
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), presentationRows[3].id());
}

// Lays five entries out in two columns, three cells in the first and two in the second, and keeps
// the rows so that tests can name entries by position. The uneven columns matter: moving sideways
// from the third cell has no neighbour in the same row.
class MatrixNavigationTest : public BrowserSelectionTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because showing the presentation uses the session and
        // the model.
        BrowserSelectionTest::SetUp();
        // P(0,0) Q(1,0) R(2,0) S(0,1) T(1,1)
        showPresentation({0, 1, 2, 3, 4}, SavedSlideshowLayout::matrix, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}});
        presentationRows = rows();
        ASSERT_EQ(presentationRows.size(), 5u);
    }
    const Uuid &entry(int index) const { return presentationRows[std::size_t(index)].id(); }
    void select(int index) { model->presentationSelection().selectPresentationEntry(&presentationRows[std::size_t(index)]); }
    std::vector<PresentationBrowserItem> presentationRows;
};

TEST_F(MatrixNavigationTest, MovesWithinColumnsAndJumpsToTheTopOfTheNextColumn)
{
    EXPECT_TRUE(model->usesMatrixNavigation());
    // Nothing selected: the move starts from the first cell.
    EXPECT_TRUE(model->selection().moveMatrixSelection(MatrixDirection::down, false));
    // Down from P, the first cell, gives Q. Selecting P itself would have been the other possible
    // answer to a first key press.
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), entry(1));
    struct Case {
        int from;
        MatrixDirection direction;
        std::optional<int> to;
    };
    // Sideways moves go to the top of the neighbouring column and not to the same row: right from
    // R (2,0) gives S (0,1), and left from T (1,1) gives P (0,0). Up from P and right from S find
    // no cell.
    const std::vector<Case> cases{{0, MatrixDirection::down, 1},
                                  {0, MatrixDirection::up, std::nullopt},
                                  {2, MatrixDirection::right, 3},
                                  {4, MatrixDirection::left, 0},
                                  {3, MatrixDirection::right, std::nullopt}};
    for (const Case &test : cases) {
        select(test.from);
        const bool moved = model->selection().moveMatrixSelection(test.direction, false);
        EXPECT_EQ(moved, test.to.has_value()) << test.from;
        // A move that finds no cell returns false and leaves the selected entry where it was.
        EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), entry(test.to.value_or(test.from))) << test.from;
    }
}

TEST_F(MatrixNavigationTest, ShiftSelectsTheRectangle)
{
    // Right from Q (1,0) reaches S (0,1). The rectangle between them spans rows 0 and 1 and
    // columns 0 and 1, so it takes in P and T as well, while R in row 2 stays out.
    select(1);
    EXPECT_TRUE(model->selection().moveMatrixSelection(MatrixDirection::right, true));
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryIDs(), (IDs{entry(0), entry(1), entry(3), entry(4)}));
    // The reached cell becomes the primary entry, and the anchor stays on the cell where the range
    // began.
    EXPECT_EQ(model->presentationSelection().selectedPresentationEntryID(), entry(3));
    EXPECT_EQ(model->presentationSelection().presentationSelectionAnchorEntryID(), entry(1));
    EXPECT_EQ(model->selection().selectedItemIDs(), (IDs{id(0), id(1), id(3), id(4)}));
}

TEST_F(MatrixNavigationTest, ViewModeDecidesBetweenMatrixAndLinearMoves)
{
    // The layout is still a matrix. The list view shows it as plain rows, so moves there are
    // linear.
    model->switchViewMode(BrowserViewMode::list);
    EXPECT_FALSE(model->usesMatrixNavigation());
    model->switchViewMode(BrowserViewMode::thumbnails);
    select(0);
    // The media view has no layout of its own and follows the mode it was opened from, here
    // thumbnails.
    model->enterMediaView(id(0));
    EXPECT_TRUE(model->usesMatrixNavigation()) << "media entered from thumbnails";
}

TEST(MatrixCells, EntriesWithoutCellsAndMissingItems)
{
    SavedSlideshow slideshow;
    slideshow.layout = SavedSlideshowLayout::matrix;
    // The entries get no row or column, so the result shows that entries without cells still take
    // part in matrix navigation.
    for (int index = 0; index < 3; ++index) {
        SavedSlideshowItem entry;
        entry.id = Uuid::random();
        entry.itemID = Uuid::random();
        slideshow.items.push_back(entry);
    }
    std::vector<PresentationBrowserItem> presentRows;
    // Leaves out the middle entry, as if its item were missing from the catalog.
    for (const int index : {0, 2}) {
        BrowserItem item;
        item.id = slideshow.items[std::size_t(index)].itemID;
        presentRows.push_back({slideshow.items[std::size_t(index)], item});
    }
    const std::vector<MatrixNavigationCell> cells = BrowserPresentationSelection::presentationMatrixCells(slideshow, presentRows);
    ASSERT_EQ(cells.size(), 2u);
    // The sort index is the entry's position in the slideshow, not among the present rows. The
    // missing entry leaves a gap, so the indexes are 0 and 2 rather than 0 and 1.
    EXPECT_EQ(cells[0].sortIndex, 0);
    EXPECT_EQ(cells[1].sortIndex, 2);
    // The same rows in a linear slideshow give no cells at all, because the layout is checked and
    // not the entries.
    slideshow.layout = SavedSlideshowLayout::linear;
    EXPECT_TRUE(BrowserPresentationSelection::presentationMatrixCells(slideshow, presentRows).empty());
}

TEST_F(BrowserSelectionTest, ViewModeCycling)
{
    using Mode = BrowserViewMode;
    // The list mode is not among the offered modes, so cycling from it goes to the first one
    // offered.
    const std::vector<Mode> all{Mode::thumbnails, Mode::media};
    model->setViewMode(Mode::list);
    EXPECT_EQ(model->nextViewMode(all), Mode::thumbnails);
    model->setViewMode(Mode::thumbnails);
    // The current mode is not offered and the only offered one is taken. When that one is already
    // current, cycling returns it again, and with nothing offered there is no next mode.
    EXPECT_EQ(model->nextViewMode({Mode::media}), Mode::media);
    model->setViewMode(Mode::media);
    EXPECT_EQ(model->nextViewMode({Mode::media}), Mode::media);
    EXPECT_FALSE(model->nextViewMode({}));
    model->setViewMode(Mode::list);
    // When the current mode is offered, the one after it in the given order is next.
    EXPECT_EQ(model->nextViewMode({Mode::list, Mode::thumbnails, Mode::media}), Mode::thumbnails);
}

TEST_F(BrowserSelectionTest, EnteringAndLeavingTheMediaView)
{
    model->selection().setSelectedItemIDs({id(0), id(1), id(2)});
    model->selection().setSelectedItemID(id(1));
    model->enterMediaView(id(1));
    // Opening the media view on one item reduces a selection of three to that item.
    EXPECT_EQ(model->selection().selectedItemIDs(), IDs{id(1)});
    EXPECT_EQ(model->viewMode(), BrowserViewMode::media);
    // The mode to go back to is kept apart from the current mode, so closing the view can restore
    // the thumbnails.
    EXPECT_EQ(model->browserViewMode(), BrowserViewMode::thumbnails);
    // Stands for browsing on inside the media view. Closing it must scroll to the item seen last,
    // 3, and not to item 1, with which it was opened.
    model->selection().setPreviewItemID(id(3));
    const std::int64_t serial = model->selection().scrollTargetSerial();
    model->closeMediaView();
    EXPECT_EQ(model->viewMode(), BrowserViewMode::thumbnails);
    // The preview is cleared at once, while the scroll to the item it named arrives a turn later.
    EXPECT_FALSE(model->selection().previewItemID());
    settle();
    EXPECT_EQ(model->selection().scrollTargetSerial(), serial + 1);
    EXPECT_EQ(model->selection().scrollTargetItemID(), id(3));

    model->switchViewMode(BrowserViewMode::media);
    model->selection().setPreviewItemID(id(4));
    // Leaving by switching the mode, not by closing, must also scroll to the previewed item. It
    // records the list as the browser mode, too.
    model->switchViewMode(BrowserViewMode::list);
    EXPECT_EQ(model->previousBrowserViewMode(), BrowserViewMode::list);
    settle();
    EXPECT_EQ(model->selection().scrollTargetItemID(), id(4));

    model->setPresenterSessionStartedAt(catalogNow());
    model->enterMediaView(id(0));
    // The browser was in list mode before the call, so staying there shows that the request had no
    // effect.
    EXPECT_EQ(model->viewMode(), BrowserViewMode::list) << "ignored during a presenter session";
}

TEST(BrowserEmptyCatalog, MediaModeNeedsSomethingToShow)
{
    // Builds its own objects without the fixture, whose catalog has items in it. The model uses
    // the status, session and settings, so it is declared after them and destroyed before them.
    // The settings file lies in the temporary directory, so no stored view mode can influence the
    // result.
    testing::TemporaryDirectory directory;
    UserDefaults defaults(QString::fromStdString((directory.path() / "settings.ini").string()));
    WindowStatusModel status;
    CatalogDocumentSession session;
    CatalogBrowserModel model(status, session, defaults);
    model.switchViewMode(BrowserViewMode::media);
    EXPECT_EQ(status.statusText(), "Select an item before opening media view");
    // The refused switch leaves the browser in thumbnails, the mode it starts with here, and
    // explains itself in the status text.
    EXPECT_EQ(model.viewMode(), BrowserViewMode::thumbnails);
}

TEST_F(BrowserSelectionTest, LabelMergeReplacesAndAnEmptyMergeDoesNothing)
{
    model->semanticRanks().mergeSemanticLabels({{id(0), {QStringLiteral("dog")}}});
    // A second merge for the same item replaces its labels, so only "cat" is left and not both.
    model->semanticRanks().mergeSemanticLabels({{id(0), {QStringLiteral("cat")}}});
    EXPECT_EQ(model->semanticRanks().cachedSemanticLabelsByItemID().at(id(0)), QStringList{"cat"});
    // The request count would show a needless evaluation of the smart filters. An empty merge
    // changes no labels and must not ask for one.
    const std::int64_t before = model->smartEvaluationRequestCount();
    model->semanticRanks().mergeSemanticLabels({});
    EXPECT_EQ(model->semanticRanks().cachedSemanticLabelsByItemID().size(), 1u);
    EXPECT_EQ(model->smartEvaluationRequestCount(), before);
    // The labels count as a search cache, so invalidating the caches drops them as well.
    model->sessionItems().invalidateSearchCaches();
    EXPECT_TRUE(model->semanticRanks().cachedSemanticLabelsByItemID().empty());
}

} // namespace
} // namespace pondlark
