// The running show: the moves of a few items with and without the title page, looping and a
// random order; autoplay under a stepped clock; matrix moves; annotation and orientation of an
// item that appears twice; and which slides play as media.
#include "slideshow/SlideshowController.h"

#include "support/WaitUntil.h"

#include "SlideshowTestShows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace pondlark {
namespace {

using namespace std::chrono_literals;
using testing::makeShow;
using testing::RecordingLoader;
using testing::ShowOptions;
using testing::showStart;
using testing::SteppedClock;

// Each row builds its own show, checks where it opens and then replays its moves one by one, so
// every step depends on the slide the step before it left.
TEST(SlideshowController, MovesThroughAShowAsTheTableSays)
{
    // ops: n(ext) or p(revious); after each, the slide on screen. Random draws keep the order, so
    // a random show plays its start first and the rest ascending, and each new round ascending.
    struct Case {
        const char *name;
        // The values run in the order item count, start item, title page, loop, random, autoplay
        // and interval in seconds; those left out keep their defaults.
        ShowOptions options;
        std::int64_t opensOn;
        std::string ops;
        std::vector<std::int64_t> slides;
    };
    // With a title page, index 0 is the title and the items move up by one, so start item 2 of the
    // random show opens on slide 3. Its order is then 3, 1, 2, and the third next begins a new
    // round at 1. Without a title page, start item 1 gives 1, 0, 2, and the new round begins at 0.
    const std::vector<Case> cases{
        {"title, no loop: in and out of the title page, a stop at the end",
         {3, 0, true},
         0,
         "nnnnpppp",
         {1, 2, 3, 3, 2, 1, 0, 0}},
        {"title and loop: the end returns to the title page, back from it wraps",
         {3, 0, true, true},
         0,
         "nnnnnpp",
         {1, 2, 3, 0, 1, 0, 3}},
        {"loop without title: wraps both ways", {3, 2, false, true}, 2, "npp", {0, 2, 1}},
        {"start past the end opens on the last item", {3, 5}, 2, "np", {2, 1}},
        {"a negative start opens on the first slide", {3, -2}, 0, "pn", {0, 1}},
        {"random and loop: the start first, then a new round", {3, 1, false, true, true}, 1, "nnn", {0, 2, 0}},
        {"random with title page started on an item never shows the title page",
         {3, 2, true, true, true},
         3,
         "nnn",
         {1, 2, 1}},
        {"random without loop stops at the end of its order", {3, 0, false, false, true}, 0, "nnn", {1, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        RecordingLoader loader;
        // The clock and the loader are declared before the show, so they are destroyed after it
        // and outlive any use it makes of them.
        auto show = makeShow(showStart(c.options), clock, loader);
        EXPECT_EQ(show->currentIndex(), c.opensOn);
        for (std::size_t step = 0; step < c.ops.size(); ++step) {
            // Every letter other than n counts as a move back, so a typing slip in ops would not
            // be reported as such.
            c.ops[step] == 'n' ? show->next() : show->previous();
            EXPECT_EQ(show->currentIndex(), c.slides[step]) << "after step " << step;
        }
    }
}

// The title page counts as a slide in the position text: three items and a title give 1 / 4 at
// index 0 and 4 / 4 at index 3.
TEST(SlideshowController, SlidesPositionsAndTheEmptyShow)
{
    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({3, 0, true}), clock, loader);
    EXPECT_TRUE(show->isOnTitlePage());
    EXPECT_EQ(show->currentItem(), nullptr);
    EXPECT_EQ(show->positionText(), QStringLiteral("1 / 4"));
    EXPECT_TRUE(show->slide(0)->isTitle());
    // Behind a title page, slide 1 holds item 0. Indexes outside 0 to 3 give an empty result
    // instead of the nearest slide.
    EXPECT_EQ(show->slide(1)->item->id, show->items()[0].id);
    EXPECT_FALSE(show->slide(4));
    EXPECT_FALSE(show->slide(-1));
    EXPECT_EQ(show->settings().titleLines, QStringList{QStringLiteral("A line")});
    show->setCurrentIndex(3);
    EXPECT_EQ(show->positionText(), QStringLiteral("4 / 4"));

    // An empty show has no slides, yet its position text reads 1 / 1 and its index rests at 0.
    // Moves have to leave it there, and an annotation finds no item and returns false.
    auto empty = makeShow(showStart({0}), clock, loader);
    EXPECT_EQ(empty->slideCount(), 0);
    EXPECT_FALSE(empty->slide(0));
    empty->next();
    empty->previous();
    EXPECT_EQ(empty->currentIndex(), 0);
    EXPECT_EQ(empty->positionText(), QStringLiteral("1 / 1"));
    EXPECT_FALSE(empty->annotate(SlideshowAnnotationAction::setRating(3)));

    // With the title page as the only slide, looping in either direction wraps back to the same
    // page.
    auto onlyTitle = makeShow(showStart({0, 0, true, true}), clock, loader);
    onlyTitle->next();
    onlyTitle->previous();
    EXPECT_TRUE(onlyTitle->isOnTitlePage());
}

// The callback is set once the show exists, so the opening slide is not among the reports. Moving
// to index 1 while already there adds none, which leaves two reports for three calls.
TEST(SlideshowController, TellsTheSessionOfEachNewSlide)
{
    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({3, 0, true}), clock, loader);
    std::vector<std::optional<QString>> told;
    // The title page arrives as an empty optional, so a listener must not expect an item with
    // every change.
    show->onCurrentSlideChange = [&](const std::optional<BrowserItem> &item) {
        told.push_back(item ? std::optional(item->title) : std::nullopt);
    };
    show->next();
    show->setCurrentIndex(1);
    show->previous();
    EXPECT_EQ(told, (std::vector<std::optional<QString>>{QStringLiteral("p0.jpg"), std::nullopt}));
}

// Time passes only through advance(), so the exact moment of a step can be checked without
// waiting.
TEST(SlideshowController, AutoplayStepsAtItsIntervalWhateverTheManualMoves)
{
    SteppedClock clock;
    RecordingLoader loader;
    // A short interval waits one second.
    auto fast = makeShow(showStart({5, 0, false, true, false, true, 0.2}), clock, loader);
    EXPECT_TRUE(fast->isPlaying());
    // The interval of 0.2 s is raised to 1 s: nothing happens at 999 ms, and the step comes at
    // 1000 ms.
    clock.advance(999ms);
    EXPECT_EQ(fast->currentIndex(), 0);
    clock.advance(1ms);
    EXPECT_EQ(fast->currentIndex(), 1);
    fast->stopPlayback();

    // The second show gets a clock of its own, so its timeline starts at zero.
    SteppedClock slowClock;
    auto slow = makeShow(showStart({5, 0, false, true, false, true, 5}), slowClock, loader);
    slowClock.advance(2s);
    slow->next(); // manual, at 2 s: the timer keeps its own beat
    EXPECT_EQ(slow->currentIndex(), 1);
    // This reaches 5 s, the first beat, and the show goes from 1 to 2. Had the manual move
    // restarted the timer, the beat would come only at 7 s and the slide would still be 1.
    slowClock.advance(3s);
    EXPECT_EQ(slow->currentIndex(), 2);
    slowClock.advance(5s);
    EXPECT_EQ(slow->currentIndex(), 3);
}

// Ten seconds at a one second interval would allow ten steps, but two slides allow one. Playback
// then ends and no timer is left due, while onClose stays uncalled.
TEST(SlideshowController, ANonLoopingShowStopsOnItsLastSlideAndStaysOpen)
{
    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({2, 0, false, false, false, true, 1}), clock, loader);
    bool closed = false;
    show->onClose = [&] { closed = true; };
    clock.advance(10s);
    EXPECT_EQ(show->currentIndex(), 1);
    EXPECT_FALSE(show->isPlaying());
    EXPECT_FALSE(clock.due);
    EXPECT_FALSE(closed);
}

TEST(SlideshowController, PlaybackToggles)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({3});
    std::vector<SlideshowSettings> reported;
    // The callback has to be in place before start is moved into the show. It stores copies, so
    // each report can be compared later.
    start.onSettingsChange = [&](const SlideshowSettings &settings) { reported.push_back(settings); };
    auto show = makeShow(std::move(start), clock, loader);

    show->togglePlayPause(); // autoplay off: nothing
    EXPECT_FALSE(show->isPlaying());
    EXPECT_TRUE(reported.empty());

    // Turning autoplay on also starts playing and schedules a timer. Pausing takes the timer away
    // but leaves autoplay on, which is why the next togglePlayPause can resume.
    show->toggleAutoPlay();
    EXPECT_TRUE(show->isPlaying());
    EXPECT_TRUE(clock.due);
    show->togglePlayPause();
    EXPECT_FALSE(show->isPlaying());
    EXPECT_FALSE(clock.due);
    show->togglePlayPause();
    EXPECT_TRUE(show->isPlaying());

    show->toggleLoop();
    EXPECT_TRUE(show->sequencer().loops());
    show->toggleRandom();
    EXPECT_TRUE(show->sequencer().isRandom());
    // The three reports come from autoplay, loop and random. Play and pause are a passing state of
    // the show, not a setting, and add none.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_TRUE(reported[0].autoPlay);
    // Every report carries the full settings: the third still has the loop set by the second,
    // along with the title lines.
    EXPECT_TRUE(reported[2].loop && reported[2].random);
    EXPECT_EQ(reported[2].titleLines, QStringList{QStringLiteral("A line")});
}

TEST(SlideshowController, MatrixMovesStayInsideTheMatrix)
{
    // Column A: rows 0 to 2 (items 0 to 2); column B: rows 0 and 1 (items 3 and 4).
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({5, 2});
    const int rows[] = {0, 1, 2, 0, 1};
    // A cell holds the item id, its row, its column and the item's place in the show. The ids must
    // be those of start.items, since a cell whose item is not in the show is dropped.
    for (std::size_t index = 0; index < 5; ++index)
        start.matrixCells.push_back({start.items[index].id, rows[index], index < 3 ? 0 : 1, std::int64_t(index)});
    start.matrixCells.push_back({Uuid::random(), 0, 5, 9}); // not in the show: dropped
    auto show = makeShow(std::move(start), clock, loader);
    EXPECT_EQ(show->matrixCells().size(), 5u);

    struct Step {
        SlideshowMoveDirection direction;
        std::int64_t slide;
    };
    // The steps build on each other, starting from slide 2 at the foot of column A. A sideways
    // move lands on the top of the neighbouring column: left from slide 4, row 1 of column B,
    // gives slide 0 and not slide 1.
    const std::vector<Step> steps{
        {SlideshowMoveDirection::right, 3}, // top of the next column, not the same row
        {SlideshowMoveDirection::up, 3},    // the top edge: nowhere
        {SlideshowMoveDirection::right, 3}, // the right edge: no fall back to next
        {SlideshowMoveDirection::down, 4},
        {SlideshowMoveDirection::left, 0},
        {SlideshowMoveDirection::down, 1},
    };
    for (const Step &step : steps) {
        // The result is true even at an edge where the slide stays, because the matrix has dealt
        // with the move. A false here would let the caller fall back to next or previous.
        EXPECT_TRUE(show->moveInMatrix(step.direction));
        EXPECT_EQ(show->currentIndex(), step.slide);
    }

    // Without cells moveInMatrix() declines, and navigate() turns the direction into a plain step:
    // down goes forward and left goes back.
    auto linear = makeShow(showStart({3}), clock, loader);
    EXPECT_FALSE(linear->moveInMatrix(SlideshowMoveDirection::right));
    linear->navigate(SlideshowMoveDirection::down);
    EXPECT_EQ(linear->currentIndex(), 1);
    linear->navigate(SlideshowMoveDirection::left);
    EXPECT_EQ(linear->currentIndex(), 0);
}

// Items 0 and 2 share one catalog item. The rating reaches both, but onAnnotate must run once and
// with the catalog id, or the same change would be saved twice.
TEST(SlideshowController, AnItemShownTwiceIsRatedOnceInBothPlaces)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({3});
    const Uuid catalogItem = Uuid::random();
    start.items[0].representedCatalogItemID = catalogItem;
    start.items[2].representedCatalogItemID = catalogItem;
    std::vector<std::pair<Uuid, SlideshowAnnotationAction>> annotated;
    start.onAnnotate = [&](const Uuid &id, const SlideshowAnnotationAction &action) {
        annotated.emplace_back(id, action);
    };
    auto show = makeShow(std::move(start), clock, loader);

    EXPECT_TRUE(show->annotate(SlideshowAnnotationAction::setRating(9)));
    EXPECT_EQ(show->items()[0].rating, 5);
    EXPECT_EQ(show->items()[1].rating, 0);
    EXPECT_EQ(show->items()[2].rating, 5);
    ASSERT_EQ(annotated.size(), 1u);
    EXPECT_EQ(annotated[0].first, catalogItem);
    EXPECT_EQ(show->annotationFlash().message(), QStringLiteral("★★★★★"));
    // The confirmation goes away without the stepped clock being advanced, so the test waits for
    // it in real time.
    EXPECT_TRUE(testing::waitUntil([&] { return !show->annotationFlash().message(); }));

    EXPECT_TRUE(show->annotate(SlideshowAnnotationAction::setLabel(ColorLabel::yellow)));
    EXPECT_EQ(show->items()[2].labelText, QStringLiteral("Yellow"));
}

// Both items stand for the same catalog item, so turning the one on screen must turn the other
// while reporting a single change.
TEST(SlideshowController, OrientationStepsAddUpAndReportOnce)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({2, 0, true});
    const Uuid catalogItem = Uuid::random();
    start.items[0].representedCatalogItemID = catalogItem;
    start.items[1].representedCatalogItemID = catalogItem;
    struct Report {
        Uuid id;
        int rotation;
        bool horizontal;
        bool vertical;
    };
    std::vector<Report> reports;
    start.onOrientationChange = [&](const Uuid &id, int rotation, bool h, bool v) {
        reports.push_back({id, rotation, h, v});
    };
    auto show = makeShow(std::move(start), clock, loader);
    show->rotate(90); // the title page: nothing
    EXPECT_TRUE(reports.empty());
    show->next();

    // Each pair is the turn and the total after it, kept within 0 to 359. From 180, adding 270
    // gives 450, which becomes 90. From 0, turning by -450 gives 270 once two full turns are
    // added.
    const std::vector<std::pair<int, int>> rotations{{-90, 270}, {-90, 180}, {270, 90}, {-90, 0}, {-450, 270}};
    for (const auto &[degrees, expected] : rotations) {
        show->rotate(degrees);
        EXPECT_EQ(reports.back().rotation, expected);
    }
    EXPECT_EQ(show->items()[1].rotationDegrees, 270);
    show->flipHorizontally();
    show->flipVertically();
    EXPECT_TRUE(reports.back().horizontal && reports.back().vertical);
    show->resetOrientation();
    EXPECT_EQ(reports.back().rotation, 0);
    EXPECT_FALSE(reports.back().horizontal || reports.back().vertical);
    // Five rotations, two flips and one reset make eight reports. The turn on the title page and
    // the second copy of the item add none.
    EXPECT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports.back().id, catalogItem);
}

TEST(SlideshowController, WhichSlidesPlayAsMedia)
{
    struct Case {
        const char *name;
        QString file;
        bool readable;
        std::optional<PresentationAssetRole> asset;
        bool playable;
    };
    // A file must be both readable and of a playable format. A video asset stands in for the
    // item's own file, so the offline item plays although its original cannot be read.
    const std::vector<Case> cases{
        {"a readable movie", QStringLiteral("a.mp4"), true, {}, true},
        {"a movie the show may not read", QStringLiteral("a.mp4"), false, {}, false},
        {"a movie of a format that cannot play", QStringLiteral("a.wmv"), true, {}, false},
        {"a video asset of an offline item", QStringLiteral("a.mp4"), false, PresentationAssetRole::video, true},
        {"readable audio", QStringLiteral("a.mp3"), true, {}, true},
        {"a picture", QStringLiteral("a.jpg"), true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        RecordingLoader loader;
        SlideshowController::Start start;
        start.items = {testing::slideItem(c.file)};
        if (c.asset) {
            start.items[0].presentationAssetRole = c.asset;
            start.items[0].presentationAssetFileURL = QUrl::fromLocalFile(QStringLiteral("/assets/a.mov"));
        }
        // This list runs parallel to the items, one flag for each, so the single item needs
        // exactly one entry.
        start.originalReadable = {char(c.readable)};
        auto show = makeShow(std::move(start), clock, loader);
        EXPECT_EQ(show->currentSlideIsPlayableMedia(), c.playable);
    }
}

} // namespace
} // namespace pondlark
