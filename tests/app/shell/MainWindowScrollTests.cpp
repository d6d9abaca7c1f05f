// The window's grid and list keep the item the keys moved to in view, as real key presses with
// the event loop turning between them (as key repeat does), and a search shows its results from
// their first item.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "grid/BrowserRowContentViews.h"
#include "grid/MediaGridView.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "support/WaitUntil.h"

#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;
using testing::waitUntil;

// Fills a window with numbered items, sends it real key presses or search texts, and compares the
// selected position with the range of positions the view shows whole. Both are positions in the
// displayed snapshot, so they stay comparable when a search shortens the list. The selection is
// read directly after the keys, while scrolling and filtering finish later and are waited for.
// Each test runs once on the grid and once on the list, and shownRange hides the difference
// between them.
constexpr int itemCount = 2000;

class MainWindowScroll : public ::testing::TestWithParam<BrowserViewMode> {
protected:
    void SetUp() override
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        window->resize(1180, 760);
        std::vector<BrowserItem> items;
        for (int index = 0; index < itemCount; ++index) {
            // Four padded digits make name order equal number order, and let the search "IMG_0"
            // match exactly the 1000 names from IMG_0000 to IMG_0999.
            const QString name = QStringLiteral("IMG_%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
            items.push_back(itemAt(QStringLiteral("/Photos/") + name));
            items.back().title = name;
        }
        window->controllers().document().session()->setItems(items);
        browser().setViewModeWithoutAnimation(GetParam());
        window->show();
        window->activateWindow();
        // Key presses go to the window's focus widget, so the window must be active first. The
        // wait after it holds the test back until the view has a laid-out item to measure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return shownRange().has_value(); }));
    }

    CatalogBrowserModel &browser() { return window->controllers().browser(); }

    // Gives -1 both when nothing is selected and when the selected item is not among those
    // displayed, as after a search that leaves it out.
    std::int64_t selectedIndex()
    {
        const std::optional<Uuid> selected = browser().selection().selectedItemID();
        if (!selected)
            return -1;
        const auto &index = browser().displayed().displayedSnapshot().indexByItemID;
        const auto found = index.find(*selected);
        return found == index.end() ? -1 : found->second;
    }

    // The first and last displayed positions wholly inside the view, once it has laid out.
    std::optional<std::pair<std::int64_t, std::int64_t>> shownRange()
    {
        BrowserRowContentView *host = nullptr;
        // Hidden hosts are passed over, so what gets measured is the view on screen.
        for (QWidget *child : window->findChildren<QWidget *>())
            if (auto *row = dynamic_cast<BrowserRowContentView *>(child); row && row->isVisible())
                host = row;
        if (!host)
            return std::nullopt;
        const auto count = std::int64_t(browser().displayed().displayedSnapshot().itemIDs.size());
        std::optional<std::pair<std::int64_t, std::int64_t>> range;
        // The first call sets both ends and later ones move only the last, so positions must come
        // in ascending order: 12, 13, 14 gives 12 to 14.
        const auto note = [&](std::int64_t index) {
            range = range ? std::pair{range->first, index} : std::pair{index, index};
        };
        if (MediaGridView *grid = host->collectionGrid()) {
            const QRectF bounds = grid->controller().collectionView()->bounds();
            // A view without height has not been laid out; returning no range keeps the callers
            // waiting instead of measuring it.
            if (bounds.height() <= 0)
                return std::nullopt;
            const MediaGridMetrics metrics = grid->controller().currentMetrics();
            // Item frames are tested against the bounds as a whole, so a row cut off at the top or
            // bottom edge does not count as shown.
            for (std::int64_t index = 0; index < count; ++index)
                if (bounds.contains(metrics.itemFrame(index)))
                    note(index);
        } else if (auto *list = host->findChild<QTableView *>()) {
            const QRect viewport = list->viewport()->rect();
            if (viewport.height() <= 0)
                return std::nullopt;
            // A row is judged by its first column. Its visual rectangle is relative to the
            // viewport and so already includes the scrolling.
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (viewport.contains(list->visualRect(list->model()->index(row, 0))))
                    note(row);
        }
        return range;
    }

    // Also false for the -1 of selectedIndex, since shown positions start at 0.
    bool showsItemAt(std::int64_t index)
    {
        const auto range = shownRange();
        return range && range->first <= index && index <= range->second;
    }

    void press(Qt::Key key, int times)
    {
        // Looked up once for the whole burst; the window itself takes the keys when no child has
        // the focus.
        QWidget *focus = window->focusWidget() ? window->focusWidget() : window.get();
        for (int press = 0; press < times; ++press) {
            QTest::keyClick(focus, key);
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    // Declared last so that it is destroyed first, while the settings it points at still exist.
    std::unique_ptr<MainWindow> window;
};

TEST_P(MainWindowScroll, PageKeyBurstsKeepTheSelectedItemInView)
{
    browser().selection().selectItem(browser().displayed().displayedSnapshot().itemIDs.front());
    press(Qt::Key_PageDown, 50);
    // Exact only while 50 page steps stay within the 2000 items, so a page step above 39 would
    // stop at the last item and fail here.
    EXPECT_EQ(selectedIndex(), 50 * BrowserSelection::pageStep);
    EXPECT_TRUE(waitUntil([&] { return showsItemAt(selectedIndex()); }))
        << "selected " << selectedIndex() << ", shown " << shownRange().value_or(std::pair{-1, -1}).first
        << " to " << shownRange().value_or(std::pair{-1, -1}).second;
    // Handled once the view has scrolled, so the next move of the same item is seen again.
    EXPECT_TRUE(waitUntil([&] { return !browser().selection().scrollTargetItemID(); }));

    press(Qt::Key_PageUp, 20);
    EXPECT_EQ(selectedIndex(), 30 * BrowserSelection::pageStep);
    EXPECT_TRUE(waitUntil([&] { return showsItemAt(selectedIndex()); }));

    // Past the end the move stays on the last item, and it stays in view.
    press(Qt::Key_PageDown, 40);
    // From 30 page steps, 40 more make 70, which must reach position 1999 for the end to be
    // tested; a page step below 29 would fall short.
    EXPECT_EQ(selectedIndex(), itemCount - 1);
    EXPECT_TRUE(waitUntil([&] { return showsItemAt(itemCount - 1); }));
}

TEST_P(MainWindowScroll, ASearchShowsItsResultsFromTheFirst)
{
    browser().selection().selectItem(browser().displayed().displayedSnapshot().itemIDs.back());
    press(Qt::Key_End, 1);
    ASSERT_TRUE(waitUntil([&] { return showsItemAt(itemCount - 1); }));

    // The selected item is not among the results: the first result is selected and shown.
    browser().filters().setSearchQuery(QStringLiteral("IMG_0"));
    // Filtering finishes later, so the count is awaited before positions are read; until then they
    // would still refer to the full catalog.
    ASSERT_TRUE(waitUntil([&] { return browser().displayed().displayedSnapshot().itemIDs.size() == 1000; }))
        << browser().displayed().displayedSnapshot().itemIDs.size();
    EXPECT_TRUE(waitUntil([&] { return shownRange() && shownRange()->first == 0; }));
    EXPECT_EQ(selectedIndex(), 0);

    // A search that keeps the selected item shows that item.
    press(Qt::Key_End, 1);
    // The last of the 1000 results, IMG_0999.jpg, which the next search also matches.
    const Uuid kept = *browser().selection().selectedItemID();
    ASSERT_TRUE(waitUntil([&] { return showsItemAt(999); }));
    browser().filters().setSearchQuery(QStringLiteral("9"));
    // Below 1000 tells the new results from the previous ones: 542 of the 2000 names contain a 9.
    // The kept item then moves from position 999 to 270, so its position is looked up again.
    ASSERT_TRUE(waitUntil([&] { return browser().displayed().displayedSnapshot().itemIDs.size() < 1000; }));
    EXPECT_EQ(browser().selection().selectedItemID(), kept);
    EXPECT_TRUE(waitUntil([&] { return showsItemAt(selectedIndex()); }));

    // Back to the whole catalog, which the selection is part of: still in view.
    browser().filters().setSearchQuery(QString());
    ASSERT_TRUE(waitUntil([&] { return browser().displayed().displayedSnapshot().itemIDs.size() == itemCount; }));
    EXPECT_TRUE(waitUntil([&] { return showsItemAt(selectedIndex()); }));
}

INSTANTIATE_TEST_SUITE_P(GridAndList, MainWindowScroll,
                         ::testing::Values(BrowserViewMode::thumbnails, BrowserViewMode::list),
                         [](const ::testing::TestParamInfo<BrowserViewMode> &info) {
                             // The names end up in the test names and must differ. A third view
                             // mode added to the values would also be called "List" and needs a
                             // name of its own here.
                             return info.param == BrowserViewMode::thumbnails ? "Grid" : "List";
                         });

} // namespace
} // namespace pondlark
