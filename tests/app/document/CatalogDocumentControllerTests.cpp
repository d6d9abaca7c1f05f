// A window's controller over real packages written by the catalog library: the open with its log
// lines and summary, stale results, shared sessions, the browser reset and the command routing.
#include "DocumentControllerWindow.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "support/RecordingWindowOpener.h"
#include "support/TemporaryDirectory.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "catalog/PondlarkCatalogStore.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogOpenSummary.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using Kind = Command::Kind;

using testing::LogTail;
using testing::settleBackgroundWork;

void finishBackgroundWork()
{
    testing::settleBackgroundWork();
}

using Window = testing::ControllerWindow;

// Each test gets a fresh directory, so package names need only be unique within one test. Windows
// are locals of the test bodies and are therefore destroyed before the directory that holds their
// packages.
class CatalogDocumentControllerTests : public ::testing::Test {
protected:
    // Writes a real package and returns the same local-file URL that the tests later compare with
    // the session's saved URL. A count of 0 skips the loop and writes a package with no items.
    QUrl writeCatalog(const QString &name, int itemCount)
    {
        CatalogDocument document;
        // A count of 3 stores photo0.jpg, photo1.jpg and photo2.jpg as records only. No picture
        // files are written beside the package, which is why a later check of the originals finds
        // all of them missing.
        for (int index = 0; index < itemCount; ++index)
            document.items.push_back(testing::storedItem("photo" + std::to_string(index) + ".jpg"));
        const auto path = directory.path() / name.toStdString();
        testing::writePackage(path, document);
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    // openCatalog returns before the result is installed, so asserting straight after it would see
    // the old session. The wait also covers work that the open itself starts, such as the check of
    // the originals.
    void openAndWait(Window &window, const QUrl &url)
    {
        window.controller.opening().openCatalog(url);
        finishBackgroundWork();
    }

    testing::TemporaryDirectory directory;
};

TEST_F(CatalogDocumentControllerTests, OpeningAPackageLogsItsLinesAndShowsTheSummary)
{
    // The double quotes in the name make the log lines carry a value that needs quoting, while the
    // summary and the display name must show it unchanged.
    const QUrl url = writeCatalog(QStringLiteral("Trip \"2024\".plk"), 3);
    Window window;
    // The tail has to exist before the open starts, or the begin line would be missed.
    LogTail log;
    openAndWait(window, url);

    // Taken only after the open has finished, because an open can put a different session in the
    // window.
    const auto &session = *window.controller.session();
    EXPECT_EQ(session.items().size(), 3u);
    EXPECT_EQ(session.savedCatalogURL(), url);
    EXPECT_FALSE(session.hasUnsavedChanges());
    // The summary is looked up among all the texts the window has shown, since the check of the
    // originals has already replaced it as the current one.
    EXPECT_TRUE(window.showed(QStringLiteral("Opened 3 items from ") + url.toLocalFile() +
                              QStringLiteral("; no package thumbnails cached")))
        << window.statusTexts.join(QLatin1Char('|')).toStdString();
    // Then the check of the originals the open started, all of them missing here.
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Checked 3 originals: 3 missing, 0 unknown"));
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_FALSE(window.controller.opening().openingCatalog());
    // An install selects the first item of the catalog; the test for an empty package covers the
    // case where there is none.
    EXPECT_EQ(window.browser.selection().selectedItemID(), session.items().front().id);
    EXPECT_EQ(window.controller.catalogDisplayName(), QStringLiteral("Trip \"2024\".plk"));
    EXPECT_TRUE(window.controller.opening().lastKnownCatalogStamp());

    const QString quoted = quotedLogValue(QStringLiteral("Trip \"2024\".plk"));
    const QStringList lines = log.lines().filter(QStringLiteral("CATALOG-OPEN"));
    ASSERT_FALSE(lines.isEmpty());
    // The line is checked by its start and its end because the generation number between them is
    // not fixed by this test.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("CATALOG-OPEN STATE begin gen=")) &&
                lines.first().endsWith(QStringLiteral(" catalog=") + quoted))
        << lines.first().toStdString();
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN START catalog=") + quoted).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN PHASE phase=\"Read complete\"")).size(), 1);
    // Both filters must hit the same line, so the item count has to be part of the phase line
    // itself and not merely appear somewhere in the log.
    EXPECT_TRUE(log.matching(QStringLiteral("items=3")).filter(QStringLiteral("Read complete")).size() == 1);
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN STATE end")).size(), 1);
    const QStringList end = log.matching(QStringLiteral("CATALOG-OPEN END total="));
    ASSERT_EQ(end.size(), 1);
    // The total before this suffix varies from run to run, so only the fields after it are fixed,
    // including their order.
    EXPECT_TRUE(end.first().endsWith(QStringLiteral(" items=3 catalog=") + quoted))
        << end.first().toStdString();
}

// The upper-case extension must be accepted like the lower-case one. With no items, the summary
// says that no cache is needed, where a package with items but no cached thumbnails says that none
// are cached. The summary is also still the current status at the end, so no check of originals
// has written over it.
TEST_F(CatalogDocumentControllerTests, AnEmptyPackageGivesItsExactSummaryAndSelectsNothing)
{
    const QUrl url = writeCatalog(QStringLiteral("Empty.PLK"), 0);
    Window window;
    openAndWait(window, url);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Opened 0 items from ") + url.toLocalFile() +
                                              QStringLiteral("; no thumbnail cache needed"));
    EXPECT_FALSE(window.browser.selection().selectedItemID());
}

// Calls the summary function on a document filled in by hand, so the counts need not agree with
// any stored thumbnails or assets.
TEST(CatalogOpenSummaryTests, CountsAndPluralsInTheirOrder)
{
    PondlarkCatalogDocument document;
    document.items.resize(4);
    // The items get random ids, and so do the slideshow entries below. No entry matches an item,
    // which makes both of them missing references.
    for (auto &item : document.items)
        item.id = Uuid::random();
    // Two cached thumbnails for four items is a partial cache and reads "2 of 4"; a full cache
    // drops the "of" form, as the second half shows.
    document.thumbnailCacheCount = 2;
    document.thumbnailCacheByteCount = 1500;
    document.missingThumbnailReferenceCount = 1;
    document.orphanThumbnailCount = 3;
    document.orphanThumbnailByteCount = 2000;
    document.presentationAssetCount = 1;
    document.presentationAssetByteCount = 512;
    document.missingPresentationAssetReferenceCount = 2;
    SavedSlideshow slideshow;
    slideshow.items = {SavedSlideshowItem{}, SavedSlideshowItem{}};
    slideshow.items[0].itemID = Uuid::random();
    slideshow.items[1].itemID = Uuid::random();
    document.savedSlideshows = {slideshow};
    // The whole text is compared, which fixes the order of the clauses and their separators as
    // well as the numbers. Sizes are rounded for display: 1500 and 2000 bytes both read 2 KB,
    // while 512 stays in bytes.
    EXPECT_EQ(
        catalogOpenSummaryText(document, QUrl::fromLocalFile(QStringLiteral("/c/A.plk"))),
        QStringLiteral("Opened 4 items from /c/A.plk; 2 of 4 package thumbnails cached (2 KB); 1 missing "
                       "package thumbnails will use originals; 3 unused thumbnail files ignored (2 KB); 1 "
                       "presentation asset embedded (512 bytes); 2 missing presentation asset references; 1 "
                       "saved presentation, 2 missing references"));

    // Four cached for four items gives the short form. The byte counts for orphans and assets keep
    // their earlier values of 2000 and 512, yet their clauses disappear, so it is the count and
    // not the size that decides whether a clause is written.
    document.thumbnailCacheCount = 4;
    document.missingThumbnailReferenceCount = document.orphanThumbnailCount = 0;
    document.presentationAssetCount = document.missingPresentationAssetReferenceCount = 0;
    document.savedSlideshows.clear();
    EXPECT_EQ(catalogOpenSummaryText(document, QUrl::fromLocalFile(QStringLiteral("/c/A.plk"))),
              QStringLiteral("Opened 4 items from /c/A.plk; 4 package thumbnails cached (2 KB)"));
}

// Each block starts an open and then interferes before the background work is settled. The blocks
// use separate windows so that the session and status of one cannot affect the next.
TEST_F(CatalogDocumentControllerTests, StaleResultsAreRefusedWithTheirReasons)
{
    const QUrl first = writeCatalog(QStringLiteral("First.plk"), 2);
    const QUrl second = writeCatalog(QStringLiteral("Second.plk"), 1);

    {
        // The window's own catalog changed while the package was read.
        Window window;
        LogTail log;
        window.controller.opening().openCatalog(first);
        // Runs in the gap between the start of the open and its install. Replacing the items moves
        // the session's item revision, so the result no longer matches the state the open began
        // from.
        window.controller.session()->setItems({BrowserItem{}});
        finishBackgroundWork();
        EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN REJECTED reason=items-revision")).size(), 1);
        EXPECT_EQ(window.status.statusText(),
                  QStringLiteral("Open stopped because the current catalog changed"));
        EXPECT_FALSE(window.status.isWorking());
        // A rejected open must leave no trace: the working state is cleared, no saved URL is set
        // and no open remains in progress.
        EXPECT_FALSE(window.controller.session()->savedCatalogURL());
        EXPECT_FALSE(window.controller.opening().openingCatalog());
    }
    {
        // A newer open replaces the first, whose result is dropped without a word.
        Window window;
        LogTail log;
        window.controller.opening().openCatalog(first);
        window.controller.opening().openCatalog(second);
        finishBackgroundWork();
        // The superseded result is visible in the log only; the window's status must not mention
        // it.
        EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN REJECTED reason=superseded")).size(), 1);
        EXPECT_EQ(window.controller.session()->savedCatalogURL(), second);
        // Comparing the whole filtered list proves that exactly one summary was shown. Had the
        // first package been installed as well, a line with 2 items would be in the list.
        EXPECT_EQ(window.statusTexts.filter(QStringLiteral("Opened ")),
                  QStringList{QStringLiteral("Opened 1 items from ") + second.toLocalFile() +
                              QStringLiteral("; no package thumbnails cached")});
    }
    {
        // An unsupported file ends the open in progress.
        Window window;
        window.controller.opening().openCatalog(first);
        window.controller.opening().openCatalog(QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")));
        // Checked before any waiting: the unsupported file is refused within the call itself, and
        // that refusal also ends the open of the first package.
        EXPECT_FALSE(window.controller.opening().openingCatalog());
        finishBackgroundWork();
        // After the wait the message is still the refusal, so the late result of the first package
        // neither replaced the status nor set a saved URL.
        EXPECT_EQ(window.status.statusText(),
                  QStringLiteral("Could not open notes.txt: unsupported catalog file"));
        EXPECT_FALSE(window.controller.session()->savedCatalogURL());
    }
}

TEST_F(CatalogDocumentControllerTests, AFailedOpenKeepsTheCatalogAndSaysWhy)
{
    Window window;
    LogTail log;
    // This path lies in the test's directory but is never written, so the read fails although the
    // extension is supported.
    const QUrl missing =
        QUrl::fromLocalFile(QString::fromStdString((directory.path() / "Gone.plk").string()));
    openAndWait(window, missing);
    // The text after the colon is the reason for the failure, which the test leaves open; only the
    // file name and the wording before it are fixed.
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Could not open Gone.plk: ")));
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_FALSE(window.controller.session()->savedCatalogURL());
    const QStringList failed = log.matching(QStringLiteral("CATALOG-OPEN FAILED reason="));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().endsWith(QStringLiteral(" catalog=\"Gone.plk\"")));
}

TEST_F(CatalogDocumentControllerTests, AnAlreadyOpenCatalogSharesItsSessionAndItsStamp)
{
    const QUrl shared = writeCatalog(QStringLiteral("Shared.plk"), 2);
    const QUrl other = writeCatalog(QStringLiteral("Other.plk"), 5);
    Window first;
    openAndWait(first, shared);
    Window second;
    openAndWait(second, other);
    // Guards the comparisons further down. If both packages had the same stamp, the later equality
    // would hold even when the second window kept its old one.
    ASSERT_NE(second.controller.opening().lastKnownCatalogStamp(),
              first.controller.opening().lastKnownCatalogStamp());

    // Started after the first two opens, so their START lines are not in it. An empty match then
    // means that the third open read no package.
    LogTail log;
    // A leftover query shows whether switching to a shared session resets the browser as a fresh
    // open does.
    second.browser.filters().setSearchQuery(QStringLiteral("beach"));
    openAndWait(second, shared);
    EXPECT_EQ(second.controller.session(), first.controller.session());
    EXPECT_TRUE(log.matching(QStringLiteral("CATALOG-OPEN START")).isEmpty());
    EXPECT_EQ(second.status.statusText(),
              QStringLiteral("Showing already-open catalog ") + shared.toLocalFile());
    EXPECT_TRUE(second.browser.filters().searchQuery().isEmpty());
    // The stamp is the shown catalog's, not the one the window showed before.
    EXPECT_EQ(second.controller.opening().lastKnownCatalogStamp(),
              first.controller.opening().lastKnownCatalogStamp());

    Window third;
    // Opens by session id instead of by URL, and the results are checked without waiting because
    // the session is already in memory.
    third.controller.openCatalogSession(first.controller.session()->id());
    EXPECT_EQ(third.controller.session(), first.controller.session());
    EXPECT_EQ(third.controller.opening().lastKnownCatalogStamp(),
              first.controller.opening().lastKnownCatalogStamp());
    EXPECT_EQ(third.status.statusText(), QStringLiteral("Opened another window for ") + shared.toLocalFile());

    Window fourth;
    // A random id belongs to no registered session. The window reports this and takes over no
    // stamp.
    fourth.controller.openCatalogSession(Uuid::random());
    EXPECT_EQ(fourth.status.statusText(), QStringLiteral("Could not open matching catalog window"));
    EXPECT_FALSE(fourth.controller.opening().lastKnownCatalogStamp());
}

// First puts filters, history and view mode into states an open must reset, then installs directly
// to see when the prepared snapshot is used and when it is refused.
TEST_F(CatalogDocumentControllerTests, TheInstallResetsTheBrowserAndAdoptsThePreparedSnapshot)
{
    const QUrl url = writeCatalog(QStringLiteral("Reset.plk"), 3);
    Window window;
    window.browser.filters().setSearchQuery(QStringLiteral("x"));
    window.browser.filters().setVisibilityMode(CatalogVisibilityMode::hidden);
    window.browser.filters().setHiddenItemIDs({Uuid::random()});
    window.browser.history().browserStateBackStack.resize(2);
    window.browser.setViewMode(BrowserViewMode::list);
    // Read after the query was set above, so only the open can raise it further. An empty query
    // alone would not show that the reset went through an assignment.
    const auto searchRevision = window.browser.filters().searchQueryAssignmentRevision();
    openAndWait(window, url);
    EXPECT_TRUE(window.browser.filters().searchQuery().isEmpty());
    EXPECT_GT(window.browser.filters().searchQueryAssignmentRevision(), searchRevision);
    EXPECT_EQ(window.browser.filters().visibilityMode(), CatalogVisibilityMode::all);
    EXPECT_TRUE(window.browser.filters().hiddenItemIDs().empty());
    EXPECT_TRUE(window.browser.history().browserStateBackStack.empty());
    EXPECT_EQ(window.browser.viewMode(), BrowserViewMode::thumbnails);

    // Installed straight from a read, before the work an open starts afterwards can change what
    // is displayed: the prepared snapshot is adopted, and the displayed items need no computation.
    const auto install = [&](Window &target) {
        PondlarkCatalogDocument document = PondlarkCatalogStore::load(url, {});
        // The sort key is fixed to the capture date, while direction and random seed are copied
        // from the target window. The window's own sort key is thus the one sort setting that can
        // differ from the prepared one.
        BrowserItemSorter sorter;
        sorter.sortKey = BrowserSortKey::captureDate;
        sorter.sortAscending = target.browser.displayed().sortAscending();
        sorter.randomSeed = target.browser.displayed().randomSortSeed();
        // Must come before the install call below, which moves the document away; the preparation
        // reads its items and paths.
        auto preparation = CatalogOpenPreparation::make(document.items, document.catalogSetPaths,
                                                        document.catalogFolderPaths, sorter);
        // The file size revision is the window's present one, so it cannot be what makes the
        // snapshot stale.
        target.controller.opening().installLoadedCatalog(std::move(document), url, std::move(preparation),
                                                         sorter,
                                                         target.browser.scans().originalFileSizeRevision());
    };
    Window adopting;
    adopting.browser.displayed().setSortKey(BrowserSortKey::captureDate);
    install(adopting);
    // Read after the install and before the snapshot is requested. An equal count afterwards means
    // that showing the three items caused no rebuild.
    const auto rebuilds = adopting.browser.displayed().displayedItemsCache().rebuildCount();
    EXPECT_TRUE(adopting.browser.displayed().displayedItemsCache().sourceKey());
    EXPECT_EQ(adopting.browser.displayed().displayedSnapshot().items.size(), 3u);
    EXPECT_EQ(adopting.browser.displayed().displayedItemsCache().rebuildCount(), rebuilds);

    // A sort changed while the package is read makes the snapshot stale.
    Window sorted;
    // The window sorts by file name but the preparation was made for the capture date. The items
    // are installed all the same; only the snapshot is left out, so the cache has no source key.
    sorted.browser.displayed().setSortKey(BrowserSortKey::fileName);
    install(sorted);
    EXPECT_EQ(sorted.controller.session()->items().size(), 3u);
    EXPECT_FALSE(sorted.browser.displayed().displayedItemsCache().sourceKey());
    // The direct installs may have started work of their own, which has to end before the windows
    // and the directory go away.
    settleBackgroundWork();
}

TEST_F(CatalogDocumentControllerTests, WindowCommandsRouteByWhetherTheWindowIsFree)
{
    // The unsupported extension is the probe: a window that handles the command itself reports the
    // refusal at once, without any package being read.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nowhere/A.txt"));
    // An empty newWindow means that the command is carried out in the same window; otherwise it
    // holds the command that the new window must receive. A busy window passes on an external file
    // as openCatalogFile, a kind that is handled in place even when busy, so the new window does
    // not route it again.
    const struct {
        const char *name;
        Command command;
        bool busy;
        std::optional<Command> newWindow;
    } cases[] = {
        {"external, free", Command::withURL(Kind::openExternalCatalogFile, url), false, std::nullopt},
        {"external, busy", Command::withURL(Kind::openExternalCatalogFile, url), true,
         Command::withURL(Kind::openCatalogFile, url)},
        {"file, busy", Command::withURL(Kind::openCatalogFile, url), true, std::nullopt},
        {"recent, busy", Command::withURL(Kind::openRecentCatalog, url), true, std::nullopt},
        {"new, free", Command::of(Kind::newCatalog), false, std::nullopt},
        {"new, busy", Command::of(Kind::newCatalog), true, Command::of(Kind::newCatalog)},
    };
    for (const auto &c : cases) {
        Window window;
        if (c.busy)
            window.status.setIsWorking(true);
        // Creating a catalog replaces the session, so a changed id shows that it happened here and
        // an unchanged id that the window was left alone.
        const Uuid before = window.controller.session()->id();
        window.controller.performWindowCommand(c.command);
        if (c.newWindow) {
            // An assertion and not an expectation, because the next lines index the first entry.
            ASSERT_EQ(window.opener.opened.size(), 1u) << c.name;
            EXPECT_EQ(window.opener.opened[0].first, QStringLiteral("main-browser-command")) << c.name;
            EXPECT_EQ(window.opener.opened[0].second.command, *c.newWindow) << c.name;
            EXPECT_EQ(window.controller.session()->id(), before) << c.name;
        } else {
            EXPECT_TRUE(window.opener.opened.empty()) << c.name;
            if (c.command.kind == Kind::newCatalog) {
                EXPECT_NE(window.controller.session()->id(), before) << c.name;
                EXPECT_EQ(window.status.statusText(), QStringLiteral("New catalog")) << c.name;
            } else {
                EXPECT_EQ(window.status.statusText(),
                          QStringLiteral("Could not open A.txt: unsupported catalog file"))
                    << c.name;
            }
        }
    }

    // Import is not routed by whether the window is free: even while working, the controller emits
    // its signal and opens no other window.
    Window window;
    QList<QUrl> imported;
    QObject::connect(&window.controller, &CatalogDocumentController::mediaImportRequested,
                     [&](const QList<QUrl> &urls) { imported = urls; });
    window.status.setIsWorking(true);
    window.controller.performWindowCommand(Command::importMediaURLs({url}));
    EXPECT_EQ(imported, QList<QUrl>{url});
    EXPECT_TRUE(window.opener.opened.empty());
}

// A fresh window can be reused and has nothing to hand to another one. A single unsaved item
// changes the display name, blocks reuse and produces a command for a new window.
TEST_F(CatalogDocumentControllerTests, ANewWindowTakesOverACatalogWithContentOnly)
{
    Window window;
    EXPECT_TRUE(window.controller.canOpenCatalogInCurrentWindow());
    EXPECT_EQ(window.controller.catalogDisplayName(), QStringLiteral("Pondlark"));
    EXPECT_FALSE(window.controller.commandForNewWindow());

    window.controller.session()->setItems({BrowserItem{}});
    EXPECT_FALSE(window.controller.canOpenCatalogInCurrentWindow());
    EXPECT_EQ(window.controller.catalogDisplayName(), QStringLiteral("Untitled Catalog"));
    const auto command = window.controller.commandForNewWindow();
    ASSERT_TRUE(command);
    // The command carries the session id because the catalog has no saved file that a URL could
    // name.
    EXPECT_EQ(*command, Command::openCatalogSession(window.controller.session()->id()));

    Window other;
    other.controller.performWindowCommand(*command);
    EXPECT_EQ(other.controller.session(), window.controller.session());
    EXPECT_EQ(other.status.statusText(),
              QStringLiteral("Opened another window for the current unsaved catalog"));
    // The shared catalog was never read from or saved to a file, so there is no stamp to adopt.
    EXPECT_FALSE(other.controller.opening().lastKnownCatalogStamp());
}

} // namespace
} // namespace pondlark
