// Screenshots of the preview center on a virtual X display, in the light and the dark appearance:
// the header with its back button, the full-resolution capsule and the access banner over the
// image, a movie's player with its controls and a 3D model. The chrome's greys are read off the
// pictures.
#include "appearance/AppPalette.h"
#include "preview/MediaImageZoomController.h"
#include "preview/MediaPreviewViews.h"
#include "preview/PreviewCenterView.h"
#include "shell/PondlarkAppearance.h"
#include "support/Gate.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>

namespace pondlark {
namespace {

using testing::screenshot;
using testing::waitUntil;

int greyAt(const QImage &image, QPoint point)
{
    // Points are in the view's logical coordinates while the image holds device pixels: at a ratio
    // of 2, (450, 20) reads pixel (900, 40).
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

BrowserItem itemNamed(const QString &name, const QUrl &url)
{
    // The status is set without looking at the disk, so an item can name a file that was never
    // written, as the harbour picture does.
    BrowserItem item;
    item.id = Uuid::random();
    item.title = name;
    item.subtitle = url.toLocalFile();
    item.fileURL = url;
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

// Every region in one appearance, the screenshots named by it.
void screenshotEveryRegion(bool dark)
{
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    ThumbnailViewportPriority viewport;
    testing::Gate gate;
    // No request ever gets an image. One that prefers the original blocks first, which keeps the
    // capsule up, and its empty answer after the gate opens is the failure that brings the banner.
    // The gate is captured by reference and declared earlier, so it outlives the loader.
    ThumbnailImageLoader loader(1, viewport, [&](const ThumbnailImageRequest &request) -> std::optional<QImage> {
        if (!request.prefersOriginalFile)
            return std::nullopt;
        gate.wait();
        return std::nullopt;
    });
    // Declared before the view, which receives its address through the inputs; locals are
    // destroyed in reverse order, so the pointer stays valid as long as the view does.
    MediaImageZoomController zoom;
    PreviewCenterView view(nullptr, &loader);
    view.resize(900, 620);
    PreviewCenterInputs inputs;
    inputs.item = itemNamed("Harbour at Dusk.jpg", QUrl::fromLocalFile("/media/Harbour at Dusk.jpg"));
    inputs.canUseOriginalFile = true;
    inputs.zoom = &zoom;
    inputs.onClose = [] {};
    view.show();
    view.apply(inputs);
    ASSERT_TRUE(view.isCapsuleShown());
    const QImage loading = screenshot(view, QStringLiteral("preview-center-loading") + suffix);
    const QPalette palette = view.palette();
    // Lightness runs from 0 to 255, so 128 splits dark from light. An appearance that never
    // arrived is named here, ahead of the grey comparisons it would also upset.
    EXPECT_EQ(palette.color(QPalette::Window).lightness() < 128, dark) << "the appearance reached the view";
    EXPECT_NEAR(greyAt(loading, QPoint(450, 20)), qGray(AppPalette::canvas().resolve(dark).rgb()), 3)
        << "the header";
    EXPECT_NEAR(greyAt(loading, QPoint(450, 39)), qGray(AppPalette::hairline().resolve(dark).rgb()), 3)
        << "the line under the header";
    // Row 606 lies 14 pixels above the bottom edge of the 620 pixel high view.
    EXPECT_NEAR(greyAt(loading, QPoint(450, 606)), qGray(AppPalette::panel().resolve(dark).rgb()), 3)
        << "the path bar";
    const QPoint back = view.backButton()->mapTo(&view, view.backButton()->rect().center());
    EXPECT_EQ(view.backButton()->text(), "Grid");
    EXPECT_LT(back.x(), 80);

    gate.open();
    // The loader answers asynchronously, so the banner has to be waited for after the gate opens.
    ASSERT_TRUE(waitUntil([&] { return view.isBannerShown(); }));
    const QImage banner = screenshot(view, QStringLiteral("preview-center-banner") + suffix);
    const QPoint retry = view.retryButton()->mapTo(&view, QPoint(0, 0));
    EXPECT_GT(retry.y(), 500) << "the banner sits at the bottom";
    // The same spot is read in both pictures; a changed pixel shows that the banner was painted
    // and not just reported as shown.
    EXPECT_NE(banner.pixel(retry * banner.devicePixelRatio()), loading.pixel(retry * loading.devicePixelRatio()));

    inputs.item = itemNamed("clip.mp4", QUrl::fromLocalFile(QStringLiteral(PONDLARK_TEST_FIXTURES "/preview/clip.mp4")));
    view.apply(inputs);
    ASSERT_TRUE(view.videoView());
    QMediaPlayer *player = view.videoView()->playback().player();
    // The clip loads asynchronously, and a picture taken earlier could show a player without its
    // media.
    ASSERT_TRUE(waitUntil([&] { return player->mediaStatus() == QMediaPlayer::LoadedMedia; }));
    const QImage playerShot = screenshot(view, QStringLiteral("preview-center-player") + suffix);
    // Loading alone must not start playback.
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_FALSE(playerShot.isNull());

    testing::TemporaryDirectory folder;
    const QString modelPath = QString::fromStdString((folder / "wedge.stl").string());
    {
        // The inner scope closes the file, and so flushes it, before the view is asked to read it.
        QFile file(modelPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two triangles share the edge from the origin to (1, 0, 0), one in the plane z = 0 and
        // the other in y = 0, so the solid has some depth.
        file.write("solid w\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                   "endloop\nendfacet\nfacet normal 0 1 0\nouter loop\nvertex 0 0 0\nvertex 0 0 -1\n"
                   "vertex 1 0 0\nendloop\nendfacet\nendsolid w\n");
    }
    inputs.item = itemNamed("wedge.stl", QUrl::fromLocalFile(modelPath));
    view.apply(inputs);
    ASSERT_TRUE(view.modelView());
    ASSERT_TRUE(waitUntil([&] { return view.modelView()->finishedLoadCount() == 1; }));
    // The wait above ends when a load has finished; this checks that it ended in a scene.
    ASSERT_EQ(view.modelView()->showing(), Media3DModelView::Showing::scene);
    const QImage model = screenshot(view, QStringLiteral("preview-center-3d") + suffix);
    const QPoint corner = view.modelView()->mapTo(&view, QPoint(4, 4));
    // 0.94 of 255 is 239.7, hence 240. The point is 4 pixels inside the model view's corner, away
    // from the model.
    EXPECT_NEAR(greyAt(model, corner), 240, 2) << "the model's backdrop is white 0.94 in both appearances";
    EXPECT_TRUE(testing::drawsSomething(model));
}

TEST(PreviewCenterScreenshots, HeaderCapsuleBannerPlayerAndModelLightAndDark)
{
    // On another Qt platform plugin the pictures would come from a different backend, so the test
    // stops at once.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const bool dark : {false, true}) {
        PondlarkAppearance::apply(dark ? PondlarkAppearanceMode::dark : PondlarkAppearanceMode::light);
        screenshotEveryRegion(dark);
    }
    // The appearance applies to the whole process, so light is put back for later tests. A failed
    // ASSERT in the helper returns only from the helper, so this line is still reached.
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

} // namespace
} // namespace pondlark
