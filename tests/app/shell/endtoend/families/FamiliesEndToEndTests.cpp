// Images that belong together, in a real catalog window: the toolbar's family review suggests the
// upscaled copies' parents and takes the user's decision, which Edit > Undo withdraws; the
// toolbar's Compare opens the comparison window over the two selected pictures, whose keys rate
// the candidate in the catalog; Find > Find Similar Images narrows the grid to the nearest
// pictures, nearest first, and says so on the status line.
#include "support/EndToEndProgram.h"

#include "browser/BrowserDisplayedItems.h"
#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "comparison/views/ComparisonCanvasView.h"
#include "comparison/views/ImageComparisonImagePane.h"
#include "comparison/views/ImageComparisonView.h"
#include "comparison/views/ImageComparisonWindow.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "window/PondlarkToolbar.h"

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using namespace pondlark::testing;

class FamiliesEndToEnd : public EndToEndProgram {
protected:
    PondlarkToolbar &toolbar() { return *window->findChild<PondlarkToolbar *>(); }
    // The pictures, in this order, and the catalog of them, opened.
    bool openPictures(const std::vector<std::pair<const char *, QColor>> &pictures)
    {
        std::vector<fs::path> originals;
        for (const auto &[name, colour] : pictures) {
            writePicture(folder / "Pictures" / name, colour, QSize(160, 120));
            originals.push_back(folder / "Pictures" / name);
        }
        return openCatalog(pathText(writeCatalogOf(originals)));
    }
    int decided()
    {
        int count = 0;
        for (const BrowserItem &item : items())
            count += item.metadata && item.metadata->familyReview ? 1 : 0;
        return count;
    }
};

TEST_F(FamiliesEndToEnd, TheFamilyReviewTakesADecisionThatEditUndoWithdraws)
{
    ASSERT_TRUE(openPictures({{"dawn.png", Qt::darkBlue},
                              {"magnific_upscale-abcdefghijkl-dawn.png", Qt::blue},
                              {"dusk.png", Qt::darkRed},
                              {"magnific_upscale-abcdefghijkl-dusk.png", Qt::red}}));
    ASSERT_TRUE(clickOnceEnabled(toolbar().familyReviewButton()));
    auto *review = windowTitled<ImageFamilyReviewView>(QStringLiteral("Image Families & Provenance"));
    ASSERT_TRUE(review);
    ASSERT_TRUE(waitUntil([&] { return !review->model().isScanning() && review->selectedID(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(review->visibleRows().size(), 2u) << "one suggestion for each upscaled copy";

    QPushButton *accept = widgetReading<QPushButton>(*review, QStringLiteral("Accept as My Decision"));
    ASSERT_TRUE(accept);
    accept->click();
    EXPECT_FALSE(review->error());
    EXPECT_EQ(decided(), 1);
    EXPECT_TRUE(document().session()->hasUnsavedChanges());
    QPushButton *done = widgetReading<QPushButton>(*review, QStringLiteral("Done"));
    ASSERT_TRUE(done);
    const QPointer<ImageFamilyReviewView> shown(review);
    done->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!shown || !shown->isVisible());

    // The decision is the catalog window's to undo, once its review is closed.
    const QString undone = chooseUndo();
    EXPECT_TRUE(undone.startsWith(QStringLiteral("Undo "))) << undone.toStdString();
    EXPECT_EQ(decided(), 0);
}

TEST_F(FamiliesEndToEnd, CompareOpensTheTwoSelectedPicturesAndItsKeysRateTheCandidate)
{
    ASSERT_TRUE(openPictures({{"left.jpg", Qt::red}, {"right.jpg", Qt::blue}, {"other.jpg", Qt::green}}));
    select({QStringLiteral("left.jpg"), QStringLiteral("right.jpg")});
    ASSERT_TRUE(clickOnceEnabled(toolbar().compareButton()));
    auto *comparison = windowTitled<ImageComparisonWindow>(QStringLiteral("Compare Images"));
    ASSERT_TRUE(comparison);
    auto *view = comparison->findChild<ImageComparisonView *>();
    ASSERT_TRUE(view);
    using Side = ImageComparisonState::Side;
    // Both originals decoded and painted, each in its own colour.
    ASSERT_TRUE(waitUntil([&] {
        return view->pane(Side::reference)->loader()->source() == ImageComparisonImageLoader::Source::original &&
               view->pane(Side::candidate)->loader()->source() == ImageComparisonImageLoader::Source::original;
    }));
    const QImage shot = screenshot(*comparison, QStringLiteral("end-to-end-comparison"));
    const auto centre = [&](Side side) {
        QWidget *canvas = view->pane(side)->canvas();
        return shot.pixelColor(canvas->mapTo(comparison, canvas->rect().center()));
    };
    EXPECT_GT(centre(Side::reference).red(), 200);
    EXPECT_GT(centre(Side::candidate).blue(), 200);

    // 4 rates the candidate, in the catalog; the catalog window's Edit > Undo takes it back.
    QApplication::setActiveWindow(comparison);
    QWidget *canvas = view->pane(Side::candidate)->canvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(itemTitled(QStringLiteral("right.jpg"))->rating, 4);
    EXPECT_EQ(itemTitled(QStringLiteral("left.jpg"))->rating, 0);
    const QPointer<ImageComparisonWindow> open(comparison);
    QTest::keyClick(canvas, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_TRUE(chooseUndo().startsWith(QStringLiteral("Undo ")));
    EXPECT_EQ(itemTitled(QStringLiteral("right.jpg"))->rating, 0);
}

TEST_F(FamiliesEndToEnd, FindSimilarImagesShowsTheNearestPictures)
{
    ASSERT_TRUE(openPictures({{"red.jpg", QColor(220, 30, 30)},
                              {"red again.jpg", QColor(210, 40, 35)},
                              {"blue.jpg", QColor(30, 30, 220)},
                              {"green.jpg", QColor(30, 200, 40)}}));
    select({QStringLiteral("red.jpg")});
    ASSERT_TRUE(choose(QStringLiteral("Find"), QStringLiteral("Find Similar Images")));
    ASSERT_TRUE(waitUntil([&] { return statusLine().startsWith(QStringLiteral("Showing ")); }))
        << statusLine().toStdString();
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Showing 3 nearest visual matches to red.jpg from 3 checked")))
        << statusLine().toStdString();
    // The grid shows the other pictures, the nearest first.
    settleBackgroundWork();
    const std::vector<BrowserItem> &shown = window->controllers().browser().displayed().displayedSnapshot().items;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, QStringLiteral("red again.jpg"));
}

} // namespace
} // namespace pondlark
