// Busy close: which activity is named, its title and buttons, and the request's phases.
#include "catalog/BusyCloseIntent.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Origin = BusyCloseIntent::Origin;
using Choice = BusyCloseIntent::Choice;

// Every snapshot here starts from defaults and sets just the fields under test, so each
// expectation shows which field decides the result. The expected activity lists name, progress,
// canStop and canCloseAnyway in that order.
TEST(BusyCloseIntentTests, ActivityPrecedenceAndTexts)
{
    // Import and preview build are both flagged, yet the activity is named after the import. Its
    // progress comes from the preview text, which wins over statusText.
    BusyCloseWorkSnapshot importing;
    importing.hasImportJobs = true;
    importing.previewBuildRunning = true;
    importing.previewBuildProgressText = QStringLiteral("Previews 3 / 10");
    importing.statusText = QStringLiteral("Importing");
    EXPECT_EQ(
        importing.activityDescription(),
        (BusyCloseActivity{QStringLiteral("the import"), QStringLiteral("Previews 3 / 10"), true, false}));
    EXPECT_EQ(BusyCloseIntent::finishBeforeTitle(QStringLiteral("the import"), Origin::window),
              QStringLiteral("Finish the import before closing?"));
    EXPECT_EQ(BusyCloseIntent::buttonTitles(true, false, Origin::window),
              (QStringList{"Keep Working", "Close When Finished", "Stop Processing"}));

    // With no preview text, statusText becomes the progress. This activity cannot be stopped but
    // may be left, so the third button is the "anyway" one, and its wording follows the origin:
    // close for a window, quit for the program.
    BusyCloseWorkSnapshot exporting;
    exporting.isWorking = true;
    exporting.workActivityName = QStringLiteral("Exporting");
    exporting.statusText = QStringLiteral("Writing deck");
    const auto activity = exporting.activityDescription();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->progress, QStringLiteral("Writing deck"));
    EXPECT_EQ(BusyCloseIntent::buttonTitles(activity->canStop, activity->canCloseAnyway, Origin::window),
              (QStringList{"Keep Working", "Close When Finished", "Close Anyway"}));
    EXPECT_EQ(BusyCloseIntent::buttonTitles(activity->canStop, activity->canCloseAnyway, Origin::quit),
              (QStringList{"Keep Working", "Close When Finished", "Quit Anyway"}));
    EXPECT_EQ(BusyCloseIntent::finishBeforeTitle(activity->name, Origin::quit),
              QStringLiteral("Finish Exporting before quitting?"));

    BusyCloseWorkSnapshot indexing;
    indexing.semanticIndexBuildRunning = true;
    EXPECT_EQ(indexing.activityDescription(),
              (BusyCloseActivity{QStringLiteral("the search index"),
                                 QStringLiteral("Building the search index…"), false, false}));

    BusyCloseWorkSnapshot draining;
    draining.previewBuildDraining = true;
    EXPECT_EQ(draining.activityDescription()->progress, QStringLiteral("Stopping preview generation…"));

    // Being busy is not enough: without a name there is no activity to put in a title, so the
    // result is empty just as for an idle snapshot.
    BusyCloseWorkSnapshot unnamed;
    unnamed.isWorking = true;
    EXPECT_EQ(unnamed.activityDescription(), std::nullopt);
    EXPECT_EQ(BusyCloseWorkSnapshot{}.activityDescription(), std::nullopt);
}

// Positions 0 and 1 are fixed, and the optional buttons follow, stop before close anyway. Position
// 2 therefore means closeAnyway for (false, true) but stopProcessing for (true, true), where
// closeAnyway moves to 3. A position without a button, such as 3 for (true, false) or the negative
// -1001, falls back to keepWorking, the choice that loses nothing.
TEST(BusyCloseIntentTests, ButtonPositionsToChoices)
{
    EXPECT_EQ(BusyCloseIntent::choice(0, true, true), Choice::keepWorking);
    EXPECT_EQ(BusyCloseIntent::choice(1, false, false), Choice::closeWhenFinished);
    EXPECT_EQ(BusyCloseIntent::choice(2, false, true), Choice::closeAnyway);
    EXPECT_EQ(BusyCloseIntent::choice(2, true, true), Choice::stopProcessing);
    EXPECT_EQ(BusyCloseIntent::choice(3, true, true), Choice::closeAnyway);
    EXPECT_EQ(BusyCloseIntent::choice(3, true, false), Choice::keepWorking);
    EXPECT_EQ(BusyCloseIntent::choice(2, false, false), Choice::keepWorking);
    EXPECT_EQ(BusyCloseIntent::choice(-1001, true, true), Choice::keepWorking);
}

TEST(BusyCloseIntentTests, RequestPhasesIgnoreStaleTokens)
{
    // Both integers hold 0, so the two windows can be told apart only by address.
    const int window = 0;
    const int otherWindow = 0;
    const Uuid token = Uuid::random();
    const Uuid stale = Uuid::random();
    BusyCloseIntent intent;
    intent.request = BusyCloseIntent::Request{
        token, Uuid::random(), &window, Origin::window, BusyCloseIntent::Phase::choosing, false};

    // A take with the wrong token must leave the request in place, or a late answer would end a
    // newer request.
    EXPECT_EQ(intent.take(stale), std::nullopt);
    ASSERT_TRUE(intent.request);
    intent.markWaiting(stale);
    EXPECT_EQ(intent.request->phase, BusyCloseIntent::Phase::choosing);
    EXPECT_FALSE(intent.resumeChoosing(token, &window)) << "not waiting yet";
    intent.markWaiting(token);
    EXPECT_EQ(intent.request->phase, BusyCloseIntent::Phase::waiting);
    // Resuming needs the waiting phase, the right token and the right window together; each
    // refused call here breaks one of them.
    EXPECT_FALSE(intent.resumeChoosing(stale, &window));
    EXPECT_FALSE(intent.resumeChoosing(token, &otherWindow));
    EXPECT_TRUE(intent.resumeChoosing(token, &window));
    EXPECT_EQ(intent.request->phase, BusyCloseIntent::Phase::choosing);

    // Without a token, take hands over whatever request is held and empties the intent, so a
    // second take finds nothing.
    EXPECT_TRUE(intent.take());
    EXPECT_FALSE(intent.request);
    EXPECT_EQ(intent.take(), std::nullopt);
}

} // namespace
} // namespace pondlark
