// Screenshots of the list, the row grid's empty state and the drag preview on a virtual X display,
// kept in the build tree; the test reads the selection and the header greys off them.
#include "grid/BrowserItemDragPreview.h"
#include "grid/LegacyMediaGridView.h"
#include "grid/MediaListView.h"
#include "support/Screenshots.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

// Shows real widgets on an X display, captures them with screenshot and reads a few greys off the
// list; the row grid and the drag preview are captured without pixel checks. Both tests stop at
// once unless Qt runs on the xcb platform. Both give the thumbnail loader a function that returns
// no image, so the captures need no photo files. The made-up items fill the list, and the first of
// them also serves as the drag preview's item.
std::vector<BrowserItem> sampleItems()
{
    std::vector<BrowserItem> items;
    const QStringList names{"harbour.jpg", "market & square.CR2", "clip.mov", "notes.pdf", "song.mp3"};
    // Each run of five items shares a folder and goes once through the names: item 7 is clip.mov
    // in "trip 1" with a rating of 1.
    for (int i = 0; i < 40; ++i) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = names[i % names.size()];
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/trip %1/").arg(i / 5) + item.title);
        item.rating = i % 6;
        item.keywords = {QStringLiteral("sea"), QStringLiteral("<b>bold</b>")};
        items.push_back(item);
    }
    return items;
}

int greyAt(const QImage &image, QPoint point)
{
    // The point is in widget coordinates while the image has device pixels: at a ratio of 2, (600,
    // 14) is read at (1200, 28).
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

TEST(BrowserRowScreenshots, TheListWithASelectionAndSortedHeader)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); });
    MediaListView list(nullptr, &loader, &viewport);
    MediaListInputs inputs;
    auto items = sampleItems();
    inputs.state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(items), 1);
    inputs.state.selectedItemIDs = std::unordered_set<Uuid>{items[1].id, items[2].id};
    inputs.state.visibleMetadataFields = {BrowserMetadataField::keywords};
    inputs.sortKey = BrowserSortKey::rating;
    inputs.sortAscending = false;
    list.setInputs(inputs);
    list.resize(1200, 420);
    list.show();
    const QImage shot = screenshot(list, QStringLiteral("media-list"));
    const int header = 14;
    // With a header of 28 and rows of 36, y 82 is the middle of the second row, where the selected
    // items[1] stands, and y 46 the middle of the unselected first.
    const int selectedRow = 28 + 36 + 18;
    const int plainRow = 28 + 18;
    // The expected greys are 245, 230 and 255, so a tolerance of 3 leaves no overlap between
    // panel, selection and plain row.
    EXPECT_NEAR(greyAt(shot, QPoint(600, header)), qRound(0.96 * 255), 3) << "panel background";
    EXPECT_NEAR(greyAt(shot, QPoint(700, selectedRow)), qRound(0.9 * 255), 3) << "selected rows";
    EXPECT_NEAR(greyAt(shot, QPoint(700, plainRow)), 255, 3);
}

TEST(BrowserRowScreenshots, TheEmptyRowGridAndTheDragPreview)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); });
    LegacyMediaGridView grid(nullptr, &loader, &viewport);
    grid.resize(800, 500);
    grid.show();
    screenshot(grid, QStringLiteral("row-grid-no-images"));

    const BrowserItemDragPreview preview{sampleItems().front(), 12, false};
    for (const bool dark : {false, true}) {
        QLabel label;
        label.setPixmap(QPixmap::fromImage(preview.render(dark, 1, &loader)));
        label.setStyleSheet(dark ? QStringLiteral("background: #333") : QStringLiteral("background: #ccc"));
        label.resize(120, 100);
        label.show();
        screenshot(label, dark ? QStringLiteral("drag-preview-dark") : QStringLiteral("drag-preview-light"));
    }
}

} // namespace
} // namespace pondlark
