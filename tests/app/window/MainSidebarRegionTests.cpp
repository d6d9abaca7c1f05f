// The sidebar region: the selected item's folder looked up only when it can have changed, the
// facet choice with "Missing Originals", hiding and showing facets, presentation order actions,
// drops on a set, and the inputs and bindings handed to the sidebar.
#include "window/MainSidebarRegion.h"

#include "PanelRegionSupport.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RegionWindow;
using testing::regionItem;
using testing::settle;

// Builds identifiers whose order is decided by the first byte alone, as the others are equal. The
// last byte is 1 so that even a first byte of 0x00 does not give the all-zero identifier.
Uuid idWithFirstByte(std::uint8_t first)
{
    Uuid::Bytes bytes{};
    bytes[0] = first;
    bytes[15] = 1;
    return Uuid(bytes);
}

// lookupCount() tells a remembered answer from a fresh search, which the returned path alone could
// not. The calls below build on one another, so inserting one shifts the later counts.
TEST(SelectedFolderPathCache, LooksUpOnlyForANewRepresentativeSessionOrRevision)
{
    std::vector<BrowserItem> items{regionItem("a.jpg"), regionItem("b.jpg")};
    // a stands first in the list but has the larger identifier, so choosing the first item instead
    // of the smallest would show up. 0x90 is also above 0x7F: a comparison of signed bytes would
    // wrongly put it below 0x10.
    items[0].id = idWithFirstByte(0x90);
    items[1].id = idWithFirstByte(0x10);
    // A folder of its own for b, so the path returned tells which of the two items stood for the
    // selection.
    items[1].fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/other/b.jpg"));
    const Uuid a = items[0].id;
    const Uuid b = items[1].id;
    const Uuid session = Uuid::random();
    SelectedFolderPathCache cache;
    // Holds the list by reference, so the edits to fileURL further down are visible to later
    // searches. An unknown identifier gives null, which the cache has to accept.
    const auto find = [&items](const Uuid &id) -> const BrowserItem * {
        for (const BrowserItem &item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    };

    // A new window always looks.
    EXPECT_EQ(cache.folderPath(session, 0, a, {a}, find), QStringLiteral("/photos/trip"));
    EXPECT_EQ(cache.lookupCount(), 1);
    EXPECT_EQ(cache.folderPath(session, 0, a, {a}, find), QStringLiteral("/photos/trip"));
    EXPECT_EQ(cache.lookupCount(), 1);

    // A second item joins while the first stays focused: same representative.
    EXPECT_EQ(cache.folderPath(session, 0, a, {a, b}, find), QStringLiteral("/photos/trip"));
    EXPECT_EQ(cache.lookupCount(), 1);

    // Without a focused item, the smallest identifier stands for the selection, byte by byte.
    EXPECT_EQ(cache.folderPath(session, 0, std::nullopt, {a, b}, find), QStringLiteral("/photos/other"));
    EXPECT_EQ(cache.lookupCount(), 2);

    // Any items revision or another session looks again, with the selection unchanged.
    items[1].fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/moved/b.jpg"));
    // The file moved and the revision went from 0 to 1 together. The cache learns of an edit by
    // the revision, not by watching the item, so a caller that kept the old number would get the
    // old folder.
    EXPECT_EQ(cache.folderPath(session, 1, std::nullopt, {a, b}, find), QStringLiteral("/photos/moved"));
    EXPECT_EQ(cache.lookupCount(), 3);
    EXPECT_EQ(cache.folderPath(Uuid::random(), 1, std::nullopt, {a, b}, find), QStringLiteral("/photos/moved"));
    EXPECT_EQ(cache.lookupCount(), 4);

    // No file, no selection, an identifier the catalog lacks: no folder.
    items[1].fileURL.reset();
    // Revision 2 goes with the removed file URL. With the earlier number a remembered path could
    // come back in place of no folder.
    EXPECT_FALSE(cache.folderPath(session, 2, b, {b}, find));
    EXPECT_FALSE(cache.folderPath(session, 2, std::nullopt, {}, find));
    EXPECT_FALSE(cache.folderPath(session, 2, Uuid::random(), {}, find));
}

// A focused item counts only as a member of the selection. The outside identifier is smaller than
// both members, so getting low back shows that it was left out of the comparison and not just
// outranked.
TEST(SelectedFolderPathCache, AFocusedItemOutsideTheSelectionDoesNotStandForIt)
{
    const Uuid low = idWithFirstByte(0x01);
    const Uuid high = idWithFirstByte(0xF0);
    const Uuid outside = idWithFirstByte(0x00);
    EXPECT_EQ(SelectedFolderPathCache::representative(high, {low, high}), high);
    EXPECT_EQ(SelectedFolderPathCache::representative(outside, {low, high}), low);
    EXPECT_FALSE(SelectedFolderPathCache::representative(outside, {}));
}

// Titles come from the facet alone. A folder shows its last path part even with a trailing slash,
// the root stays "/", a set keeps its full path, and a smart set, which carries just an
// identifier, gets a general name. One star is singular, four are plural.
TEST(SidebarFacet, Titles)
{
    using Kind = SidebarFacet::Kind;
    const std::vector<std::pair<SidebarFacet, QString>> cases{
        {SidebarFacet::of(Kind::catalog), QStringLiteral("catalog")},
        {SidebarFacet::of(Kind::offlineMedia), QStringLiteral("Missing Originals")},
        {SidebarFacet::of(Kind::lastImport), QStringLiteral("Last Import")},
        {SidebarFacet::of(Kind::nonAIMedia), QStringLiteral("Non-AI Media")},
        {SidebarFacet::rating(1), QStringLiteral("1 Star")},
        {SidebarFacet::rating(4), QStringLiteral("4 Stars")},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/photos/trip/")), QStringLiteral("trip")},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/")), QStringLiteral("/")},
        {SidebarFacet::smartCatalogSet(Uuid::random()), QStringLiteral("Smart Set")},
        {SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trips|2024")), QStringLiteral("Trips|2024")},
        {SidebarFacet::withText(Kind::label, QStringLiteral("Red")), QStringLiteral("Red")},
    };
    for (const auto &[facet, title] : cases)
        EXPECT_EQ(facet.title(), title);
}

struct SidebarFixture : ::testing::Test {
    RegionWindow window;
    std::vector<BrowserItem> items;

    void SetUp() override
    {
        // Ratings 2, 0 and 4: under the rated filter the middle item is the one that drops out.
        items = window.setItems({regionItem("a.jpg", 2), regionItem("b.jpg", 0), regionItem("c.jpg", 4)});
    }
};

// Choosing this facet resets search, quick filter and file types, and saves the earlier state as
// one history step. All three are set beforehand, so their clearing can be seen.
TEST_F(SidebarFixture, MissingOriginalsClearsTheViewWithHistoryAndRefreshesAvailability)
{
    CatalogBrowserModel &browser = window.browser();
    std::vector<bool> refreshes;
    const auto refresh = [&](bool sizes) { refreshes.push_back(sizes); };
    browser.filters().setSearchQuery(QStringLiteral("beach"));
    browser.filters().setQuickFilter(CatalogQuickFilter::rated);
    browser.filters().setDisabledFileTypes({QStringLiteral("JPEG image")});
    // Taken after the filters are set, so the difference of 1 checked below belongs to the facet
    // choice and not to the preparation.
    const std::size_t history = browser.history().browserStateBackStack.size();

    // The sort key has to be in place before the choice, because it decides the flag passed to
    // refresh: sorting by size gives true, and sorting by name, further down, gives false.
    browser.displayed().setSortKey(BrowserSortKey::fileSize);
    chooseSidebarFacet(browser, SidebarFacet::of(SidebarFacet::Kind::offlineMedia), refresh);
    EXPECT_EQ(browser.filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    EXPECT_TRUE(browser.filters().searchQuery().isEmpty());
    EXPECT_FALSE(browser.filters().quickFilter());
    EXPECT_TRUE(browser.filters().disabledFileTypes().isEmpty());
    EXPECT_EQ(browser.history().browserStateBackStack.size(), history + 1);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Showing Missing Originals (cached availability)"));

    // Sizes are read only when the view is sorted by them.
    browser.displayed().setSortKey(BrowserSortKey::fileName);
    chooseSidebarFacet(browser, SidebarFacet::of(SidebarFacet::Kind::offlineMedia), refresh);
    EXPECT_EQ(refreshes, (std::vector<bool>{true, false}));

    // Any other facet: no history, no message.
    window.status().setStatusText(QStringLiteral("before"));
    const std::size_t after = browser.history().browserStateBackStack.size();
    chooseSidebarFacet(browser, SidebarFacet::rating(4), refresh);
    EXPECT_EQ(browser.filters().activeSidebarFacet(), SidebarFacet::rating(4));
    EXPECT_EQ(browser.history().browserStateBackStack.size(), after);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("before"));
    EXPECT_EQ(refreshes.size(), 2u);
}

// The two effects are separate: without items the state change is turned down with a message and
// no history step, yet the availability refresh runs once.
TEST(SidebarFacetChoice, AnEmptyCatalogRefusesTheHistoryChangeButStillRefreshes)
{
    RegionWindow window;
    int refreshes = 0;
    chooseSidebarFacet(window.browser(), SidebarFacet::of(SidebarFacet::Kind::offlineMedia),
                       [&](bool) { ++refreshes; });
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Open or import media before changing the browser state"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(window.browser().history().browserStateBackStack.empty());
}

// One function both hides and shows, depending on whether the facet is already in the excluded
// set. The test therefore depends on its order: four stars is hidden first and brought back by the
// second call.
TEST_F(SidebarFixture, HidingAndShowingFacets)
{
    CatalogBrowserModel &browser = window.browser();
    const SidebarFacet red = SidebarFacet::withText(SidebarFacet::Kind::label, QStringLiteral("Red"));
    const SidebarFacet fourStars = SidebarFacet::rating(4);
    browser.filters().setActiveSidebarFacet(red);

    // A facet that is not active: hidden, the active one stays.
    toggleExcludedSidebarFacet(browser, fourStars);
    EXPECT_TRUE(browser.filters().excludedSidebarFacets().contains(fourStars));
    EXPECT_EQ(browser.filters().activeSidebarFacet(), red);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Hiding 4 Stars"));

    // The active facet: the whole catalog shows instead.
    toggleExcludedSidebarFacet(browser, red);
    EXPECT_EQ(browser.filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Hiding Red"));

    // Read after both hidings, so the single new step counted below comes from showing four stars
    // again. Bringing a facet back can be undone like any other view change.
    const std::size_t history = browser.history().browserStateBackStack.size();
    toggleExcludedSidebarFacet(browser, fourStars);
    EXPECT_FALSE(browser.filters().excludedSidebarFacets().contains(fourStars));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Showing 4 Stars"));
    EXPECT_EQ(browser.history().browserStateBackStack.size(), history + 1);

    // Never hidden.
    for (const SidebarFacet &facet : {SidebarFacet::of(SidebarFacet::Kind::lastImport),
                                      SidebarFacet::of(SidebarFacet::Kind::catalog),
                                      SidebarFacet::withText(SidebarFacet::Kind::fileType, QStringLiteral("JPEG image")),
                                      SidebarFacet::smartCatalogSet(Uuid::random())}) {
        // Four kinds of facet that cannot be excluded. The call leaves the excluded set as it was,
        // and the history check after the loop shows that it adds no step either.
        toggleExcludedSidebarFacet(browser, facet);
        EXPECT_FALSE(browser.filters().excludedSidebarFacets().contains(facet));
    }
    EXPECT_EQ(browser.history().browserStateBackStack.size(), history + 1);
}

TEST(SidebarDrops, AnImportIntoASetNeedsFilesAndASetLeftAfterNormalising)
{
    std::vector<std::pair<QList<QUrl>, std::optional<QString>>> imports;
    const auto import = [&](const QList<QUrl> &urls, const std::optional<QString> &set) {
        imports.emplace_back(urls, set);
    };
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/drop/a.jpg"))};
    // Splitting "  | |  " at the bars leaves three blank parts and hence no set name, so the drop
    // is refused. The imports list is checked too, since returning false must also mean that
    // nothing was started.
    EXPECT_FALSE(importFilesIntoCatalogSet(files, QStringLiteral("  | |  "), import));
    EXPECT_FALSE(importFilesIntoCatalogSet({}, QStringLiteral("Trips"), import));
    EXPECT_TRUE(imports.empty());
    // The parts are trimmed and the blank middle one is dropped, so " Trips | | 2024 " becomes
    // "Trips|2024".
    EXPECT_TRUE(importFilesIntoCatalogSet(files, QStringLiteral(" Trips | | 2024 "), import));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].second, QStringLiteral("Trips|2024"));
}

// A stand-in sidebar that keeps what it was last handed.
struct RecordingSidebar : SidebarViewHost {
    QWidget view;
    int shown = 0;
    std::optional<QString> folder;
    std::optional<QString> identity;
    QString collapsed;
    std::int64_t selectedCount = 0;
    std::size_t itemCount = 0;
    // The address of the actions, not a copy. Tests call through it long after show() has
    // returned, so it relies on the region keeping that object alive.
    const SidebarViewActions *actions = nullptr;

    QWidget *widget() override { return &view; }
    void show(const SidebarViewInputs &inputs, const SidebarViewActions &handed) override
    {
        ++shown;
        // The inputs are borrowed for the length of the call, so the values a test needs are
        // copied out one by one. For the items that is just their number.
        folder = inputs.selectedImageFolderPath;
        identity = inputs.catalogIdentityKey;
        collapsed = inputs.collapsedSectionsPayload;
        selectedCount = inputs.selectedItemCount;
        itemCount = inputs.items->size();
        actions = &handed;
    }
};

// Adds the region and its recording sidebar to the items of the base fixture. region is declared
// last and so is destroyed first, ahead of the lists its operations write to and of the base's
// window.
struct SidebarRegionFixture : SidebarFixture {
    RecordingSidebar *sidebar = nullptr;
    std::vector<PresentationOrderSource> copied;
    std::vector<std::pair<QList<QUrl>, QString>> labelImports;
    std::unique_ptr<MainSidebarRegion> region;

    void SetUp() override
    {
        // The test framework calls just this override, so the base's version has to be called by
        // hand. It comes first so that the session already holds its three items when the region
        // is built.
        SidebarFixture::SetUp();
        SidebarRegionOperations operations;
        // The controller's lookup in small: a source while the session holds the presentation.
        operations.presentationOrder = [this](const Uuid &id) -> std::optional<PresentationOrderSource> {
            // Searches the session at the moment of the call, so a presentation removed meanwhile
            // gives no value. The item count fills the last member, which the test reads as
            // missingCount: one item gives 1.
            for (const SavedSlideshow &slideshow : window.session().savedSlideshows()) {
                if (slideshow.id == id)
                    return PresentationOrderSource{slideshow.qualifiedTitle(), {}, std::int64_t(slideshow.items.size())};
            }
            return std::nullopt;
        };
        operations.copyPresentationOrder = [this](const PresentationOrderSource &order) { copied.push_back(order); };
        operations.importMediaWithLabel = [this](const QList<QUrl> &urls, const QString &label) {
            labelImports.emplace_back(urls, label);
        };
        operations.watchedFolderPaths = [] { return QStringList{QStringLiteral("/photos/trip")}; };
        auto host = std::make_unique<RecordingSidebar>();
        sidebar = host.get();
        region = std::make_unique<MainSidebarRegion>(window.browser(), window.document(), std::move(operations),
                                                     nullptr, std::move(host), &window.defaults);
    }
};

TEST_F(SidebarRegionFixture, HandsTheSidebarItsInputsAndDefaults)
{
    // Read without settle(): the sidebar starts at 0 items, so 3 shows that the region hands over
    // its inputs while it is being built.
    EXPECT_EQ(sidebar->itemCount, 3u);
    window.select(std::nullopt);
    settle();
    EXPECT_FALSE(sidebar->folder);
    EXPECT_FALSE(sidebar->identity);
    // Only the date finder starts folded.
    EXPECT_EQ(sidebar->collapsed, QStringLiteral("dateFinder"));

    window.select(items[1].id, {items[1].id, items[2].id});
    // The path holds a "." step and a trailing slash. The identity key drops both, so different
    // spellings of one catalog path give the same key.
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/catalogs/./Trips.plk/")));
    settle();
    EXPECT_EQ(sidebar->folder, QStringLiteral("/photos/trip"));
    EXPECT_EQ(sidebar->identity, QStringLiteral("/catalogs/Trips.plk"));
    EXPECT_EQ(sidebar->selectedCount, 2);

    // Redraws with the same selection search the items no more.
    const std::int64_t lookups = region->selectedFolderCache().lookupCount();
    region->evaluateNow();
    region->evaluateNow();
    EXPECT_EQ(region->selectedFolderCache().lookupCount(), lookups);

    // The sidebar writes the text through its action and gets it back as an input on the next
    // evaluation, so the stored setting stays the one source.
    sidebar->actions->setCollapsedSectionsPayload(QStringLiteral("folders,labels"));
    settle();
    EXPECT_EQ(sidebar->collapsed, QStringLiteral("folders,labels"));
    // A settings file with the text unquoted reads it back as a list of its pieces.
    window.defaults.setStringList(QString::fromLatin1(MainSidebarRegion::collapsedSectionsKey),
                                  {QStringLiteral("labels"), QStringLiteral("places")});
    region->evaluateNow();
    EXPECT_EQ(sidebar->collapsed, QStringLiteral("labels,places"));
    // A stored empty text differs from a missing setting: the user may have unfolded everything,
    // and falling back to "dateFinder" would fold that section again.
    window.defaults.setString(QString::fromLatin1(MainSidebarRegion::collapsedSectionsKey), QString());
    region->evaluateNow();
    EXPECT_EQ(sidebar->collapsed, QString()) << "an empty text is no section, not the default";

    // Both sides are compared as normalised paths, so "/photos/./trip/" matches the watched
    // "/photos/trip". Its parent does not match: the test is for equality and not for a shared
    // beginning.
    EXPECT_TRUE(sidebar->actions->isFolderWatched(QStringLiteral("/photos/./trip/")));
    EXPECT_FALSE(sidebar->actions->isFolderWatched(QStringLiteral("/photos")));
}

TEST_F(SidebarRegionFixture, PresentationOrderOfAPresentationThatWent)
{
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Spring");
    slideshow.items.push_back(SavedSlideshowItem{});
    window.session().setSavedSlideshows({slideshow});

    sidebar->actions->onCopySlideshowOrderAsText(slideshow.id);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].name, QStringLiteral("Spring"));
    EXPECT_EQ(copied[0].missingCount, 1);

    // The sidebar can still offer a presentation that the session has just lost. The action then
    // copies nothing, so the list stays at one entry, and says why in the status line.
    window.session().setSavedSlideshows({});
    sidebar->actions->onCopySlideshowOrderAsText(slideshow.id);
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("That presentation no longer exists"));
}

TEST_F(SidebarRegionFixture, BindingsAndLabelDrops)
{
    const SidebarViewActions &actions = *sidebar->actions;
    actions.setActiveFacet(SidebarFacet::rating(2));
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::rating(2));
    // The facet made active just above is now hidden through the other binding, which moves the
    // active choice to the whole catalog.
    actions.onToggleExcludedFacet(SidebarFacet::rating(2));
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));

    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/drop/a.jpg"))};
    // A drop needs both a label with visible text and at least one file. Either lacking gives
    // false with no import, which the later size check of 1 confirms; " Red " is passed on
    // trimmed.
    EXPECT_FALSE(actions.onImportFileURLsToLabel(files, QStringLiteral("   ")));
    EXPECT_FALSE(actions.onImportFileURLsToLabel({}, QStringLiteral("Red")));
    EXPECT_TRUE(actions.onImportFileURLsToLabel(files, QStringLiteral(" Red ")));
    ASSERT_EQ(labelImports.size(), 1u);
    EXPECT_EQ(labelImports[0].second, QStringLiteral("Red"));
    // An operation this window does not wire reaches the sidebar empty.
    EXPECT_FALSE(actions.onAssignItemIDsToLabel);
}

} // namespace
} // namespace pondlark
