// The slideshow sequencer's walk: sequential ends, random cycles that never restart on the slide
// just shown, a bounded history, steps back across cycles, picking a slide and changing the slides
// while playing; with a seeded draw so every run sees the same orders.
#include "slideshow/SlideshowSequencer.h"

#include <gtest/gtest.h>

#include <set>

namespace pondlark {
namespace {

using Sequencer = SlideshowSequencer<std::int64_t>;

// Values ascend from 0, so each slide equals its index in the given order; a count of 0 gives an
// empty list.
std::vector<std::int64_t> range(std::int64_t count)
{
    std::vector<std::int64_t> values;
    for (std::int64_t value = 0; value < count; ++value)
        values.push_back(value);
    return values;
}

// The generator is shared so that copies of the returned function continue one sequence instead of
// each replaying it. The remainder keeps a draw within 0 to count - 1, and count must not be 0.
SlideshowRandomIndex seeded(std::uint64_t seed)
{
    auto generator = std::make_shared<SeededRandomNumberGenerator>(seed);
    return [generator](std::int64_t count) { return std::int64_t(generator->next() % std::uint64_t(count)); };
}

// Always the highest index: a shuffle that leaves every list as given.
std::int64_t keepOrder(std::int64_t count)
{
    return count - 1;
}

// Pins the generator's output, because the orders in the seeded tests depend on it. The system
// draw has no fixed values, so only its range is checked, along with a count of 1, which leaves 0
// as the only index.
TEST(SlideshowSequencer, SplitMixGivesItsKnownFirstValues)
{
    SeededRandomNumberGenerator generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
    const SlideshowRandomIndex system = systemSlideshowRandomIndex();
    for (int draw = 0; draw < 200; ++draw) {
        const std::int64_t index = system(7);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 7);
    }
    EXPECT_EQ(system(1), 0);
}

TEST(SlideshowSequencer, EmptyAndSequentialEnds)
{
    // With no slides, looping and random order still yield nothing, and moving or replacing is
    // harmless. Position reads 0 even here, so it does not prove that a slide exists.
    Sequencer empty({}, true, true, std::nullopt, seeded(1));
    EXPECT_EQ(empty.current(), std::nullopt);
    EXPECT_EQ(empty.next(), std::nullopt);
    EXPECT_EQ(empty.previous(), std::nullopt);
    empty.moveTo(3);
    empty.replaceElements({});
    EXPECT_TRUE(empty.order().empty());
    EXPECT_EQ(empty.position(), 0);

    Sequencer one({7}, false, false);
    EXPECT_EQ(one.next(), std::nullopt);
    EXPECT_EQ(one.current(), 7);
    one.setLoops(true);
    // A single looping slide follows itself, the one case where a repeat cannot be avoided.
    EXPECT_EQ(one.next(), 7);
    EXPECT_EQ(one.previous(), 7);

    Sequencer abc({10, 11, 12}, false, false, 11);
    EXPECT_EQ(abc.position(), 1);
    EXPECT_EQ(abc.upcoming(), std::vector<std::int64_t>{12});
    EXPECT_EQ(abc.next(), 12);
    // Running off the end returns nothing and leaves the position on 12, so turning looping on
    // afterwards wraps from there to 10.
    EXPECT_EQ(abc.next(), std::nullopt);
    EXPECT_EQ(abc.current(), 12);
    abc.setLoops(true);
    EXPECT_EQ(abc.next(), 10);
    EXPECT_EQ(abc.previous(), 12);

    // A start that is not among the slides falls back to the first one given, in random order too.
    Sequencer unknownStart({10, 11}, false, false, 99);
    EXPECT_EQ(unknownStart.current(), 10);
    Sequencer randomUnknownStart({10, 11, 12}, true, false, 99, seeded(2));
    EXPECT_EQ(randomUnknownStart.current(), 10);
}

TEST(SlideshowSequencer, RandomCyclesNeverRestartOnTheLastSlideAndHistoryStaysBounded)
{
    // Two slides are the tightest case: each new cycle has only one permitted first slide.
    for (const std::int64_t count : {2, 3, 10}) {
        Sequencer sequencer(range(count), true, true, 0, seeded(std::uint64_t(count)));
        std::optional<std::int64_t> shown = sequencer.current();
        // The starting slide counts as step 0. With three slides, steps 0 to 2 form the first
        // cycle and step 3 opens the second.
        std::set<std::int64_t> cycleSlides{*shown};
        for (int step = 1; step < 40 * count; ++step) {
            const std::optional<std::int64_t> next = sequencer.next();
            ASSERT_TRUE(next);
            // The order may hold at most four cycles, and forty cycles of steps exceed that many
            // times over.
            ASSERT_LE(std::int64_t(sequencer.order().size()), 4 * count);
            if (step % count == 0) {
                // A new cycle: every slide was shown once in the one before, and it starts elsewhere.
                EXPECT_EQ(cycleSlides.size(), std::size_t(count));
                EXPECT_NE(*next, *shown);
                cycleSlides.clear();
            }
            cycleSlides.insert(*next);
            shown = next;
        }
    }
}

TEST(SlideshowSequencer, ATrimKeepsTheLatestTwoCyclesAndTheCurrentSlide)
{
    const std::int64_t count = 4;
    Sequencer sequencer(range(count), true, true, 0, seeded(9));
    // Fifteen steps from position 0 reach the last of 16 entries, so the next step needs a fifth
    // cycle.
    for (int step = 0; step < 4 * count - 1; ++step)
        sequencer.next();
    ASSERT_EQ(std::int64_t(sequencer.order().size()), 4 * count);
    const std::vector<std::int64_t> before = sequencer.order();
    const std::int64_t position = sequencer.position();
    const std::optional<std::int64_t> next = sequencer.next();
    ASSERT_EQ(std::int64_t(sequencer.order().size()), 2 * count);
    // The fifth cycle would make 20 entries; keeping 8 drops 12 from the front. Position 15 + 1 -
    // 12 = 4 is the first slide of the new cycle, with the previous cycle kept before it at 0 to
    // 3.
    EXPECT_EQ(sequencer.position(), position + 1 - (5 * count - 2 * count));
    EXPECT_EQ(sequencer.current(), next);
    EXPECT_TRUE(std::equal(before.end() - count, before.end(), sequencer.order().begin()));
}

TEST(SlideshowSequencer, PreviousWalksBackAcrossACycle)
{
    Sequencer sequencer(range(3), true, true, 0, seeded(4));
    sequencer.next();
    sequencer.next();
    // A copy, taken before the third step appends the second cycle and moves to position 3.
    const std::vector<std::int64_t> firstCycle = sequencer.order();
    sequencer.next();
    EXPECT_EQ(sequencer.order().size(), 6u);
    EXPECT_EQ(sequencer.previous(), firstCycle[2]);
    EXPECT_EQ(sequencer.previous(), firstCycle[1]);
    EXPECT_EQ(sequencer.previous(), firstCycle[0]);
    // At the start, a loop goes to the newest cycle's end without making another.
    EXPECT_EQ(sequencer.previous(), sequencer.order().back());
    EXPECT_EQ(sequencer.order().size(), 6u);
}

TEST(SlideshowSequencer, SwitchingRandomKeepsTheSlideOnScreen)
{
    Sequencer sequencer(range(6), false, false, 3, seeded(5));
    sequencer.setRandom(true);
    // The slide on screen moves to the front of the shuffle, so the other five all still lie
    // ahead. Switching back restores the given order and finds the shown slide in it.
    EXPECT_EQ(sequencer.order().front(), 3);
    EXPECT_EQ(sequencer.position(), 0);
    sequencer.next();
    const std::int64_t shown = *sequencer.current();
    sequencer.setRandom(false);
    EXPECT_EQ(sequencer.order(), range(6));
    EXPECT_EQ(sequencer.current(), shown);
}

TEST(SlideshowSequencer, MovingToAPlannedOrAnEarlierSlide)
{
    Sequencer sequencer({10, 11, 12, 13, 14}, true, false, 10, keepOrder);
    ASSERT_EQ(sequencer.order(), (std::vector<std::int64_t>{10, 11, 12, 13, 14}));
    sequencer.moveTo(13);
    // The planned 13 trades places with 11, the next in line, and becomes current. The slides
    // jumped over stay ahead and still get their turn: 12, 11, then 14.
    EXPECT_EQ(sequencer.order(), (std::vector<std::int64_t>{10, 13, 12, 11, 14}));
    EXPECT_EQ(sequencer.position(), 1);
    sequencer.next();
    sequencer.next();
    sequencer.next();
    EXPECT_EQ(sequencer.current(), 14);
    sequencer.moveTo(13);
    // A slide already shown is reached by going back to its place; an unknown one changes nothing.
    EXPECT_EQ(sequencer.position(), 1);
    sequencer.moveTo(99);
    EXPECT_EQ(sequencer.position(), 1);

    Sequencer sequential({10, 11, 12}, false, false);
    sequential.moveTo(12);
    EXPECT_EQ(sequential.current(), 12);
}

TEST(SlideshowSequencer, ReplacingTheSlidesWhilePlaying)
{
    Sequencer random({10, 11, 12, 13}, true, false, 10, keepOrder);
    random.next();
    random.next();
    ASSERT_EQ(random.current(), 12);
    // The current slide goes: the next planned one still present takes its place; new slides join
    // the end; shown slides stay behind unless removed.
    random.replaceElements({10, 13, 20});
    // Of the shown slides 10, 11 and 12 only 10 remains, so the planned 13 follows it at position
    // 1 and the new 20 comes last.
    EXPECT_EQ(random.order(), (std::vector<std::int64_t>{10, 13, 20}));
    EXPECT_EQ(random.position(), 1);
    EXPECT_EQ(random.current(), 13);

    Sequencer sequential({10, 11, 12, 13}, false, false, 13);
    sequential.replaceElements({10, 11});
    // The current slide at index 3 is gone and only two remain, so the last one takes over.
    EXPECT_EQ(sequential.current(), 11);
    sequential.replaceElements({11, 10, 30});
    // A surviving slide stays current even when its index changes, here from 1 to 0.
    EXPECT_EQ(sequential.current(), 11);
    EXPECT_EQ(sequential.position(), 0);
}

} // namespace
} // namespace pondlark
