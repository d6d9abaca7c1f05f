// The browser content region: the child for each mode, presentation, search and grid engine; what
// each view is handed; the empty states; the grid kept built and untouchable under the media
// view; the callbacks' forwarding and status texts; the opening cover; the render event.
#include "app/window/ContentRegionFixture.h"

#include "browser/BrowserViewMode.h"
#include "support/RecordingDiagnostics.h"
#include "thumbnails/UnreadableImages.h"
#include "window/BrowserEmptyStateView.h"
#include "window/CatalogOpeningPanel.h"
#include "window/SelectionActionBar.h"
#include "window/ToolbarIconButton.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ContentRegionFixture;
using Kind = ContentChildKind;

// Gives the presentation and its entries fresh random ids, so an entry's id never stands in for
// the id of the item it shows. Matrix entries all go in row 0, at columns 0, 1, 2 in the order of
// items; a linear presentation leaves row and column as SavedSlideshowItem sets them.
SavedSlideshow presentationOf(const std::vector<BrowserItem> &items, SavedSlideshowLayout layout)
{
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Show");
    slideshow.layout = layout;
    std::int64_t column = 0;
    for (const BrowserItem &item : items) {
        SavedSlideshowItem entry;
        entry.id = Uuid::random();
        entry.itemID = item.id;
        if (layout == SavedSlideshowLayout::matrix) {
            entry.row = 0;
            entry.column = column++;
        }
        slideshow.items.push_back(entry);
    }
    return slideshow;
}

// GoogleTest builds a new fixture object for each test, so the recorded calls, the hosted view's
// inputs and the catalog of one test do not carry over to the next.
class ContentRegion : public ::testing::Test, public ContentRegionFixture {};

TEST_F(ContentRegion, TheChildFollowsModePresentationSearchAndEngine)
{
    const auto items = addItems(3);
    const SavedSlideshow linear = presentationOf({items[0], items[1]}, SavedSlideshowLayout::linear);
    const SavedSlideshow matrix = presentationOf({items[2]}, SavedSlideshowLayout::matrix);
    // The rows below name a presentation by its id alone, so both must be in the session before
    // the loop starts.
    session().setSavedSlideshows({linear, matrix});
    // One row holds the whole input of the choice and the child it must give. An engine of nullopt
    // means that the defaults hold no such key, which is not the same as a key with an unknown
    // value.
    struct Case {
        BrowserViewMode mode;
        std::optional<Uuid> presentation;
        QString search;
        std::optional<QString> engine;
        Kind expected;
    };
    // The rows run in order on one region, so each also checks the switch away from the child
    // before it. The engine name is matched with its case: "Legacy" falls back to the collection
    // grid and "legacy" gives the row grid. In list mode the engine has no say, as the fifth row
    // shows.
    for (const Case &c : {
             Case{BrowserViewMode::thumbnails, {}, {}, {}, Kind::collectionGrid},
             Case{BrowserViewMode::thumbnails, {}, {}, QStringLiteral("collection"), Kind::collectionGrid},
             Case{BrowserViewMode::thumbnails, {}, {}, QStringLiteral("Legacy"), Kind::collectionGrid},
             Case{BrowserViewMode::thumbnails, {}, {}, QStringLiteral("legacy"), Kind::legacyGrid},
             Case{BrowserViewMode::list, {}, {}, QStringLiteral("legacy"), Kind::list},
             Case{BrowserViewMode::thumbnails, linear.id, {}, {}, Kind::gridEditor},
             // Blanks trim to nothing: the editor stays.
             Case{BrowserViewMode::thumbnails, matrix.id, QStringLiteral("   "), {}, Kind::matrixEditor},
             Case{BrowserViewMode::list, linear.id, QStringLiteral(" \n"), {}, Kind::listEditor},
             // A letter shows the search results over the catalog.
             Case{BrowserViewMode::list, linear.id, QStringLiteral(" a "), {}, Kind::list},
             Case{BrowserViewMode::thumbnails, matrix.id, QStringLiteral("a"), {}, Kind::collectionGrid},
         }) {
        // A row without an engine has to remove the key, because the defaults keep what an earlier
        // row stored. The fifth row leaves "legacy" behind; were it never removed, the last row
        // would get the row grid and not the collection grid it expects.
        if (c.engine)
            defaults.setString(QStringLiteral("mediaGridEngine"), *c.engine);
        else
            defaults.remove(QStringLiteral("mediaGridEngine"));
        browser().switchViewMode(c.mode);
        browser().filters().setActiveSavedSlideshowID(c.presentation);
        browser().filters().setSearchQuery(c.search);
        // Evaluates in place, so mode, presentation and search are taken together and no turn of
        // the event loop is needed before the child is read.
        region->evaluateNow();
        // Stops at the first wrong child, since the inputs recorded below would then belong to
        // another view. The search text and the mode tell which row failed.
        ASSERT_EQ(region->childKind(), c.expected) << c.search.toStdString() << " " << int(c.mode);
        EXPECT_EQ(hosted.kind, c.expected);
        EXPECT_GE(hosted.applyCount, 1);
        // An active presentation takes sorting away even while a search shows plain results: the
        // row with " a " and the linear presentation gets the list with canSort false, and the
        // list row without a presentation gets true.
        if (c.expected == Kind::list) {
            EXPECT_EQ(hosted.canSort, !c.presentation.has_value());
        }
    }
}

TEST_F(ContentRegion, EachItemViewIsHandedItsOwnInputs)
{
    addItems(4);
    // The flags say which inputs a view is handed; where the input is an optional, false means
    // that it stays empty. The collection grid's row reads: an index, a scroll target serial and
    // thumbnail sizes, but no padding, no anchor interval and no helper app availability.
    struct Case {
        BrowserViewMode mode;
        QString engine;
        Kind kind;
        bool index, serial, sizes, padding, anchorInterval, availability;
    };
    for (const Case &c : {
             Case{BrowserViewMode::thumbnails, QString(), Kind::collectionGrid, true, true, true, false, false, false},
             Case{BrowserViewMode::thumbnails, QStringLiteral("legacy"), Kind::legacyGrid, true, false, true, true, true, true},
             Case{BrowserViewMode::list, QString(), Kind::list, false, false, false, false, true, true},
         }) {
        defaults.setString(QStringLiteral("mediaGridEngine"), c.engine);
        browser().switchViewMode(c.mode);
        region->evaluateNow();
        // The kind is settled first, because the flags that follow have a meaning for this one
        // view alone.
        ASSERT_EQ(hosted.kind, c.kind);
        EXPECT_EQ(hosted.itemCount, 4u);
        EXPECT_EQ(hosted.providesIndex, c.index);
        EXPECT_EQ(hosted.scrollTargetSerial.has_value(), c.serial);
        EXPECT_EQ(hosted.thumbnailSize.has_value(), c.sizes);
        EXPECT_TRUE(hosted.hasMissingOriginals) << "the list's Original column says so too";
        EXPECT_EQ(hosted.gridPadding.has_value(), c.padding);
        EXPECT_EQ(hosted.visibleAnchorUpdateInterval.has_value(), c.anchorInterval);
        EXPECT_EQ(hosted.usesHelperAppAvailability, c.availability);
        // None of these rows enters the media view, so the views stay interactive; the test of the
        // grid under the media view covers the other value.
        EXPECT_TRUE(hosted.isInteractive);
    }
}

// The cards may tell what the disk check found only once one has been committed for the catalog.
TEST_F(ContentRegion, TheGridHearsWhenTheOriginalsHaveBeenChecked)
{
    addItems(2);
    region->evaluateNow();
    ASSERT_EQ(hosted.kind, Kind::collectionGrid);
    EXPECT_FALSE(hosted.originalsChecked);
    // An empty set of observations is enough: the flag tells that a check was committed, not that
    // it found anything. The view hears of it at the next evaluation, hence the second
    // evaluateNow.
    controllers.document().session()->commitOriginalObservations({});
    region->evaluateNow();
    EXPECT_TRUE(hosted.originalsChecked);
}

// A picture the grid could not read is kept by the window, so the list says so as the grid does.
TEST_F(ContentRegion, APictureTheGridCannotReadReachesEveryItemView)
{
    const std::vector<BrowserItem> items = addItems(2);
    region->evaluateNow();
    ASSERT_EQ(hosted.kind, Kind::collectionGrid);
    EXPECT_EQ(hosted.unreadableCount, 0u);
    // A callback may be left empty, so the test makes sure that this one is bound before it calls
    // it.
    ASSERT_TRUE(region->callbacks().onImageUnreadable);
    region->callbacks().onImageUnreadable(items[1].id);
    EXPECT_TRUE(controllers.unreadableImages().contains(items[1].id));
    // The report schedules an evaluation and does not hand the view its new count within the call;
    // the count goes from 0 to 1 with the evaluateNow that follows.
    EXPECT_TRUE(region->isEvaluationScheduled());
    region->evaluateNow();
    EXPECT_EQ(hosted.unreadableCount, 1u);
    // A second report of the same picture asks for nothing.
    region->callbacks().onImageUnreadable(items[1].id);
    // This also leans on the evaluateNow above, which used up the evaluation asked for by the
    // first report. Without it that one would still be pending, and the check could not tell the
    // two reports apart.
    EXPECT_FALSE(region->isEvaluationScheduled());

    browser().switchViewMode(BrowserViewMode::list);
    region->evaluateNow();
    ASSERT_EQ(hosted.kind, Kind::list);
    EXPECT_EQ(hosted.unreadableCount, 1u);
}

// One region is led through its empty states in turn, and each step starts from the facet, engine
// and items that the step before left behind. Moving a step means setting these again.
TEST_F(ContentRegion, EmptyStatesSayWhatIsMissing)
{
    // A widget counts as visible in Qt only when its ancestors are shown as well. Without this
    // call the isVisible checks for true below would fail whatever the region decided.
    region->show();
    region->evaluateNow();
    // An empty catalog still gets its grid as the child; the empty state is a widget of its own
    // that is shown along with it, not another kind of child.
    ASSERT_EQ(region->childKind(), Kind::collectionGrid);
    EXPECT_TRUE(region->noImagesState()->isVisible());
    EXPECT_EQ(region->noImagesState()->headlineLabel()->text(), QStringLiteral("No Images"));
    EXPECT_EQ(region->noImagesState()->explanationLabel()->text(),
              QStringLiteral("Open a catalog or import media from the File menu, or start one with File \u25b8 New "
                             "Catalog."));
    EXPECT_EQ(region->noImagesState()->systemImage(), QStringLiteral("photo.on.rectangle"));

    // A catalog with items whose view shows none says why: not "open a catalog".
    addItems(2);
    // Neither of the two added items has a missing original, so this facet leaves nothing to show
    // although the catalog holds items. The headline then speaks of the facet.
    browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    region->evaluateNow();
    ASSERT_TRUE(region->noImagesState()->isVisible());
    EXPECT_EQ(region->noImagesState()->headlineLabel()->text(), QStringLiteral("No Missing Originals"));
    // No added item has five stars, so the view is empty again. This facet has no headline of its
    // own, but the explanation still differs from the one for a catalog without items.
    browser().filters().setActiveSidebarFacet(SidebarFacet::rating(5));
    region->evaluateNow();
    EXPECT_EQ(region->noImagesState()->headlineLabel()->text(), QStringLiteral("No Images"));
    EXPECT_TRUE(region->noImagesState()->explanationLabel()->text().startsWith(QStringLiteral("Nothing in this catalog")));
    // Returns to the whole catalog before emptying it. With the rating facet left on, the single
    // item added at the end would be filtered out and the empty state would stay.
    browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    session().setItems({});
    region->evaluateNow();

    // The row grid has no empty state.
    defaults.setString(QStringLiteral("mediaGridEngine"), QStringLiteral("legacy"));
    // The catalog is as empty as it was at the start; only the engine has changed, so the hidden
    // state is the row grid's doing.
    region->evaluateNow();
    EXPECT_FALSE(region->noImagesState()->isVisible());

    // Media mode with nothing to show: "No Media" over the media background.
    browser().setViewMode(BrowserViewMode::media);
    region->evaluateNow();
    EXPECT_TRUE(region->mediaLayer()->isVisible());
    EXPECT_TRUE(region->noMediaState()->isVisible());
    EXPECT_EQ(region->noMediaState()->headlineLabel()->text(), QStringLiteral("No Media"));
    EXPECT_EQ(region->noMediaState()->systemImage(), QStringLiteral("photo"));
    EXPECT_EQ(region->noMediaBackground()->palette().color(QPalette::Window).red(), 255);
    // With no item to show, the region puts up the empty state without asking for a preview, so
    // the fixture has recorded none.
    EXPECT_FALSE(preview.has_value());

    // Items arrive: the grid's empty state goes.
    defaults.remove(QStringLiteral("mediaGridEngine"));
    // The engine key is gone by now, so this brings back the collection grid. On the row grid the
    // last check would hold even without items, since that grid shows no empty state.
    browser().switchViewMode(BrowserViewMode::thumbnails);
    addItems(1);
    region->evaluateNow();
    EXPECT_FALSE(region->noImagesState()->isVisible());
}

TEST_F(ContentRegion, TheGridStaysBuiltAndUntouchableUnderTheMediaView)
{
    const auto items = addItems(2);
    region->show();
    browser().selection().selectItem(items[1].id);
    region->evaluateNow();
    // The address is kept to compare later: an equal pointer after entering and after leaving the
    // media view shows that the same widget was kept, not an equal one built anew.
    QWidget *grid = region->itemView();
    ASSERT_NE(grid, nullptr);
    browser().enterMediaView(items[1].id);
    // Entering the media view takes effect through observers and a scheduled evaluation, so the
    // event loop has to run before the layers are looked at.
    settle();
    EXPECT_EQ(region->itemView(), grid);
    EXPECT_TRUE(grid->isVisible());
    // The grid is blocked in two ways. The attribute makes Qt pass mouse events by the layer and
    // its children, but it does not touch the keyboard; isInteractive tells the hosted view
    // itself.
    EXPECT_TRUE(region->browserLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(hosted.isInteractive);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->item.id, items[1].id);
    EXPECT_FALSE(preview->canUseOriginalFile);
    // The media layer is in front of the grid.
    EXPECT_GT(region->mediaLayer()->parentWidget()->children().indexOf(region->mediaLayer()),
              region->mediaLayer()->parentWidget()->children().indexOf(region->browserLayer()));

    // Its per-item callbacks act on the shown item alone.
    preview->onRemoveFromCatalog();
    preview->onMoveOriginalToTrash();
    preview->onOriginalLoadFailed();
    preview->onGrantOriginalAccess();
    // In these records the number after "delete:" counts the items, and the mode tells the two
    // removals apart: 0 for leaving the catalog, 1 for the trash. The failed load is not among the
    // calls, as it ends in a status text.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("delete:1 mode 0"), QStringLiteral("delete:1 mode 1"),
                                  QStringLiteral("grant")}));
    // The name comes from the item on show: items[1] is photo-1, as the fixture counts from 0.
    EXPECT_EQ(status(), QStringLiteral("Could not load full-resolution original for photo-1; using package preview"));
    // Closing undoes the entry: the mode is thumbnails again, the grid is the widget from before,
    // and its layer takes the mouse once more.
    preview->onClose();
    settle();
    EXPECT_EQ(browser().viewMode(), BrowserViewMode::thumbnails);
    EXPECT_EQ(region->itemView(), grid);
    EXPECT_FALSE(region->browserLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ContentRegion, CallbacksForwardToTheirOperations)
{
    const auto items = addItems(3);
    region->evaluateNow();
    const ContentViewCallbacks &c = region->callbacks();
    const QList<Uuid> two{items[0].id, items[1].id};

    struct Case {
        QList<Uuid> ids;
        QString path;
        QString status;
    };
    // The path is split at each bar, its levels are trimmed and the blank ones dropped. " Trips |
    // | 2024 " gives "Trips", "" and "2024", and the text names Trips|2024. From " | " no level is
    // left. With a good path but no ids, the text asks for a selection.
    for (const Case &k : {
             Case{two, QStringLiteral(" Trips | | 2024 "), QStringLiteral("Selected items were not in Trips|2024")},
             Case{{}, QStringLiteral("Trips"), QStringLiteral("Select items before removing from a catalog set")},
             // No level left: nothing is said.
             Case{two, QStringLiteral(" | "), QStringLiteral("unchanged")},
         }) {
        // A known text is set before each row so that silence can be seen. Without it the third
        // row would find the text of the second one still standing.
        controllers.status().setStatusText(QStringLiteral("unchanged"));
        c.onRemoveItemsFromCatalogSet(k.ids, k.path);
        EXPECT_EQ(status(), k.status) << k.path.toStdString();
    }
    // Until here the fixture's removal reported that nothing was removed, which led to the "were
    // not in" text. Once it reports a removal, the region adds no text of its own.
    removesFromView = true;
    controllers.status().setStatusText(QStringLiteral("unchanged"));
    c.onRemoveItemsFromCatalogSet(two, QStringLiteral("Trips"));
    EXPECT_EQ(status(), QStringLiteral("unchanged"));

    // Starts the record afresh, since the comparison below covers the whole list and its order.
    calls.clear();
    c.onRevealItemsInFinder(two);
    c.onRemoveItemsFromCatalog(two);
    c.onMoveItemsToTrash(two);
    // The random id belongs to no item and is dropped on the way, so two ids go in and
    // chooseApplication:1 comes out.
    c.onOpenItemsWithOtherApplication({items[2].id, Uuid::random()});
    c.onRemoveItemsFromSlideshow(two);
    c.onRotateLeft();
    c.onFlipVertical();
    // Eight entries come from seven calls, because revealing first resolves the ids and then
    // reveals what was found. Turning left is passed on as -90 degrees.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("resolve:2"), QStringLiteral("reveal:2 of 3"),
                                  QStringLiteral("delete:2 mode 0"), QStringLiteral("delete:2 mode 1"),
                                  QStringLiteral("chooseApplication:1"), QStringLiteral("removeFromPresentation:2"),
                                  QStringLiteral("rotate:-90"), QStringLiteral("flip:0")}));

    // An editor's removal names entries.
    const SavedSlideshow linear = presentationOf(items, SavedSlideshowLayout::linear);
    session().setSavedSlideshows({linear});
    browser().filters().setActiveSavedSlideshowID(linear.id);
    region->evaluateNow();
    ASSERT_EQ(region->childKind(), Kind::gridEditor);
    EXPECT_EQ(hosted.itemCount, 3u);
    calls.clear();
    // The same callback recorded removeFromPresentation:2 while the grid was up. With an editor up
    // it takes its ids as entry ids, so the test passes linear.items[0].id and not items[0].id.
    c.onRemoveItemsFromSlideshow({linear.items[0].id});
    EXPECT_EQ(calls, QStringList{QStringLiteral("removeEntries:1")});

    // There is no settle here: the mode and the selection must both have changed by the time the
    // callback returns.
    c.onOpenPreview(items[2]);
    EXPECT_EQ(browser().viewMode(), BrowserViewMode::media);
    EXPECT_EQ(browser().selection().selectedItemID(), items[2].id);
}

// Over the window's own operations, the editors' moves, removals and matrix commits reach the
// presentation controller.
TEST_F(ContentRegion, TheWindowsOwnOperationsCarryOutThePresentationEdits)
{
    // A second region on the fixture's controllers, with the window's operations in place of the
    // recording ones, so the results are read from the session and not from calls. The view
    // factory is left empty because the test works through the callbacks. As a local it is
    // destroyed before the fixture's controllers.
    MainBrowserContentRegion own(controllers, ContentRegionOperations::forControllers(controllers),
                                 MainBrowserContentViewFactory{}, defaults);
    const auto items = addItems(3);
    const SavedSlideshow linear = presentationOf(items, SavedSlideshowLayout::linear);
    const SavedSlideshow matrix = presentationOf({items[0], items[1]}, SavedSlideshowLayout::matrix);
    session().setSavedSlideshows({linear, matrix});
    browser().filters().setActiveSavedSlideshowID(linear.id);
    own.evaluateNow();
    const ContentViewCallbacks &c = own.callbacks();
    // Reads the session anew at each call, with index 0 for the linear presentation and 1 for the
    // matrix. The local linear and matrix are copies from before the edits and keep the first
    // order, which is why the expected lists can be written from them.
    const auto entries = [this](std::size_t index) {
        std::vector<Uuid> ids;
        for (const SavedSlideshowItem &entry : session().savedSlideshows()[index].items)
            ids.push_back(entry.id);
        return ids;
    };

    // Starting from entries 0, 1, 2, moving entry 0 to the bottom gives 1, 2, 0; taking entry 1
    // out then gives 2, 0. The second step builds on the first.
    c.onMoveEntries(PresentationOrderMove::bottom, {linear.items[0].id});
    EXPECT_EQ(entries(0), (std::vector{linear.items[1].id, linear.items[2].id, linear.items[0].id}));
    c.onRemoveItemsFromSlideshow({linear.items[1].id});
    EXPECT_EQ(entries(0), (std::vector{linear.items[2].id, linear.items[0].id}));

    // No evaluation follows this switch, so the commit below shows that the callback looks up the
    // active presentation when it is called, not when it was made.
    browser().filters().setActiveSavedSlideshowID(matrix.id);
    // A commit takes the full list of entries, the unmoved ones included. Here the second entry
    // goes from row 0, column 1 to row 2, column 0.
    std::vector<SavedSlideshowItem> layout = matrix.items;
    layout[1].row = 2;
    layout[1].column = 0;
    EXPECT_TRUE(c.onCommitLayout(layout));
    EXPECT_EQ(session().savedSlideshows()[1].items[1].row, 2);
}

// Over the window's own operations, the commands no controller carries out yet reach the views
// as empty callbacks, which the views show disabled, and the action bar disables their controls;
// the built ones reach them.
TEST_F(ContentRegion, TheWindowsOwnOperationsLeaveTheCommandsNotBuiltEmpty)
{
    MainBrowserContentRegion own(controllers, ContentRegionOperations::forControllers(controllers),
                                 MainBrowserContentViewFactory{}, defaults);
    const auto items = addItems(2);
    // Selects one item and adds the other, so that there are two selected items and an active one,
    // which the sync button checked at the end needs.
    browser().selection().selectItem(items[0].id);
    browser().selection().addItemToSelection(items[1].id);
    own.evaluateNow();
    const ContentViewCallbacks &c = own.callbacks();
    // These checks ask whether a callback is bound and call none of them, so nothing is exported,
    // moved or opened.
    EXPECT_TRUE(c.onExportMedia);
    EXPECT_TRUE(c.onRemoveItemsFromCatalog);
    EXPECT_TRUE(c.onMoveItemsToTrash);
    EXPECT_TRUE(c.onAddItemsToSlideshow);
    EXPECT_TRUE(c.onAddItemsToCatalogSet);
    EXPECT_TRUE(c.onRemoveItemsFromCatalogSet);
    EXPECT_TRUE(c.onRemoveItemsFromCurrentView);
    EXPECT_TRUE(c.onCopyPathnames);
    EXPECT_TRUE(c.onCopyImages);
    for (const bool offered : {bool(c.onRevealItemsInFinder), bool(c.onOpenItems), bool(c.onOpenItemsWithHelperApp),
                               bool(c.onOpenItemsWithOtherApplication)})
        EXPECT_TRUE(offered);
    EXPECT_TRUE(c.onRotateLeft);
    EXPECT_TRUE(c.onFlipVertical);
    EXPECT_TRUE(c.onOpenPreview);
    EXPECT_TRUE(c.onOpenItems) << "the desktop opens the originals";
    EXPECT_TRUE(c.onSetShowsFileNames);

    const SelectionActionBar &bar = *own.actionBar();
    // The transform buttons follow this state, so a bar that got no selection stops the test here
    // and not in the loop.
    ASSERT_TRUE(bar.state().canTransform());
    for (ToolbarIconButton *button : bar.transformButtons())
        EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(bar.starButtons()[0]->isEnabled());
    EXPECT_TRUE(bar.syncButton()->isEnabled()) << "two selected with an active one";
}

TEST_F(ContentRegion, TheOpeningCoverLiesOverTheRegionWhileACatalogOpens)
{
    region->show();
    region->evaluateNow();
    EXPECT_FALSE(region->openingPanel()->isVisible());
    CatalogDocumentController &document = controllers.document();
    // The ticket stands for this one opening: the same one begins and finishes it. The cover's
    // title is made from the file name in the address, so /c/Trip.plk becomes "Opening Trip.plk".
    const auto ticket = document.opening().catalogOpenGate().issue(document.opening().openGateContext(),
                                                         QUrl::fromLocalFile(QStringLiteral("/c/Trip.plk")), false);
    document.opening().beginOpeningState(ticket);
    settle();
    ASSERT_TRUE(region->openingPanel()->isVisible());
    // The panel is placed in the region's own coordinates, so covering it fully means having a
    // geometry equal to rect(), not to the region's geometry in its parent.
    EXPECT_EQ(region->openingPanel()->geometry(), region->rect());
    EXPECT_EQ(region->openingPanel()->titleLabel()->text(), QStringLiteral("Opening Trip.plk"));
    document.opening().finishOpeningState(ticket);
    settle();
    EXPECT_FALSE(region->openingPanel()->isVisible());
}

TEST_F(ContentRegion, EveryEvaluationCountsAsRenderGrid)
{
    testing::RecordingDiagnostics recording;
    region->evaluateNow();
    // The recorder is in place but not enabled, so this evaluation must leave no entry.
    EXPECT_TRUE(recording.details(QStringLiteral("render.grid")).isEmpty());
    recording.setEnabled(true);
    browser().filters().setSearchQuery(QStringLiteral("x"));
    browser().filters().setSearchQuery(QStringLiteral("xy"));
    settle();
    // Two changes in one turn: one evaluation, and one more for what the observers changed.
    const QStringList details = recording.details(QStringLiteral("render.grid"));
    // The range leaves room for observers that ask for another evaluation, while evaluations that
    // kept setting each other off would still break the upper bound.
    EXPECT_GE(details.size(), 1);
    EXPECT_LE(details.size(), 3);
    for (const QString &detail : details)
        EXPECT_EQ(detail, QStringLiteral("(none)"));
}

} // namespace
} // namespace pondlark
