// Creating a comparison from a pool and a selection, and the viewport's clamping and placement.
#include "families/ImageComparisonState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

// These tests fix how a comparison of two images behaves, from its creation out of a pool and a
// selection to its upkeep when the catalog changes. A state holds an ordered item list, a
// reference, a candidate and one viewport for either side. The viewport tests come first because
// the state tests rely on its defaults of zoom 1 and centre 0.5, 0.5. Selecting, stepping, pinning
// and reconciling then change the state in place, and the link flag decides whether a viewport
// change reaches both sides.
TEST(ImageComparisonStateTests, CreationPicksTheReferenceAndCandidate)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), stray = Uuid::random();
    // The second a checks that repeats are dropped while first appearances keep their order, so
    // the item list becomes a, b, c.
    const std::vector<Uuid> pool{a, b, a, c};

    // The selection names c first, yet a becomes the reference: without a preferred identifier the
    // order of the pool decides, not the order of the selection.
    const auto plain = ImageComparisonState::make(pool, {c, a}, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->itemIDs, (std::vector<Uuid>{a, b, c}));
    EXPECT_EQ(plain->referenceID, a);
    EXPECT_EQ(plain->candidateID, c);
    EXPECT_TRUE(plain->linked);
    EXPECT_FALSE(plain->isBlinkMode);
    EXPECT_FALSE(plain->showsReferenceInBlink);
    EXPECT_EQ(plain->referenceViewport, ImageComparisonViewport(1, {0.5, 0.5}));
    EXPECT_EQ(plain->candidateViewport, ImageComparisonViewport());

    // A preferred reference wins over pool order as long as it is one of the two selected. In the
    // last check b is in the pool but not selected, so the choice falls back to a.
    const auto preferred = ImageComparisonState::make(pool, {c, a}, c);
    EXPECT_EQ(preferred->referenceID, c);
    EXPECT_EQ(preferred->candidateID, a);
    EXPECT_EQ(ImageComparisonState::make(pool, {c, a}, b)->referenceID, a);

    // A fresh identifier every time, so equal inputs give unequal states.
    EXPECT_NE(plain->id, ImageComparisonState::make(pool, {c, a}, std::nullopt)->id);
    // Equality covers the identifier too, so tests that expect two states to be equal have to copy
    // one state rather than make it twice.
    EXPECT_NE(*plain, *ImageComparisonState::make(pool, {c, a}, std::nullopt));

    // Creation needs exactly two selected items, both from the pool. One, three, or a pair with a
    // stranger gives no state, even when the preferred reference itself is valid.
    EXPECT_FALSE(ImageComparisonState::make(pool, {a}, std::nullopt));
    EXPECT_FALSE(ImageComparisonState::make(pool, {a, b, c}, std::nullopt));
    EXPECT_FALSE(ImageComparisonState::make(pool, {a, stray}, a));
}

TEST(ImageComparisonStateTests, ViewportClampsWhatItIsGiven)
{
    EXPECT_EQ(ImageComparisonViewport(NAN).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(0.25).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(40).zoom(), 16);
    // Infinity gives zoom 1 and not the upper bound of 16, so non-finite values must be caught
    // before the range is applied.
    EXPECT_EQ(ImageComparisonViewport(INFINITY).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(2, {-0.2, 1.7}).center(), (ImageComparisonPoint{0, 1}));
    // The coordinates are repaired one by one: the NaN becomes 0.5 while the valid 0.3 stays.
    EXPECT_EQ(ImageComparisonViewport(2, {NAN, 0.3}).center(), (ImageComparisonPoint{0.5, 0.3}));
}

TEST(ImageComparisonStateTests, ImageRectFitsAndKeepsTheEdges)
{
    // The fit scale is the smaller of 800/4000 and 800/3000, which is 0.2. The image becomes 800
    // by 600, and the 200 left over in height are split into 100 above and 100 below.
    EXPECT_EQ(ImageComparisonViewport().imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{0, 100, 800, 600}));
    EXPECT_EQ(ImageComparisonViewport(2).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{-400, -200, 1600, 1200}));
    // Placing the centre point 0, 0 in the middle of the view would put the left edge at 400. The
    // edge is held at 0 instead, so no gap opens beside an image larger than the view.
    EXPECT_EQ(ImageComparisonViewport(2, {0, 0}).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{0, 0, 1600, 1200}));
    // The opposite corner: 400 - 1600 would give -1200, but the right edge may not leave the
    // view's, so x stops at 800 - 1600 = -800 and y at 800 - 1200 = -400.
    EXPECT_EQ(ImageComparisonViewport(2, {1, 1}).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{-800, -400, 1600, 1200}));
    // A small image is enlarged to fit as well: the scale is 4, giving 800 by 400 with 200 above.
    EXPECT_EQ(ImageComparisonViewport().imageRect(200, 100, 800, 800),
              (ImageComparisonRect{0, 200, 800, 400}));
    EXPECT_EQ(ImageComparisonViewport().imageRect(0, 100, 800, 800), ImageComparisonRect{});
    EXPECT_EQ(ImageComparisonViewport().imageRect(200, 100, 0, 800), ImageComparisonRect{});
}

TEST(ImageComparisonStateTests, ZoomAndPanFollowTheWorkedNumbers)
{
    // At zoom 2 the image is 1600 by 1200 in the view. Dragging right by 100 moves the centre left
    // by 100/1600, from 0.5 to 0.4375. Large drags stop at 0 or 1, and at zoom 1, where neither
    // side exceeds the view, the centre stays at 0.5.
    const ImageComparisonViewport zoomTwo(2);
    struct Case {
        ImageComparisonViewport start;
        double tx, ty;
        ImageComparisonPoint center;
    } cases[] = {
        {zoomTwo, 100, 0, {0.4375, 0.5}},
        {zoomTwo, -5000, 0, {1, 0.5}},
        {zoomTwo, 0, 5000, {0.5, 0}},
        {ImageComparisonViewport(), 300, -700, {0.5, 0.5}},
    };
    for (const Case &c : cases) {
        const ImageComparisonViewport moved = c.start.panned(c.tx, c.ty, 4000, 3000, 800, 800);
        EXPECT_EQ(moved.center(), c.center) << c.tx << "," << c.ty;
        EXPECT_EQ(moved.zoom(), c.start.zoom());
    }
    // Without a usable image size there is no scale to divide by, so the viewport comes back
    // unchanged.
    EXPECT_EQ(zoomTwo.panned(10, 10, 0, 3000, 800, 800), zoomTwo);

    EXPECT_EQ(zoomTwo.zoomed(1.25).zoom(), 2.5);
    EXPECT_EQ(ImageComparisonViewport(2, {0.1, 0.9}).zoomed(100), ImageComparisonViewport(16, {0.1, 0.9}));
    // A factor that is zero, negative or not finite leaves the viewport as it was, unlike the
    // constructor, which replaces a bad zoom by 1.
    for (const double factor : {0.0, -2.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(zoomTwo.zoomed(factor), zoomTwo) << factor;

    EXPECT_EQ(ImageComparisonState::rawValue(ImageComparisonState::Side::reference), "reference");
    EXPECT_EQ(ImageComparisonState::side("candidate"), ImageComparisonState::Side::candidate);
    EXPECT_FALSE(ImageComparisonState::side("Candidate"));
}

// The identifiers are random for each Pool, so a test has to keep one Pool and compare against its
// members. Dereferencing the result in state() relies on the fixed selection of two pooled items.
struct Pool {
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    // Reference A, candidate B, candidates [B, C, D].
    ImageComparisonState state() const { return *ImageComparisonState::make({a, b, c, d}, {a, b}, a); }
};

TEST(ImageComparisonStateTests, SteppingWrapsOverTheCandidates)
{
    const Pool pool;
    const ImageComparisonState start = pool.state();
    EXPECT_EQ(start.candidateIDs(), (std::vector<Uuid>{pool.b, pool.c, pool.d}));
    EXPECT_TRUE(start.canStepCandidates());
    // The offsets count from b at index 0 of three candidates. -1 wraps to index 2, and -4 does
    // too, which a plain C++ remainder would not give, since -4 % 3 is -1.
    const std::pair<int, Uuid> cases[] = {{1, pool.c}, {-1, pool.d}, {3, pool.b}, {-4, pool.d}, {0, pool.b}};
    for (const auto &[offset, expected] : cases) {
        ImageComparisonState state = start;
        state.stepCandidate(offset);
        EXPECT_EQ(state.candidateID, expected) << offset;
    }
    ImageComparisonState unchanged = start;
    unchanged.stepCandidate(3);
    EXPECT_EQ(unchanged, start);

    // Two items leave a single candidate, so a step has nowhere to go and must not touch any part
    // of the state.
    ImageComparisonState single = *ImageComparisonState::make({pool.a, pool.b}, {pool.a, pool.b}, pool.a);
    EXPECT_FALSE(single.canStepCandidates());
    const ImageComparisonState before = single;
    single.stepCandidate(1);
    EXPECT_EQ(single, before);
}

TEST(ImageComparisonStateTests, SelectionTakesTheReferenceViewportOnlyWhileLinked)
{
    const Pool pool;
    ImageComparisonState linked = pool.state();
    // While linked, a change made on one side is written to both.
    linked.setViewport(ImageComparisonState::Side::candidate, ImageComparisonViewport(3, {0.2, 0.2}));
    EXPECT_EQ(linked.referenceViewport, ImageComparisonViewport(3, {0.2, 0.2}));
    linked.isBlinkMode = true;
    linked.showsReferenceInBlink = true;
    // A new candidate takes over the reference's viewport while linked. Blinking goes back to
    // showing the candidate, but blink mode itself stays on.
    linked.stepCandidate(1);
    EXPECT_EQ(linked.candidateViewport, ImageComparisonViewport(3, {0.2, 0.2}));
    EXPECT_FALSE(linked.showsReferenceInBlink);
    EXPECT_TRUE(linked.isBlinkMode);

    ImageComparisonState unlinked = pool.state();
    unlinked.setLinked(false, ImageComparisonState::Side::candidate);
    unlinked.setViewport(ImageComparisonState::Side::reference, ImageComparisonViewport(3));
    unlinked.setViewport(ImageComparisonState::Side::candidate, ImageComparisonViewport(5));
    EXPECT_EQ(unlinked.referenceViewport.zoom(), 3);
    // Unlinked, the new candidate starts from the default viewport and inherits neither the 5 of
    // its predecessor nor the 3 of the reference.
    unlinked.selectCandidate(pool.d);
    EXPECT_EQ(unlinked.candidateID, pool.d);
    EXPECT_EQ(unlinked.candidateViewport, ImageComparisonViewport());

    // The reference, a stranger and the current candidate are ignored.
    const ImageComparisonState before = unlinked;
    for (const Uuid &id : {pool.a, Uuid::random(), pool.d})
        unlinked.selectCandidate(id);
    EXPECT_EQ(unlinked, before);

    unlinked.setViewport(ImageComparisonState::Side::candidate, ImageComparisonViewport(4));
    // Linking again copies the viewport of the side passed in to the other one, so the candidate's
    // 4 replaces the reference's 3.
    unlinked.setLinked(true, ImageComparisonState::Side::candidate);
    EXPECT_EQ(unlinked.referenceViewport, ImageComparisonViewport(4));
    EXPECT_EQ(unlinked.candidateViewport, ImageComparisonViewport(4));
    // Fitting one side must break the link, since the two viewports now differ.
    unlinked.fitSide(ImageComparisonState::Side::reference);
    EXPECT_FALSE(unlinked.linked);
    EXPECT_EQ(unlinked.referenceViewport, ImageComparisonViewport());
    EXPECT_EQ(unlinked.candidateViewport, ImageComparisonViewport(4));
    // The flag is set directly here, which copies no viewport as setLinked would. The candidate's
    // 4 therefore survives, and the next call can show that a fit without a side also unlinks.
    unlinked.linked = true;
    unlinked.fitSide(std::nullopt);
    EXPECT_FALSE(unlinked.linked);
    EXPECT_EQ(unlinked.candidateViewport, ImageComparisonViewport(4));
    unlinked.linked = true;
    unlinked.fitBoth();
    EXPECT_TRUE(unlinked.linked);
    EXPECT_EQ(unlinked.candidateViewport, ImageComparisonViewport());

    unlinked.isBlinkMode = false;
    EXPECT_EQ(unlinked.visibleSide(ImageComparisonState::Side::reference), ImageComparisonState::Side::reference);
    unlinked.isBlinkMode = true;
    // In blink mode the side asked for is ignored; showsReferenceInBlink alone picks the side.
    EXPECT_EQ(unlinked.visibleSide(ImageComparisonState::Side::reference), ImageComparisonState::Side::candidate);
    unlinked.showsReferenceInBlink = true;
    EXPECT_EQ(unlinked.visibleSide(ImageComparisonState::Side::candidate), ImageComparisonState::Side::reference);
}

TEST(ImageComparisonStateTests, PinningTwiceRestoresTheComparison)
{
    const Pool pool;
    ImageComparisonState state = pool.state();
    state.linked = false;
    state.referenceViewport = ImageComparisonViewport(2);
    state.candidateViewport = ImageComparisonViewport(6, {0, 1});
    // Pinning clears this flag, so the second pin does not bring it back. That is why the fields
    // are compared one by one below and not the whole state with start.
    state.showsReferenceInBlink = true;
    const ImageComparisonState start = state;
    state.pinCandidate();
    EXPECT_EQ(state.referenceID, pool.b);
    EXPECT_EQ(state.candidateID, pool.a);
    EXPECT_EQ(state.referenceViewport, ImageComparisonViewport(6, {0, 1}));
    // The former reference returns to its place in pool order, ahead of c and d, and is not
    // appended.
    EXPECT_EQ(state.candidateIDs(), (std::vector<Uuid>{pool.a, pool.c, pool.d}));
    EXPECT_FALSE(state.showsReferenceInBlink);
    state.pinCandidate();
    EXPECT_EQ(state.referenceID, start.referenceID);
    EXPECT_EQ(state.candidateID, start.candidateID);
    EXPECT_EQ(state.referenceViewport, start.referenceViewport);
    EXPECT_EQ(state.candidateViewport, start.candidateViewport);
    EXPECT_FALSE(state.showsReferenceInBlink);
}

TEST(ImageComparisonStateTests, ReconcilingFollowsTheCatalog)
{
    const Pool pool;
    ImageComparisonState state = pool.state();
    const ImageComparisonState start = state;
    // Losing the reference ends the comparison: the result is false and the state is left
    // untouched.
    EXPECT_FALSE(state.reconcileItems({pool.b, pool.c, pool.d}));
    EXPECT_EQ(state, start);

    state.selectCandidate(pool.d);
    EXPECT_TRUE(state.reconcileItems({pool.a, pool.b, pool.c}));
    // With d gone the choice moves to c, the last candidate remaining, and not back to the first
    // one, b.
    EXPECT_EQ(state.candidateID, pool.c);
    EXPECT_EQ(state.itemIDs, (std::vector<Uuid>{pool.a, pool.b, pool.c}));
    EXPECT_TRUE(state.reconcileItems({pool.a, pool.b, pool.c}));
    EXPECT_EQ(state.candidateID, pool.c);

    // False does not always mean unchanged: with the reference still there but no candidate left,
    // the item list has already been cut down to a.
    EXPECT_FALSE(state.reconcileItems({pool.a}));
    EXPECT_EQ(state.itemIDs, std::vector<Uuid>{pool.a});
}

} // namespace
} // namespace pondlark
