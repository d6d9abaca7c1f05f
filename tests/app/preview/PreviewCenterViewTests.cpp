/*
 * Drives the centre of the preview from the choice of content to the user's clicks. Static
 * functions are checked on plain inputs first: the content kind, the context menu and the state of
 * a full-resolution load. The fixture then shows a real view over a loader whose decoder waits at
 * a gate, so a test can look at the view while a load is pending, then let it fail or succeed.
 * Each call of apply hands the view an item, a shared zoom controller and callbacks that log their
 * names in calls, which is how the order of failures, access requests and closing is checked.
 */
#include "preview/PreviewCenterView.h"

#include "preview/BrowserItemImage.h"
#include "preview/MediaPreviewViews.h"
#include "preview/MediaScrollPanCapture.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>

using namespace pondlark;
using pondlark::testing::Gate;
using pondlark::testing::TemporaryDirectory;
using pondlark::testing::settleBackgroundWork;
using pondlark::testing::waitUntil;

namespace {

// Every call makes a new id, so two items of the same name are still different items to the view.
// The path under /media is made up; tests that need a readable file replace the URL.
BrowserItem itemNamed(const QString &name, BrowserItemOriginalStatus status = BrowserItemOriginalStatus::available)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = name;
    item.subtitle = QStringLiteral("/media/") + name;
    item.fileURL = QUrl::fromLocalFile(item.subtitle);
    item.originalStatus = status;
    return item;
}

TEST(PreviewCenterView, TheKindSwitch)
{
    using Kind = PreviewContentKind;
    // The extension picks the kind, in either case of letters, and a kind that needs the original
    // falls back to the preview image when the original may not be used. The wmv movie is the
    // exception: it is unplayable with or without access.
    struct Case {
        const char *name;
        bool canUse;
        Kind kind;
    };
    for (const Case &c : {Case{"old.wmv", false, Kind::unplayableMovie}, Case{"old.wmv", true, Kind::unplayableMovie},
                          Case{"clip.mp4", true, Kind::video}, Case{"clip.mp4", false, Kind::image},
                          Case{"song.mp3", true, Kind::audio}, Case{"song.flac", false, Kind::image},
                          Case{"Scan.PDF", true, Kind::pdf}, Case{"Scan.PDF", false, Kind::image},
                          Case{"part.stl", true, Kind::model3D}, Case{"part.stl", false, Kind::image},
                          Case{"photo.jpg", true, Kind::image}})
        EXPECT_EQ(PreviewCenterView::contentKind(itemNamed(c.name), c.canUse), c.kind) << c.name << " " << c.canUse;
    BrowserItem noFile = itemNamed("clip.mp4");
    // Without a URL there is nothing to play, so even an mp4 with access shows its image.
    noFile.fileURL.reset();
    EXPECT_EQ(PreviewCenterView::contentKind(noFile, true), Kind::image);
}

// Flattens the menu to its titles, with a dash for a separator, so that one comparison covers both
// content and order.
QStringList titles(const PreviewCenterInputs &inputs)
{
    QStringList made;
    for (const PreviewMenuEntry &entry : PreviewCenterView::contextMenuEntries(inputs))
        made << (entry.isSeparator ? QStringLiteral("-") : entry.title);
    return made;
}

TEST(PreviewCenterView, TheMenuFollowsTheOriginalAndThePresentation)
{
    PreviewCenterInputs offline;
    offline.item = itemNamed("a.jpg", BrowserItemOriginalStatus::offline);
    EXPECT_EQ(titles(offline), (QStringList{"Open", "Reveal in File Manager", "Copy Pathname", "Copy Image", "-",
                                            "Remove from Catalog"}));

    PreviewCenterInputs locked;
    locked.item = itemNamed("a.mov");
    locked.canUseOriginalFile = false;
    // The slideshow flag and the label below ask for the same entry, which must appear once. When
    // the label changes to another text further down, both entries are listed.
    locked.isInActiveSlideshow = true;
    locked.currentViewRemovalLabel = QStringLiteral("Remove from Presentation");
    EXPECT_EQ(titles(locked), (QStringList{"Open", "Reveal in File Manager", "Copy Pathname",
                                           "Grant Original Library Access...", "-", "Remove from Presentation",
                                           "Remove from Catalog", "Move Original to Trash"}));
    locked.currentViewRemovalLabel = QStringLiteral("Remove from Current View");
    EXPECT_TRUE(titles(locked).contains("Remove from Presentation"));
    EXPECT_TRUE(titles(locked).contains("Remove from Current View"));

    locked.canUseOriginalFile = true;
    EXPECT_FALSE(titles(locked).contains("Grant Original Library Access..."));
    // The inputs carry no commands, so the entries must come without an action rather than with
    // one that does nothing.
    for (const PreviewMenuEntry &entry : PreviewCenterView::contextMenuEntries(locked))
        EXPECT_FALSE(entry.action) << "no window command: " << entry.title.toStdString() << " is disabled";
}

TEST(PreviewCenterView, TheFullResolutionStates)
{
    FullResolutionLoadState state;
    state.loadStarted();
    EXPECT_TRUE(state.isLoading);
    state.loadFailed();
    // The fields are the retry revision, loading, failed and the displayed size. A failure ends
    // the loading but leaves the revision alone.
    EXPECT_EQ(state, (FullResolutionLoadState{0, false, true, std::nullopt}));
    state.retried();
    state.loadFailed();
    state.retried();
    // Each retry raises the revision by one, clears the failure and counts as loading again, so
    // two retries give 2.
    EXPECT_EQ(state, (FullResolutionLoadState{2, true, false, std::nullopt}));
    state.loadAbandoned();
    EXPECT_FALSE(state.isLoading);
    state.displayedImagePixelSize = QSizeF(10, 10);
    // A new item resets everything, the revision of 2 and the displayed size included, so nothing
    // of the old item leaks into the next.
    state.itemChanged();
    EXPECT_EQ(state, FullResolutionLoadState{});
}

// A preview over a loader whose originals decode after the gate opens, where readable.
struct PreviewFixture : ::testing::Test {
    // The order of the members matters, since they are destroyed in reverse: the view goes before
    // the loader it uses, and the loader before the gate and the flag its decoder reads through
    // this.
    ThumbnailViewportPriority viewport;
    Gate gate;
    // Atomic because the test sets it while the decoder reads it on the loader's worker.
    std::atomic<bool> readable{false};
    ThumbnailImageLoader loader{1, viewport, [this](const ThumbnailImageRequest &request) -> std::optional<QImage> {
                                    // Requests for a mere thumbnail fail at once without waiting,
                                    // so the gate holds back nothing but loads of the original.
                                    if (!request.prefersOriginalFile)
                                        return std::nullopt;
                                    gate.wait();
                                    // Read after the wait, so a test may still decide the outcome
                                    // while the load is pending.
                                    if (!readable)
                                        return std::nullopt;
                                    QImage image(400, 300, QImage::Format_RGB32);
                                    image.fill(Qt::red);
                                    return image;
                                }};
    MediaImageZoomController zoom;
    QStringList calls;
    PreviewCenterView view{nullptr, &loader};

    // The canvas gets 1000 × 750 of this, which a later test asserts; the other 68 in height go to
    // the rest of the view.
    PreviewFixture() { view.resize(1000, 818); }

    PreviewCenterInputs inputs(const BrowserItem &item, bool canUse = true)
    {
        PreviewCenterInputs made;
        made.item = item;
        made.canUseOriginalFile = canUse;
        made.zoom = &zoom;
        made.onGrantOriginalAccess = [this] { calls << "grant"; };
        made.onOriginalLoadFailed = [this] { calls << "failed"; };
        made.onClose = [this] { calls << "close"; };
        return made;
    }
};

TEST_F(PreviewFixture, AFailedOriginalShowsTheBannerAndARetryLoadsAgain)
{
    const BrowserItem item = itemNamed("a.jpg");
    view.show();
    view.apply(inputs(item));
    EXPECT_TRUE(view.isCapsuleShown());
    // The gate opens after the capsule was checked, as a closed gate guarantees that the load is
    // still pending. The flag is still false, so this load fails.
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return view.isBannerShown(); }));
    EXPECT_FALSE(view.isCapsuleShown());
    EXPECT_EQ(calls, QStringList{"failed"});

    // Set before the click, because the gate stays open and the retry may decode immediately.
    readable = true;
    view.retryButton()->click();
    EXPECT_EQ(calls.last(), "grant");
    EXPECT_EQ(view.loadState().originalLoadRevision, 1);
    EXPECT_FALSE(view.isBannerShown());
    ASSERT_TRUE(waitUntil([&] { return !view.loadState().isLoading; }));
    // A load that failed again would also stop loading; the absent banner is what tells success.
    EXPECT_FALSE(view.isBannerShown());
    EXPECT_EQ(zoom.zoom().imagePixelSize, QSizeF(400, 300)) << "without metadata the shown image's size serves";

    view.apply(inputs(itemNamed("b.jpg")));
    EXPECT_EQ(view.loadState().originalLoadRevision, 0) << "another item starts afresh";
}

// Access mends an original that cannot be opened, never one that opens and does not decode.
TEST_F(PreviewFixture, AnOriginalThatReadsButDoesNotDecodeSaysSo)
{
    TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "a.heic").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes open fine as a file, and the fixture's decoder returns nothing for them.
    file.write("no picture the decoder takes");
    file.close();
    // This local hides the fixture's flag of the same name, which stays false, so both items fail
    // to decode. They differ in one thing: this one's file can be opened.
    BrowserItem readable = itemNamed("a.heic");
    readable.fileURL = QUrl::fromLocalFile(path);
    gate.open();
    view.show();
    for (const auto &[item, text, offersAccess] :
         {std::tuple{readable, "The original can be read but could not be decoded.", false},
          std::tuple{itemNamed("b.heic"), "Full resolution needs access to originals.", true}}) {
        // Applying the second item has to clear the first one's banner, or the wait would end at
        // once on the old text.
        view.apply(inputs(item));
        ASSERT_TRUE(waitUntil([&] { return view.isBannerShown(); })) << text;
        EXPECT_EQ(view.bannerText()->text(), QString::fromUtf8(text));
        EXPECT_EQ(view.retryButton()->isVisibleTo(&view), offersAccess) << text;
    }
}

TEST_F(PreviewFixture, TheLoadingCapsuleGoesWhenTheOriginalBecomesUnusable)
{
    // The same item is applied twice, so the capsule must go because access was lost and not
    // because the item changed.
    const BrowserItem item = itemNamed("a.jpg");
    view.show();
    view.apply(inputs(item));
    ASSERT_TRUE(view.isCapsuleShown());
    view.apply(inputs(item, false));
    EXPECT_FALSE(view.isCapsuleShown()) << "the cancelled load will never answer";
    gate.open();
    // Gives a late answer of the released decoder the time to arrive, so the checks below show
    // that it is ignored rather than outstanding.
    settleBackgroundWork();
    EXPECT_FALSE(view.isCapsuleShown());
    EXPECT_FALSE(view.isBannerShown());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PreviewFixture, ARetryReopensAPDFAndANewFailureShowsTheBannerAgain)
{
    TemporaryDirectory folder;
    // Not there yet: a document that opens and does not parse offers no retry.
    const QString path = QString::fromStdString((folder / "scan.pdf").string());
    BrowserItem item = itemNamed("scan.pdf");
    item.fileURL = QUrl::fromLocalFile(path);
    view.show();
    view.apply(inputs(item));
    ASSERT_EQ(view.shownKind(), PreviewContentKind::pdf);
    ASSERT_TRUE(waitUntil([&] { return view.isBannerShown(); }));
    view.retryButton()->click();
    EXPECT_FALSE(view.isBannerShown());
    // The file is still missing, so the reopened document fails a second time. The gate stays
    // closed in this test, so the failure comes from opening the document and not from the
    // decoder.
    ASSERT_TRUE(waitUntil([&] { return view.isBannerShown(); })) << "the retry reopened the document";
    EXPECT_EQ(calls, (QStringList{"failed", "grant", "failed"}));
}

TEST_F(PreviewFixture, ClicksCloseOnlyWhenFittedAndADoubleClickZoomsAboutThePoint)
{
    BrowserItem item = itemNamed("a.jpg");
    BrowserItemMetadata metadata;
    metadata.pixelWidth = 4000;
    metadata.pixelHeight = 3000;
    item.metadata = metadata;
    view.show();
    // No original is loaded here; the metadata alone gives the zoom its image size.
    view.apply(inputs(item, false));
    PreviewImageCanvas *canvas = view.canvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(zoom.zoom().isAvailable);
    EXPECT_EQ(zoom.zoom().viewSize, QSizeF(canvas->size()));
    EXPECT_EQ(zoom.zoom().imagePixelSize, QSizeF(4000, 3000)) << "the metadata's size wins";
    ASSERT_EQ(canvas->size(), QSize(1000, 750));

    // The point is 250 right of the centre at 500. Doubling would push it to 500 from the centre,
    // so an offset of -250 holds it in place.
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(750, 375));
    // QTest sends a complete first click as part of a double click, so a pending close has to be
    // cancelled by the second.
    EXPECT_FALSE(canvas->hasPendingSingleClick()) << "a double click never closes";
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 2);
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-250, 0));
    EXPECT_TRUE(canvas->isAnimating()) << "the drawn transform eases to the new value";
    // The controller holds the new value at once while the drawing catches up, so the drawn scale
    // is checked after the animation.
    ASSERT_TRUE(waitUntil([&] { return !canvas->isAnimating(); }));
    EXPECT_DOUBLE_EQ(canvas->drawnScale(), 2);

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(500, 375));
    // A single click is held back until no second one can follow. Checking calls before that would
    // pass even if the click closed the view.
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasPendingSingleClick(); }));
    EXPECT_TRUE(calls.isEmpty()) << "a click on a zoomed image does nothing";

    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(500, 375));
    QTest::mouseMove(canvas, QPoint(600, 375));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(600, 375));
    // The drag moves 100 to the right, from -250 to -150.
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-150, 0));
    EXPECT_FALSE(canvas->hasPendingSingleClick()) << "a drag is no click";

    // Back at the fitted scale, the same click that did nothing above now closes.
    zoom.resetToFit();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(500, 375));
    ASSERT_TRUE(waitUntil([&] { return calls.contains("close"); }));

    view.hide();
    EXPECT_FALSE(zoom.zoom().isAvailable) << "leaving the media view";
    view.show();
    EXPECT_TRUE(zoom.zoom().isAvailable);
    // The scale is 1 after coming back.
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1);

    view.apply(inputs(itemNamed("clip.mp4"), false));
    EXPECT_FALSE(zoom.zoom().isAvailable) << "a movie's preview image does not zoom";
}

} // namespace
