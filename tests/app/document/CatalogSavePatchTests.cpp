// The save patch: saved file locations reach the window's items without an edit, the displayed
// items stay cached when the view did not change, and changes made during the save survive.
#include "DocumentControllerWindow.h"

#include "document/CatalogSavePatch.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::LogTail;

// Catalog of four items and the summary of a save that wrote files for three of them. Tests
// capture a base from the session and browser, prepare a patch from it and the summary, then
// install that patch, optionally changing the view or the items between the steps. The browser is
// built from the status and session, so those two must be declared before it.
struct PatchFixture {
    WindowStatusModel status;
    CatalogDocumentSession session;
    CatalogBrowserModel browser{status, session};
    PondlarkCatalogWriteSummary summary;
    int commits = 0;

    PatchFixture()
    {
        std::vector<BrowserItem> items;
        for (int index = 0; index < 3; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("photo%1.jpg").arg(index);
            item.thumbnailData = QByteArray("jpeg");
            // The old location and the still-image role are there to be replaced or cleared:
            // whatever is left of them after a patch shows that the summary was not followed.
            item.presentationAssetFileURL = QUrl::fromLocalFile(QStringLiteral("/old/asset%1.jpg").arg(index));
            item.presentationAssetRole = PresentationAssetRole::stillImage;
            items.push_back(item);
        }
        // No thumbnail and an original: still needs a preview after the save.
        BrowserItem bare;
        bare.id = Uuid::random();
        bare.title = QStringLiteral("bare.jpg");
        bare.fileURL = QUrl::fromLocalFile(QStringLiteral("/originals/bare.jpg"));
        items.push_back(bare);
        session.setItems(items);
        for (int index = 0; index < 3; ++index)
            summary.thumbnailFilePathByItemID[items[index].id] = QStringLiteral("/C.plk/thumbnails/%1.jpg").arg(index);
        // Only the first item gets an asset, and its role changes from still image to video. Items
        // 1 and 2 have no entry, so their old assets must go.
        summary.presentationAssetFilePathByItemID[items[0].id] = QStringLiteral("/C.plk/presentation-assets/a.mp4");
        summary.presentationAssetRoleByItemID[items[0].id] = PresentationAssetRole::video;
        // Connected after the items are set, so the fixture's own filling of the session is not
        // counted.
        QObject::connect(&session, &CatalogDocumentSession::itemsDidCommit, [this] { ++commits; });
    }
    // Expects the fixture's original order, because position 0 is checked against 0.jpg and so on.
    // A caller whose items were reordered has to put them back first.
    void checkLocations(const std::vector<BrowserItem> &items) const
    {
        for (std::size_t index = 0; index < 3; ++index) {
            // The in-memory thumbnail has to be dropped once the file written by the save takes
            // its place.
            EXPECT_FALSE(items[index].thumbnailData);
            EXPECT_EQ(items[index].thumbnailFileURL,
                      QUrl::fromLocalFile(QStringLiteral("/C.plk/thumbnails/%1.jpg").arg(index)));
        }
        EXPECT_EQ(items[0].presentationAssetRole, PresentationAssetRole::video);
        // The package this save wrote holds no asset for the others.
        EXPECT_FALSE(items[1].presentationAssetFileURL || items[1].presentationAssetRole);
    }
};

TEST(CatalogSavePatchTests, WithNoChangeTheItemsAreReplacedAndTheDisplayedItemsStayCached)
{
    PatchFixture fixture;
    // Asking for the snapshot fills the displayed-items cache. Without this the base would hold no
    // displayed view, and there would be nothing to keep cached.
    fixture.browser.displayed().displayedSnapshot();
    const auto itemsRevision = fixture.session.itemsRevision();
    const auto changeRevision = fixture.session.changeRevision();
    const int commits = fixture.commits;
    // Created before the patch is prepared, since preparing is what writes the line looked for
    // below.
    LogTail log;
    SavePatchBase base = captureSavePatchBase(fixture.session, fixture.browser);
    ASSERT_TRUE(base.displayed);
    // The count is the save's map, whatever the items held before.
    PreparedSavePatch patch = prepareSavePatch(std::move(base), fixture.summary);
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-SAVE phase=patch ms=")).filter(QStringLiteral(" patched=3")).size(), 1);

    const auto missing = installSavePatch(std::move(patch), fixture.summary, fixture.session, fixture.browser);
    // A returned list means the prepared items replaced the session's whole list. It names the
    // items that still need a preview, here just the bare one, which has an original but no
    // thumbnail entry.
    ASSERT_TRUE(missing);
    ASSERT_EQ(missing->size(), 1u);
    EXPECT_EQ(missing->front().title, QStringLiteral("bare.jpg"));
    fixture.checkLocations(fixture.session.items());
    // The item list counts as new, so its revision goes up by one, while the change revision stays
    // put. That is why the catalog does not look edited after its own save.
    EXPECT_EQ(fixture.session.itemsRevision(), itemsRevision + 1);
    EXPECT_EQ(fixture.session.changeRevision(), changeRevision);
    EXPECT_FALSE(fixture.session.hasUnsavedChanges());
    // The install makes no commit signal, and the suppression must be off again afterwards or
    // later edits would go unannounced.
    EXPECT_FALSE(fixture.session.suppressesItemsCommit());
    EXPECT_EQ(fixture.commits, commits);

    // Read after the install and before the next snapshot: an equal count then proves that the
    // snapshot came from the cache, and the location check proves that the cached items were
    // patched too.
    const auto rebuilds = fixture.browser.displayed().displayedItemsCache().rebuildCount();
    const BrowserDisplayedItemsSnapshot &shown = fixture.browser.displayed().displayedSnapshot();
    EXPECT_EQ(fixture.browser.displayed().displayedItemsCache().rebuildCount(), rebuilds);
    fixture.checkLocations(shown.items);
    EXPECT_EQ(shown.indexByItemID.size(), 4u);
}

TEST(CatalogSavePatchTests, AViewChangedDuringTheSaveOrNoCachedViewStoresNothing)
{
    // Two ways to have no usable view: one was captured but the filter changed afterwards, or none
    // was cached when the base was captured.
    for (const bool cachedAtCapture : {true, false}) {
        SCOPED_TRACE(cachedAtCapture);
        PatchFixture fixture;
        if (cachedAtCapture)
            fixture.browser.displayed().displayedSnapshot();
        SavePatchBase base = captureSavePatchBase(fixture.session, fixture.browser);
        EXPECT_EQ(base.displayed.has_value(), cachedAtCapture);
        PreparedSavePatch patch = prepareSavePatch(std::move(base), fixture.summary);
        // Preparing cannot tell that the view is about to change, so the patch still carries the
        // captured view. It is the install that has to drop it.
        EXPECT_EQ(patch.displayed.has_value(), cachedAtCapture);
        if (cachedAtCapture)
            fixture.browser.filters().setActiveSidebarFacet(SidebarFacet::rating(5));
        const auto rebuilds = fixture.browser.displayed().displayedItemsCache().rebuildCount();
        ASSERT_TRUE(installSavePatch(std::move(patch), fixture.summary, fixture.session, fixture.browser));
        // The cache is left alone in both cases, yet the items themselves are still replaced, as
        // the location check after this shows.
        EXPECT_EQ(fixture.browser.displayed().displayedItemsCache().rebuildCount(), rebuilds);
        fixture.checkLocations(fixture.session.items());
    }
}

TEST(CatalogSavePatchTests, AnEditDuringTheSavePatchesTheLiveItemsAndKeepsTheEdit)
{
    PatchFixture fixture;
    PreparedSavePatch patch =
        prepareSavePatch(captureSavePatchBase(fixture.session, fixture.browser), fixture.summary);
    // The edit falls between preparing and installing, so the prepared list is out of date.
    // Swapping two items shows that locations are matched by identifier: going by position would
    // give item 0 the file of item 1.
    fixture.session.changeItems([](std::vector<BrowserItem> &items) {
        items[2].rating = 4;
        std::swap(items[0], items[1]);
    });
    // Taken after the edit, so that the edit's own signal is not mistaken for one from the
    // install.
    const int commits = fixture.commits;
    // An empty result tells the caller that the prepared list was not used and the live items were
    // patched in place.
    EXPECT_FALSE(installSavePatch(std::move(patch), fixture.summary, fixture.session, fixture.browser));
    std::vector<BrowserItem> items = fixture.session.items();
    // Undoes the swap on a copy, because the location check goes by position.
    std::swap(items[0], items[1]);
    fixture.checkLocations(items);
    EXPECT_EQ(items[2].rating, 4);
    // Unlike a full replacement, patching the live items is announced, exactly once.
    EXPECT_EQ(fixture.commits, commits + 1);
    EXPECT_FALSE(fixture.browser.isPerformingLocalMutation());
    EXPECT_FALSE(fixture.session.hasUnsavedChanges());
}

} // namespace
} // namespace pondlark
