// The presenter side of a show: the catalog window's selection moving the show, the slide shown
// reaching the window and the beacon, what an end clears, the position text, and the screen
// watch that turns a burst of changes into one check.
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "slideshow/PresenterSessionModel.h"
#include "slideshow/ScreenObserver.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;

class PresenterSessionModelTest : public ::testing::Test {
protected:
    WindowStatusModel status;
    CatalogDocumentSession session;
    CatalogBrowserModel browser{status, session};
    std::vector<Uuid> slides{Uuid::random(), Uuid::random(), Uuid::random()};
    QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    std::vector<Uuid> jumps;

    std::unique_ptr<PresenterSessionModel> start(PresenterSlideKind kind = PresenterSlideKind::catalogItems)
    {
        auto model = std::make_unique<PresenterSessionModel>(browser, slides, kind, startedAt);
        model->onJumpRequested = [this](const Uuid &id) { jumps.push_back(id); };
        return model;
    }
    void select(std::unordered_set<Uuid> all, std::optional<Uuid> single)
    {
        browser.selection().setSelectedItemIDs(std::move(all));
        browser.selection().setSelectedItemID(std::move(single));
    }
};

TEST_F(PresenterSessionModelTest, ASingleSelectedSlideMovesTheShowOncePerStep)
{
    const auto model = start();
    model->setCurrentSlide(slides[0]);
    // The single and the multiple selection change in one step: one check, one jump.
    select({slides[2]}, slides[2]);
    settleBackgroundWork();
    EXPECT_EQ(jumps, std::vector<Uuid>{slides[2]});

    // The show arrives; scrolling the window there is a browser change too, and must not pull
    // the show back to the selection once the keys have moved it on.
    model->setCurrentSlide(slides[2]);
    model->setCurrentSlide(slides[1]);
    settleBackgroundWork();
    EXPECT_EQ(jumps.size(), 1U);
}

TEST_F(PresenterSessionModelTest, OtherSelectionsLeaveTheShowAlone)
{
    const auto model = start();
    model->setCurrentSlide(slides[0]);
    const Uuid foreign = Uuid::random();
    const struct {
        const char *label;
        std::unordered_set<Uuid> all;
        std::optional<Uuid> single;
    } cases[] = {
        {"the current slide", {slides[0]}, slides[0]},
        {"several slides", {slides[1], slides[2]}, slides[1]},
        {"nothing", {}, std::nullopt},
        {"an item outside the show", {foreign}, foreign},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        select(test.all, test.single);
        settleBackgroundWork();
        EXPECT_TRUE(jumps.empty());
    }
}

TEST_F(PresenterSessionModelTest, TheShownSlideReachesTheWindowAndTheBeacon)
{
    const auto model = start();
    ASSERT_TRUE(browser.presenterSessionStartedAt().has_value());
    const std::int64_t serial = browser.selection().scrollTargetSerial();
    model->setCurrentSlide(slides[1]);
    EXPECT_EQ(browser.selection().scrollTargetItemID(), slides[1]);
    EXPECT_EQ(browser.selection().scrollTargetSerial(), serial + 1);
    EXPECT_EQ(browser.selection().selectedItemID(), std::nullopt) << "scrolled to, not selected";
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), slides[1]);
    EXPECT_EQ(model->positionText(), QStringLiteral("2 / 3"));

    // The title page: nothing is marked, nothing scrolls, the beacon stays this model's.
    model->setCurrentSlide(std::nullopt);
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), std::nullopt);
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().ownerID(), model->id());
    EXPECT_EQ(browser.selection().scrollTargetSerial(), serial + 1);
    EXPECT_EQ(model->positionText(), QStringLiteral("0 / 3"));

    model->end();
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().ownerID(), std::nullopt);
    EXPECT_EQ(browser.presenterSessionStartedAt(), std::nullopt);
}

TEST_F(PresenterSessionModelTest, AnEndClearsOnlyItsOwnStamps)
{
    const auto older = start(PresenterSlideKind::presentationEntries);
    older->setCurrentSlide(slides[0]);
    EXPECT_EQ(browser.presentationSelection().presentationScrollTargetEntryID(), slides[0]);
    startedAt = startedAt.addSecs(30);
    slides = {Uuid::random()};
    const auto newer = start(PresenterSlideKind::presentationEntries);
    newer->setCurrentSlide(slides[0]);

    older->end();
    EXPECT_TRUE(older->isEnded());
    EXPECT_EQ(older->currentSlideID(), std::nullopt);
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), slides[0]);
    EXPECT_EQ(browser.presenterSessionStartedAt(), startedAt.toMSecsSinceEpoch() / 1000.0);
    EXPECT_EQ(browser.presentationSelection().presentationScrollTargetEntryID(), slides[0]);

    // Ended: slide changes, selection changes and a second end do nothing.
    older->setCurrentSlide(Uuid::random());
    browser.presentationSelection().setSelectedPresentationEntryID(slides[0]);
    older->end();
    EXPECT_EQ(older->currentSlideID(), std::nullopt);
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), slides[0]);

    newer->end();
    EXPECT_EQ(PresenterCurrentSlideBeacon::shared().currentSlideID(), std::nullopt);
    EXPECT_EQ(browser.presentationSelection().presentationScrollTargetEntryID(), std::nullopt);
}

TEST_F(PresenterSessionModelTest, ARepeatedSlideIsPlacedByItsFirstOccurrence)
{
    slides = {slides[0], slides[0]};
    const auto model = start();
    model->setCurrentSlide(slides[0]);
    EXPECT_EQ(model->positionText(), QStringLiteral("1 / 2"));
    slides.clear();
    EXPECT_EQ(start()->positionText(), QStringLiteral("0 / 0"));
}

TEST(ScreenObserver, ABurstOfChangesGivesOneCheck)
{
    int checks = 0;
    ScreenObserver observer([&checks] { ++checks; });
    for (int change = 0; change < 100; ++change)
        observer.noteChange();
    EXPECT_EQ(checks, 0) << "the check waits for the burst to end";
    settleBackgroundWork();
    EXPECT_EQ(checks, 1);
    observer.noteChange();
    settleBackgroundWork();
    EXPECT_EQ(checks, 2);
}

} // namespace
} // namespace pondlark
