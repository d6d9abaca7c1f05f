#include "preview/ThumbnailImageView.h"
#include "preview/ThumbnailView.h"

#include "appearance/AppPalette.h"
#include "grid/BrowserItemDragPreview.h"
#include "support/RecordingDiagnostics.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

using namespace pondlark;

namespace {

// The id is new on each call, so tests that expect a cache hit must reuse one item rather than
// make it again by name.
BrowserItem item(const QString &name)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = name;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/media/") + name);
    return item;
}

// Of a catalog whose originals were checked, unless said otherwise.
ThumbnailViewInputs cell(const QString &name, double size, bool showsFileNames, bool checked = true)
{
    ThumbnailViewInputs inputs;
    inputs.item = item(name);
    inputs.thumbnailSize = size;
    inputs.showsFileNames = showsFileNames;
    inputs.isOriginalChecked = checked;
    return inputs;
}

TEST(ThumbnailView, CaptionRowsFollowNamesFieldsAndSize)
{
    const ThumbnailViewInputs bare = cell("a.jpg", 160, false);
    // The width is 160 plus 6 on both sides; the height is three quarters of 160, 120, plus the
    // same 12.
    EXPECT_EQ(ThumbnailView::naturalSize(bare), QSize(172, 132)) << "the thumbnail block alone, padded by 6";

    ThumbnailViewInputs missing = cell("a.jpg", 160, true);
    missing.isMissingOriginal = true;
    EXPECT_TRUE(ThumbnailView::showsStatusLine(missing));
    EXPECT_EQ(missing.item.statusDetailText(true), "Original missing");
    // Names are still on and the original is still missing; the smaller size alone takes the
    // status line away.
    missing.thumbnailSize = 120;
    EXPECT_FALSE(ThumbnailView::showsStatusLine(missing));

    ThumbnailViewInputs empty = cell("a.jpg", 160, true);
    empty.metadataFields = {BrowserMetadataField::rating, BrowserMetadataField::keywords};
    EXPECT_TRUE(ThumbnailView::metadataLines(empty).isEmpty()) << "rating 0 and no keywords give no lines";
    EXPECT_TRUE(ThumbnailView::showsStatusLine(empty));
    // A field with a value takes the place of the status line, so the caption does not carry both.
    empty.item.rating = 3;
    EXPECT_EQ(ThumbnailView::metadataLines(empty), QStringList{"Rating: 3"});
    EXPECT_FALSE(ThumbnailView::showsStatusLine(empty));
    // The tallest height is computed from the number of fields, two here, and must hold whatever
    // lines an item really fills.
    EXPECT_LE(ThumbnailView::naturalSize(empty).height(), ThumbnailView::tallestHeight(160, true, 2));
}

TEST(ThumbnailView, WidthsAndWellHeights)
{
    ThumbnailViewInputs wide = cell("a.jpg", 200, false);
    wide.displayWidth = 300;
    // The wider display width stretches the block sideways, while the height still follows the
    // thumbnail size: three quarters of 200.
    EXPECT_EQ(ThumbnailView::thumbnailRect(wide), QRectF(6, 6, 300, 150));
    EXPECT_EQ(ThumbnailView::naturalSize(wide).width(), 312);
    wide.displayWidth = 100;
    EXPECT_EQ(ThumbnailView::thumbnailRect(wide).width(), 200) << "a narrower display width is ignored";
    const ThumbnailViewInputs small = cell("a.jpg", 60, true);
    // Three quarters of 60 would be 45, so the height is held at a minimum of 60 here.
    EXPECT_EQ(ThumbnailView::thumbnailRect(small).height(), 60);

    BrowserItem found = item("a.jpg");
    found.originalStatus = BrowserItemOriginalStatus::available;
    ThumbnailViewInputs foundCell;
    // The item says its original is available, but the cell has not been told of a check, so the
    // text may not claim that it was found.
    foundCell.item = found;
    EXPECT_EQ(ThumbnailView::helpText(foundCell), "Imported file") << "no check has run yet";
    EXPECT_FALSE(ThumbnailView::showsStatusLine(cell("a.jpg", 160, true, false)));
    foundCell.isOriginalChecked = true;
    EXPECT_EQ(ThumbnailView::helpText(foundCell), "Imported file\nOriginal found");
}

TEST(ThumbnailImageView, RequestsFollowTheItemAndTheSizeBucket)
{
    BrowserItem movie = item("clip.mov");
    movie.originalStatus = BrowserItemOriginalStatus::available;
    const auto request = thumbnailImageRequest(movie, 160, true, thumbnailPrefersOriginalFile(movie, true));
    EXPECT_TRUE(request.prefersOriginalFile);
    EXPECT_TRUE(request.originalFileIsAvailable);
    EXPECT_EQ(request.loadDelayNanoseconds(), 80'000'000u);
    EXPECT_EQ(request.sourceDisplayName, "clip.mov");
    EXPECT_FALSE(thumbnailPrefersOriginalFile(movie, false));
    // Equal keys let cells of slightly different sizes share one cached image instead of decoding
    // it again.
    EXPECT_EQ(thumbnailImageRequest(movie, 150, true, true).memoryCacheKey(), request.memoryCacheKey())
        << "150 and 160 points share the 240-pixel bucket";
    // Even a tiny cell asks for 180 pixels.
    EXPECT_EQ(thumbnailImageRequest(movie, 44, false, false).maxPixelSize, 180);
}

TEST(ThumbnailImageView, ShowsTheLoadedImageAndKeepsThePlaceholderOnFailure)
{
    ThumbnailViewportPriority viewport;
    const BrowserItem good = item("good.jpg");
    // Atomic, since the decoder sets it on the worker; declared before the loader, so it outlives
    // the decoder that refers to it.
    std::atomic<bool> badDecoded = false;
    ThumbnailImageLoader loader(1, viewport, [&](const ThumbnailImageRequest &request) -> std::optional<QImage> {
        // Set before the decoder returns, so it shows that decoding began, not that the failure
        // has reached the view.
        if (request.sourceDisplayName == "bad.jpg")
            badDecoded = true;
        if (!request.sourceDisplayName.startsWith("good"))
            return std::nullopt;
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    });
    ThumbnailImageView view(nullptr, &loader);
    view.setItem(good, 160, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.slot().currentImage().has_value(); },
                                pondlark::testing::eventTimeoutMilliseconds));

    view.setItem(item("bad.jpg"), 160, true);
    // Checked before the event loop runs again, so the image must be dropped by setItem itself and
    // not by the failed load.
    EXPECT_FALSE(view.slot().currentImage()) << "a new key drops the old item's image";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return badDecoded.load(); }, pondlark::testing::eventTimeoutMilliseconds));
    // The one worker answers in order, so once a later load has come back the failed one has too.
    ThumbnailImageView later(nullptr, &loader);
    later.setItem(item("good-later.jpg"), 160, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.slot().currentImage().has_value(); },
                                pondlark::testing::eventTimeoutMilliseconds));
    EXPECT_FALSE(view.slot().currentImage());
}

TEST(ThumbnailView, TheMissingOriginalMarkReadsWhiteOnItsRedDiscAndIsLabelled)
{
    // The two sizes fall on either side of the limits for the mark: 220 gets a disc of 22 with an
    // inset of 5, and 139, just under 140, gets 15 and 3.
    for (const double size : {220.0, 139.0}) {
        ThumbnailViewInputs inputs = cell("gone.jpg", size, false);
        inputs.isMissingOriginal = true;
        const QSize cellSize = ThumbnailView::naturalSize(inputs);
        QImage image(cellSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ThumbnailView::paintCell(painter, cellSize, inputs, QPalette());
        painter.end();
        const QRectF block = ThumbnailView::thumbnailRect(inputs);
        const double side = size >= 220 ? 22 : 15, inset = size >= 140 ? 5 : 3;
        // The mark sits in the top right corner. At 220 the block runs from 6 to 226, so the
        // centre is at x 226 - 5 - 11 = 210 and y 6 + 5 + 11 = 22.
        const QPointF centre(block.right() - inset - side / 2, block.top() + inset + side / 2);
        EXPECT_EQ(image.pixelColor(centre.toPoint()), QColor(Qt::white)) << size << ": the cross shows white";
        // The middle of the block shows the bare well colour, as no image is painted.
        EXPECT_EQ(image.pixel(block.center().toPoint()), AppPalette::well().resolve(QPalette()).rgb())
            << size << ": only the corner carries the mark";
    }

    ThumbnailView view;
    ThumbnailViewInputs inputs = cell("gone.jpg", 160, true);
    inputs.isMissingOriginal = true;
    view.setInputs(inputs);
    EXPECT_EQ(view.accessibleName(), "gone.jpg");
    EXPECT_EQ(view.accessibleDescription(), "Original missing from disk");
    inputs.isMissingOriginal = false;
    // The same view is reused, so the description has to be cleared when the original is back, not
    // just set when it is missing.
    view.setInputs(inputs);
    EXPECT_TRUE(view.accessibleDescription().isEmpty());
}

TEST(ThumbnailImageView, EachAppliedImageIsTimedUnderTheWayItWasFound)
{
    pondlark::testing::RecordingDiagnostics diagnostics;
    // Recording is switched on before the first view exists, so that its load is counted.
    diagnostics.setEnabled(true);
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport, [](const ThumbnailImageRequest &request) -> std::optional<QImage> {
        // The image is as wide as the request, so its width later tells which bucket was loaded.
        QImage image(request.maxPixelSize, request.maxPixelSize * 3 / 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    });
    const BrowserItem picture = item("harbour.jpg");
    const auto count = [&](const char *name) { return diagnostics.details(QLatin1String(name)).size(); };

    ThumbnailImageView first(nullptr, &loader);
    first.setItem(picture, 160, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("thumbnail.gridApply.loaded") == 1; },
                                pondlark::testing::eventTimeoutMilliseconds));
    EXPECT_EQ(count("thumbnail.gridApply.cached"), 0);

    // Another cell of the same bucket finds the exact size in memory and does not load.
    ThumbnailImageView second(nullptr, &loader);
    second.setItem(picture, 150, true);
    // No waiting here: a cached image must be applied within setItem. The one call leaves two
    // records, one from the change handler and one from the lookup that follows.
    EXPECT_EQ(count("thumbnail.gridApply.changedCached"), 1) << "the change handler shows the cached image";
    EXPECT_EQ(count("thumbnail.gridApply.cached"), 1);

    // A larger bucket shows the smaller image at once, then loads its own.
    second.setItem(picture, 400, true);
    EXPECT_EQ(count("thumbnail.gridApply.changedCached"), 2);
    EXPECT_EQ(count("thumbnail.gridApply.fallback"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("thumbnail.gridApply.loaded") == 2; },
                                pondlark::testing::eventTimeoutMilliseconds));
    // The width proves that the fallback was replaced by the image of the larger bucket.
    EXPECT_EQ(second.slot().currentImage()->width(), thumbnailPixelSizeBucket(400));
    EXPECT_TRUE(diagnostics.details("thumbnail.gridApply").isEmpty()) << "no record goes unnamed";
}

TEST(BrowserItemDragPreview, TheBadgeShowsOnlyForMoreThanOneItem)
{
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); });
    // The point lies near the right edge of the 82 × 64 picture, where the badge is drawn when
    // there is one.
    const QPoint badge(80, 8);
    const BrowserItemDragPreview single{item("a.jpg"), 1, false};
    // Fully transparent, so a single item has neither badge nor backdrop at that point.
    EXPECT_EQ(single.render(false, 1, &loader).pixelColor(badge).alpha(), 0);
    const BrowserItemDragPreview many{item("a.jpg"), 1234, false};
    const QImage light = many.render(false, 1, &loader);
    EXPECT_EQ(light.size(), QSize(82, 64));
    EXPECT_LT(light.pixelColor(badge).lightness(), 40) << "a black capsule in the light appearance";
    EXPECT_GT(many.render(true, 1, &loader).pixelColor(badge).lightness(), 200) << "a light capsule in the dark";
    // The point is the middle of the picture; with nothing decoded, the backdrop shows there as a
    // grey of about 52 of 255.
    EXPECT_EQ(single.render(true, 1, &loader).pixel(41, 32), QColor::fromRgbF(0.205f, 0.205f, 0.205f).rgb())
        << "the dark backdrop without an image";
}

} // namespace
