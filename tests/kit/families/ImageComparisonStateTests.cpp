// Creating a comparison from a pool and a selection, and the viewport's clamping and placement.
#include "families/ImageComparisonState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

TEST(ImageComparisonStateTests, CreationPicksTheReferenceAndCandidate)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), stray = Uuid::random();
    const std::vector<Uuid> pool{a, b, a, c};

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

    const auto preferred = ImageComparisonState::make(pool, {c, a}, c);
    EXPECT_EQ(preferred->referenceID, c);
    EXPECT_EQ(preferred->candidateID, a);
    EXPECT_EQ(ImageComparisonState::make(pool, {c, a}, b)->referenceID, a);

    // A fresh identifier every time, so equal inputs give unequal states.
    EXPECT_NE(plain->id, ImageComparisonState::make(pool, {c, a}, std::nullopt)->id);
    EXPECT_NE(*plain, *ImageComparisonState::make(pool, {c, a}, std::nullopt));

    EXPECT_FALSE(ImageComparisonState::make(pool, {a}, std::nullopt));
    EXPECT_FALSE(ImageComparisonState::make(pool, {a, b, c}, std::nullopt));
    EXPECT_FALSE(ImageComparisonState::make(pool, {a, stray}, a));
}

TEST(ImageComparisonStateTests, ViewportClampsWhatItIsGiven)
{
    EXPECT_EQ(ImageComparisonViewport(NAN).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(0.25).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(40).zoom(), 16);
    EXPECT_EQ(ImageComparisonViewport(INFINITY).zoom(), 1);
    EXPECT_EQ(ImageComparisonViewport(2, {-0.2, 1.7}).center(), (ImageComparisonPoint{0, 1}));
    EXPECT_EQ(ImageComparisonViewport(2, {NAN, 0.3}).center(), (ImageComparisonPoint{0.5, 0.3}));
}

TEST(ImageComparisonStateTests, ImageRectFitsAndKeepsTheEdges)
{
    EXPECT_EQ(ImageComparisonViewport().imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{0, 100, 800, 600}));
    EXPECT_EQ(ImageComparisonViewport(2).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{-400, -200, 1600, 1200}));
    EXPECT_EQ(ImageComparisonViewport(2, {0, 0}).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{0, 0, 1600, 1200}));
    EXPECT_EQ(ImageComparisonViewport(2, {1, 1}).imageRect(4000, 3000, 800, 800),
              (ImageComparisonRect{-800, -400, 1600, 1200}));
    EXPECT_EQ(ImageComparisonViewport().imageRect(200, 100, 800, 800),
              (ImageComparisonRect{0, 200, 800, 400}));
    EXPECT_EQ(ImageComparisonViewport().imageRect(0, 100, 800, 800), ImageComparisonRect{});
    EXPECT_EQ(ImageComparisonViewport().imageRect(200, 100, 0, 800), ImageComparisonRect{});
}

} // namespace
} // namespace pondlark
