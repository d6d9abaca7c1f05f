// The window's command record: which commands each state of a window offers, that the record is
// rebuilt once per turn of the event loop, and that the menus follow the focused window's record.
#include "window/WindowCommandActionsHost.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/CommunityForensicsEstimate.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/UndoManager.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using State = PondlarkCommandActions::State;

// The title is the last part of the path, so /p/a.jpg is called a.jpg. The status is set by hand,
// which spares the tests from needing a real file there. Tests choose the kind of media through
// the extension alone.
BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = path.section(QLatin1Char('/'), -1);
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

// The first entries take the ids of the given items in order, and entries beyond them get random
// ids that match nothing. So presentation(2) has two entries without an item, while
// presentation(2, items) with two items has both resolved.
SavedSlideshow presentation(std::size_t entries, const std::vector<BrowserItem> &items = {})
{
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Show");
    for (std::size_t index = 0; index < entries; ++index)
        slideshow.items.push_back({Uuid::random(), index < items.size() ? items[index].id : Uuid::random(),
                                   std::nullopt, std::nullopt, std::nullopt});
    return slideshow;
}

// A window's controllers with fakes in place of the document operations not built here.
struct HostWindow {
    // The flags live in a shared object that the host's closures read whenever a record is built,
    // so a test can start or end such work by setting a flag.
    struct Document {
        bool c2paTask = false;
        bool indexBuild = false;
        bool embeddingBuild = false;
    };

    QWidget window;
    // Owned by the window widget as its Qt child. The router is later given nothing but that
    // widget, so this is how a window and its record belong together.
    CommandActionsPublication *publication = new CommandActionsPublication(&window);
    MainWindowControllers controllers;
    UndoManager undo;
    std::shared_ptr<Document> document = std::make_shared<Document>();
    // Declared last, so the host goes first and the controllers, the undo manager and the
    // publication it refers to outlive it.
    std::unique_ptr<WindowCommandActionsHost> host;

    HostWindow()
    {
        WindowDocumentCommands commands;
        // The capture copies the shared pointer, so the closure does not depend on the address of
        // this struct. Document commands not set here keep their defaults.
        commands.hasC2PAVerificationTask = [document = document] { return document->c2paTask; };
        commands.hasSemanticIndexBuild = [document = document] { return document->indexBuild; };
        commands.hasSemanticEmbeddingBuild = [document = document] { return document->embeddingBuild; };
        host = std::make_unique<WindowCommandActionsHost>(controllers, *publication, std::move(commands),
                                                          WindowCommandActionsHost::WindowHandlers{},
                                                          WindowCommandActionsHost::WindowState{});
        // The host and the undo controller get the same manager, so the step the record names and
        // the step that Undo runs come from one stack.
        host->setUndoManager(&undo);
        controllers.undo().undoManager = &undo;
    }

    CatalogDocumentSession &session() { return *controllers.document().session(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }
    // Builds a fresh record on the spot, so a test can look at a state without a turn of the event
    // loop and without publishing anything.
    State state() { return host->buildRecord().state; }
    // Gives the items back because their ids are random and a test needs them to select items or
    // to fill a presentation.
    std::vector<BrowserItem> fill(const QStringList &paths)
    {
        std::vector<BrowserItem> items;
        for (const QString &path : paths)
            items.push_back(itemAt(path));
        session().setItems(items);
        return items;
    }
};

TEST(WindowCommandActionsHost, AnEmptyUntitledWindowOffersOnlyWhatNeedsNoCatalog)
{
    HostWindow window;
    const PondlarkCommandActions record = window.host->buildRecord();
    const State &state = record.state;
    // Nothing here would be replaced, so opening a catalog in this window is the one flag of this
    // test that is on.
    EXPECT_TRUE(state.canOpenCatalogInCurrentWindow);
    for (const bool flag :
         {state.canSaveCatalog, state.canCloseCatalog, state.canUseBrowserState, state.canSyncMetadata,
          state.canExtractMetadata, state.canBackfillFileDates, state.canBuildCatalogThumbnailCache,
          state.canRebuildPresentationAssets, state.canBuildSemanticIndex, state.canSelectAllVisibleItems,
          state.canExportSelection, state.canExportCurrentOrder, state.canZoomMediaImage})
        EXPECT_FALSE(flag);
    // Asserted rather than expected, since the next line goes through the pointer.
    ASSERT_TRUE(record.actions);
    EXPECT_EQ(record.actions->sameCatalogWindowCommand(), std::nullopt);
}

TEST(WindowCommandActionsHost, PresentationsWithoutItemsCanBeSavedAndClosedButNotBrowsed)
{
    HostWindow window;
    // Neither entry matches an item, yet the presentation by itself makes the window hold
    // something worth saving and closing.
    window.session().setSavedSlideshows({presentation(2)});
    State state = window.state();
    EXPECT_TRUE(state.canCloseCatalog);
    EXPECT_TRUE(state.canSaveCatalog);
    EXPECT_FALSE(state.canUseBrowserState);
    EXPECT_FALSE(state.canRebuildPresentationAssets);
    // The window is no longer free to take another catalog once it holds a presentation, even with
    // no items.
    EXPECT_FALSE(state.canOpenCatalogInCurrentWindow);
    EXPECT_EQ(state.savedSlideshows.slideshows().size(), 1u);
    // With items as well, the assets can be rebuilt while nothing runs.
    window.fill({QStringLiteral("/p/a.jpg")});
    state = window.state();
    EXPECT_TRUE(state.canRebuildPresentationAssets);
    // The content is the same as a line earlier, so the running save alone turns the flag off.
    window.controllers.document().saving().setSavingCatalog(true);
    EXPECT_FALSE(window.state().canSaveCatalog);
}

TEST(WindowCommandActionsHost, WorkInProgressTurnsOffWhatWouldInterfereButKeepsViewCommands)
{
    HostWindow window;
    const auto items = window.fill({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.mov")});
    // The movie is selected because the commands checked here need a selection, and similar images
    // can be sought from a movie.
    window.browser().selection().selectItem(items[1].id);
    window.session().setSavedSlideshows({presentation(2, items)});
    // Pasting needs a folder as its target, which the active sidebar choice supplies.
    window.controllers.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p")));
    // Items copied in any window can be pasted into a folder.
    auto *copied = new QMimeData;
    // The payload is a list of item ids under a MIME type of its own. The clipboard takes
    // ownership of the object, so it is not deleted here.
    copied->setData(itemIDsMimeType(), itemIDsPasteboardData({items[0].id}));
    QGuiApplication::clipboard()->setMimeData(copied);
    // The estimate is offered only with its model at hand, so the question is answered here
    // without a model being installed.
    window.controllers.edit().aiOriginEstimate().isCommunityForensicsModelAvailable = [] { return true; };
    // The commands that would interfere with running work.
    const auto interfering = [](const State &state) {
        // Gathering the flags in one vector lets a single comparison check them. The number 11 in
        // both comparisons below has to change along with this list.
        return std::vector<bool>{state.canSaveCatalog,       state.canDeleteSelectedItems,
                                 state.canPasteItems,        state.canFindSimilarImages,
                                 state.canVerifyC2PA,        state.canBackfillFileDates,
                                 state.canBuildCatalogThumbnailCache, state.canRebuildPresentationAssets,
                                 state.canBuildSemanticIndex, state.canEstimateAIOriginExperimental,
                                 state.canWriteRotationToOriginals};
    };
    // All must be on first. A flag that was off for want of a precondition would pass the second
    // comparison without the running work having had a part in it.
    EXPECT_EQ(interfering(window.state()), std::vector<bool>(11, true));

    window.controllers.status().setIsWorking(true);
    const State working = window.state();
    EXPECT_EQ(interfering(working), std::vector<bool>(11, false));
    // A menu item that was enabled a moment earlier refuses rather than interferes.
    window.host->actions()->deleteSelectedItems();
    // The published record follows a turn late, so the closure checks the window's state when it
    // is called and answers with a message instead of deleting.
    EXPECT_EQ(window.controllers.status().statusText(),
              QStringLiteral("Wait for the current operation to finish before deleting"));
    // Rotating, hiding and exporting the selection stay on during the same work.
    EXPECT_TRUE(working.canRotateSelected);
    EXPECT_TRUE(working.canHideSelectedItems);
    EXPECT_TRUE(working.canExportSelection);
}

TEST(WindowCommandActionsHost, ZoomIsOfferedForAnImageInTheMediaViewOnly)
{
    // Zooming needs both the kind of file and the view to fit. The first four rows vary the kind
    // within the media view, and the last keeps the image and changes the view alone.
    struct Case {
        const char *path;
        BrowserViewMode mode;
        bool zooms;
    };
    for (const Case &c : {Case{"/p/a.jpg", BrowserViewMode::media, true},
                          Case{"/p/a.mov", BrowserViewMode::media, false},
                          Case{"/p/a.mp3", BrowserViewMode::media, false},
                          Case{"/p/a.pdf", BrowserViewMode::media, false},
                          Case{"/p/a.jpg", BrowserViewMode::thumbnails, false}}) {
        // A new window for each row, so no view mode or selection carries over from the row
        // before.
        HostWindow window;
        window.fill({QString::fromLatin1(c.path)});
        window.browser().setViewMode(c.mode);
        const State state = window.state();
        // No row selects an item by hand: giving the session its items is enough for the media
        // view to have one to zoom.
        EXPECT_EQ(state.canZoomMediaImage, c.zooms) << c.path;
        EXPECT_EQ(state.canActualSizeMediaImage, c.zooms) << c.path;
        // Displayed items cannot be selected from the media view.
        EXPECT_EQ(state.canSelectAllVisibleItems, c.mode != BrowserViewMode::media) << c.path;
    }
}

TEST(WindowCommandActionsHost, SimilarImagesAreFoundFromAnyItemButAudio)
{
    HostWindow window;
    const auto items = window.fill({QStringLiteral("/p/song.mp3"), QStringLiteral("/p/clip.mov")});
    // The song is refused and the clip accepted within one window, so the selected item alone
    // decides.
    window.browser().selection().selectItem(items[0].id);
    EXPECT_FALSE(window.state().canFindSimilarImages);
    window.browser().selection().selectItem(items[1].id);
    EXPECT_TRUE(window.state().canFindSimilarImages);
    EXPECT_TRUE(window.state().canUseSelectedFileAction);
}

TEST(WindowCommandActionsHost, ThePresentationCommandsFollowTheOpenPresentation)
{
    HostWindow window;
    // No open presentation: the order can be exported only while items are displayed.
    State state = window.state();
    EXPECT_FALSE(state.canExportCurrentPresentationAsPowerPoint);
    EXPECT_TRUE(state.availablePresentationOrderMoves.isEmpty());
    // This flag is off for lack of items, not for lack of a presentation: filling the window turns
    // it on while still no presentation is open.
    EXPECT_FALSE(state.canExportCurrentOrder);
    const auto items = window.fill({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
    EXPECT_TRUE(window.state().canExportCurrentOrder);

    // One entry has no other order, so shuffling needs at least two. The pair sits on both sides
    // of that limit, with 1 refused and 2 accepted, while the export to PowerPoint is already
    // offered with one.
    const SavedSlideshow one = presentation(1, items);
    const SavedSlideshow two = presentation(2, items);
    window.session().setSavedSlideshows({one, two});
    // Storing presentations does not open one. The commands look at the active id, which is why it
    // is set separately for each.
    window.browser().filters().setActiveSavedSlideshowID(one.id);
    state = window.state();
    EXPECT_FALSE(state.canShuffleActiveSlideshowOrder);
    EXPECT_TRUE(state.canExportCurrentPresentationAsPowerPoint);
    window.browser().filters().setActiveSavedSlideshowID(two.id);
    EXPECT_TRUE(window.state().canShuffleActiveSlideshowOrder);
}

TEST(WindowCommandActionsHost, APreservedSmartSetCanBeDeletedButNeitherEditedNorSnapshotted)
{
    HostWindow window;
    window.fill({QStringLiteral("/p/a.jpg")});
    CatalogSmartSet preserved;
    preserved.id = Uuid::random();
    preserved.name = "From a newer version";
    // The version is what makes this set one that is kept but not understood. Nothing else about
    // it is special.
    preserved.version = 2;
    window.session().setSmartSets({preserved});
    // The set has to be the active sidebar choice, since the flags speak of the chosen set and not
    // of those stored.
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::smartCatalogSet(preserved.id));
    const State state = window.state();
    EXPECT_TRUE(state.canDeleteSmartSet);
    EXPECT_FALSE(state.canEditSmartSet);
    EXPECT_FALSE(state.canSnapshotSmartResults);
}

// Every rule of these commands offers them here, and the record holds the closure that runs each.
TEST(WindowCommandActionsHost, TheEditCommandsAreOfferedWithTheirClosures)
{
    HostWindow window;
    // Two items, so that the copied item can be a different one from the selected item. With the
    // selection, the folder, the clipboard and the model in place, the flags below have no reason
    // to be off.
    const auto items = window.fill({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
    window.browser().selection().selectItem(items[0].id);
    window.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p")));
    auto *copied = new QMimeData;
    copied->setData(itemIDsMimeType(), itemIDsPasteboardData({items[1].id}));
    QGuiApplication::clipboard()->setMimeData(copied);
    window.controllers.edit().aiOriginEstimate().isCommunityForensicsModelAvailable = [] { return true; };
    const State state = window.state();
    // The closures are taken from the host and not from the record just built, whose state alone
    // was copied out.
    const PondlarkCommandActions::Actions &actions = *window.host->actions();

    struct Case {
        const char *name;
        // Empty where a row checks just that the closure is present. Rotating right, for example,
        // has no flag in its row, as the left rotation's row already covers canRotateSelected.
        std::optional<bool> flag;
        // Converting the closure to bool tells whether one is set without running it, so no row
        // deletes, opens or writes anything.
        bool hasClosure;
    };
    for (const Case &c : {
             Case{"deleteSelectedItems", state.canDeleteSelectedItems, bool(actions.deleteSelectedItems)},
             Case{"pasteItems", state.canPasteItems, bool(actions.pasteItems)},
             Case{"rotateSelectedLeft", state.canRotateSelected, bool(actions.rotateSelectedLeft)},
             Case{"rotateSelectedRight", std::nullopt, bool(actions.rotateSelectedRight)},
             Case{"flipSelectedHorizontal", std::nullopt, bool(actions.flipSelectedHorizontal)},
             Case{"flipSelectedVertical", std::nullopt, bool(actions.flipSelectedVertical)},
             Case{"resetSelectedOrientation", std::nullopt, bool(actions.resetSelectedOrientation)},
             Case{"autoRotateSelected", std::nullopt, bool(actions.autoRotateSelected)},
             Case{"writeRotationToOriginals", state.canWriteRotationToOriginals,
                  bool(actions.writeRotationToOriginals)},
             Case{"showMediaFile", state.canUseSelectedFileAction, bool(actions.showMediaFile)},
             Case{"openSelectedMedia", std::nullopt, bool(actions.openSelectedMedia)},
             Case{"openSelectedMediaWithApplication", std::nullopt,
                  bool(actions.openSelectedMediaWithApplication)},
             Case{"extractMetadataForTargetItems", state.canExtractMetadata,
                  bool(actions.extractMetadataForTargetItems)},
             Case{"readMetadataFromSidecars", state.canSyncMetadata, bool(actions.readMetadataFromSidecars)},
             Case{"writeMetadataToSidecars", std::nullopt, bool(actions.writeMetadataToSidecars)},
             Case{"showMetadataConflicts", std::nullopt, bool(actions.showMetadataConflicts)},
             Case{"estimateAIOriginExperimental", state.canEstimateAIOriginExperimental,
                  bool(actions.estimateAIOriginExperimental)},
             Case{"newSmartSet", std::nullopt, bool(actions.newSmartSet)},
             Case{"snapshotSmartResults", state.canSnapshotSmartResults, bool(actions.snapshotSmartResults)},
         }) {
        if (c.flag) {
            EXPECT_TRUE(*c.flag) << c.name;
        }
        EXPECT_TRUE(c.hasClosure) << c.name;
    }
    EXPECT_TRUE(state.canHideSelectedItems);
    EXPECT_TRUE(actions.hideSelectedItems);
    // The closure for cancelling is there even though no rotation is running. Whether it is
    // offered is told by a flag of the state.
    EXPECT_TRUE(actions.cancelAutoRotate);
}

TEST(WindowCommandActionsHost, RunningTasksShowExactlyWhileTheyArePresent)
{
    HostWindow window;
    window.fill({QStringLiteral("/p/a.jpg")});
    CatalogEditController &edit = window.controllers.edit();
    // A stop source stands for the running task: its presence is what the record reports, so no
    // real work has to be started.
    window.controllers.maintenance().autoRotate().setAutoRotateTask(std::make_shared<std::stop_source>());
    edit.aiOriginEstimate().setCommunityForensicsTask(std::make_shared<std::stop_source>());
    window.document->c2paTask = true;
    // The embedding build is enough to block a new index build, as the other flag, indexBuild,
    // stays false throughout.
    window.document->embeddingBuild = true;
    State state = window.state();
    EXPECT_TRUE(state.isAutoRotateRunning);
    EXPECT_TRUE(state.canCancelAIOriginEstimate);
    EXPECT_TRUE(state.c2paVerificationInProgress);
    EXPECT_FALSE(state.canBuildSemanticIndex);

    // Both cancel closures take effect at once: the flags are read again without a turn of the
    // event loop in between.
    window.host->actions()->cancelAutoRotate();
    window.host->actions()->cancelAIOriginEstimate();
    // Nothing cancels the two faked tasks, so the test ends them itself.
    window.document->c2paTask = false;
    window.document->embeddingBuild = false;
    state = window.state();
    EXPECT_FALSE(state.isAutoRotateRunning);
    EXPECT_FALSE(state.canCancelAIOriginEstimate);
    EXPECT_FALSE(state.c2paVerificationInProgress);
    EXPECT_TRUE(state.canBuildSemanticIndex);
}

TEST(WindowCommandActionsHost, ChangesOfOneTurnRebuildTheRecordOnceOnTheNext)
{
    HostWindow window;
    // Publishes a first record, so that the later count of publications starts from a known state.
    window.host->rebuild();
    // Compared as a difference, because setting the window up may already have counted rebuilds.
    const std::int64_t before = window.host->rebuildCount();
    int published = 0;
    QObject::connect(window.publication, &CommandActionsPublication::changed, [&] { ++published; });
    // Four changes from different sources follow: items, selection, running work and the window's
    // own state. They must share one rebuild.
    const auto items = window.fill({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
    window.browser().selection().selectItem(items[0].id);
    window.controllers.status().setIsWorking(true);
    window.host->setWindowState({false, true, true, {}});
    // Still the old count: a change asks for a rebuild but does not do it in place.
    EXPECT_EQ(window.host->rebuildCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.host->rebuildCount(), before + 1);
    EXPECT_EQ(published, 1);
    // Read from the publication, as the menus would, and not from a record built for the test.
    const State &state = window.publication->actions().state;
    EXPECT_TRUE(state.canUseBrowserState);
    // An item is selected, so this is off because of the running work. With the flag above it
    // shows that the single record holds the changes together.
    EXPECT_FALSE(state.canDeleteSelectedItems);
    EXPECT_FALSE(state.showsFileNames);
    // A turn that changed nothing the record shows tells the menus nothing.
    window.host->rebuild();
    EXPECT_EQ(published, 1);
}

TEST(WindowCommandActionsHost, TheMenusFollowTheFocusedWindowsRecord)
{
    // The two windows are chosen to differ in both flags checked, so a router that kept the wrong
    // record would show in either.
    HostWindow catalog;
    catalog.fill({QStringLiteral("/p/a.jpg")});
    HostWindow empty;
    // Rebuilt by hand because this test never runs the event loop, which would otherwise publish
    // the records.
    catalog.host->rebuild();
    empty.host->rebuild();
    CommandRouter router;
    router.follow(&catalog.window);
    ASSERT_TRUE(router.current());
    EXPECT_TRUE(router.current()->state.canSaveCatalog);
    EXPECT_FALSE(router.current()->state.canOpenCatalogInCurrentWindow);
    // Following another window replaces the record outright, with no need to let go of the first
    // one.
    router.follow(&empty.window);
    ASSERT_TRUE(router.current());
    EXPECT_FALSE(router.current()->state.canSaveCatalog);
    EXPECT_TRUE(router.current()->state.canOpenCatalogInCurrentWindow);
    // No window: no record, and every command is off.
    router.follow(nullptr);
    // The pointer itself is empty here, so whoever asks for the current record must test it before
    // use.
    EXPECT_FALSE(router.current());
}

TEST(WindowCommandActionsHost, AMainWindowPublishesTheRecordOfItsStateOnTheNextTurn)
{
    // A real main window with its own host. The test never asks for a rebuild, so the record can
    // come only from the changes being noticed.
    MainWindow window;
    window.show();
    std::vector<BrowserItem> items{itemAt(QStringLiteral("/p/a.jpg")), itemAt(QStringLiteral("/p/b.jpg"))};
    window.controllers().document().session()->setItems(items);
    window.controllers().browser().selection().selectItem(items[1].id);
    // This turn runs the queued rebuild. The published state would not have to show the changes
    // before it.
    QCoreApplication::processEvents();
    const State &state = window.commandActions().actions().state;
    EXPECT_TRUE(state.canHideSelectedItems);
    EXPECT_TRUE(state.canUseBrowserState);
    EXPECT_FALSE(state.canOpenCatalogInCurrentWindow);
    // The window's own layout states reach the record, and its handlers run from it.
    const bool inspector = window.isMetadataVisible();
    // Goes through the closure in the published record, the way a menu entry does, rather than
    // calling the window directly.
    window.commandActions().actions().actions->toggleMetadataInspector();
    QCoreApplication::processEvents();
    // The inspector is reported in two places of the state, and both have to agree. The comparison
    // is with the value read before, so the test does not depend on how the panel started.
    EXPECT_EQ(window.commandActions().actions().state.isMetadataInspectorVisible, !inspector);
    EXPECT_EQ(window.commandActions().actions().state.sidePanelsVisibility.inspector, !inspector);
    // Puts the panel back as it was found.
    window.toggleMetadataInspector();
}

TEST(WindowCommandActionsHost, TheRecordNamesTheWindowsUndoStep)
{
    HostWindow window;
    QObject target;
    // An undo step with nothing to undo is enough, since the record needs just its presence and
    // its name.
    window.undo.registerUndo(&target, [] {});
    window.undo.setActionName(QStringLiteral("Shuffle Order"));
    const State state = window.state();
    EXPECT_TRUE(state.canUndo);
    EXPECT_EQ(state.undoActionName, QStringLiteral("Shuffle Order"));
    // While the window works, an undo that moves files could not start: Undo waits too.
    window.controllers.status().setIsWorking(true);
    EXPECT_FALSE(window.state().canUndo);
    // Work has to end before the step is run. Otherwise the last check would pass because the
    // window is busy and not because the stack is empty.
    window.controllers.status().setIsWorking(false);
    window.host->actions()->undo();
    // The one registered step has been used up, so Undo goes off although the window is idle.
    EXPECT_FALSE(window.state().canUndo);
}

} // namespace
} // namespace pondlark
