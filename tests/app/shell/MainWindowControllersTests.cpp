// A window's controllers: a fresh window's state, one session shared by every controller (not the
// one made first), the callbacks between them, and nothing shared between two windows.
#include "shell/MainWindowControllers.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "preview/MediaImageZoomController.h"
#include "slideshow/SlideshowLibraryController.h"

#include "app/items/ItemFixtures.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/Workspace.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks that the controllers of one window work on one catalog session and reach each other
// through callbacks, while two sets of controllers stay apart. The tests build
// MainWindowControllers without a MainWindow and go through its accessors. The document controller
// hands out the session, and the others have to follow when it takes a new one. Where a command
// would reach the desktop, the Workspace hooks are replaced for the length of the test.
TEST(MainWindowControllers, ANewWindowStartsEmptyWithOneSessionEverywhere)
{
    MainWindowControllers controllers;
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("No catalog loaded"));
    EXPECT_FALSE(controllers.status().isWorking());
    EXPECT_EQ(controllers.mediaZoom().zoom().scale, 1);
    EXPECT_FALSE(controllers.mediaZoom().zoom().isAvailable);
    EXPECT_EQ(controllers.slideshow().slideshowIndex, 0);
    EXPECT_FALSE(controllers.slideshow().slideshowPresenter.window);
    EXPECT_FALSE(controllers.slideshow().slideshowPresenter.controller);
    // No undo manager has been supplied at this point, yet the proxy already exists.
    EXPECT_FALSE(controllers.undo().undoManager);
    EXPECT_TRUE(controllers.undo().undoProxy);

    // Holding the pointer keeps the first session alive past the reset below, so the new session
    // cannot land at the same address and look unchanged.
    const auto session = controllers.document().session();
    EXPECT_EQ(controllers.edit().context().session(), session);
    EXPECT_EQ(controllers.slideshow().session, session);
    // The browser gives out a reference, so identity is checked by address.
    EXPECT_EQ(&controllers.browser().session(), session.get());

    // The window takes another catalog: every controller follows.
    controllers.document().resetToNewCatalog(QStringLiteral("New catalog"));
    EXPECT_NE(controllers.document().session(), session);
    EXPECT_EQ(controllers.edit().context().session(), controllers.document().session());
    EXPECT_EQ(controllers.slideshow().session, controllers.document().session());
}

// Starts at the edit controller's context and listens at the document controller's signal, so it
// covers the link between the two and not the import itself.
TEST(MainWindowControllers, TheEditControllersCopiesAreImportedThroughTheDocumentController)
{
    MainWindowControllers controllers;
    // One entry per signal, so a size of 1 also rules out a callback that fires twice.
    std::vector<QList<QUrl>> imports;
    QObject::connect(&controllers.document(), &CatalogDocumentController::mediaImportRequested,
                     [&](const QList<QUrl> &urls) { imports.push_back(urls); });
    const QList<QUrl> copied{QUrl::fromLocalFile("/photos/Copy.jpg")};
    controllers.edit().context().importCopiedFileURLs(copied, {});
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports.front(), copied);
    // The presentation handlers are the edit controller's, no longer the empty defaults.
    controllers.slideshow().updateItemOrientationHandler(Uuid::random(), 90, false, false);
    // No expectation follows these handler calls: they pass by returning. The catalog holds no
    // items, so the handlers must cope with random ids and a position 0 that match nothing.
    controllers.slideshow().markMetadataModifiedHandler({0});
    controllers.edit().removal().removeItemIDsFromActiveSlideshowHandler({Uuid::random()});
}

// A real file backs the item, while the two hooks record what would have been opened or shown in
// the file manager.
TEST(MainWindowControllers, TheShowsOriginalsCommandsOpenAndRevealTheCatalogsOriginal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Clip.wmv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("movie");
    file.close();
    QList<QUrl> opened;
    QStringList revealed;
    // The hook is static state of Workspace and refers to locals of this test, so it has to be in
    // place before the commands run and cleared before the test ends.
    Workspace::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    Workspace::setFileManagerCall([&](const QStringList &uris, std::function<void(bool)> done) {
        revealed.append(uris);
        // Answering at once lets the reveal finish inside the handler call, with no event loop
        // needed.
        done(true);
    });

    MainWindowControllers controllers;
    BrowserItem movie = testing::itemAt(path);
    movie.originalStatus = BrowserItemOriginalStatus::available;
    controllers.document().session()->setItems({movie});
    ASSERT_TRUE(controllers.slideshow().openOriginalHandler && controllers.slideshow().revealOriginalHandler);
    controllers.slideshow().openOriginalHandler(movie.id);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Opened Clip.wmv"));
    controllers.slideshow().revealOriginalHandler(movie.id);
    // The opener receives a QUrl but the file manager call receives strings, so the expected value
    // is the fully encoded form of the same URL.
    EXPECT_EQ(revealed, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    // An item the catalog no longer has opens nothing.
    controllers.slideshow().openOriginalHandler(Uuid::random());
    // The count stays at 1, from the first call: the handler looks the id up in the catalog
    // instead of opening whatever it is given.
    EXPECT_EQ(opened.size(), 1);
    // Both hooks capture opened and revealed by reference, and those go out of scope here.
    Workspace::setOpener(nullptr);
    Workspace::setFileManagerCall(nullptr);
}

// Changes the status text and the zoom of the first set and reads both from the second: its scale
// is still 1 after the first went to 2.
TEST(MainWindowControllers, TwoWindowsShareNothing)
{
    MainWindowControllers first;
    MainWindowControllers second;
    first.status().setStatusText(QStringLiteral("Imported 3 items"));
    MediaImageZoom zoomed;
    zoomed.scale = 2;
    first.mediaZoom().setZoom(zoomed);
    EXPECT_EQ(second.status().statusText(), QStringLiteral("No catalog loaded"));
    EXPECT_EQ(second.mediaZoom().zoom().scale, 1);
    EXPECT_NE(first.document().session(), second.document().session());
    EXPECT_NE(&first.undo(), &second.undo());
}

} // namespace
} // namespace pondlark
