// The stage: its pixel size, the control bar's texts, what an item slide is drawn as, the
// audience stage without bar or confirmation, clicks that move the show or reach a player, and
// pictures of an image slide, the title page and the bar.
#include "slideshow/SlideshowView.h"

#include "preview/BrowserItemImage.h"
#include "preview/MediaPreviewViews.h"
#include "slideshow/SlideshowController.h"

#include "support/WaitUntil.h"

#include "SlideshowTestShows.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pondlark {
namespace {

using testing::makeShow;
using testing::RecordingLoader;
using testing::showStart;
using testing::SteppedClock;

// The result is the longer side times the largest scale, rounded up and held between 1024 and
// 8192, with a flat 2048 for a size that cannot be used.
TEST(SlideshowStage, PixelSizeOfTheStage)
{
    struct Case {
        QSizeF points;
        std::vector<double> scales;
        int pixels;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1440 × 2 gives 2880. 400 × 1 is lifted to 1024, and 5000 × 2 is cut to 8192. A zero or NaN
    // side gives 2048 whatever the scale. An empty scale list counts as 2, so 1000 becomes 2000.
    // 1000.2 × 1.5 is 1500.3 and rounds up to 1501, so the picture is never a pixel short.
    const std::vector<Case> cases{
        {{1440, 900}, {1, 2}, 2880}, {{400, 300}, {1}, 1024},      {{5000, 3000}, {2}, 8192},
        {{0, 0}, {2}, 2048},         {{nan, 100}, {1}, 2048},      {{1000, 10}, {}, 2000},
        {{1000.2, 10}, {1.5}, 1501},
    };
    for (const Case &c : cases)
        EXPECT_EQ(slideshowStagePixelSize(c.points, c.scales), c.pixels) << c.points.width();
}

TEST(SlideshowStage, ControlBarTexts)
{
    // The optionals tell "not shown" from an empty text: an item without a rating has no stars
    // text at all.
    struct Case {
        const char *name;
        std::int64_t rating;
        std::optional<ColorLabel> label;
        std::optional<QString> labelText;
        std::optional<QString> stars;
        std::optional<QString> shownLabel;
    };
    const std::vector<Case> cases{
        {"no rating, no label", 0, {}, {}, {}, {}},
        {"a rating past five shows five", 7, {}, {}, QStringLiteral("★★★★★"), {}},
        {"the label's own text wins", 2, ColorLabel::red, QStringLiteral("To print"), QStringLiteral("★★"),
         QStringLiteral("To print")},
        {"else the colour's name", 0, ColorLabel::grey, {}, {}, QStringLiteral("Gray")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock and the loader come before the show because the show's timer keeps a reference
        // to the one and its loading functions a pointer to the other. Locals are destroyed in
        // reverse order, so both outlive the show.
        SteppedClock clock;
        RecordingLoader loader;
        // Two items, starting at index 1, with a title page and loop on.
        SlideshowController::Start start = showStart({2, 1, true, true});
        start.items[1].rating = c.rating;
        start.items[1].colorLabel = c.label;
        start.items[1].labelText = c.labelText;
        auto show = makeShow(std::move(start), clock, loader);
        const SlideshowControlBarTexts texts = slideshowControlBarTexts(*show);
        EXPECT_EQ(texts.stars, c.stars);
        EXPECT_EQ(texts.label, c.shownLabel);
        // The title page counts as a slide, so two items make three positions and the item at
        // index 1 is the third.
        EXPECT_EQ(texts.position, QStringLiteral("3 / 3"));
    }

    SteppedClock clock;
    RecordingLoader loader;
    // Starting at index 0 with a title page opens on that page, not on the first item. Loop is
    // off, random and autoplay are on.
    SlideshowController::Start start = showStart({2, 0, true, false, true, true});
    // The rating belongs to the first item, so the title page must not show its stars; they appear
    // only after the step below.
    start.items[0].rating = 3;
    auto show = makeShow(std::move(start), clock, loader);
    EXPECT_EQ(slideshowControlBarTexts(*show).shown(),
              (QStringList{QStringLiteral("1 / 3"), QStringLiteral("Playing"), QStringLiteral("Random")}));
    // Both toggles flip what the start set: playing becomes paused, and loop goes from off to on.
    show->toggleAutoPlay();
    show->toggleLoop();
    // The random draw of makeShow keeps the items in order, so the slide after the title page is
    // the rated first item even in a random show.
    show->next();
    EXPECT_EQ(slideshowControlBarTexts(*show).shown(),
              (QStringList{QStringLiteral("2 / 3"), QStringLiteral("Paused"), QStringLiteral("Loop"),
                           QStringLiteral("Random"), QStringLiteral("Interactive"), QStringLiteral("★★★")}));
}

TEST(SlideshowStage, WhatAnItemSlideIsDrawnAs)
{
    using Content = SlideshowSlideContent;
    struct Case {
        const char *name;
        QString file;
        bool readable;
        std::optional<PresentationAssetRole> asset;
        Content content;
    };
    // A presentation asset decides before the original does: with a video or still asset the slide
    // follows the asset's role although the original is not readable. Without one, the kind of
    // file and its readability decide, and unreadable media falls back to a still picture.
    const std::vector<Case> cases{
        {"a picture", QStringLiteral("a.jpg"), true, {}, Content::image},
        {"a readable movie", QStringLiteral("a.mov"), true, {}, Content::video},
        {"a movie the show may not read is its preview", QStringLiteral("a.mov"), false, {}, Content::image},
        {"a movie that cannot play", QStringLiteral("a.wmv"), true, {}, Content::unplayableMovie},
        {"readable audio", QStringLiteral("a.wav"), true, {}, Content::audio},
        {"audio the show may not read is its artwork", QStringLiteral("a.wav"), false, {}, Content::image},
        {"a video asset plays with its original offline", QStringLiteral("a.mov"), false,
         PresentationAssetRole::video, Content::video},
        {"a still asset", QStringLiteral("a.mov"), false, PresentationAssetRole::stillImage, Content::assetImage},
    };
    // Readability is passed in as a flag, so the cases need no real files behind their paths.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserItem item = testing::slideItem(c.file);
        item.presentationAssetRole = c.asset;
        if (c.asset)
            item.presentationAssetFileURL = QUrl::fromLocalFile(QStringLiteral("/assets/a"));
        EXPECT_EQ(slideshowSlideContent(item, c.readable), c.content);
    }
}

TEST(SlideshowStage, SlideMarginsByFitMode)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start fitStart = showStart({1});
    auto fit = makeShow(std::move(fitStart), clock, loader);
    SlideshowView fitStage(*fit, false);
    fitStage.resize(800, 600);
    // Fit leaves 32 on each side: 800 - 64 = 736 wide and 600 - 64 = 536 high.
    EXPECT_EQ(fitStage.slideRect(), QRect(32, 32, 736, 536));

    SlideshowController::Start fillStart = showStart({1});
    fillStart.settings.fitMode = SlideshowFitMode::fill;
    auto fill = makeShow(std::move(fillStart), clock, loader);
    SlideshowView fillStage(*fill, false);
    fillStage.resize(800, 600);
    // Fill drops the margin, and the image widget must be told to fill as well; a full rectangle
    // alone would still leave bars beside a picture of another shape.
    EXPECT_EQ(fillStage.slideRect(), QRect(0, 0, 800, 600));
    auto *image = dynamic_cast<BrowserItemImage *>(fillStage.slideWidget());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->inputs().contentMode, BrowserItemImageInputs::ContentMode::fill);
}

TEST(SlideshowStage, TheAudienceStageHasNoBarOrFlashButItsClicksMove)
{
    for (const bool audience : {false, true}) {
        SCOPED_TRACE(audience ? "audience" : "single screen");
        SteppedClock clock;
        RecordingLoader loader;
        SlideshowController::Start start = showStart({3});
        // With the controls shown by default, a missing bar can only come from the audience flag.
        start.settings.controlsHiddenByDefault = false;
        auto show = makeShow(std::move(start), clock, loader);
        SlideshowView stage(*show, audience);
        stage.resize(800, 600);
        // isVisible() is false for every child of a window that was not shown, so the stage has to
        // be shown before the bar and the flash are checked.
        stage.show();
        EXPECT_EQ(stage.controlBar()->isVisible(), !audience);
        // Rating the slide is what raises the confirmation; the audience's stage must stay without
        // it.
        show->annotate(SlideshowAnnotationAction::setRating(2));
        EXPECT_EQ(stage.flash()->isVisible(), !audience);

        // The point is in the zones' own coordinates: they begin 64 below the stage's top, so y
        // 200 here is y 264 on the stage. A click on the right goes forward, one on the left goes
        // back.
        QTest::mouseClick(stage.clickZones(), Qt::LeftButton, {}, QPoint(600, 200));
        EXPECT_EQ(show->currentIndex(), 1);
        QTest::mouseClick(stage.clickZones(), Qt::LeftButton, {}, QPoint(100, 200));
        EXPECT_EQ(show->currentIndex(), 0);
        // The zones leave the bands at the top and the bottom free.
        EXPECT_EQ(stage.clickZones()->geometry(), QRect(0, 64, 800, 600 - 64 - 72));
    }
}

TEST(SlideshowStage, ClicksReachThePlayerOfAMediaSlide)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({2});
    // makeShow marks every original readable when the test names none, so this item gets the audio
    // player and not its artwork.
    start.items[0] = testing::slideItem(QStringLiteral("a.mp3"));
    auto show = makeShow(std::move(start), clock, loader);
    SlideshowView stage(*show, false);
    stage.resize(800, 600);
    stage.show();
    EXPECT_EQ(stage.slideContent(), SlideshowSlideContent::audio);
    // Qt passes over a widget with this attribute when it looks for the one under the pointer, so
    // the click lands on the player below. The zones must drop the attribute again on the next
    // picture, or clicks would no longer move the show.
    EXPECT_TRUE(stage.clickZones()->testAttribute(Qt::WA_TransparentForMouseEvents));
    show->next();
    EXPECT_EQ(stage.slideContent(), SlideshowSlideContent::image);
    EXPECT_FALSE(stage.clickZones()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SlideshowStage, AMovieThatCannotPlayOffersItsOriginalWhenTheOwnerCan)
{
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "commands given" : "no commands");
        SteppedClock clock;
        RecordingLoader loader;
        SlideshowController::Start start = showStart({2});
        // An entry of a saved presentation: the owner is told the catalog item, not the entry.
        const Uuid catalogItem = Uuid::random();
        start.items[0] = testing::slideItem(QStringLiteral("a.wmv"));
        // This id differs from the item's own random id, so a callback given the wrong one of the
        // two fails the comparison below.
        start.items[0].representedCatalogItemID = catalogItem;
        std::vector<std::pair<std::string, Uuid>> told;
        if (offered) {
            start.onOpenOriginal = [&](const Uuid &id) { told.emplace_back("open", id); };
            start.onRevealOriginal = [&](const Uuid &id) { told.emplace_back("reveal", id); };
        }
        auto show = makeShow(std::move(start), clock, loader);
        SlideshowView stage(*show, false);
        stage.resize(800, 600);
        stage.show();
        ASSERT_EQ(stage.slideContent(), SlideshowSlideContent::unplayableMovie);
        auto *movie = dynamic_cast<UnplayableMovieView *>(stage.slideWidget());
        ASSERT_NE(movie, nullptr);
        // Open comes before reveal, which fixes the order of the calls expected in the list.
        for (QPushButton *button : {movie->openButton(), movie->revealButton()}) {
            EXPECT_EQ(button->isEnabled(), offered);
            // The click zones over the slide leave an enabled button its clicks, else keep them.
            const QPoint middle = button->mapTo(&stage, button->rect().center());
            EXPECT_EQ(stage.childAt(middle), offered ? static_cast<QWidget *>(button) : stage.clickZones());
            // QTest sends the click straight to the button, whatever lies above it, so only the
            // childAt check shows that a real pointer would reach it. A disabled button ignores
            // the click and nothing is told.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Away from the buttons the zones still move the show.
        EXPECT_EQ(stage.childAt(QPoint(20, 300)), stage.clickZones());
        using Told = std::vector<std::pair<std::string, Uuid>>;
        const Told expected = offered ? Told{{"open", catalogItem}, {"reveal", catalogItem}} : Told{};
        EXPECT_EQ(told, expected);
        EXPECT_EQ(show->currentIndex(), 0);
        // The next slide is a picture: the zones take every click again.
        show->next();
        EXPECT_EQ(stage.childAt(QPoint(400, 300)), stage.clickZones());
    }
}

TEST(SlideshowStage, AnEmptyShowIsBlackGroundOnly)
{
    SteppedClock clock;
    RecordingLoader loader;
    // Without items or a title page there is no slide widget, and the stage still has to paint its
    // ground.
    auto show = makeShow(showStart({0}), clock, loader);
    SlideshowView stage(*show, false);
    stage.resize(400, 300);
    stage.show();
    EXPECT_EQ(stage.slideWidget(), nullptr);
    EXPECT_EQ(stage.grab().toImage().pixelColor(200, 200), QColor(Qt::black));
}

TEST(SlideshowStage, TheStageAsItLooks)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("orange.jpg"));
    QImage orange(1200, 800, QImage::Format_RGB32);
    orange.fill(QColor(240, 120, 20));
    ASSERT_TRUE(orange.save(picture));

    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({1, 0, true});
    start.items[0] = testing::slideItem(QStringLiteral("orange.jpg"));
    start.items[0].fileURL = QUrl::fromLocalFile(picture);
    start.items[0].rating = 4;
    start.items[0].colorLabel = ColorLabel::green;
    start.title = QStringLiteral("Autumn Walk");
    start.settings.controlsHiddenByDefault = false;
    auto show = makeShow(std::move(start), clock, loader);
    SlideshowView stage(*show, false);
    stage.resize(960, 600);
    stage.show();

    const QString shots = qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(shots);
    // The points read from this picture are stage coordinates only while the device pixel ratio is
    // 1.
    const QImage title = stage.grab().toImage();
    title.save(QDir(shots).filePath(QStringLiteral("slideshow-title-page.png")));
    // The title's white letters lie about the middle; the bar is the dark band at the top.
    bool whiteText = false;
    // It looks for any one light pixel instead of a fixed point, since where the letters fall
    // depends on the font.
    for (int x = 300; x < 660 && !whiteText; ++x)
        for (int y = 250; y < 350 && !whiteText; ++y)
            whiteText = title.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(whiteText);

    show->next();
    auto *image = dynamic_cast<BrowserItemImage *>(stage.slideWidget());
    ASSERT_NE(image, nullptr);
    // The picture is loaded in the background; a grab taken before it arrives would not show the
    // orange.
    ASSERT_TRUE(testing::waitUntil([&] { return image->shownImage().has_value(); }));
    const QImage slide = stage.grab().toImage();
    slide.save(QDir(shots).filePath(QStringLiteral("slideshow-image-slide.png")));
    // Inside the margins there is room for 896 × 536, so the 1200 × 800 picture becomes 804 × 536
    // and spans about x 78 to 882. The point at 480 is well inside, the one at 10 outside. The
    // tolerance of 12 allows for JPEG loss.
    const QColor middle = slide.pixelColor(480, 330);
    EXPECT_NEAR(middle.red(), 240, 12);
    EXPECT_NEAR(middle.green(), 120, 12);
    // Fitted with its margin: black at the sides of a wider stage.
    EXPECT_EQ(slide.pixelColor(10, 330), QColor(Qt::black));
}

} // namespace
} // namespace pondlark
