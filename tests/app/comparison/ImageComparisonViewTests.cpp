// The comparison view over a window's controllers, with panes whose images the test makes, and
// the window it is shown in.
#include "app/editing/EditFixture.h"
#include "comparison/views/ImageComparisonImagePane.h"
#include "comparison/views/ImageComparisonView.h"
#include "comparison/views/ImageComparisonWindow.h"
#include "comparison/views/ImageComparisonWindowPresenter.h"
#include "platform/UserDefaults.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Side = ImageComparisonState::Side;
using Kind = ImageComparisonKeyAction::Kind;

// The image source answers at once, inside the call, with the same 400 by 300 picture whatever is
// asked for, so panes get an image although no file exists on disk. Panes report such a picture as
// a catalog preview, which PanesShowTheirImagesAndStatus relies on.
ImageComparisonImageLoader::Services paintedImages()
{
    ImageComparisonImageLoader::Services services;
    services.imageSource = [](const ThumbnailImageRequest &, ImageComparisonImageLoader::Completion done) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        done(image);
    };
    // The services carry this gate by address, so it has to outlive every view made from them.
    // Being static, it is one gate shared by all views of the run.
    static ImageComparisonLoadGate gate;
    services.gate = &gate;
    return services;
}

// The window is declared before the view because the view's inputs point into the window's
// controllers and undo manager. Members are destroyed in reverse order, so the view goes first.
struct ViewFixture {
    testing::EditFixture window{3};
    int closes = 0;
    std::unique_ptr<ImageComparisonView> view;

    ViewFixture()
    {
        // A view picks the stored setting up when it is made, so the key has to be gone before
        // make() runs. Otherwise a value left by an earlier run would open the metadata strip in a
        // test that expects it closed.
        UserDefaults::shared().remove(ImageComparisonView::showsMetadataKey);
        view = make();
    }
    ~ViewFixture() { UserDefaults::shared().remove(ImageComparisonView::showsMetadataKey); }

    // Builds a further view over the same window, so a test can hold two at once. The close
    // callback captures the fixture, which therefore has to outlive every view made here.
    std::unique_ptr<ImageComparisonView> make()
    {
        std::vector<Uuid> ids;
        for (const BrowserItem &item : window.items())
            ids.push_back(item.id);
        ImageComparisonView::Inputs inputs;
        // The first item is the reference and the second the candidate; the third is left as the
        // next one to step to. The result is dereferenced unchecked and ids[1] is read, so the
        // window must hold at least two items.
        inputs.state = *ImageComparisonState::make(ids, {ids[0], ids[1]}, ids[0]);
        inputs.sessionHolder = &window.controllers.document().sessionHolder();
        inputs.document = &window.controllers.document();
        inputs.edit = &window.edit();
        inputs.undoManager = &window.undo;
        inputs.onClose = [this] { ++closes; };
        for (const BrowserItem &item : window.items())
            inputs.candidateNames.emplace(item.id, item.title);
        inputs.loaderServices = paintedImages();
        auto made = std::make_unique<ImageComparisonView>(std::move(inputs));
        // The height matters to the metadata test: 700 is tall enough for the full strip height of
        // 140.
        made->resize(1000, 700);
        return made;
    }
    QString zoom(Side side) const { return view->zoomLabel(side)->text(); }
    void settle() { testing::settleBackgroundWork(); }
};

TEST(ImageComparisonViewTests, ZoomTextsLinkingFittingAndTheActiveSide)
{
    ViewFixture f;
    EXPECT_EQ(ImageComparisonView::zoomText(1), QStringLiteral("1\u00D7 fit"));
    // One decimal is shown, and the tie at 1.25 comes out as 1.2, not 1.3.
    EXPECT_EQ(ImageComparisonView::zoomText(1.25), QStringLiteral("1.2\u00D7 fit"));
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1\u00D7 fit"));
    // Zooming out from 1 is held at 1 in the stored value and not just in the text. Had 0.8 been
    // kept, the next step would give 0.8 * 1.25 = 1 and not the 1.25 expected below.
    f.view->zoom(Side::candidate, 0.8);
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1\u00D7 fit"));
    f.view->zoom(Side::candidate, 1.25);
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1.2\u00D7 fit"));
    EXPECT_EQ(f.zoom(Side::reference), QStringLiteral("1.2\u00D7 fit")) << "linked";
    // Linked sides continue from the shared zoom: 1.25 * 1.25 = 1.5625, shown as 1.6. The side
    // passed to zoom() also becomes the active one.
    f.view->zoom(Side::reference, 1.25);
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1.6\u00D7 fit"));
    EXPECT_EQ(f.view->activeSide(), Side::reference);
    // Twenty more steps would reach about 135, so the text shows the upper limit of 16.
    for (int step = 0; step < 20; ++step)
        f.view->zoom(Side::reference, 1.25);
    EXPECT_EQ(f.zoom(Side::reference), QStringLiteral("16\u00D7 fit"));

    // Fitting only the reference unlinks and leaves the candidate's zoom.
    QPushButton *fitReference = nullptr;
    // The button is looked up by its caption, so a changed caption stops the test at the assertion
    // below.
    for (QPushButton *button : f.view->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Fit Reference"))
            fitReference = button;
    ASSERT_TRUE(fitReference);
    fitReference->click();
    EXPECT_FALSE(f.view->linkBox()->isChecked());
    EXPECT_EQ(f.zoom(Side::reference), QStringLiteral("1\u00D7 fit"));
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("16\u00D7 fit"));

    // A zoom key acts on the side last zoomed by its buttons; linking copies the active side.
    f.view->zoom(Side::reference, 1.25);
    // The key names no side. The reference was zoomed last and goes from 1.25 to 1.5625, while the
    // unlinked candidate stays at 16.
    f.view->perform({Kind::zoomIn});
    EXPECT_EQ(f.zoom(Side::reference), QStringLiteral("1.6\u00D7 fit"));
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("16\u00D7 fit"));
    f.view->linkBox()->click();
    EXPECT_TRUE(f.view->state().linked);
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1.6\u00D7 fit"));
    // Unlinking again changes no zoom; the candidate keeps what it took over from the reference.
    f.view->linkBox()->click();
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1.6\u00D7 fit"));
    // The sides are unlinked here, so the candidate returns to 1 because the action itself covers
    // both.
    f.view->perform({Kind::fitBoth});
    EXPECT_EQ(f.zoom(Side::candidate), QStringLiteral("1\u00D7 fit"));

    // Hold shows the reference in blink mode; the release shows the candidate and keeps blinking.
    f.view->perform({Kind::holdReference});
    EXPECT_TRUE(f.view->state().isBlinkMode);
    EXPECT_TRUE(f.view->state().showsReferenceInBlink);
    f.view->release();
    EXPECT_TRUE(f.view->state().isBlinkMode);
    EXPECT_FALSE(f.view->state().showsReferenceInBlink);

    // Pin swaps the names in the headers; stepping wraps over [B, C] after it.
    const QString referenceName = f.view->fileNameLabel(Side::reference)->text();
    const QString candidateName = f.view->fileNameLabel(Side::candidate)->text();
    f.view->perform({Kind::pin});
    EXPECT_EQ(f.view->fileNameLabel(Side::reference)->text(), candidateName);
    EXPECT_EQ(f.view->fileNameLabel(Side::candidate)->text(), referenceName);
    EXPECT_TRUE(f.view->nextButton()->isEnabled());
}

TEST(ImageComparisonViewTests, RatingWithUndoFromTheCatalogWindowsManager)
{
    ViewFixture f;
    EXPECT_EQ(f.view->ratingLabel()->text(), QStringLiteral("Unrated"));
    // Button 0 stands for no rating, so it is the selected one while the label says Unrated.
    EXPECT_EQ(f.view->ratingButton(0)->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_FALSE(f.view->undoButton()->isEnabled());
    f.view->perform({Kind::rate, 3});
    // The rating lands on item 1, the candidate, in the window's own catalog and not in a copy
    // held by the view.
    EXPECT_EQ(f.window.item(1).rating, 3);
    EXPECT_EQ(f.view->ratingLabel()->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(f.view->ratingButton(3)->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_EQ(f.window.statusText(), QStringLiteral("Rated candidate IMG_1.jpg: 3 stars"));
    EXPECT_TRUE(f.view->undoButton()->isEnabled());
    EXPECT_EQ(f.view->undoButton()->toolTip(), QStringLiteral("Undo Rate Comparison Candidate"));

    // The same rating again is no change and no undo step.
    f.window.undo.removeAllActions();
    f.view->ratingButton(3)->click();
    EXPECT_FALSE(f.window.undo.canUndo());
    // The step from 3 to 5 is now the single one on the stack, so undoing it returns to 3 and not
    // to Unrated.
    f.view->ratingButton(5)->click();
    f.view->undoButton()->click();
    EXPECT_EQ(f.view->ratingLabel()->text(), QStringLiteral("3 / 5"));
    EXPECT_TRUE(f.view->redoButton()->isEnabled());
    EXPECT_EQ(f.view->redoButton()->toolTip(), QStringLiteral("Redo Rate Comparison Candidate"));
}

TEST(ImageComparisonViewTests, FollowsTheCatalogAndClosesWhenItsImagesGo)
{
    ViewFixture f;
    // A copy, because setItems() below replaces the session's list while the test still needs the
    // original ids.
    std::vector<BrowserItem> items = f.window.items();
    // The candidate goes: the next one takes its place and the window stays.
    f.window.session().setItems({items[0], items[2]});
    ASSERT_TRUE(testing::waitUntil([&] { return f.view->state().candidateID == items[2].id; }));
    EXPECT_EQ(f.closes, 0);
    EXPECT_FALSE(f.view->showsMissingMessage());
    // One candidate is left beside the reference, so there is nothing to step to.
    EXPECT_FALSE(f.view->nextButton()->isEnabled());

    // The reference goes: the comparison ends.
    f.window.session().setItems({items[2]});
    ASSERT_TRUE(testing::waitUntil([&] { return f.closes == 1; }));

    // Another catalog in the window ends a comparison too.
    ViewFixture other;
    other.window.controllers.document().sessionHolder().setSession(std::make_shared<CatalogDocumentSession>());
    ASSERT_TRUE(testing::waitUntil([&] { return other.closes == 1; }));
}

TEST(ImageComparisonViewTests, MetadataStripHeightAndTheSettingReachingTheNextWindow)
{
    // Between 500 and 560 the strip grows from 60 to 110, and by 700 it has stopped growing at
    // 140.
    EXPECT_EQ(ImageComparisonView::metadataStripHeight(560), 110);
    EXPECT_EQ(ImageComparisonView::metadataStripHeight(500), 60);
    EXPECT_EQ(ImageComparisonView::metadataStripHeight(700), 140);
    EXPECT_EQ(ImageComparisonView::metadataStripHeight(900), 140);

    ViewFixture f;
    EXPECT_FALSE(f.view->showsMetadata());
    QPushButton *toggle = nullptr;
    for (QPushButton *button : f.view->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Metadata"))
            toggle = button;
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_TRUE(f.view->showsMetadata());
    EXPECT_EQ(f.view->metadataStrip()->height(), 140);
    // The second view is made while the first is still open, so it can know of the click only
    // through the stored setting.
    const auto next = f.make();
    EXPECT_TRUE(next->showsMetadata());
}

TEST(ImageComparisonViewTests, PanesShowTheirImagesAndStatus)
{
    EXPECT_EQ(ImageComparisonImagePane::statusText(ImageComparisonImageLoader::Source::loading), QStringLiteral("Loading image\u2026"));
    EXPECT_EQ(ImageComparisonImagePane::statusText(ImageComparisonImageLoader::Source::original),
              QStringLiteral("Original \u2022 preview limited to 4,096 px"));
    EXPECT_EQ(ImageComparisonImagePane::statusText(ImageComparisonImageLoader::Source::preview),
              QStringLiteral("Catalog preview \u2022 original unavailable"));
    EXPECT_EQ(ImageComparisonImagePane::statusText(ImageComparisonImageLoader::Source::unavailable),
              QStringLiteral("No readable original or catalog preview"));

    ViewFixture f;
    ImageComparisonImagePane *pane = f.view->pane(Side::candidate);
    // The picture reaches the loader over the event loop, so the label and canvas are read once
    // the source has changed.
    ASSERT_TRUE(testing::waitUntil([&] { return pane->loader()->source() == ImageComparisonImageLoader::Source::preview; }));
    EXPECT_EQ(pane->statusLabel()->text(), QStringLiteral("Catalog preview \u2022 original unavailable"));
    EXPECT_TRUE(pane->canvas()->image);

    // Nothing to show: the overlay and the status say so; a retry loads again.
    ImageComparisonImageLoader::Services nothing;
    int asked = 0;
    nothing.imageSource = [&](const ThumbnailImageRequest &, ImageComparisonImageLoader::Completion done) {
        ++asked;
        done(std::nullopt);
    };
    // The gate and the counter are declared before the pane that uses them, so they are still
    // there when the pane is destroyed.
    ImageComparisonLoadGate gate;
    nothing.gate = &gate;
    ImageComparisonImagePane empty(nothing);
    empty.present(f.window.item(0), {}, 0, nullptr, {}, {});
    ASSERT_TRUE(testing::waitUntil([&] { return empty.loader()->source() == ImageComparisonImageLoader::Source::unavailable; }));
    EXPECT_FALSE(empty.unavailableLabel()->isHidden());
    EXPECT_EQ(empty.statusLabel()->text(), QStringLiteral("No readable original or catalog preview"));
    // The same item with the same number 0 is no reason to load again. Work is left to settle
    // first, so that a second request would have had time to be counted.
    empty.present(f.window.item(0), {}, 0, nullptr, {}, {});
    testing::settleBackgroundWork();
    EXPECT_EQ(asked, 1) << "the same identity loads once";
    // Raising the number from 0 to 1 makes the pane ask again for an unchanged item.
    empty.present(f.window.item(0), {}, 1, nullptr, {}, {});
    ASSERT_TRUE(testing::waitUntil([&] { return asked == 2; }));
}

TEST(ImageComparisonWindowTests, PlacedOnTheScreenAndUndoingOnTheCatalogWindowsManager)
{
    // Without a remembered size the window takes 94 percent of each side: 1920 * 0.94 = 1804.8 and
    // 1080 * 0.94 = 1015.2.
    EXPECT_EQ(ImageComparisonWindowFrame::frame(QRectF(0, 0, 1920, 1080), std::nullopt).size(), QSizeF(1804.8, 1015.2));

    // The remembered size is shared by all windows, so one left from elsewhere would change the
    // geometry expected below.
    ImageComparisonWindowFrame::setRememberedSize(std::nullopt);
    QWidget owner;
    ImageComparisonWindowPresenter presenter;
    // Leaves a margin of 16 on each side: 900 - 32 = 868 and 500 - 32 = 468.
    presenter.setVisibleFrameForTesting(QRectF(0, 0, 900, 500));
    UndoManager catalogUndo;
    presenter.show(&owner, &catalogUndo, true, new QWidget);
    ASSERT_TRUE(presenter.window());
    EXPECT_EQ(presenter.window()->geometry(), QRect(16, 16, 868, 468)) << "the inset wins over the minimum";

    // Ctrl+Z in the window undoes on the catalog window's manager while it lives.
    int undone = 0;
    catalogUndo.registerUndo(&owner, [&] { ++undone; });
    QApplication::setActiveWindow(presenter.window());
    presenter.window()->undoManager().undo();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(&presenter.window()->undoManager(), &catalogUndo);

    // Closed in full screen: the remembered size stays.
    presenter.window()->resize(880, 480);
    presenter.window()->close();
    // The size after an ordinary close is the baseline; the close in full screen below has to
    // leave it equal.
    const auto remembered = ImageComparisonWindowFrame::rememberedSize();
    presenter.show(&owner, nullptr, true, nullptr);
    presenter.window()->setWindowState(Qt::WindowFullScreen);
    presenter.window()->close();
    EXPECT_EQ(ImageComparisonWindowFrame::rememberedSize(), remembered);
    ImageComparisonWindowFrame::setRememberedSize(std::nullopt);

    // Without the catalog window's manager the window has one of its own.
    ImageComparisonWindow alone;
    EXPECT_NE(&alone.undoManager(), &catalogUndo);
    {
        // The manager dies at the end of this scope, before the window does. The window's pointer
        // to it must then read as null instead of dangling.
        UndoManager gone;
        alone.comparisonUndoManager = &gone;
        EXPECT_EQ(&alone.undoManager(), &gone);
    }
    EXPECT_FALSE(alone.comparisonUndoManager);
}

} // namespace
} // namespace pondlark
