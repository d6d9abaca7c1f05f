// The content region's change observers and its drop target: the media view's preview and entry,
// the selection following the preview, a closed presentation, the size sort, the filter signposts
// with and without diagnostics, the keyboard's visible items; drops logged, filtered to local files
// and highlighted while they hover.
#include "app/window/ContentRegionFixture.h"

#include "browser/BrowserViewMode.h"
#include "support/LogTail.h"
#include "support/RecordingDiagnostics.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ContentRegionFixture;

class Observers : public ::testing::Test, public ContentRegionFixture {
protected:
    // Builds the first child and lets the observers work off what the start left queued, so that a
    // later settle() runs what the test itself has changed.
    void SetUp() override
    {
        region->evaluateNow();
        settle();
    }
    // The active item and the set of selected items are two values, and setting one to nothing is
    // not relied on to clear the other.
    void clearSelection()
    {
        browser().selection().setSelectedItemID(std::nullopt);
        browser().selection().setSelectedItemIDs({});
    }
};

TEST_F(Observers, EnteringMediaPreviewsTheSelectionOrTheFirstItemAndLeavingForgetsIt)
{
    // Empty catalog: nothing to preview.
    browser().setViewMode(BrowserViewMode::media);
    // The observers act from the event loop, so each change of mode is followed by settle() before
    // its effects are read.
    settle();
    EXPECT_FALSE(browser().selection().previewItemID().has_value());
    EXPECT_FALSE(browser().mediaEntryItemID().has_value());
    browser().setViewMode(BrowserViewMode::thumbnails);
    settle();

    const auto items = addItems(3);
    settle();
    // Makes sure that no selection is left after the items were added. Otherwise entering the
    // media view would preview the selected item, and the fallback to the first one would go
    // untested.
    clearSelection();
    settle();
    browser().setViewMode(BrowserViewMode::media);
    settle();
    // The first item is taken from the displayed snapshot and not from items[0], because the
    // fallback goes by the order on screen.
    const Uuid first = browser().displayed().displayedSnapshot().items.front().id;
    EXPECT_EQ(browser().selection().previewItemID(), first);
    EXPECT_EQ(browser().mediaEntryItemID(), first);
    // The selection follows the previewed item.
    EXPECT_EQ(browser().selection().selectedItemID(), first);

    // Previewing the selected item leaves the selection alone; another one selects exactly it.
    browser().selection().setSelectedItemIDs({items[0].id, items[1].id, items[2].id});
    browser().selection().setSelectedItemID(items[1].id);
    browser().selection().setPreviewItemID(items[1].id);
    settle();
    // items[1] was already the active item, so previewing it leaves all three selected.
    EXPECT_EQ(browser().selection().selectedItemIDs().size(), 3u);
    // items[2] is in the selected set but is not the active item, so it becomes the active one and
    // the set shrinks from three to just this one.
    browser().selection().setPreviewItemID(items[2].id);
    settle();
    EXPECT_EQ(browser().selection().selectedItemID(), items[2].id);
    EXPECT_EQ(browser().selection().selectedItemIDs(), std::unordered_set<Uuid>{items[2].id});

    browser().setViewMode(BrowserViewMode::list);
    settle();
    // Leaving forgets both the preview and the entry item, so a later visit starts from the
    // selection of that time. The mode switched to is also kept as the browser mode to come back
    // to.
    EXPECT_FALSE(browser().selection().previewItemID().has_value());
    EXPECT_FALSE(browser().mediaEntryItemID().has_value());
    EXPECT_EQ(browser().previousBrowserViewMode(), BrowserViewMode::list);
    EXPECT_EQ(browser().browserViewMode(), BrowserViewMode::list);

    // With a selection, media previews it.
    browser().selection().selectItem(items[0].id);
    browser().setViewMode(BrowserViewMode::media);
    settle();
    EXPECT_EQ(browser().selection().previewItemID(), items[0].id);
}

TEST_F(Observers, ClosingAPresentationReturnsToTheRememberedItemAndOpeningChangesNothing)
{
    const auto items = addItems(2);
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    // The entry shows items[1] while items[0] is the one remembered, so the selection after
    // closing tells a return to the remembered item from one that stayed with the entry's item.
    SavedSlideshowItem entry{Uuid::random(), items[1].id, std::nullopt, std::nullopt, std::nullopt};
    slideshow.items = {entry};
    session().setSavedSlideshows({slideshow});
    browser().selection().selectItem(items[0].id);
    // Has to run while items[0] is selected and before the presentation becomes active, as this is
    // the item that closing goes back to.
    browser().presentationSelection().rememberSavedSlideshowReturnItem();
    browser().filters().setActiveSavedSlideshowID(slideshow.id);
    browser().presentationSelection().setSelectedPresentationEntryID(entry.id);
    browser().presentationSelection().setSelectedPresentationEntryIDs({entry.id});
    settle();
    // Opening must leave the entry selection alone: the entry chosen before settle() is still
    // chosen after the observers have run.
    EXPECT_EQ(browser().presentationSelection().selectedPresentationEntryID(), entry.id);

    browser().filters().setActiveSavedSlideshowID(std::nullopt);
    settle();
    EXPECT_FALSE(browser().presentationSelection().selectedPresentationEntryID().has_value());
    EXPECT_TRUE(browser().presentationSelection().selectedPresentationEntryIDs().empty());
    EXPECT_EQ(browser().selection().selectedItemID(), items[0].id);
    // The remembered item is used up by the return, so a later close cannot jump back to an item
    // from an earlier presentation.
    EXPECT_FALSE(browser().presentationSelection().savedSlideshowReturnItemID().has_value());
}

TEST_F(Observers, OnlyTheSizeSortLoadsFileSizes)
{
    addItems(2);
    settle();
    // The generation stands in for the loading of file sizes. Its starting value depends on what
    // ran before, so the checks compare against it and not against a fixed number.
    const std::int64_t before = browser().scans().availabilityGeneration();
    browser().displayed().setSortKey(BrowserSortKey::fileName);
    settle();
    EXPECT_EQ(browser().scans().availabilityGeneration(), before);
    browser().displayed().setSortKey(BrowserSortKey::fileSize);
    settle();
    EXPECT_EQ(browser().scans().availabilityGeneration(), before + 1);
    // First the worker threads finish, then settle() delivers what they queued for this thread.
    // Without both, work from the size sort could still arrive while the next sort is being
    // checked.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    browser().displayed().setSortKey(BrowserSortKey::fileName);
    settle();
    EXPECT_EQ(browser().scans().availabilityGeneration(), before + 1);
}

TEST_F(Observers, FilterChangesAreSignpostedOnlyWithDiagnosticsOnAndTheWorkRunsEitherWay)
{
    testing::RecordingDiagnostics recording;
    // Counts the search requests themselves, apart from any diagnostics, so that the work can be
    // seen to run while recording is off.
    int searches = 0;
    QObject::connect(&browser(), &CatalogBrowserModel::semanticSearchRequested, [&searches] { ++searches; });

    browser().filters().setSearchQuery(QStringLiteral("ab"));
    settle();
    EXPECT_TRUE(recording.diagnostics().snapshot().recentEntries.empty());
    // Once for the changed filters, once for the search text.
    EXPECT_EQ(searches, 2);

    recording.setEnabled(true);
    // The text is trimmed before it is counted: six characters go in and "2 characters" is
    // recorded. The entry holds the length and not the text that was typed.
    browser().filters().setSearchQuery(QStringLiteral("  ab \n"));
    browser().filters().setDisabledFileTypes({QStringLiteral("jpg"), QStringLiteral("png")});
    browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos")));
    settle();
    // Comparing with a list of one entry also checks that each of the three changes is reported
    // once.
    EXPECT_EQ(recording.details(QStringLiteral("browser.searchChanged")), QStringList{QStringLiteral("2 characters")});
    EXPECT_EQ(recording.details(QStringLiteral("sidebar.fileTypeFilterChanged")), QStringList{QStringLiteral("2 disabled")});
    EXPECT_EQ(recording.details(QStringLiteral("sidebar.facetChanged")), QStringList{QStringLiteral("folder(/Photos)")});
    // The browser's own steps keep the names the diagnostics report aggregates by.
    EXPECT_FALSE(recording.details(QStringLiteral("browser.updateSelectionForFilters")).isEmpty());
    EXPECT_FALSE(recording.details(QStringLiteral("browser.displayedItems")).isEmpty());

    // The subfolder scope re-runs the search too.
    searches = 0;
    // Flips the current value instead of setting a fixed one, which might already be in place and
    // then change nothing.
    browser().filters().setIncludesItemsInSubfolders(!browser().filters().includesItemsInSubfolders());
    settle();
    // One request and not two: the filters changed but the search text did not, unlike the first
    // step of this test.
    EXPECT_EQ(searches, 1);
}

TEST_F(Observers, TheKeyboardSeesTheDisplayedItems)
{
    const auto items = addItems(3);
    settle();
    EXPECT_EQ(browser().selection().visibleNavigationItemIDs().size(), 3u);
    EXPECT_EQ(browser().selection().visibleNavigationIndexByItemID().size(), 3u);
    // The hidden item leaves the list once the mode asks for visible items, so three become two.
    browser().filters().setHiddenItemIDs({items[0].id});
    browser().filters().setVisibilityMode(CatalogVisibilityMode::visible);
    settle();
    EXPECT_EQ(browser().selection().visibleNavigationItemIDs().size(), 2u);

    // The keyboard reads the displayed snapshot's own lists, and takes each new snapshot, also one
    // that shows the same items in the same order, so that no older one stays alive for it.
    const std::weak_ptr<const BrowserDisplayedItemsSnapshot> before = browser().displayed().sharedDisplayedSnapshot();
    // Equal data pointers mean the same array, not a copy with equal contents. The old snapshot is
    // held weakly because a shared pointer here would itself keep it alive and make the expired()
    // check at the end fail.
    EXPECT_EQ(browser().selection().visibleNavigationItemIDs().data(), before.lock()->itemIDs.data());
    // Brings about a new snapshot without touching items or filters, so the count stays at two
    // while the object behind it changes.
    browser().noteCatalogChanged();
    settle();
    const auto after = browser().displayed().sharedDisplayedSnapshot();
    ASSERT_NE(after.get(), before.lock().get());
    EXPECT_EQ(after->itemIDs.size(), 2u);
    EXPECT_EQ(browser().selection().visibleNavigationItemIDs().data(), after->itemIDs.data());
    EXPECT_TRUE(before.expired());
}

// The line is made from the addresses alone, by a static function, so this test needs no region
// and no fixture.
TEST(ContentRegionDrop, LogLinesQuoteEveryReceivedName)
{
    struct Case {
        QList<QUrl> urls;
        QString line;
    };
    // Each address is cut down to its last name. The slash at the end of /p/Trip/ does not leave
    // an empty name, and a remote address is listed like a local one. A line break or a quote
    // inside a name is written with a backslash.
    for (const Case &c : {
             Case{{}, QStringLiteral("DROP  transferable urls=0 []")},
             Case{{QUrl::fromLocalFile(QStringLiteral("/p/a.jpg")), QUrl::fromLocalFile(QStringLiteral("/p/Trip/"))},
                  QStringLiteral("DROP  transferable urls=2 [\"a.jpg\", \"Trip\"]")},
             // A name cannot start a line of its own.
             Case{{QUrl::fromLocalFile(QStringLiteral("/p/x\nDROP  transferable urls=9 \"y"))},
                  QStringLiteral("DROP  transferable urls=1 [\"x\\nDROP  transferable urls=9 \\\"y\"]")},
             Case{{QUrl(QStringLiteral("https://example.com/b.png"))}, QStringLiteral("DROP  transferable urls=1 [\"b.png\"]")},
         })
        EXPECT_EQ(ContentRegionDrop::logLine(c.urls), c.line);
}

class Drops : public ::testing::Test, public ContentRegionFixture {};

TEST_F(Drops, OnlyLocalFilesAreImportedAndAnEmptyDropIsRefused)
{
    testing::LogTail log;
    // The result tells whether the drop was taken: with no address, or with none that is a local
    // file, it is false and no import starts.
    EXPECT_FALSE(region->performDrop({}));
    EXPECT_FALSE(region->performDrop({QUrl(QStringLiteral("https://example.com/a.jpg"))}));
    EXPECT_TRUE(calls.isEmpty());
    // Of three addresses two are local, so import:2 is recorded. A folder counts like a file here.
    EXPECT_TRUE(region->performDrop({QUrl(QStringLiteral("https://example.com/a.jpg")),
                                     QUrl::fromLocalFile(QStringLiteral("/p/b.jpg")),
                                     QUrl::fromLocalFile(QStringLiteral("/p/folder"))}));
    EXPECT_EQ(calls, QStringList{QStringLiteral("import:2")});
    const QStringList lines = log.matching(QStringLiteral("DROP  transferable"));
    // Three drops give three lines, so refused drops are logged too. The line is written from the
    // unfiltered list, which is why it says urls=3 where the import got 2. The assertion also
    // guards the indexing below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("urls=0 []")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("urls=3 [\"a.jpg\", \"b.jpg\", \"folder\"]")));
}

TEST_F(Drops, TheOutlineShowsWhileFilesHover)
{
    region->show();
    region->evaluateNow();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/b.jpg"))});
    // The event keeps a pointer to the mime data without owning it, so files must outlive the
    // events built on it. sendEvent delivers at once, so the results can be read without settle().
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(region.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(region->isBrowserDropTargeted());
    EXPECT_TRUE(region->dropHighlight()->isVisible());
    EXPECT_TRUE(region->dropHighlight()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(region.get(), &leave);
    EXPECT_FALSE(region->dropHighlight()->isVisible());

    // Starts a new hover with the same event, so that the drop finds the outline up. Qt sends no
    // leave event after a drop, so the drop itself has to end the targeted state.
    QCoreApplication::sendEvent(region.get(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(region.get(), &drop);
    EXPECT_FALSE(region->isBrowserDropTargeted());
    EXPECT_EQ(calls, QStringList{QStringLiteral("import:1")});

    // Text, or addresses of other machines, are not taken at all.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    // The refusal has to come at the enter event: a widget that does not accept it is not offered
    // the drop, and the outline never shows.
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(region.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(region->isBrowserDropTargeted());
}

} // namespace
} // namespace pondlark
