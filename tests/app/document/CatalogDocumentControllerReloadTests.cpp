// A package changed by another program while a window shows it: the stamp check at activation,
// the reload, the warning while changes are unsaved, refusals, failures and background work.
#include "DocumentControllerFixture.h"
#include "support/RecordingAlertPresenter.h"


#include <fstream>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::LogTail;
using testing::Window;

const QString changedWarning = QStringLiteral("Catalog changed on disk — Save will overwrite, or reopen to discard");

class CatalogDocumentControllerReload : public testing::DocumentControllerTest {
protected:
    // Another program writes the catalog anew with this many items.
    void rewrite(const QUrl &url, int itemCount)
    {
        CatalogDocument document;
        for (int index = 0; index < itemCount; ++index)
            document.items.push_back(testing::storedItem("new" + std::to_string(index) + ".jpg"));
        testing::writePackage(url.toLocalFile().toStdString(), document);
    }
    QString reloadedText(const QUrl &url, int itemCount) const
    {
        return QStringLiteral("Reloaded %1 items from %2 (changed on disk)").arg(itemCount).arg(url.toLocalFile());
    }

    RecordingAlerts alerts;
};

TEST_F(CatalogDocumentControllerReload, AChangedPackageIsReadAgainIntoANewSession)
{
    Window untitled;
    untitled.status.setStatusText(QStringLiteral("Ready"));
    untitled.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(untitled.status.statusText(), QStringLiteral("Ready"));

    const QUrl url = writeCatalog(QStringLiteral("Trip.plk"), 2);
    Window window;
    openAndWait(window, url);
    const auto before = window.controller.session();
    LogTail log;
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.controller.session(), before);
    EXPECT_TRUE(log.lines().isEmpty());

    window.browser.filters().setSearchQuery(QStringLiteral("beach"));
    rewrite(url, 3);
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Reloading Trip.plk (changed on disk)..."));
    ASSERT_TRUE(window.controller.opening().openingCatalog());
    EXPECT_EQ(window.controller.opening().openingCatalog()->phase, QStringLiteral("Reading catalog"));
    EXPECT_FALSE(window.status.isWorking());
    settleBackgroundWork();

    EXPECT_NE(window.controller.session(), before);
    EXPECT_EQ(window.controller.session()->items().size(), 3u);
    EXPECT_TRUE(window.showed(reloadedText(url, 3)));
    EXPECT_FALSE(window.controller.opening().openingCatalog());
    EXPECT_TRUE(window.browser.filters().searchQuery().isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN START reload=true catalog=")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral(" items=3 catalog=")).filter(QStringLiteral("CATALOG-OPEN END reload=true total=")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("CATALOG-OPEN PHASE")).isEmpty());

    // In step again: the next activation does nothing.
    const QString shown = window.status.statusText();
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.status.statusText(), shown);

    // A save in progress changes the file itself and is not taken for another program.
    rewrite(url, 1);
    window.controller.saving().setSavingCatalog(true);
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.status.statusText(), shown);
    window.controller.saving().setSavingCatalog(false);
}

TEST_F(CatalogDocumentControllerReload, UnsavedChangesAreWarnedAboutAtEveryActivation)
{
    const QUrl url = writeCatalog(QStringLiteral("Edited.plk"), 2);
    Window window;
    openAndWait(window, url);
    const auto stamp = window.controller.opening().lastKnownCatalogStamp();
    window.controller.session()->setHasUnsavedChanges(true);
    rewrite(url, 4);
    LogTail log;
    for (int activation = 0; activation < 2; ++activation) {
        window.status.setStatusText(QStringLiteral("Rated 1 item"));
        window.controller.opening().checkCatalogChangedOnDisk();
        settleBackgroundWork();
        EXPECT_EQ(window.status.statusText(), changedWarning);
    }
    EXPECT_EQ(window.controller.session()->items().size(), 2u);
    EXPECT_EQ(window.controller.opening().lastKnownCatalogStamp(), stamp);
    EXPECT_TRUE(log.matching(QStringLiteral("reload=true")).isEmpty());
}

TEST_F(CatalogDocumentControllerReload, AnEditDuringTheReadKeepsTheEditAndWarnsNextTime)
{
    const QUrl url = writeCatalog(QStringLiteral("Busy.plk"), 2);
    Window window;
    openAndWait(window, url);
    const auto before = window.controller.session();
    rewrite(url, 5);
    window.controller.opening().checkCatalogChangedOnDisk();
    window.controller.session()->setHasUnsavedChanges(true);
    LogTail log;
    settleBackgroundWork();
    EXPECT_EQ(window.controller.session(), before);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Reloading Busy.plk (changed on disk)..."));
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN REJECTED reason=dirty-state")).size(), 1);
    EXPECT_FALSE(window.controller.opening().openingCatalog());

    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.status.statusText(), changedWarning);
}

TEST_F(CatalogDocumentControllerReload, AFailedReadKeepsTheCatalogAndIsTriedAgain)
{
    const QUrl url = writeCatalog(QStringLiteral("Broken.plk"), 2);
    Window window;
    openAndWait(window, url);
    const auto before = window.controller.session();
    const auto stamp = window.controller.opening().lastKnownCatalogStamp();
    std::ofstream(url.toLocalFile().toStdString() + "/catalog.sqlite", std::ios::binary | std::ios::trunc)
        << "not a database at all, and long enough to be read as one";
    LogTail log;
    window.controller.opening().checkCatalogChangedOnDisk();
    settleBackgroundWork();
    EXPECT_EQ(window.controller.session(), before);
    EXPECT_EQ(window.controller.session()->items().size(), 2u);
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Could not reload Broken.plk: ")));
    const QStringList failures = log.matching(QStringLiteral("CATALOG-OPEN FAILED"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral(" reload=true")));
    EXPECT_EQ(window.controller.opening().lastKnownCatalogStamp(), stamp);
    EXPECT_FALSE(window.controller.opening().openingCatalog());

    window.controller.opening().checkCatalogChangedOnDisk();
    settleBackgroundWork();
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN START reload=true")).size(), 2);
}

TEST_F(CatalogDocumentControllerReload, AChangeDuringPreviewsOrAnImportIsDecidedWhenTheWorkEnds)
{
    const QUrl url = writeCatalog(QStringLiteral("Working.plk"), 2);
    Window window;
    openAndWait(window, url);
    testing::HeldPreviewBuild previews(window.controller, 2);
    ASSERT_TRUE(window.controller.saving().isPreviewBuildRunning());
    const auto stamp = window.controller.opening().lastKnownCatalogStamp();
    window.status.setStatusText(QStringLiteral("Building previews"));
    rewrite(url, 3);

    // Previews write no database: the change is another program's, not the window's own.
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.controller.opening().lastKnownCatalogStamp(), stamp);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Building previews"));
    EXPECT_FALSE(window.controller.opening().openingCatalog());
    EXPECT_TRUE(window.controller.opening().hasDeferredCatalogChangeCheck());
    // A later activation while the build runs still decides nothing.
    window.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(window.controller.opening().lastKnownCatalogStamp(), stamp);

    previews.release();
    ASSERT_TRUE(
        testing::waitUntil([&] { return !window.controller.opening().hasDeferredCatalogChangeCheck(); }));
    settleBackgroundWork();
    EXPECT_EQ(window.controller.session()->items().size(), 3u);
    EXPECT_TRUE(window.showed(reloadedText(url, 3)));
}

TEST_F(CatalogDocumentControllerReload, WindowsSharingACatalogShareTheReloadedOne)
{
    const QUrl url = writeCatalog(QStringLiteral("Shared.plk"), 2);
    Window first;
    openAndWait(first, url);
    Window second;
    second.controller.openCatalogSession(first.controller.session()->id());
    ASSERT_EQ(second.controller.session(), first.controller.session());

    rewrite(url, 3);
    // Activation reaches every window.
    first.controller.opening().checkCatalogChangedOnDisk();
    second.controller.opening().checkCatalogChangedOnDisk();
    settleBackgroundWork();
    EXPECT_EQ(first.controller.session()->items().size(), 3u);
    EXPECT_EQ(second.controller.session(), first.controller.session());
    EXPECT_TRUE(second.showed(reloadedText(url, 3)));
    EXPECT_EQ(second.controller.opening().lastKnownCatalogStamp(),
              first.controller.opening().lastKnownCatalogStamp());

    // An edit in one window is the other's too, and both warn at the next outside change.
    first.controller.session()->setHasUnsavedChanges(true);
    rewrite(url, 1);
    first.controller.opening().checkCatalogChangedOnDisk();
    second.controller.opening().checkCatalogChangedOnDisk();
    EXPECT_EQ(first.status.statusText(), changedWarning);
    EXPECT_EQ(second.status.statusText(), changedWarning);
}

} // namespace
} // namespace pondlark
