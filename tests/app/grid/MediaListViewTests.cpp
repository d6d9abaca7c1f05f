/*
 * Checks the media list from its plain rules up to the live widget: columns and cell texts, how
 * row tops choose the anchor and the thumbnail demand, and how clicks, drags, menus and scroll
 * targets behave. Most widget tests use ListFixture, which plays the window: the view calls a
 * binding, the binding changes `inputs`, and the view learns of it when `update()` passes `inputs`
 * back. Between those two steps the window is ahead of the view, and some tests rely on that. Work
 * left for the event loop, such as clearing a scroll target, shows after `processEvents()`.
 */
#include "grid/MediaListView.h"

#include "BrowserRowTestItems.h"
#include "GridFixtures.h"
#include "metadata/MetadataSectionRows.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::testing;
using Kind = MediaListColumn::Kind;

namespace {

QStringList titles(const std::vector<MediaListColumn> &columns)
{
    QStringList result;
    for (const auto &column : columns)
        result << column.title;
    return result;
}

TEST(MediaListColumns, FixedFieldsAreNeverListedTwice)
{
    using F = BrowserMetadataField;
    // Rating and dimensions already have fixed columns (Rating and Size), so asking for them adds
    // nothing; keywords goes in at index 4, between Label and Size.
    EXPECT_EQ(titles(MediaListColumns::columns({F::rating, F::keywords, F::dimensions}, true)),
              (QStringList{"File Name", "Type", "Rating", "Label", "Keywords", "Size", "Path"}));
    // A requested path is not held back by the fixed Path column, so that title appears twice.
    // Passing false hides file names, and the first column reads Item.
    const auto extra = MediaListColumns::columns({F::path, F::fileSize}, false);
    EXPECT_EQ(titles(extra), (QStringList{"Item", "Type", "Rating", "Label", "Path", "File Size", "Size", "Path"}));
    EXPECT_EQ(extra[4].width, 190);
    EXPECT_EQ(extra[5].width, 112);
    EXPECT_EQ(extra[6].sortKey, BrowserSortKey::fileSize) << "Size sorts by file size";
    EXPECT_FALSE(extra.back().width.has_value()) << "Path takes the width left";

    // Every field: its title, sort key and width, and the three fixed ones left out.
    const std::vector<std::tuple<F, double, BrowserSortKey>> table{
        {F::date, 150, BrowserSortKey::date},           {F::captureDate, 150, BrowserSortKey::captureDate},
        {F::createdDate, 150, BrowserSortKey::createdDate}, {F::modifiedDate, 150, BrowserSortKey::modifiedDate},
        {F::fileSize, 112, BrowserSortKey::fileSize},   {F::keywords, 190, BrowserSortKey::keyword},
        {F::catalogSets, 190, BrowserSortKey::catalogSet}, {F::originalStatus, 132, BrowserSortKey::originalStatus},
        {F::volume, 120, BrowserSortKey::volume},       {F::camera, 150, BrowserSortKey::camera},
        {F::creator, 150, BrowserSortKey::creator},     {F::software, 150, BrowserSortKey::software},
        {F::aiGenerator, 150, BrowserSortKey::aiGenerator}, {F::path, 190, BrowserSortKey::path}};
    for (const auto &[field, width, key] : table) {
        const auto columns = MediaListColumns::columns({field}, true);
        ASSERT_EQ(columns.size(), 7u) << displayTitle(field).toStdString();
        EXPECT_EQ(columns[4].title, displayTitle(field));
        EXPECT_EQ(columns[4].width, width);
        EXPECT_EQ(columns[4].sortKey, key);
    }
    for (F fixed : {F::rating, F::label, F::dimensions})
        EXPECT_EQ(MediaListColumns::columns({fixed}, true).size(), 6u);
}

TEST(MediaListColumns, CellTextsFillEveryColumn)
{
    BrowserItem item = rowTestItem(1);
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/trip/a.jpg"));
    const auto columns = MediaListColumns::columns({BrowserMetadataField::keywords}, true);
    const BrowserMetadataDateFormat format;
    EXPECT_EQ(MediaListColumns::cellText(columns[2], item, true, format), "-") << "rating 0";
    item.rating = 4;
    EXPECT_EQ(MediaListColumns::cellText(columns[2], item, true, format), "4");
    EXPECT_EQ(MediaListColumns::cellText(columns[4], item, true, format), "-") << "no keywords";
    EXPECT_EQ(MediaListColumns::cellText(columns[0], item, true, format), item.title);
    EXPECT_EQ(MediaListColumns::cellText(columns[0], item, false, format), "");
    EXPECT_EQ(MediaListColumns::pathText(item, true), "/photos/trip/a.jpg");
    EXPECT_EQ(MediaListColumns::pathText(item, false), "/photos/trip") << "the folder while names are hidden";

    // With no file URL the path text falls back to the subtitle. Once metadata brings a source
    // path, that is used, with the same cut to the folder while names are hidden: /old/place/b.jpg
    // becomes /old/place.
    BrowserItem bare = rowTestItem(2);
    bare.subtitle = QStringLiteral("from elsewhere");
    EXPECT_EQ(MediaListColumns::pathText(bare, true), "from elsewhere");
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/old/place/b.jpg");
    bare.metadata = metadata;
    EXPECT_EQ(MediaListColumns::pathText(bare, false), "/old/place");
}

TEST(MediaListScrolling, AnchorAndDemandFollowTheRowTops)
{
    const Uuid a = rowTestID(1), b = rowTestID(2), c = rowTestID(3);
    // An entry is a row's id, top and bottom, measured from the viewport's top. The smallest top
    // that is not negative wins, so b at 16 beats a, although a is still partly in view. With
    // negative tops alone, the greatest wins.
    EXPECT_EQ(MediaListScrolling::anchorCandidate({{a, -20, 16}, {b, 16, 52}, {c, 52, 88}}), b);
    EXPECT_EQ(MediaListScrolling::anchorCandidate({{a, -300, -264}, {b, -40, -4}}), b) << "nearest above";
    EXPECT_EQ(MediaListScrolling::anchorCandidate({{a, 10, 46}, {b, 10, 46}}), a) << "the first of equal tops";
    EXPECT_EQ(MediaListScrolling::anchorCandidate({}), std::nullopt);

    // Rows a little outside a viewport 600 high count as nearby. The row starting at 650 and the
    // one ending at -50 miss the edge by 50 and are taken; the other two miss it by 80 and are
    // not.
    const auto margins = MediaListScrolling::viewportDemand(
        {{a, 650, 686}, {b, 680, 716}, {c, -86, -50}, {rowTestID(4), -116, -80}}, 600);
    EXPECT_TRUE(margins.visible.empty());
    EXPECT_EQ(margins.nearby.size(), 2u);
    EXPECT_EQ(margins.nearby[0], QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(a.bytes().data()), 16)));

    // Visible ids come out from top to bottom, not in input order: tops 200, 0 and 100 give b, c,
    // a.
    const auto order = MediaListScrolling::viewportDemand({{a, 200, 236}, {b, 0, 36}, {c, 100, 136}}, 600);
    ASSERT_EQ(order.visible.size(), 3u);
    EXPECT_EQ(order.visible[0].toRfc4122(), QByteArray(reinterpret_cast<const char *>(b.bytes().data()), 16));
    EXPECT_EQ(order.visible[2].toRfc4122(), QByteArray(reinterpret_cast<const char *>(a.bytes().data()), 16));
}

TEST(VisibleAnchorThrottle, DropsAChangeWithinTheInterval)
{
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    int reads = 0;
    VisibleAnchorThrottle throttle(std::chrono::milliseconds(80), [&] {
        ++reads;
        return now;
    });
    EXPECT_TRUE(throttle.admit(std::nullopt, rowTestID(1)));
    now += std::chrono::milliseconds(50);
    EXPECT_FALSE(throttle.admit(rowTestID(1), rowTestID(2))) << "0.05 s later: dropped";
    EXPECT_FALSE(throttle.admit(rowTestID(1), rowTestID(1)));
    EXPECT_EQ(reads, 2) << "an unchanged anchor reads no clock";
    // Now 80 ms after the admitted change, which is just enough. The drop at 50 ms must not
    // restart the interval, or only 30 ms would have passed and this change would be dropped too.
    now += std::chrono::milliseconds(30);
    EXPECT_TRUE(throttle.admit(rowTestID(1), rowTestID(2)));
}

// A list in a window of its own, with the window's bindings looped back into its inputs.
struct ListFixture {
    // Declared before the loader and the view, which are built on it; members are destroyed in
    // reverse order, so it outlives both.
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader{1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); }};
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The view gets its time from `now`, which stands still until a test adds to it, so throttling
    // does not depend on how fast the machine runs.
    MediaListView view{nullptr, &loader, &viewport, [this] { return now; }};
    // The window's side of the state. Bindings change it at once; the view goes on with what it
    // was last given until `update()`.
    MediaListInputs inputs;
    std::vector<std::string> writes;
    std::vector<MediaListInputs> sortWrites;
    // The drag starter keeps the mime data it is handed, so the fixture owns these pointers and
    // its destructor deletes them.
    std::vector<std::pair<QMimeData *, QImage>> drags;
    int previews = 0;

    // Bindings and actions are in place before the first `setInputs`, and the size is set before
    // the view is shown. The closing `processEvents` runs what showing it has queued, so a test
    // starts from a settled view.
    explicit ListFixture(int count = 20)
    {
        setItems(rowTestItems(count));
        MediaListBindings bindings;
        bindings.selection.onSelectedItemID = [this](const std::optional<Uuid> &id) {
            writes.push_back("P");
            inputs.state.selectedItemID = id;
        };
        bindings.selection.onSelectedItemIDs = [this](const std::unordered_set<Uuid> &ids) {
            writes.push_back("S" + std::to_string(ids.size()));
            inputs.state.selectedItemIDs = ids;
        };
        bindings.selection.onSelectionAnchorItemID = [this](const std::optional<Uuid> &id) {
            writes.push_back("A");
            inputs.state.selectionAnchorItemID = id;
        };
        bindings.setSortKey = [this](BrowserSortKey key) { inputs.sortKey = key; };
        bindings.setSortAscending = [this](bool ascending) { inputs.sortAscending = ascending; };
        bindings.view.setScrollTargetItemID = [this](const std::optional<Uuid> &id) { inputs.scrollTargetItemID = id; };
        // Lets the view read the window's present target, which may have moved on since the last
        // `setInputs`, so a clear that comes a turn later can leave a newer target alone.
        bindings.view.scrollTargetItemID = [this] { return inputs.scrollTargetItemID; };
        bindings.view.setVisibleAnchorItemID = [this](const std::optional<Uuid> &id) { inputs.visibleAnchorItemID = id; };
        view.setBindings(bindings);
        MediaGridActions actions;
        actions.openPreview = [this](const BrowserItem &) { ++previews; };
        view.setActions(actions);
        view.setDragStarter([this](QMimeData *data, const QImage &image) { drags.emplace_back(data, image); });
        view.resize(900, 600);
        view.setInputs(inputs);
        view.show();
        QCoreApplication::processEvents();
    }
    ~ListFixture()
    {
        for (auto &drag : drags)
            delete drag.first;
    }
    void setItems(std::vector<BrowserItem> items, std::int64_t revision = 1)
    {
        inputs.state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(std::move(items)), revision);
    }
    void update() { view.setInputs(inputs); }
    // The middle of a row 36 high, in viewport coordinates: row 7 of an unscrolled list gives y =
    // 7 * 36 + 18 = 270. The row must be in view for a click there to reach it.
    QPoint rowPoint(int row) const { return QPoint(500, row * 36 + 18 - view.verticalScrollBar()->value()); }
    // Passes the new inputs back after the click, so that a following Shift or Command click
    // starts from the selection this one made.
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rowPoint(row));
        update();
    }
    bool selected(int n) const { return inputs.state.selectedItemIDs.contains(rowTestID(n)); }
};

TEST(MediaListView, ClicksSelectLikeTheRowGrid)
{
    ListFixture list(10);
    EXPECT_EQ(list.view.focusPolicy(), Qt::NoFocus);
    // Row 7 becomes the anchor, and Shift on row 2 selects 2 to 7, six rows, without moving it.
    // Extending to 9 pivots on 7 again and replaces the old range: 7 to 9, three rows. The Command
    // click then takes 8 out.
    list.click(7);
    list.click(2, Qt::ShiftModifier);
    EXPECT_EQ(list.inputs.state.selectedItemIDs.size(), 6u);
    EXPECT_EQ(list.inputs.state.selectionAnchorItemID, rowTestID(7));
    list.click(9, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(list.inputs.state.selectedItemIDs.size(), 3u) << "Command-Shift extends like Shift";
    list.click(8, Qt::ControlModifier);
    EXPECT_FALSE(list.selected(8));
    QTest::mouseClick(list.view.viewport(), Qt::RightButton, {}, list.rowPoint(3));
    EXPECT_FALSE(list.selected(3)) << "a right press never selects";

    list.writes.clear();
    // Ten rows of 36 end at 360, so y = 590 hits no row.
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, QPoint(300, 590));
    list.update();
    EXPECT_TRUE(list.inputs.state.selectedItemIDs.empty()) << "below the last row";
    EXPECT_EQ(list.writes, (std::vector<std::string>{"P", "S0", "A"}));

    list.writes.clear();
    QTest::mouseDClick(list.view.viewport(), Qt::LeftButton, {}, list.rowPoint(4));
    EXPECT_EQ(list.previews, 1);
    EXPECT_TRUE(list.selected(4));
    EXPECT_EQ(list.inputs.state.selectedItemIDs.size(), 1u);
    // A burst's first click may select before the double click opens the row: the end state is the same.
    ASSERT_GE(list.writes.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(list.writes.end() - 3, list.writes.end()),
              (std::vector<std::string>{"P", "S1", "A"}));
}

TEST(MediaListView, HeaderClicksToggleTheSortOnlyWhenSortingIsAllowed)
{
    ListFixture list;
    list.inputs.sortKey = BrowserSortKey::fileName;
    list.update();
    // The same key again reverses the direction. The rating call after it has to write ascending
    // itself, because `inputs` holds descending by then.
    list.view.toggleSort(BrowserSortKey::fileName);
    EXPECT_FALSE(list.inputs.sortAscending);
    list.view.toggleSort(BrowserSortKey::rating);
    EXPECT_EQ(list.inputs.sortKey, BrowserSortKey::rating);
    EXPECT_TRUE(list.inputs.sortAscending);
    EXPECT_FALSE(list.view.isSortingEnabled());

    // With sorting barred, even a direct `toggleSort` call has no effect, so key and direction
    // keep the values from the rating call.
    list.inputs.canSort = false;
    list.update();
    EXPECT_FALSE(list.view.header().sectionsClickable());
    list.view.toggleSort(BrowserSortKey::path);
    EXPECT_EQ(list.inputs.sortKey, BrowserSortKey::rating);
    EXPECT_TRUE(list.inputs.sortAscending);
}

TEST(MediaListView, ColumnsChangeByResetAndSelectionOnlyRepaints)
{
    ListFixture list;
    // Created after the fixture has loaded its items, so it counts just the changes below. A reset
    // makes an attached view throw away its state for the rows, which a mere change of selection
    // must not cause.
    QSignalSpy resets(&list.view.listModel(), &QAbstractItemModel::modelReset);
    list.inputs.state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1)};
    list.update();
    EXPECT_EQ(resets.count(), 0);
    list.inputs.state.visibleMetadataFields = {BrowserMetadataField::camera};
    list.update();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(list.view.listModel().columnCount(), 7);
    EXPECT_EQ(list.view.columnWidth(4), 150);
    EXPECT_EQ(list.view.columnWidth(0), 320);
    EXPECT_EQ(list.view.horizontalHeader()->height(), 28);
    EXPECT_EQ(list.view.rowHeight(0), 36);
}

TEST(MediaListView, DragsCarryTheSelectionAndTheBadgeCountsWhatIsCarried)
{
    ListFixture list;
    // The fixture shows ids 0 to 19, so 500 is selected but not shown, and the drag carries two of
    // the three.
    list.inputs.state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1), rowTestID(2), rowTestID(500)};
    list.update();
    QTest::mousePress(list.view.viewport(), Qt::LeftButton, {}, list.rowPoint(2));
    QTest::mouseMove(list.view.viewport(), list.rowPoint(2) + QPoint(10, 0));
    ASSERT_EQ(list.drags.size(), 1u);
    EXPECT_EQ(list.drags[0].first->property("suggestedName").toString(), "2 selected items");
    QTest::mouseRelease(list.view.viewport(), Qt::LeftButton, {}, list.rowPoint(2) + QPoint(10, 0));
    EXPECT_EQ(list.inputs.state.selectedItemIDs.size(), 3u) << "a drag is no click";
}

TEST(MediaListView, OnlyRowsNearTheViewportAreBuiltAndAFarTargetIsCentred)
{
    ListFixture list(100000);
    const auto rows = list.view.builtRows();
    // A viewport under 600 high shows about 16 rows of 36. The bound leaves room for some beyond
    // its edges, but not for work that grows with the 100000 items.
    EXPECT_LT(rows.size(), 30u);
    list.inputs.scrollTargetItemID = rowTestID(50000);
    list.update();
    const int height = list.view.viewport()->height();
    // Row 50000 starts at 1800000 and has its middle at 1800018; taking off half the viewport
    // centres it. A height of 572 would give 1799732.
    EXPECT_EQ(list.view.verticalScrollBar()->value(), 50000 * 36 + 18 - height / 2);
    EXPECT_EQ(list.inputs.scrollTargetItemID, rowTestID(50000)) << "cleared on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(list.inputs.scrollTargetItemID, std::nullopt);

    // The report of the rows after the scroll: anchor and demand.
    list.now += std::chrono::seconds(1);
    // This puts the top of row 1000 exactly at 0, which makes it the anchor. Time was moved on
    // first so that the change is not dropped as coming too soon after the last one.
    list.view.verticalScrollBar()->setValue(36 * 1000);
    EXPECT_EQ(list.inputs.visibleAnchorItemID, rowTestID(1000));
    const auto snapshot = list.viewport.snapshot();
    ASSERT_FALSE(snapshot.visible.empty());
    // Adding 35 before dividing by 36 rounds up, so a partly shown last row counts: a height of
    // 572 gives 607 / 36 = 16.
    EXPECT_EQ(snapshot.visible.size(), static_cast<std::size_t>((height + 35) / 36));
    list.view.withdrawViewportDemand();
    EXPECT_TRUE(list.viewport.snapshot().visible.empty());

    // Ids here end at 99999. A target that matches no row is cleared as well, or it would stay
    // pending in the window.
    list.inputs.scrollTargetItemID = rowTestID(999999);
    list.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.inputs.scrollTargetItemID, std::nullopt) << "not a row: no scroll, still cleared";
}

TEST(MediaListView, ATargetTheWindowMovedOnToBeforeTheClearingIsStillScrolledTo)
{
    ListFixture list(1000);
    const int height = list.view.viewport()->height();
    list.inputs.scrollTargetItemID = rowTestID(500);
    list.update();
    // The next key move reaches the window before the list is given it.
    list.inputs.scrollTargetItemID = rowTestID(600);
    // The clear left over from row 500 runs now and finds 600 in its place. Clearing regardless
    // would lose the newer target before the list had scrolled to it.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.inputs.scrollTargetItemID, rowTestID(600));
    list.update();
    EXPECT_EQ(list.view.verticalScrollBar()->value(), 600 * 36 + 18 - height / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.inputs.scrollTargetItemID, std::nullopt);
}

TEST(MediaListView, TheMenuCountsEverySelectedIDAndHasNoExport)
{
    ListFixture list;
    // Of these two just row 1 is shown, yet the menu says Pathnames in the plural, because it
    // counts selected ids.
    list.inputs.state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1), rowTestID(500)};
    list.update();
    std::unique_ptr<QMenu> menu(list.view.itemContextMenu(1));
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("Copy Pathnames"));
    EXPECT_FALSE(texts.contains(QStringLiteral("Export Media\u2026")));
    // The rows end at 19, so there is no item to build a menu for.
    EXPECT_EQ(list.view.itemContextMenu(99), nullptr);
}

} // namespace

namespace {

TEST(MediaListView, TwoListsPostTheirOwnDemands)
{
    ListFixture first(10);
    MediaListView second(nullptr, &first.loader, &first.viewport);
    MediaListInputs inputs;
    inputs.state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(rowTestItems(3)), 1);
    second.resize(600, 400);
    second.setInputs(inputs);
    second.show();
    QCoreApplication::processEvents();
    // Ten rows of the first list plus three of the second. Ids 0 to 2 occur in both, so the
    // demands are added list by list and not merged by id.
    EXPECT_EQ(first.viewport.snapshot().visible.size(), 13u);
    // Hiding takes back the three rows of the second list alone; if both shared one demand, the
    // first list's rows would go too.
    second.hide();
    EXPECT_EQ(first.viewport.snapshot().visible.size(), 10u) << "the first list's demand stays";
    second.show();
    EXPECT_EQ(first.viewport.snapshot().visible.size(), 13u) << "shown again, posted again";
}

} // namespace

namespace {

TEST(MediaListView, RowsScrolledPastDuringThePauseLoadNoThumbnail)
{
    ThumbnailViewportPriority viewport;
    std::atomic<int> decodes = 0;
    ThumbnailImageLoader loader(1, viewport, [&](const ThumbnailImageRequest &) {
        ++decodes;
        return std::optional<QImage>(QImage(4, 4, QImage::Format_RGB32));
    });
    MediaListView list(nullptr, &loader, &viewport);
    MediaListInputs inputs;
    std::vector<BrowserItem> items = rowTestItems(2000);
    // Gives the rows something to decode, so that a low count comes from the pause and not from
    // items without thumbnail data.
    for (BrowserItem &item : items)
        item.thumbnailData = QByteArray("x");
    inputs.state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(items), 1);
    list.resize(800, 360);
    list.setInputs(inputs);
    list.show();
    // `repaint` paints at once, so the first screen's rows start their pauses before the scroll.
    // With `update` the painting would wait for the event loop, and those rows might never be
    // drawn.
    list.viewport()->repaint();
    // Far away before the first pause is over: only the rows now in view load.
    list.verticalScrollBar()->setValue(36 * 1500);
    list.viewport()->repaint();
    // The first screen's pauses began before those of the rows now in view, and their timers run
    // in order, so once a row in view has decoded, every row scrolled past has had its turn.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return decodes.load() > 0; }, pondlark::testing::eventTimeoutMilliseconds));
    pondlark::testing::processPendingEvents();
    EXPECT_GT(decodes.load(), 0);
    // A list 360 high has room for ten rows of 36 at most, so loading the first screen as well
    // would go over the bound.
    EXPECT_LE(decodes.load(), 10) << "the first screen's rows did not load";
}

} // namespace

namespace {

// The list's Original column, the panel's Original row and a checked card say the same of an
// original that is found, offline, or read without giving a picture; a change of what the window
// knows repaints the column without a reset.
TEST(MediaListOriginalColumn, SaysWhatTheGridAndThePanelSay)
{
    // `cannotBeShown` goes with the status available: the original is there, but gave no picture.
    // The list learns this from a set of ids, the panel and the card from a flag.
    struct Case {
        const char *name;
        BrowserItemOriginalStatus status;
        bool cannotBeShown;
        const char *text;
    };
    const Case cases[] = {
        {"found", BrowserItemOriginalStatus::available, false, "Original found"},
        {"offline", BrowserItemOriginalStatus::offline, false, "Original offline"},
        {"cannot be shown", BrowserItemOriginalStatus::available, true,
         "Cannot be shown: no picture could be read from the file"},
    };
    ListFixture list(0);
    std::vector<BrowserItem> items;
    std::unordered_set<Uuid> unreadable;
    // Numbering the items by position gives them distinct ids and keeps case, item and table row
    // at the same index, which the checks below rely on.
    for (const Case &c : cases) {
        BrowserItem item = rowTestItem(int(items.size()));
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/") + item.title);
        item.originalStatus = c.status;
        if (c.cannotBeShown)
            unreadable.insert(item.id);
        items.push_back(item);
    }
    list.setItems(items);
    list.inputs.state.visibleMetadataFields = {BrowserMetadataField::originalStatus};
    list.update();
    const MediaListModel &model = list.view.listModel();
    int column = -1;
    for (std::size_t index = 0; index < model.columns().size(); ++index)
        if (model.columns()[index].field == BrowserMetadataField::originalStatus)
            column = int(index);
    ASSERT_GE(column, 0);
    const auto cell = [&](std::size_t row) {
        return model.data(model.index(int(row), column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(2), "Original found") << "nothing known yet of the picture";

    QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Items and columns stay as they are, so the model announces one `dataChanged` and the view
    // keeps its rows.
    list.inputs.state.unreadableImageItemIDs = unreadable;
    list.update();
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    for (std::size_t row = 0; row < items.size(); ++row) {
        const Case &c = cases[row];
        const BrowserItem &item = items[row];
        EXPECT_EQ(cell(row), QString::fromUtf8(c.text)) << c.name;
        const MetadataSectionRows::Rows rows = MetadataSectionRows::fileRows(item, {1, false, false, c.cannotBeShown});
        const auto original = std::find_if(rows.begin(), rows.end(),
                                           [](const MetadataSectionRows::Row &row) { return row.title == "Original"; });
        ASSERT_NE(original, rows.end());
        EXPECT_EQ(original->value, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(item.cardStatusText({false, true, c.cannotBeShown}), QString::fromUtf8(c.text)) << c.name;
    }

    // Item 0 still has the status available; being in the missing set takes precedence over it.
    list.inputs.state.missingOriginalItemIDs = std::unordered_set<Uuid>{items[0].id};
    list.update();
    EXPECT_EQ(cell(0), "Original missing") << "a scan found it gone";
}

} // namespace
