// Dragging presentation entries: the reorder text and its reading, what a drag carries, the card
// under the pointer, the new order of a drop and the grid and list editors' own drags and drops.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "browser/drag/BrowserItemDragRegistry.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/DragImageFolder.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "presentations/views/PresentationReorderDrag.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::entriesNamed;
using testing::GridEditor;
using testing::ListEditor;

// Builds a fixed, readable id: n is padded with zeros to the twelve digits of the last group, so 7
// ends in 000000000007. Different numbers give different ids and the same number gives the same id
// again. The parse result is dereferenced unchecked, so the pattern around the number has to stay
// a valid UUID.
Uuid idNumbered(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')).toStdString());
}

// Expected texts are built from the id's own string form, so the tests compare the encoder with
// uuidString and not with itself.
QString canonical(const Uuid &id)
{
    return QString::fromStdString(id.uuidString());
}

TEST(PresentationEntryDragPayloadTests, EncodingJoinsCanonicalIDsAndDecodingReadsThemBack)
{
    const std::vector<Uuid> ids{idNumbered(1), idNumbered(2)};
    const QString text = encodePresentationReorderEntryIDs(ids);
    // One newline stands between two ids and none follows the last. An empty list gives a text
    // that equals QString(), which a null and an empty string both do.
    EXPECT_EQ(text, canonical(ids[0]) + u'\n' + canonical(ids[1]));
    EXPECT_EQ(decodePresentationReorderEntryIDs(text), ids);
    EXPECT_EQ(encodePresentationReorderEntryIDs({}), QString());
}

TEST(PresentationEntryDragPayloadTests, DecodingSkipsWhatIsNoWholeLineUuid)
{
    const Uuid a = idNumbered(7);
    const QString upper = canonical(a);
    const QString lower = upper.toLower();
    struct Case {
        QString text;
        std::vector<Uuid> expected;
    };
    // Blank lines vanish, but a line is not trimmed: one space before or after the id, or braces
    // around it, rejects that line. A bad line does not spoil its neighbours, as the "nonsense"
    // between two ids shows, and an id given twice comes back twice. The Unicode line and
    // paragraph separators and the vertical tab end a line too. left(35) is one character short of
    // the 36 a UUID needs.
    const Case cases[] = {
        {QStringLiteral("\n\n") + upper + QStringLiteral("\r\n"), {a}},
        {lower, {a}},
        {upper + u' ', {}},
        {u' ' + upper, {}},
        {QStringLiteral("x"), {}},
        {u'{' + upper + u'}', {}},
        {upper + QStringLiteral("\r\n") + upper, {a, a}},
        {upper + QChar(0x2028) + QStringLiteral("nonsense") + QChar(0x2029) + lower + u'\v', {a, a}},
        {upper.left(35), {}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodePresentationReorderEntryIDs(c.text), c.expected) << c.text.toStdString();
}

TEST(PresentationEntryDragPayloadTests, LinesSplitAtEveryBreakAndDropEmptyPieces)
{
    // Since empty pieces are dropped, it makes no difference to the result whether "\r\n" counts
    // as one break or two, and the trailing "\n\n" adds nothing.
    EXPECT_EQ(splitIntoLines(u"a\r\nb\rc\fd\u0085e\n\n"), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(splitIntoLines(u"\r\n\n").isEmpty());
}

TEST(PresentationEntryDragPayloadTests, DragDataIsReadUnderEitherNameAndCapped)
{
    const std::vector<Uuid> ids{idNumbered(1), idNumbered(3)};
    const QByteArray bytes = encodePresentationReorderEntryIDs(ids).toUtf8();
    QMimeData mime;
    mime.setData(presentationReorderMimeType(), bytes);
    // The name is spelled out here, so changing the constant fails the test instead of passing
    // unnoticed.
    EXPECT_EQ(presentationReorderMimeType(),
              QStringLiteral("application/x-quelbrook.mirefold.presentation-reorder-item-ids"));
    EXPECT_EQ(presentationReorderEntryIDs(&mime), ids);
    QMimeData bare;
    // The bare pasteboard type used directly as a format name, with no "application/x-" in front,
    // must be read the same way.
    bare.setData(QString::fromLatin1(presentationReorderPasteboardType), bytes);
    EXPECT_EQ(presentationReorderEntryIDs(&bare), ids);

    QMimeData huge;
    // The text is still well formed: two ids followed by blank lines, which decoding would skip.
    // It is longer than the limit by exactly the length of bytes, so an empty result can come only
    // from the size cap.
    huge.setData(presentationReorderMimeType(),
                 bytes + QByteArray(presentationReorderTextByteLimit, '\n'));
    EXPECT_TRUE(presentationReorderEntryIDs(&huge).empty());
    EXPECT_TRUE(presentationReorderEntryIDs(nullptr).empty());
}

// Gives each test a drag image folder of its own inside a temporary directory and registers it
// with BrowserItemDragRegistry for the length of the test. The registry setting is static and
// takes a plain pointer, so it has to be set and cleared around each test.
class PresentationDragDataTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(temporary.isValid());
        folder = std::make_unique<DragImageFolder>(temporary.filePath(QStringLiteral("cache")));
        BrowserItemDragRegistry::setDragImageFolder(folder.get());
    }
    // Runs before the fixture's members are destroyed, so the registry lets go of the pointer
    // while the folder still exists.
    void TearDown() override { BrowserItemDragRegistry::setDragImageFolder(nullptr); }

    // Entries whose originals exist in the temporary folder.
    std::vector<PresentationBrowserItem> entriesWithOriginals(int count)
    {
        std::vector<PresentationBrowserItem> entries = entriesNamed(count);
        for (PresentationBrowserItem &entry : entries) {
            // The title serves as the file name, so entries with equal titles would share one
            // file.
            const QString path = temporary.filePath(entry.item.title);
            // The file object goes out of scope at the end of each pass, which closes the file and
            // flushes its content before a test uses the path.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("original");
            entry.item.fileURL = QUrl::fromLocalFile(path);
            entry.item.originalStatus = BrowserItemOriginalStatus::available;
        }
        return entries;
    }

    QTemporaryDir temporary;
    // Declared after the temporary directory and therefore destroyed before it, while the
    // directory is still there.
    std::unique_ptr<DragImageFolder> folder;
};

TEST_F(PresentationDragDataTests, OneFileAgainstThreeAndTheIDsInPresentationOrder)
{
    std::vector<PresentationBrowserItem> entries = entriesWithOriginals(4);
    // The last entry shows the first one's item again.
    entries[3].slideshowItem.itemID = entries[0].slideshowItem.itemID;
    // Both the catalog id and the item are copied, so two different entries now lead to the same
    // file and the same catalog item.
    entries[3].item = entries[0].item;

    std::unique_ptr<LazyMimeData> one(makePresentationDragData(entries, {entries[1].id()}));
    EXPECT_EQ(one->urls(), QList<QUrl>{*entries[1].item.fileURL});

    // Asked in another order: the drag follows the presentation.
    std::unique_ptr<LazyMimeData> three(
        makePresentationDragData(entries, {entries[3].id(), entries[0].id(), entries[2].id()}));
    // Asked for as 3, 0, 2, the entries come out as 0, 2, 3. The last URL repeats the first
    // because entry 3 shows entry 0's item: a repeated file is kept, so there is one URL for each
    // dragged entry.
    EXPECT_EQ(three->urls(), (QList<QUrl>{*entries[0].item.fileURL, *entries[2].item.fileURL,
                                          *entries[0].item.fileURL}));
    EXPECT_EQ(presentationReorderEntryIDs(three.get()),
              (std::vector<Uuid>{entries[0].id(), entries[2].id(), entries[3].id()}));
    // A second format carries the catalog item ids as a JSON array. Positions 0 and 2 hold the
    // same id here, while the reorder ids above stay distinct, since they name entries and not
    // items.
    const QJsonArray itemIDs = QJsonDocument::fromJson(three->data(itemIDsMimeType())).array();
    ASSERT_EQ(itemIDs.size(), 3);
    EXPECT_EQ(itemIDs[0].toString(), canonical(entries[0].slideshowItem.itemID));
    EXPECT_EQ(itemIDs[2].toString(), canonical(entries[0].slideshowItem.itemID));
    EXPECT_TRUE(three->hasText());
}

TEST_F(PresentationDragDataTests, ThumbnailFilesAreWrittenOnlyWhenAskedFor)
{
    std::vector<PresentationBrowserItem> entries = entriesNamed(2);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "JPG");
    for (PresentationBrowserItem &entry : entries)
        entry.item.thumbnailData = jpeg;

    std::unique_ptr<LazyMimeData> data(makePresentationDragData(entries, {entries[0].id(), entries[1].id()}));
    // Asking whether there are URLs must not create files. The check of the empty folder has to
    // stay before the call to urls(), because that call is what writes them.
    EXPECT_TRUE(data->hasUrls());
    EXPECT_TRUE(QDir(folder->path()).entryList(QDir::Files).isEmpty());
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(urls[0].toLocalFile()));
}

TEST_F(PresentationDragDataTests, AnAvailableImageOriginalStandsInForAMissingThumbnailOnlyWhenAllowed)
{
    const QString path = temporary.filePath(QStringLiteral("blue.png"));
    QImage blue(400, 300, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(path));
    BrowserItem item;
    item.title = QStringLiteral("blue.png");
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    const std::optional<QImage> image = dragThumbnailImage(item, true);
    ASSERT_TRUE(image);
    // PNG is lossless and the picture has one colour, so the exact blue survives both the file and
    // the scaling from 400 pixels down to at most 272.
    EXPECT_EQ(image->pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_LE(image->width(), 272);
    EXPECT_FALSE(dragThumbnailImage(item, false));
    // A path that is no regular file is not read.
    item.fileURL = QUrl::fromLocalFile(temporary.path());
    // The title keeps an image's extension, so the refusal comes from the path being a directory
    // and not from the name.
    item.title = QStringLiteral("folder.png");
    EXPECT_FALSE(dragThumbnailImage(item, true));
}

TEST_F(PresentationDragDataTests, TheFileItemStandsForTheEntryAndItsCatalogItem)
{
    PresentationBrowserItem entry = entriesNamed(1).front();
    // The file item takes the entry's id, not the catalog item's, so two entries of one item stay
    // apart. The catalog item is named separately: by the slideshow item's id here, and by the id
    // set on the item itself further down, which wins.
    EXPECT_EQ(presentationDragFileItem(entry).id, entry.id());
    EXPECT_EQ(presentationDragFileItem(entry).representedCatalogItemID, entry.slideshowItem.itemID);
    const Uuid represented = idNumbered(9);
    entry.item.representedCatalogItemID = represented;
    EXPECT_EQ(presentationDragFileItem(entry).representedCatalogItemID, represented);
}

// Converts a position in points to a device pixel of the image, cutting off fractions: at ratio 2,
// x = 64 reads pixel column 128.
QRgb pixelAt(const QImage &image, double x, double y, qreal ratio)
{
    return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

TEST(PresentationDragImageTests, TheBadgeSitsTwoPointsInsideTheRightEdgeAtItsPixelBounds)
{
    const qreal ratio = 2;
    const QRectF two = presentationDragBadgeRect(2);
    // The image is 88 points wide and the badge ends at 62 + 24 = 86, which leaves the two points.
    EXPECT_EQ(two, QRectF(62, 4, 24, 20));
    EXPECT_TRUE(presentationDragBadgeRect(1).isEmpty());
    // A longer number widens the badge to the left; its right edge stays at 86.
    const QRectF many = presentationDragBadgeRect(1234);
    EXPECT_GT(many.width(), 24);
    EXPECT_DOUBLE_EQ(many.right(), 86);

    // For a count of 2 the probes are at x = 64 and 84 inside the badge, 60 to its left and 87 to
    // its right, all at y = 14. The size of 176 by 136 pixels is 88 by 68 points at ratio 2.
    for (const auto &[count, badge] : {std::pair{std::int64_t(2), two}, std::pair{std::int64_t(1234), many}}) {
        const QImage image = makePresentationDragImage(nullptr, count, false, ratio).toImage();
        ASSERT_EQ(image.size(), QSize(176, 136));
        const double middle = badge.center().y();
        // Just inside both ends the badge is dark; just left of it the card is light, just right
        // of it the image is clear.
        EXPECT_LT(qRed(pixelAt(image, badge.left() + 2, middle, ratio)), 60) << count;
        EXPECT_LT(qRed(pixelAt(image, badge.right() - 2, middle, ratio)), 60) << count;
        EXPECT_GT(qRed(pixelAt(image, badge.left() - 2, middle, ratio)), 200) << count;
        EXPECT_EQ(qAlpha(pixelAt(image, badge.right() + 1, middle, ratio)), 0) << count;
    }
    const QImage single = makePresentationDragImage(nullptr, 1, false, ratio).toImage();
    // The spot that is dark with two entries shows the light card with one, so a single drag has
    // no badge drawn.
    EXPECT_GT(qRed(pixelAt(single, two.left() + 2, two.center().y(), ratio)), 200);
}

TEST(PresentationDragImageTests, AnOfflineItemWithoutThumbnailGetsThePlaceholderAndAThumbnailFillsTheWell)
{
    BrowserItem offline;
    offline.title = QStringLiteral("a.jpg");
    offline.fileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/a.jpg"));
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    // The pixel (31, 37) read below is the midpoint of the stroke, (24 + 38) / 2 and (32 + 42) /
    // 2. The one at (40, 18) lies away from it and must stay light.
    const QImage placeholder = makePresentationDragImage(&offline, 1, true, 1).toImage();
    // On the placeholder's first stroke, from (24, 32) to (38, 42) top down.
    EXPECT_LT(qRed(placeholder.pixel(31, 37)), 190);
    EXPECT_GT(qRed(placeholder.pixel(40, 18)), 220);

    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    BrowserItem withThumbnail = offline;
    withThumbnail.thumbnailData = png;
    // The last-but-one argument is false here and the thumbnail is drawn all the same: picture
    // data held by the item does not depend on its original.
    const QImage pictured = makePresentationDragImage(&withThumbnail, 1, false, 1).toImage();
    EXPECT_EQ(pictured.pixel(42, 34), qRgb(255, 0, 0));
    EXPECT_FALSE(dragThumbnailImage(offline, true));
}

TEST(PresentationReorderDropTests, TheNewOrderFollowsTheTable)
{
    const std::vector<Uuid> order{idNumbered(0), idNumbered(1), idNumbered(2), idNumbered(3), idNumbered(4)};
    const Uuid &a = order[0], &b = order[1], &c = order[2], &d = order[3], &e = order[4];
    struct Case {
        std::vector<Uuid> dragged;
        std::int64_t target;
        std::optional<std::vector<Uuid>> expected;
    };
    // The target is a gap in the old order, counted before anything is taken out, and is clamped
    // to 0 to 5. For b and d at 4, removal leaves a, c, e; two dragged entries stood before the
    // gap, so they go in at 4 - 2 = 2, giving a, c, b, d, e. They keep their presentation order
    // even when passed as d, b. There is no result when the target is itself a dragged entry, when
    // the order would not change, as with b at 2, or when no dragged id is known; unknown ids
    // beside known ones are ignored.
    const Case cases[] = {
        {{b, d}, 4, std::vector{a, c, b, d, e}},
        {{b, d}, 0, std::vector{b, d, a, c, e}},
        {{b, d}, 5, std::vector{a, c, e, b, d}},
        {{d, b}, 99, std::vector{a, c, e, b, d}},
        {{b, d}, -3, std::vector{b, d, a, c, e}},
        {{b}, 2, std::nullopt},
        {{b, d}, 1, std::nullopt},
        {{b, d}, 3, std::nullopt},
        {{idNumbered(77)}, 0, std::nullopt},
        {{idNumbered(77), e}, 0, std::vector{e, a, b, c, d}},
        {{}, 0, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reorderedEntryIDs(order, cases[i].dragged, cases[i].target), cases[i].expected) << i;
}

// A grid or list editor whose drags are caught and whose commits are recorded.
template <class Shown> struct Dragging : Shown {
    std::unique_ptr<QMimeData> dragged;
    QPixmap image;
    Qt::DropActions actions;
    std::vector<ContentViewCallbacks::IDs> commits;
    // The answer given to the view's onCommitOrder; false plays an owner that refuses the new
    // order.
    bool acceptsCommits = true;

    explicit Dragging(std::vector<PresentationBrowserItem> entries) : Shown(std::move(entries))
    {
        // Takes the place of the real drag, so startDrag returns at once and the test can go on to
        // drop by hand. The data now belongs to this object, and catching another drag frees the
        // previous one.
        this->view.setDragStarter([this](QMimeData *data, const QPixmap &pixmap, Qt::DropActions offered) {
            dragged.reset(data);
            image = pixmap;
            actions = offered;
        });
        apply();
    }
    // Hides the base's apply() so that onCommitOrder can be replaced before the callbacks reach
    // the view. The inputs point at this object's own members, so a test changes rows or selected
    // and calls this again to show the change. An order is recorded even when it is then declined.
    void apply()
    {
        this->inputs.rows = &this->rows;
        this->inputs.selectedEntryIDs = &this->selected;
        this->inputs.selectedCatalogItemIDs = &this->selectedItems;
        ContentViewCallbacks callbacks = this->recorded.make();
        callbacks.onCommitOrder = [this](const ContentViewCallbacks::IDs &order) {
            commits.push_back(order);
            return acceptsCommits;
        };
        this->view.apply(this->inputs, callbacks);
    }
};

struct DraggingEditor : Dragging<GridEditor> {
    using Dragging::Dragging;
    // A point just inside the cell's top left corner, which the grid reads as the gap before that
    // row.
    QPoint leftPartOf(int row) { return cellRect(row).topLeft() + QPoint(4, 4); }
};

TEST_F(PresentationDragDataTests, AGridDragCarriesTheSelectionOrTheUnselectedEntryAloneAndOffersCopyOnly)
{
    DraggingEditor editor(entriesWithOriginals(5));
    editor.selected = {editor.rows[1].id(), editor.rows[2].id(), editor.rows[3].id()};
    editor.apply();

    // Row 2 is in the selection, so all three selected entries travel, although the drag began on
    // just one of them.
    editor.view.startDrag(2);
    ASSERT_TRUE(editor.dragged);
    EXPECT_EQ(editor.actions, Qt::CopyAction);
    EXPECT_EQ(presentationReorderEntryIDs(editor.dragged.get()),
              (std::vector<Uuid>{editor.rows[1].id(), editor.rows[2].id(), editor.rows[3].id()}));
    EXPECT_EQ(editor.dragged->urls().size(), 3);
    EXPECT_EQ(editor.image.deviceIndependentSize(), QSizeF(88, 68));

    // Row 4 is outside the selection, so it goes alone and the selection is rewritten to match
    // what is dragged.
    editor.view.startDrag(4);
    EXPECT_EQ(presentationReorderEntryIDs(editor.dragged.get()), std::vector<Uuid>{editor.rows[4].id()});
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[4].id()});

    // Cleared first, so that the earlier drag cannot pass for one started from row 9, which does
    // not exist among five rows.
    editor.dragged.reset();
    editor.view.startDrag(9);
    EXPECT_FALSE(editor.dragged);
}

TEST(PresentationGridDropTests, PressingOnAnUnselectedCellAndMovingDragsItAlone)
{
    DraggingEditor editor(entriesNamed(5));
    editor.selected = {editor.rows[0].id(), editor.rows[1].id()};
    editor.apply();
    QWidget *viewport = editor.grid().viewport();
    const QPoint start = editor.cellRect(3).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The first move arms the drag, the next one past the distance starts it.
    QTest::mouseMove(viewport, start + QPoint(2, 0));
    QTest::mouseMove(viewport, start + QPoint(QApplication::startDragDistance() + 10, 0));
    // The drag was started by mouse events and not by a direct call, yet it ends in the same
    // catcher and must carry just the pressed entry, not the two selected before.
    ASSERT_TRUE(editor.dragged);
    EXPECT_EQ(presentationReorderEntryIDs(editor.dragged.get()), std::vector<Uuid>{editor.rows[3].id()});
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[3].id()});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
}

TEST(PresentationGridDropTests, OnlyTheEditorsOwnDragReorders)
{
    DraggingEditor editor(entriesNamed(5));
    DraggingEditor other(entriesNamed(5));
    const std::vector<PresentationBrowserItem> rows = editor.rows;
    editor.selected = {rows[1].id(), rows[3].id()};
    editor.apply();
    editor.view.startDrag(1);
    ASSERT_TRUE(editor.dragged);
    PresentationReorderCollectionView &grid = editor.grid();

    // A payload that parses is not enough.
    EXPECT_FALSE(grid.dragMovedTo(editor.dragged.get(), nullptr, editor.leftPartOf(4)));
    EXPECT_FALSE(grid.droppedAt(editor.dragged.get(), nullptr, editor.leftPartOf(4)));
    EXPECT_FALSE(grid.droppedAt(editor.dragged.get(), &other.grid(), editor.leftPartOf(4)));
    EXPECT_TRUE(editor.commits.empty());

    // Onto a dragged entry, or where nothing changes: nothing is committed.
    EXPECT_FALSE(grid.droppedAt(editor.dragged.get(), &grid, editor.leftPartOf(3)));
    EXPECT_TRUE(editor.commits.empty());

    // Moving over a valid target shows the indicator and the drop clears it. Rows 1 and 3 dropped
    // before row 4 give 0, 2, 1, 3, 4; afterwards the moved entries are selected and the last of
    // them, row 3, is the primary one.
    EXPECT_TRUE(grid.dragMovedTo(editor.dragged.get(), &grid, editor.leftPartOf(4)));
    EXPECT_FALSE(grid.dropIndicator().isEmpty());
    EXPECT_TRUE(grid.droppedAt(editor.dragged.get(), &grid, editor.leftPartOf(4)));
    EXPECT_TRUE(grid.dropIndicator().isEmpty());
    ASSERT_EQ(editor.commits.size(), 1u);
    EXPECT_EQ(editor.commits[0],
              (ContentViewCallbacks::IDs{rows[0].id(), rows[2].id(), rows[1].id(), rows[3].id(), rows[4].id()}));
    EXPECT_EQ(editor.recorded.selectedEntryIDs, (std::unordered_set<Uuid>{rows[1].id(), rows[3].id()}));
    EXPECT_EQ(editor.recorded.selectedEntryID, std::optional<Uuid>(rows[3].id()));

    // A declined commit leaves the selection as it was.
    editor.acceptsCommits = false;
    // Emptied so that the selection written by the accepted drop is not taken for a new write. The
    // drop before row 0 is a real change, so the commit is asked for and counted, but its refusal
    // makes droppedAt return false.
    editor.recorded.selectedEntryIDs.reset();
    EXPECT_FALSE(grid.droppedAt(editor.dragged.get(), &grid, editor.leftPartOf(0)));
    EXPECT_EQ(editor.commits.size(), 2u);
    EXPECT_FALSE(editor.recorded.selectedEntryIDs);
}

using DraggingList = Dragging<ListEditor>;

TEST(PresentationListDropTests, DropsLandAboveTheRowAndOnlyFromThisList)
{
    DraggingList editor(entriesNamed(5));
    DraggingEditor grid(entriesNamed(5));
    const std::vector<PresentationBrowserItem> rows = editor.rows;
    PresentationReorderTableView &table = editor.table();
    // Points four pixels inside the row's top and bottom edges, one in each half, since the half
    // under the pointer picks the gap above or below the row.
    const auto upperPartOf = [&](int row) { return editor.rowRect(row).topLeft() + QPoint(40, 4); };
    const auto lowerPartOf = [&](int row) { return editor.rowRect(row).bottomLeft() + QPoint(40, -4); };
    // The upper half of row 2 means gap 2 and the lower half gap 3. Above the first row the gap is
    // 0, and below the last it is 5, the number of rows, so both ends can be reached from outside
    // the rows.
    EXPECT_EQ(table.dropTargetAt(upperPartOf(2)), 2);
    EXPECT_EQ(table.dropTargetAt(lowerPartOf(2)), 3);
    EXPECT_EQ(table.dropTargetAt(QPoint(40, -5)), 0);
    EXPECT_EQ(table.dropTargetAt(editor.rowRect(4).bottomLeft() + QPoint(40, 60)), 5);

    editor.view.startDrag(1);
    ASSERT_TRUE(editor.dragged);
    EXPECT_EQ(editor.actions, Qt::CopyAction);
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{rows[1].id()});
    // The other editor's drag, and one from another program, are refused.
    grid.view.startDrag(0);
    ASSERT_TRUE(grid.dragged);
    EXPECT_FALSE(table.dragMovedTo(grid.dragged.get(), &grid.grid(), upperPartOf(4)));
    EXPECT_FALSE(table.droppedAt(editor.dragged.get(), nullptr, upperPartOf(4)));
    // The refusal holds the other way round as well: the grid does not take a drag that the list
    // started.
    EXPECT_FALSE(grid.grid().droppedAt(editor.dragged.get(), &table, grid.leftPartOf(4)));
    // Above the row after the dragged one: the order stays and nothing is committed.
    EXPECT_FALSE(table.droppedAt(editor.dragged.get(), &table, upperPartOf(2)));
    EXPECT_TRUE(editor.commits.empty());

    // Above row 4: a line across the top of that row, then b lands before e.
    EXPECT_TRUE(table.dragMovedTo(editor.dragged.get(), &table, upperPartOf(4)));
    // The line begins one pixel above the row's top edge, on the border between rows 3 and 4.
    EXPECT_EQ(table.dropIndicator().top(), editor.rowRect(4).top() - 1);
    EXPECT_GE(table.dropIndicator().width(), editor.rowRect(4).width());
    EXPECT_TRUE(table.droppedAt(editor.dragged.get(), &table, upperPartOf(4)));
    EXPECT_TRUE(table.dropIndicator().isEmpty());
    ASSERT_EQ(editor.commits.size(), 1u);
    // Gap 4 with one dragged entry before it becomes index 3 once that entry is taken out: 0, 2,
    // 3, 1, 4.
    EXPECT_EQ(editor.commits[0], (ContentViewCallbacks::IDs{rows[0].id(), rows[2].id(), rows[3].id(),
                                                            rows[1].id(), rows[4].id()}));
    // Below the last row: the end.
    EXPECT_TRUE(
        table.droppedAt(editor.dragged.get(), &table, editor.rowRect(4).bottomLeft() + QPoint(40, 60)));
    // The recorded commit was never put back into the editor's rows, so this drop starts again
    // from the original order and moves row 1 from its old place to the end.
    EXPECT_EQ(editor.commits.back(), (ContentViewCallbacks::IDs{rows[0].id(), rows[2].id(), rows[3].id(),
                                                                rows[4].id(), rows[1].id()}));
}

TEST(PresentationListDropTests, PressingOnAnUnselectedRowAndMovingDragsItAlone)
{
    DraggingList editor(entriesNamed(5));
    editor.selected = {editor.rows[0].id(), editor.rows[1].id()};
    editor.apply();
    QWidget *viewport = editor.table().viewport();
    const QPoint start = editor.rowRect(3).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(2, 0));
    QTest::mouseMove(viewport, start + QPoint(QApplication::startDragDistance() + 10, 0));
    ASSERT_TRUE(editor.dragged);
    EXPECT_EQ(presentationReorderEntryIDs(editor.dragged.get()), std::vector<Uuid>{editor.rows[3].id()});
    // Read from the view itself and not from the recorded callback: the two rows selected before
    // must no longer be shown as selected.
    EXPECT_EQ(editor.selectedRows(), std::vector<int>{3});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
}

} // namespace
} // namespace pondlark
