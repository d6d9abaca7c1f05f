// An edit shows at the next paint of a shown window region (offscreen): the grid and the list
// take the edited items, and so does an Undo.
#include "EditFixture.h"

#include "grid/BrowserRowContentViews.h"
#include "grid/MediaGridView.h"
#include "grid/MediaListView.h"
#include "platform/UserDefaults.h"
#include "window/ContentRegionOperations.h"
#include "window/MainBrowserContentRegion.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// A region shown over the fixture's controllers. Members are built in this order: the defaults
// need the folder's path and the region needs the defaults.
struct ShownRegion {
    explicit ShownRegion(EditFixture &window)
        : region(window.controllers, ContentRegionOperations::inert(), standardBrowserContentViews(), defaults)
    {
        region.resize(900, 600);
        region.show();
    }
    // The turn in which the region evaluates, then a paint.
    void paint()
    {
        QCoreApplication::processEvents();
        QImage image(region.size(), QImage::Format_ARGB32_Premultiplied);
        region.render(&image);
    }
    // Looked up at each call; the region's item view must be a BrowserRowContentView.
    BrowserRowContentView &rows() { return *dynamic_cast<BrowserRowContentView *>(region.itemView()); }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainBrowserContentRegion region;
};

// Points into the given vector, so it holds only until those items change; null when no item has
// the ID.
const BrowserItem *shownItem(const std::vector<BrowserItem> &items, const Uuid &id)
{
    for (const BrowserItem &item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

TEST(EditDisplay, TheGridAndTheListShowTheEditAndItsUndoAtTheNextPaint)
{
    EditFixture window(4);
    ShownRegion shown(window);
    // A paint before the edit, so the views already hold the old items and have to take the new
    // ones.
    shown.paint();
    const Uuid id = window.item(2).id;
    window.select({2});

    // Two edits and a single paint: both must show together, and each is an undo step of its own,
    // hence the two undos below.
    window.edit().fields().setRating(4);
    window.edit().orientation().rotateSelected(90);
    shown.paint();
    ASSERT_TRUE(shown.rows().collectionGrid());
    const BrowserItem *inGrid = shownItem(shown.rows().collectionGrid()->controller().state().itemsInput.items(), id);
    ASSERT_TRUE(inGrid);
    EXPECT_EQ(inGrid->rating, 4);
    EXPECT_EQ(inGrid->rotationDegrees, 90);

    window.browser().setViewMode(BrowserViewMode::list);
    shown.paint();
    ASSERT_TRUE(shown.rows().list());
    const BrowserItem *inList = shownItem(shown.rows().list()->listModel().items(), id);
    ASSERT_TRUE(inList);
    EXPECT_EQ(inList->rating, 4);

    window.undo.undo();
    window.undo.undo();
    shown.paint();
    // Looked up again, because the earlier pointer may refer to items the list has since replaced.
    inList = shownItem(shown.rows().list()->listModel().items(), id);
    ASSERT_TRUE(inList);
    EXPECT_EQ(inList->rating, 0);
    EXPECT_EQ(inList->rotationDegrees, 0);
}

} // namespace
} // namespace pondlark
