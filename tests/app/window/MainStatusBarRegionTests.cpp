// The status bar: its counts in every state, which line and fraction win, the link titles, and the
// region reading the window's models and running its links.
#include "window/MainStatusBarRegion.h"

#include "PanelRegionSupport.h"
#include "settings/views/UpdateCheckCoordinator.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RegionWindow;
using testing::regionItem;
using testing::settle;

// Sets the default locale of the whole process for one scope. previous is initialised before the
// constructor's body runs and so holds the old default, which the destructor puts back even if the
// test leaves early.
struct EnglishLocale {
    QLocale previous;
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(previous); }
};

// The total is given in each state outside opening, the shown count only when the view is
// filtered, and the selection only from two items up. So 3 of 12 found in 1234 gives all three
// parts, while one selected item adds nothing.
TEST(StatusBarContent, CountsWithAndWithoutFilterSelectionOrOpening)
{
    // Needed for the grouped "15,000" below, whose separator depends on the locale. The ordinary
    // counts are written without grouping, as "1234 items" shows.
    EnglishLocale english;
    struct Case {
        const char *name;
        StatusBarInputs inputs;
        QString counts;
    };
    const auto counts = [](std::int64_t shown, std::int64_t total, std::int64_t selected, bool filtered) {
        StatusBarInputs inputs;
        inputs.displayedCount = shown;
        inputs.catalogItemCount = total;
        inputs.selectionCount = selected;
        inputs.isViewFiltered = filtered;
        return inputs;
    };
    // The total of 40 must not appear: while a catalog is being opened, the reading text takes the
    // place of the counts.
    StatusBarInputs reading = counts(0, 40, 0, false);
    reading.isOpeningCatalog = true;
    // Copied before its count is set, so reading keeps an unknown count and the two opening cases
    // differ in that one field.
    StatusBarInputs read = reading;
    read.openingItemCount = 15000;
    const std::vector<Case> cases{
        {"one selected, no filter", counts(1234, 1234, 1, false), QStringLiteral("1234 items")},
        {"search with three selected", counts(12, 1234, 3, true), QStringLiteral("3 selected / 12 shown / 1234 items")},
        {"one item is still items", counts(1, 1, 0, false), QStringLiteral("1 items")},
        {"two selected, no filter", counts(5, 5, 2, false), QStringLiteral("2 selected / 5 items")},
        {"filtered to nothing", counts(0, 5, 0, true), QStringLiteral("0 shown / 5 items")},
        {"empty window", counts(0, 0, 0, false), QStringLiteral("0 items")},
        {"opening, count unknown", reading, QStringLiteral("Reading catalog…")},
        {"opening, grouped count", read, QStringLiteral("15,000 items read")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusBarContent(c.inputs).countsText, c.counts) << c.name;
}

// Works upward through the ranking without clearing anything: status, availability, semantic
// index, embedding, preview build, the window's own work. Each new line must beat all those set
// before it, so the order of the steps is the test.
TEST(StatusBarContent, TheFirstLinePresentWinsAndTheFractionIsClamped)
{
    StatusBarInputs inputs;
    inputs.statusText = QStringLiteral("Saved");
    EXPECT_EQ(statusBarContent(inputs).statusLine, QStringLiteral("Saved"));
    EXPECT_FALSE(statusBarContent(inputs).progressFraction);

    inputs.availabilityText = QStringLiteral("Checking originals 10 of 40");
    EXPECT_EQ(statusBarContent(inputs).statusLine, QStringLiteral("Checking originals 10 of 40"));
    inputs.builds.semanticIndexProgressText = QStringLiteral("Indexing 3 of 9");
    EXPECT_EQ(statusBarContent(inputs).statusLine, QStringLiteral("Indexing 3 of 9"));
    inputs.builds.semanticEmbeddingProgressText = QStringLiteral("Embedding 1 of 9");
    EXPECT_EQ(statusBarContent(inputs).statusLine, QStringLiteral("Embedding 1 of 9"));

    // A preview build alone: its fraction, under its own name.
    inputs.builds.previewBuildProgressText = QStringLiteral("Building previews 4 of 10");
    inputs.builds.previewBuildProgressFraction = 0.4;
    StatusBarContent content = statusBarContent(inputs);
    EXPECT_EQ(content.statusLine, QStringLiteral("Building previews 4 of 10"));
    EXPECT_EQ(content.progressFraction, 0.4);
    EXPECT_EQ(content.progressAccessibleName, QStringLiteral("Preview generation progress"));

    // The window's own work replaces every build line, and its fraction wins, held to 0...1.
    inputs.workProgressText = QStringLiteral("Importing 17 of 20");
    // 1.7 is held to 1.0 and also replaces the preview build's 0.4. The accessible name follows
    // the work text, so it describes the fraction that is really shown.
    inputs.progressFraction = 1.7;
    content = statusBarContent(inputs);
    EXPECT_EQ(content.statusLine, QStringLiteral("Importing 17 of 20"));
    EXPECT_EQ(content.progressFraction, 1.0);
    EXPECT_EQ(content.progressAccessibleName, QStringLiteral("Importing 17 of 20"));

    // The preview build's text and its 0.4 are still set. The window's own fraction of -0.5 wins
    // all the same, is held to 0.0, and takes the general name because no work text is left to
    // lend one.
    inputs.workProgressText.reset();
    inputs.progressFraction = -0.5;
    content = statusBarContent(inputs);
    EXPECT_EQ(content.progressFraction, 0.0);
    EXPECT_EQ(content.progressAccessibleName, QStringLiteral("Operation progress"));
}

TEST(StatusBarContent, MatchAndLinkTitles)
{
    using Provenance = SemanticQueryRanker::ResultProvenance;
    StatusBarInputs inputs;
    StatusBarContent content = statusBarContent(inputs);
    EXPECT_FALSE(content.matchLabel);
    EXPECT_FALSE(content.updateLinkTitle);
    EXPECT_FALSE(content.unavailableOriginalsLinkTitle);

    const std::vector<std::pair<Provenance, QString>> matches{{Provenance::image, QStringLiteral("Match: image")},
                                                              {Provenance::metadata, QStringLiteral("Match: metadata")},
                                                              {Provenance::both, QStringLiteral("Match: image and metadata")}};
    // The inputs are reused, so each pass overwrites the match of the pass before; the missing
    // originals and update name are still unset here.
    for (const auto &[provenance, text] : matches) {
        inputs.selectedItemMatch = provenance;
        EXPECT_EQ(statusBarContent(inputs).matchLabel, text);
    }

    inputs.missingOriginalCount = 1;
    EXPECT_EQ(statusBarContent(inputs).unavailableOriginalsLinkTitle, QStringLiteral("1 original unavailable"));
    inputs.missingOriginalCount = 2;
    EXPECT_EQ(statusBarContent(inputs).unavailableOriginalsLinkTitle, QStringLiteral("2 originals unavailable"));

    // The name is put together by UpdateRelease: an empty label adds nothing, not even a space,
    // while "rc1" is appended after the version. The link title just wraps the result.
    inputs.availableUpdateName = UpdateRelease::displayName(QStringLiteral("2.1"), QString());
    EXPECT_EQ(statusBarContent(inputs).updateLinkTitle, QStringLiteral("Pondlark 2.1 is available — Show…"));
    inputs.availableUpdateName = UpdateRelease::displayName(QStringLiteral("2.1"), QStringLiteral("rc1"));
    EXPECT_EQ(statusBarContent(inputs).updateLinkTitle, QStringLiteral("Pondlark 2.1 rc1 is available — Show…"));
}

// bar refers to window and updates and reads builds through a callback, so it is declared last and
// destroyed before them.
struct StatusBarFixture : ::testing::Test {
    RegionWindow window;
    UpdateCheckCoordinator updates;
    DocumentBuildProgress builds;
    int locateCalls = 0;
    std::unique_ptr<MainStatusBarRegion> bar;

    void SetUp() override
    {
        StatusBarActions actions;
        actions.locateMissingOriginals = [this] { ++locateCalls; };
        // Build progress is handed over as a function that returns a copy. The bar sees new values
        // when it evaluates, and a plain change to builds does not announce itself.
        bar = std::make_unique<MainStatusBarRegion>(window.browser(), window.document(), window.status(), updates,
                                                    [this] { return builds; }, std::move(actions));
        bar->resize(900, MainStatusBarRegion::barHeight);
    }
};

TEST_F(StatusBarFixture, FollowsTheWindowsModels)
{
    EXPECT_EQ(bar->countsLabel()->text(), QStringLiteral("0 items"));
    // Tests for isHidden() rather than isVisible(): the bar itself has not been shown, so
    // isVisible() would be false for its children in any case.
    EXPECT_TRUE(bar->progressBar()->isHidden());

    const auto items = window.setItems({regionItem("a.jpg", 3), regionItem("b.jpg", 0), regionItem("c.jpg", 5)});
    window.select(items[0].id, {items[0].id, items[2].id});
    settle();
    EXPECT_EQ(bar->content().countsText, QStringLiteral("2 selected / 3 items"));

    // A quick filter narrows the view.
    window.browser().filters().setQuickFilter(CatalogQuickFilter::rated);
    settle();
    EXPECT_EQ(bar->countsLabel()->text(), QStringLiteral("2 selected / 2 shown / 3 items"));

    window.status().setStatusText(QStringLiteral("Showing rated items"));
    window.status().setProgressFraction(0.25);
    settle();
    EXPECT_EQ(bar->content().statusLine, QStringLiteral("Showing rated items"));
    EXPECT_FALSE(bar->progressBar()->isHidden());
    // The bar counts in thousandths, so a fraction of 0.25 becomes 250.
    EXPECT_EQ(bar->progressBar()->value(), 250);
    EXPECT_EQ(bar->progressBar()->accessibleName(), QStringLiteral("Operation progress"));
}

// Covers both links from appearing to going. The update link hides once its release has been
// shown, the other one once no original is missing.
TEST_F(StatusBarFixture, TheLinksRunTheirOperationsAndGo)
{
    const auto items = window.setItems({regionItem("a.jpg"), regionItem("b.jpg")});
    window.browser().scans().setMissingOriginalFileItemIDs({items[0].id});
    UpdateRelease release;
    release.version = QStringLiteral("2.1");
    std::vector<std::optional<UpdateRelease>> opened;
    // Takes the place of the real update window and records what it would open on, an absent value
    // included.
    updates.setWindowOpener([&](const std::optional<UpdateRelease> &shown) { opened.push_back(shown); });
    updates.setAvailableUpdate(release);
    settle();
    EXPECT_FALSE(bar->updateLink()->isHidden());
    EXPECT_EQ(bar->updateLink()->text(), QStringLiteral("Pondlark 2.1 is available — Show…"));
    EXPECT_EQ(bar->unavailableOriginalsLink()->text(), QStringLiteral("1 original unavailable"));

    bar->unavailableOriginalsLink()->click();
    EXPECT_EQ(locateCalls, 1);

    // Once used, the update notice goes: the window opens on the release found.
    bar->updateLink()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), release);
    // The release is gone as soon as the click returns, but the link follows on the next
    // evaluation, hence settle() before it is checked as hidden.
    EXPECT_FALSE(updates.availableUpdate());
    settle();
    EXPECT_TRUE(bar->updateLink()->isHidden());

    window.browser().scans().setMissingOriginalFileItemIDs({});
    settle();
    EXPECT_TRUE(bar->unavailableOriginalsLink()->isHidden());
}

// A window 1180 or 1920 pixels wide has room for each of these lines whole; a line longer than the
// room goes on to further lines, and one longer than all of them keeps its start and is cut at its
// end, never in its middle, and reads whole in its tooltip.
TEST_F(StatusBarFixture, TheStatusLineIsWholeWhereItFitsAndCutAtItsEndWhereNot)
{
    const auto items = window.setItems({regionItem("a.jpg"), regionItem("b.jpg")});
    // One missing original brings up the link, so the status line has to share the row with the
    // counts and with it, as the checks at the end require.
    window.browser().scans().setMissingOriginalFileItemIDs({items[0].id});
    // The other tests leave the bar unshown. This one reads widths, heights and positions of its
    // children, which need a layout that has been carried out.
    bar->show();
    const QStringList lines{QStringLiteral("New Catalog"), QStringLiteral("Building Previews…"),
                            QStringLiteral("All 3000 items are already in the catalog"),
                            QStringLiteral("Checked 100000 originals: 35 missing, 2 unknown")};
    for (const int width : {1180, 1920}) {
        bar->resize(width, MainStatusBarRegion::barHeight);
        for (const QString &line : lines) {
            window.status().setStatusText(line);
            settle();
            EXPECT_EQ(bar->shownStatusLine(), line) << width << " px";
        }
        // A line longer than the room goes on to further lines, whole, and the bar makes room for
        // them; a shorter one gives the room back.
        for (const double rooms : {1.2, 2.5}) {
            QString longer =
                QStringLiteral("Wrote rotation into 7 original files (Undo restores the catalog records "
                               "only; the files stay written)");
            // Grows the text until it measures at least the bar's width times rooms in the label's
            // own font, so the test does not depend on the font installed. The label is no wider
            // than the bar, so 1.2 needs a second line and 2.5 a third.
            while (QFontMetricsF(bar->statusLabel()->font()).horizontalAdvance(longer) < width * rooms)
                longer += QStringLiteral("; and more of the same");
            window.status().setStatusText(longer);
            settle();
            EXPECT_EQ(bar->shownStatusLine(), longer) << width << " px, " << rooms;
            EXPECT_TRUE(bar->statusLabel()->toolTip().isEmpty()) << width << " px, " << rooms;
            // int(rooms) is the number of extra lines the bar must at least make room for: 1 for
            // 1.2 and 2 for 2.5. It is a lower bound because breaking between words can take more
            // lines.
            EXPECT_GE(bar->height(), MainStatusBarRegion::barHeight +
                                         int(rooms) * bar->statusLabel()->fontMetrics().height())
                << width << " px, " << rooms;
            window.status().setStatusText(lines.front());
            settle();
            EXPECT_EQ(bar->height(), MainStatusBarRegion::barHeight);
        }

        // One unbroken run of 1200 letters offers no word break and is too long for all the lines,
        // which forces the cut. The " end" would show up if the middle were shortened instead.
        const QString longLine = QStringLiteral("Imported ") + QString(1200, u'x') + QStringLiteral(" end");
        window.status().setStatusText(longLine);
        settle();
        const QString shown = bar->shownStatusLine();
        EXPECT_TRUE(shown.endsWith(u'…')) << width << " px";
        // With the ellipsis taken off, the rest has to be an exact beginning of the text.
        EXPECT_TRUE(longLine.startsWith(shown.chopped(1))) << width << " px";
        // What the lines cannot hold is one hover away, until a line that fits takes its place.
        EXPECT_EQ(bar->statusLabel()->toolTip(), longLine) << width << " px";
        // The counts and the link keep their own width beside it.
        EXPECT_EQ(bar->countsLabel()->width(), bar->countsLabel()->sizeHint().width());
        EXPECT_LE(bar->statusLabel()->geometry().right(), bar->unavailableOriginalsLink()->geometry().left());
        window.status().setStatusText(lines.front());
        settle();
        EXPECT_TRUE(bar->statusLabel()->toolTip().isEmpty()) << width << " px";
    }
}

TEST_F(StatusBarFixture, ASearchByMeaningThatCannotRankSaysSoUntilItsQueryGoes)
{
    window.setItems({regionItem("red sunset.jpg"), regionItem("b.jpg")});
    // A plain message to come back to: the notice about the search covers it without erasing it,
    // and it shows again at the end.
    window.status().setStatusText(QStringLiteral("Saved"));
    window.browser().filters().setSearchQuery(QStringLiteral("sem: red sunset"));
    // The query text alone does not start a ranking here; the test runs the search by hand after
    // setting it, and again after clearing it.
    window.browser().semanticRanks().runSemanticSearch();
    settle();
    EXPECT_EQ(bar->content().statusLine,
              QStringLiteral("Semantic search needs the bundled model; this build does not include it"));

    // Work in progress still comes first.
    window.status().setWorkProgressText(QStringLiteral("Importing 1 of 4"));
    settle();
    EXPECT_EQ(bar->content().statusLine, QStringLiteral("Importing 1 of 4"));
    window.status().setWorkProgressText(std::nullopt);

    window.browser().filters().setSearchQuery(QString());
    window.browser().semanticRanks().runSemanticSearch();
    settle();
    EXPECT_EQ(bar->content().statusLine, QStringLiteral("Saved"));
}

TEST_F(StatusBarFixture, APreviewBuildReportsWhileTheWindowIsIdle)
{
    builds.previewBuildProgressText = QStringLiteral("Building previews 2 of 5");
    builds.previewBuildProgressFraction = 0.4;
    // Builds announce through the document controller.
    bar->scheduleEvaluation();
    settle();
    EXPECT_EQ(bar->content().statusLine, QStringLiteral("Building previews 2 of 5"));
    // The fraction 0.4 in thousandths. No fraction of the window's own is set, so that of the
    // build is used, along with its name.
    EXPECT_EQ(bar->progressBar()->value(), 400);
    EXPECT_EQ(bar->progressBar()->accessibleName(), QStringLiteral("Preview generation progress"));
}

// The opener is called in both cases and tells them apart by its argument: no value when nothing
// was found, the release itself otherwise.
TEST(UpdateCheckCoordinator, ShowingTheFoundReleaseClearsItAndWithoutOneChecksAfresh)
{
    UpdateCheckCoordinator updates;
    std::vector<std::optional<UpdateRelease>> opened;
    updates.setWindowOpener([&](const std::optional<UpdateRelease> &shown) { opened.push_back(shown); });
    int changes = 0;
    QObject::connect(&updates, &UpdateCheckCoordinator::changed, [&] { ++changes; });

    updates.showAvailableUpdate();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened.back());
    // With no release stored there is nothing to clear, so opening the window must not announce a
    // change.
    EXPECT_EQ(changes, 0);

    UpdateRelease release;
    release.version = QStringLiteral("3.0");
    release.label = QStringLiteral("beta");
    updates.setAvailableUpdate(release);
    EXPECT_EQ(updates.availableUpdate()->displayName(), QStringLiteral("Pondlark 3.0 beta"));
    updates.showAvailableUpdate();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), release);
    EXPECT_FALSE(updates.availableUpdate());
    // One signal for storing the release and one for clearing it when it is shown. The first call,
    // made without a release, added none.
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace pondlark
