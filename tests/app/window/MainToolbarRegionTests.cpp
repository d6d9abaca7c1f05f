// The toolbar region: when Compare is possible, the Compare Images window's frame, its one window
// per catalog window and its closing with the owner, the family review's scope, and the states the
// toolbar gets from the window's models.
#include "window/MainToolbarRegion.h"

#include "PanelRegionSupport.h"
#include "comparison/views/ImageComparisonWindow.h"
#include "comparison/views/ImageComparisonWindowPresenter.h"
#include "window/ToolbarIconButton.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RegionWindow;
using testing::regionItem;
using testing::settle;

// Drives the toolbar region over a window's real models with fake operations behind it, after
// testing the comparison's selection rule, window frame and presenter on their own. Tests change
// the browser, document or status models, call settle() so that queued evaluations and deletions
// run, then read the toolbar's inputs or the comparison window. The remembered comparison size is
// shared by the whole process, so the test that changes it clears it before and after.
TEST(ImageComparisonSelection, TwoDisplayedImagesAndNothingElse)
{
    const std::vector<BrowserItem> shown{regionItem("a.jpg"), regionItem("b.cr3"), regionItem("clip.mov"),
                                         regionItem("c.png")};
    const Uuid a = shown[0].id, b = shown[1].id, clip = shown[2].id, c = shown[3].id;
    // The focused image becomes the reference and the other selected one the candidate: with b
    // focused, b is the reference although a comes first in display order.
    const auto state = imageComparisonStateForSelection(shown, {a, b}, b);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->referenceID, b);
    EXPECT_EQ(state->candidateID, a);
    // The candidates: every displayed image, in display order.
    EXPECT_EQ(state->itemIDs, (std::vector<Uuid>{a, b, c}));

    // Each line breaks one condition: three images selected, a movie in the pair, an id that is
    // not displayed, and a single image.
    EXPECT_FALSE(imageComparisonStateForSelection(shown, {a, b, c}, a));
    EXPECT_FALSE(imageComparisonStateForSelection(shown, {a, clip}, a));
    EXPECT_FALSE(imageComparisonStateForSelection(shown, {a, Uuid::random()}, a));
    EXPECT_FALSE(imageComparisonStateForSelection(shown, {a}, a));
}

TEST(ImageComparisonWindowFrame, SizedFromTheScreenOrTheLastWindow)
{
    // Without a remembered size the window takes 94% of the screen, centred: 1440 × 0.94 = 1353.6
    // wide, leaving 43.2 on each side. On the 1000-point screen 940 is raised to the 960 minimum.
    // In the last case the remembered 2000 × 400 becomes 1408 (1440 - 32) by 560, and the screen's
    // origin is added: x = 100 + 16, y = 50 + (900 - 560) / 2 = 220.
    struct Case {
        QRectF screen;
        std::optional<QSizeF> remembered;
        QRectF frame;
    };
    const std::vector<Case> cases{
        {{0, 0, 1440, 900}, std::nullopt, {43.2, 27, 1353.6, 846}},
        {{0, 0, 1000, 600}, std::nullopt, {20, 18, 960, 564}},
        // The screen inset by 16 points wins over the 960 × 560 minimum.
        {{0, 0, 900, 500}, std::nullopt, {16, 16, 868, 468}},
        {{0, 0, 1440, 900}, QSizeF(1200, 800), {120, 50, 1200, 800}},
        {{100, 50, 1440, 900}, QSizeF(2000, 400), {116, 220, 1408, 560}},
    };
    for (const Case &c : cases) {
        const QRectF frame = ImageComparisonWindowFrame::frame(c.screen, c.remembered);
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-9);
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-9);
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-9);
    }
}

TEST(ImageComparisonWindowPresenter, OneWindowAtATimeClosedWithItsOwnerAndRemembered)
{
    // A size left by an earlier comparison in this process would replace the default frame
    // expected below.
    ImageComparisonWindowFrame::setRememberedSize(std::nullopt);
    QWidget owner;
    owner.show();
    ImageComparisonWindowPresenter presenter;
    presenter.setVisibleFrameForTesting(QRectF(0, 0, 1440, 900));
    presenter.show(&owner, nullptr, true, new QWidget);
    QPointer<QWidget> first = presenter.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Compare Images"));
    // The frame 43.2, 27, 1353.6 × 846 from the table above, rounded to whole pixels.
    EXPECT_EQ(first->geometry(), QRect(43, 27, 1354, 846));

    // A second comparison replaces the first: still one window.
    presenter.show(&owner, nullptr, true, new QWidget);
    // Gives a deferred deletion the chance to run before the QPointer is checked.
    settle();
    EXPECT_FALSE(first);
    ASSERT_TRUE(presenter.window());

    // Closed outside full screen: the next one, anywhere in the process, opens at that size.
    presenter.window()->resize(1200, 800);
    presenter.window()->close();
    // Read straight after close(), without settle(): the size has to be stored while the window
    // closes.
    EXPECT_EQ(ImageComparisonWindowFrame::rememberedSize(), QSizeF(1200, 800));
    ImageComparisonWindowPresenter other;
    other.setVisibleFrameForTesting(QRectF(0, 0, 1440, 900));
    // A comparison without a content widget still opens, and at the remembered size.
    other.show(&owner, nullptr, true, nullptr);
    EXPECT_EQ(other.window()->size(), QSize(1200, 800));

    // The owner closing takes its comparison along.
    QPointer<QWidget> shown = other.window();
    owner.close();
    settle();
    EXPECT_FALSE(shown);
    ImageComparisonWindowFrame::setRememberedSize(std::nullopt);
}

// The region is declared last and therefore destroyed first, while the models it was given and the
// members its callbacks reach through `this` still exist.
struct ToolbarFixture : ::testing::Test {
    RegionWindow window;
    DocumentBuildProgress builds;
    std::vector<FamilyReviewScope> reviews;
    int comparisons = 0;
    std::unique_ptr<MainToolbarRegion> region;

    void SetUp() override
    {
        ToolbarRegionOperations operations;
        // Records the scope and drops the second argument, so no review started here ever calls
        // back.
        operations.presentFamilyReview = [this](const FamilyReviewScope &scope, std::function<void()>) {
            reviews.push_back(scope);
        };
        operations.makeComparisonView = [this](const ImageComparisonState &, UndoManager *) {
            ++comparisons;
            return new QWidget;
        };
        // The build progress is handed over as a function, so the region gets the current value of
        // `builds` at each call and not the one from construction.
        region = std::make_unique<MainToolbarRegion>(window.browser(), window.document(), window.status(),
                                                     [this] { return builds; }, std::move(operations));
        region->comparisonWindow().setVisibleFrameForTesting(QRectF(0, 0, 1440, 900));
    }
};

// The fixture's region has no rotation, presentation or relinking behind it, as the window has
// none yet: those buttons and their menu entries stay disabled, even over a selection.
TEST_F(ToolbarFixture, CommandsWithoutAnOperationAreDisabled)
{
    const auto items = window.setItems({regionItem("a.jpg"), regionItem("b.jpg")});
    window.select(items[0].id, {items[0].id, items[1].id});
    // The toolbar's inputs come from a queued evaluation and would still be the old ones here.
    settle();
    PondlarkToolbar *toolbar = region->toolbar();
    EXPECT_FALSE(toolbar->inputs().canRotateSelected);
    // Shows that the items did reach the toolbar, so the disabled commands below are not just the
    // state of an empty window.
    EXPECT_TRUE(toolbar->inputs().canSaveCatalog);
    for (const char *name : {"Rotate Left", "Rotate Right", "Flip Horizontal", "Flip Vertical",
                             "Reset Orientation", "Run Presentation", "Relink Original Folder"}) {
        ASSERT_NE(toolbar->iconButton(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_FALSE(toolbar->iconButton(QString::fromLatin1(name))->isEnabled()) << name;
        for (QAction *entry : toolbar->actionsMenu()->actions()) {
            if (entry->text() == QLatin1String(name)) {
                EXPECT_FALSE(entry->isEnabled()) << name;
            }
        }
    }
    EXPECT_TRUE(toolbar->iconButton(QStringLiteral("Save Catalog"))->isEnabled());
}

TEST_F(ToolbarFixture, StatesFollowTheModels)
{
    // A window without items offers neither review nor saving.
    EXPECT_FALSE(region->toolbar()->inputs().canReviewFamilies);
    EXPECT_FALSE(region->toolbar()->inputs().canSaveCatalog);
    EXPECT_FALSE(region->toolbar()->inputs().isWorking);

    const auto items = window.setItems({regionItem("a.jpg"), regionItem("b.jpg"), regionItem("clip.mov")});
    window.select(items[0].id, {items[0].id, items[1].id});
    settle();
    // This is a copy, so it has to be fetched again after later changes.
    ToolbarInputs inputs = region->toolbar()->inputs();
    EXPECT_TRUE(inputs.canReviewFamilies);
    EXPECT_TRUE(inputs.canSaveCatalog);
    EXPECT_TRUE(inputs.canCompare);
    EXPECT_TRUE(inputs.canSort);
    EXPECT_EQ(inputs.searchSessionID, window.session().id());

    // Each change turns off one state: the movie in the selection ends comparing, the active
    // slideshow ends sorting, and the running save ends saving.
    window.select(items[0].id, {items[0].id, items[2].id});
    window.browser().filters().setActiveSavedSlideshowID(Uuid::random());
    window.document().saving().setSavingCatalog(true);
    // A preview build reporting while the window's own status is idle.
    builds.previewBuildProgressText = QStringLiteral("Building previews 3 of 8");
    settle();
    inputs = region->toolbar()->inputs();
    EXPECT_FALSE(inputs.canCompare);
    EXPECT_FALSE(inputs.canSort);
    EXPECT_FALSE(inputs.canSaveCatalog);
    EXPECT_TRUE(inputs.isWorking);
    EXPECT_EQ(inputs.workProgressText, QStringLiteral("Building previews 3 of 8"));

    // The build text is still set, so this also shows that the window's own status takes
    // precedence over it.
    window.status().setWorkProgressText(QStringLiteral("Importing 1 of 2"));
    settle();
    EXPECT_EQ(region->toolbar()->inputs().workProgressText, QStringLiteral("Importing 1 of 2"));
}

TEST_F(ToolbarFixture, CompareOpensOneWindowAndReviewsCoverTheShownImages)
{
    const auto items = window.setItems({regionItem("a.jpg"), regionItem("b.jpg"), regionItem("clip.mov")});
    window.select(items[0].id, {items[0].id});
    // Called without settle(), so openComparison() has to judge the current selection itself. With
    // one image it must not even ask for a view.
    region->openComparison();
    EXPECT_EQ(comparisons, 0);
    EXPECT_FALSE(region->comparisonWindow().window());

    window.select(items[0].id, {items[0].id, items[1].id});
    region->openComparison();
    region->openComparison();
    settle();
    // Two openings make two views, but the second replaces the first in the one window.
    EXPECT_EQ(comparisons, 2);
    EXPECT_TRUE(region->comparisonWindow().window());

    region->openFamilyReview();
    region->openFamilyReview();
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].itemIDs, (std::unordered_set<Uuid>{items[0].id, items[1].id}));
    // Every opening is a new review.
    EXPECT_NE(reviews[0].id, reviews[1].id);

    // With only non-images shown, the scope is empty.
    window.browser().filters().setQuickFilter(CatalogQuickFilter::rated);
    window.setItems({regionItem("clip.mov", 2)});
    region->openFamilyReview();
    EXPECT_TRUE(reviews.back().itemIDs.empty());

    // The toolbar leaves the window: its comparison closes.
    QPointer<QWidget> comparison = region->comparisonWindow().window();
    region.reset();
    settle();
    EXPECT_FALSE(comparison);
}

} // namespace
} // namespace pondlark
