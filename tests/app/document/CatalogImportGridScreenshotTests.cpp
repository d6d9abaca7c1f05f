// A drop into an empty catalog as the user sees it: the collection grid, fed from the browser's
// displayed items the way the window's content region feeds it, fills with thumbnails; drawn
// offscreen and saved as a screenshot. Saved and opened again with its originals away and a cache
// of its own, the catalog still shows a picture of every item.
#include "DocumentControllerFixture.h"

#include "app/import/ImportMediaFixtures.h"

#include "database/CatalogPaths.h"
#include "grid/MediaGridView.h"
#include "platform/UserDefaults.h"
#include "support/ScopedVariable.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

namespace pondlark {
namespace {

using testing::fileURL;
using testing::LogCapture;
using testing::qpath;
using testing::waitUntil;
using testing::Window;
namespace fs = std::filesystem;

// The grid shows what the browser displays, brought up to date once per turn after a change.
class GridOfWindow {
public:
    explicit GridOfWindow(CatalogBrowserModel &browser) : browser_(browser)
    {
        view.widget()->resize(900, 600);
        view.widget()->show();
        QObject::connect(&browser, &CatalogBrowserModel::objectWillChange, &view, [this] {
            if (std::exchange(scheduled_, true))
                return;
            QTimer::singleShot(0, &view, [this] {
                scheduled_ = false;
                sync();
            });
        });
        sync();
    }
    void sync()
    {
        const BrowserDisplayedItemsSnapshot &snapshot = browser_.displayed().displayedSnapshot();
        // As the window does: a grid whose items are unchanged is not given them again.
        if (snapshot.revision == shownRevision_ && browser_.selection().selectedItemID() == shownSelection_)
            return;
        shownRevision_ = snapshot.revision;
        shownSelection_ = browser_.selection().selectedItemID();
        MediaGridState state;
        state.itemsInput =
            BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(snapshot.items), snapshot.revision);
        state.originalAccessibleItemIDs =
            MediaGridItemIDSet(std::unordered_set<Uuid>(snapshot.itemIDs.begin(), snapshot.itemIDs.end()));
        state.selectedItemID = browser_.selection().selectedItemID();
        view.update(std::move(state), {});
    }
    // Visible tiles that show their image.
    int tilesWithImages()
    {
        int shown = 0;
        for (MediaGridCollectionItem *cell : view.controller().collectionView()->visibleItems())
            shown += cell->tile.displayedImageKey().has_value();
        return shown;
    }

    MediaGridView view;

private:
    CatalogBrowserModel &browser_;
    bool scheduled_ = false;
    std::int64_t shownRevision_ = -1;
    std::optional<Uuid> shownSelection_;
};

TEST(CatalogImportGridScreenshot, ADropIntoAnEmptyCatalogFillsTheGridWithThumbnails)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    testing::TemporaryDirectory directory;
    const fs::path card = directory / "Card";
    // Camera frames and the quiet setting's single preview worker, so that the previews are still
    // being made when the grid's first loads start, as they are on a real card.
    for (int index = 0; index < 6; ++index)
        testing::makeSmallCameraJPEG(card / ("IMG_" + std::to_string(index) + ".JPG"), index, 6000, 4000);
    UserDefaults::shared().setString(QStringLiteral("indexingPerformance"), QStringLiteral("quiet"));
    const std::shared_ptr<void> restore(nullptr, [](void *) {
        UserDefaults::shared().remove(QStringLiteral("indexingPerformance"));
        QLocale::setDefault(QLocale::system());
    });
    testing::makeDNGWithPreview(card / "IMG_0.DNG", 3);
    constexpr int imageCount = 7;
    testing::makeSmallPDF(card / "Sheet.pdf");
    const bool hasVideo = testing::makeSmallMP4(card / "CLIP_1.MP4");

    Window window;
    window.controller.installSession(std::make_shared<CatalogDocumentSession>());
    window.browser.filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::lastImport));
    GridOfWindow grid(window.browser);
    EXPECT_EQ(grid.tilesWithImages(), 0);

    const LogCapture log;
    window.controller.imports().importMedia({fileURL(card)});
    // Other tests may write to the same log at the same time: the window's own status says when
    // its import ended.
    ASSERT_TRUE(waitUntil([&] { return window.status.statusText().startsWith(QStringLiteral("Imported ")); },
                          std::chrono::seconds(120)))
        << window.status.statusText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return grid.tilesWithImages() >= imageCount; }))
        << grid.tilesWithImages() << " tiles show an image";

    // The empty catalog switched to the whole catalog, all of it in view.
    EXPECT_EQ(window.browser.filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(grid.view.controller().collectionView()->visibleItems().size(), std::size_t(imageCount + 1 + hasVideo));
    const QStringList firstThumbs = log.linesStartingWith(QStringLiteral("FIRST-VISIBLE-THUMB seconds="));
    // One after the commit, whether the first tile's image had to load or was in memory already
    // (the previews reach memory first on a busy machine). Other test processes share the log.
    ASSERT_FALSE(firstThumbs.isEmpty());
    const QStringList order = log.lines();
    const auto commitAt = order.indexOf(QRegularExpression(QStringLiteral("IMPORT-COMMIT .*")));
    EXPECT_GE(commitAt, 0);
    EXPECT_GT(order.lastIndexOf(firstThumbs.back()), commitAt);

    grid.view.controller().collectionView()->viewport()->update();
    const QImage shot = testing::screenshot(*grid.view.widget(), QStringLiteral("import-grid-filled"));
    ASSERT_FALSE(shot.isNull());
    // The first tile's thumbnail carries its JPEG's colour, not the empty tile's.
    const QRectF frame = grid.view.controller().currentMetrics().itemFrame(0);
    const QColor centre = shot.pixelColor(frame.center().toPoint() * shot.devicePixelRatio());
    EXPECT_GT(centre.saturation(), 60) << centre.name().toStdString();
}

TEST(CatalogImportGridScreenshot, ASavedImportShowsEveryPictureWithItsOriginalsAwayAndAFreshCache)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::shared_ptr<void> restore(nullptr, [](void *) { QLocale::setDefault(QLocale::system()); });
    testing::TemporaryDirectory directory;
    const fs::path card = directory / "Card";
    constexpr int itemCount = 8;
    for (int index = 0; index < itemCount; ++index)
        testing::makeSmallCameraJPEG(card / ("IMG_" + std::to_string(index) + ".JPG"), index, 1600, 1200);
    const QUrl package = fileURL(directory / "Trip.plk");

    {
        // The import's previews go into a cache that only this first window knows.
        const testing::ScopedVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(qpath(directory / "Caches")));
        Window window;
        window.controller.installSession(std::make_shared<CatalogDocumentSession>());
        const LogCapture log;
        window.controller.imports().importMedia({fileURL(card)});
        ASSERT_TRUE(waitUntil([&] { return !log.linesStartingWith(QStringLiteral("END   previews+enrich ")).isEmpty(); },
                              std::chrono::seconds(120)));
        ASSERT_TRUE(waitUntil([&] { return !window.controller.imports().hasRunningImportTasks(); }));
        ASSERT_EQ(window.session().items().size(), std::size_t(itemCount));

        // Half the originals go away before the save, the rest after it: the catalog's size of
        // every item is what the import's preview build left in the cache.
        fs::create_directories(directory / "Card elsewhere");
        for (int index = 0; index < itemCount / 2; ++index) {
            const std::string name = "IMG_" + std::to_string(index) + ".JPG";
            fs::rename(card / name, directory / "Card elsewhere" / name);
        }
        window.controller.saving().setSavePanelPresenter(
            [&](QWidget *, const QString &, std::function<void(std::optional<QUrl>)> done) { done(package); });
        std::optional<bool> saved;
        window.controller.saving().saveCatalog([&](bool result) { saved = result; });
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        ASSERT_TRUE(*saved) << window.status.statusText().toStdString();
        EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Saved 8 items, 8 thumbnails (")))
            << window.status.statusText().toStdString();
        testing::settleBackgroundWork();
    }

    // A second computer: the originals are not there and the cache is empty.
    for (int index = itemCount / 2; index < itemCount; ++index) {
        const std::string name = "IMG_" + std::to_string(index) + ".JPG";
        fs::rename(card / name, directory / "Card elsewhere" / name);
    }
    const testing::ScopedVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(qpath(directory / "Fresh Caches")));
    Window window;
    window.controller.opening().openCatalog(package);
    ASSERT_TRUE(waitUntil([&] { return window.session().items().size() == std::size_t(itemCount); }))
        << window.status.statusText().toStdString();
    const QString thumbnails = qpath(CatalogPaths::thumbnailsDirectoryURL(directory / "Trip.plk"));
    for (const BrowserItem &item : window.session().items()) {
        ASSERT_TRUE(item.thumbnailFileURL) << item.title.toStdString();
        EXPECT_TRUE(item.thumbnailFileURL->toLocalFile().startsWith(thumbnails + u'/'));
        // At the catalog's size, whether the preview build or the save made it.
        const QImage image(item.thumbnailFileURL->toLocalFile());
        EXPECT_EQ(std::max(image.width(), image.height()), 480) << item.title.toStdString();
    }

    GridOfWindow grid(window.browser);
    EXPECT_TRUE(waitUntil([&] { return grid.tilesWithImages() == itemCount; }))
        << grid.tilesWithImages() << " of " << itemCount << " tiles show an image";
    grid.view.controller().collectionView()->viewport()->update();
    const QImage shot = testing::screenshot(*grid.view.widget(), QStringLiteral("saved-catalog-originals-away"));
    ASSERT_FALSE(shot.isNull());
    // The last tile carries its JPEG's colour, not a placeholder's grey.
    const QRectF frame = grid.view.controller().currentMetrics().itemFrame(itemCount - 1);
    const QColor centre = shot.pixelColor(frame.center().toPoint() * shot.devicePixelRatio());
    EXPECT_GT(centre.saturation(), 60) << centre.name().toStdString();
}

} // namespace
} // namespace pondlark
