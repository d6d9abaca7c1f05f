// Compare from a catalog window over two generated JPEGs: the comparison window paints both, its
// keys act on the comparison (and never on the catalog window's selection), Ctrl+Z undoes the
// rating on the catalog window's manager and Escape closes.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "comparison/views/ComparisonCanvasView.h"
#include "comparison/views/ImageComparisonImagePane.h"
#include "comparison/views/ImageComparisonView.h"
#include "comparison/views/ImageComparisonWindow.h"
#include "comparison/views/ImageComparisonWindowPresenter.h"
#include "document/CatalogDocumentController.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "window/MainToolbarRegion.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Builds a real catalog window over three one-colour JPEGs, selects the first two, and drives the
// comparison window opened from its toolbar with synthetic key events. The fixture's constructor
// does the whole set-up, so a test starts with the items in the session and the selection made.
// Results are read from two sides: the comparison view's state tells what a key did there, and the
// catalog session's items and selection tell what reached the catalog window. The comparison has
// to be open and active, with both originals loaded, before pixels or keys can be checked.
struct ComparisonWindowFixture {
    QTemporaryDir folder;
    // Members are built in declaration order: the folder must exist before the file path is
    // formed, and the window gets a pointer to these defaults, so they are declared before it and
    // destroyed after it.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow window{context(defaults)};
    std::vector<Uuid> ids;

    // Static because it runs while the fixture's members are still being built.
    static MainWindow::Context context(UserDefaults &defaults)
    {
        MainWindow::Context made;
        made.defaults = &defaults;
        return made;
    }

    ComparisonWindowFixture()
    {
        std::vector<BrowserItem> items;
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        // ids follows the catalog order, so ids[0] is the red image, ids[1] the blue one and
        // ids[2] the green one. The third stays unselected and gives the arrow keys somewhere to
        // go.
        for (int index = 0; index < 3; ++index) {
            const QString path = folder.filePath(QStringLiteral("image%1.jpg").arg(index));
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(colours[index]);
            image.save(path, "JPEG");
            BrowserItem item = testing::itemAt(path);
            item.title = QStringLiteral("image%1.jpg").arg(index);
            item.originalStatus = BrowserItemOriginalStatus::available;
            // The id is copied out before the item is moved into the vector on the next line.
            ids.push_back(item.id);
            items.push_back(std::move(item));
        }
        window.controllers().document().session()->setItems(std::move(items));
        window.show();
        QCoreApplication::processEvents();
        CatalogBrowserModel &browser = window.controllers().browser();
        browser.selection().setSelectedItemIDs({ids[0], ids[1]});
        // The two ids above form a set, which says nothing about which comes first. Naming ids[0]
        // as the single selected item matches the reference the test expects later.
        browser.selection().setSelectedItemID(ids[0]);
        QCoreApplication::processEvents();
    }
    // Looks the item up afresh on each call, so a check after an edit or an undo reads the current
    // value. The index is not checked and must be 0, 1 or 2.
    const BrowserItem &item(int index) { return window.controllers().document().session()->items()[std::size_t(index)]; }
};

// Delivers one key stroke as Qt does: shortcut override, press, release. sendEvent is synchronous
// and runs the application's event filters first, so a filter of the catalog window gets its
// chance at the key too. The release goes to the same widget even if the press moved the focus.
void press(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers);
    // Key events start out accepted; clearing that makes an accept by the widget a real claim on
    // the key.
    shortcut.ignore();
    QApplication::sendEvent(to, &shortcut);
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &event);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &up);
    QCoreApplication::processEvents();
}

// One long pass in which the steps build on each other: the pair chosen by the arrow and P keys
// decides which item the rating hits later.
TEST(MainWindowComparison, CompareOpensAViewWhoseKeysActOnTheComparisonOnly)
{
    ComparisonWindowFixture f;
    auto *toolbar = f.window.findChild<MainToolbarRegion *>();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(testing::waitUntil([&] { return toolbar->canCompare(); }));
    toolbar->comparisonWindow().setVisibleFrameForTesting(QRectF(0, 0, 1440, 900));
    toolbar->openComparison();
    ImageComparisonWindow *comparison = toolbar->comparisonWindow().window();
    ASSERT_TRUE(comparison);
    auto *view = comparison->findChild<ImageComparisonView *>();
    ASSERT_TRUE(view);
    QApplication::setActiveWindow(comparison);
    // Without an active window QApplication::focusWidget() gives null, so the focus checks below
    // could not hold; the test is skipped instead of failed.
    if (QApplication::activeWindow() != comparison)
        GTEST_SKIP() << "the platform gives no active window";
    EXPECT_EQ(view->state().referenceID, f.ids[0]);

    // Both originals decoded and painted.
    ASSERT_TRUE(testing::waitUntil([&] {
        return view->pane(ImageComparisonState::Side::reference)->loader()->source() == ImageComparisonImageLoader::Source::original &&
               view->pane(ImageComparisonState::Side::candidate)->loader()->source() == ImageComparisonImageLoader::Source::original;
    }));
    QCoreApplication::processEvents();
    const QImage shot = testing::screenshot(*comparison, QStringLiteral("comparison-window"));
    // Maps the middle of a side's canvas into window coordinates, because the screenshot covers
    // the whole comparison window.
    const auto centre = [&](ImageComparisonState::Side side) {
        QWidget *canvas = view->pane(side)->canvas();
        return shot.pixelColor(canvas->mapTo(comparison, canvas->rect().center()));
    };
    // JPEG is lossy, so the filled 255 may come back slightly lower; above 200 still tells red
    // from blue.
    EXPECT_GT(centre(ImageComparisonState::Side::reference).red(), 200);
    EXPECT_GT(centre(ImageComparisonState::Side::candidate).blue(), 200);

    QWidget *focus = view->pane(ImageComparisonState::Side::candidate)->canvas();
    focus->setFocus();
    // The pair starts as items 0 and 1. Right moves the candidate on to item 2 and Left brings it
    // back to item 1, while the reference stays.
    press(focus, Qt::Key_Right);
    EXPECT_EQ(view->state().candidateID, f.ids[2]);
    press(focus, Qt::Key_Left);
    EXPECT_EQ(view->state().candidateID, f.ids[1]);
    press(focus, Qt::Key_B);
    EXPECT_TRUE(view->state().isBlinkMode);
    press(focus, Qt::Key_B);
    press(focus, Qt::Key_P);
    EXPECT_EQ(view->state().referenceID, f.ids[1]);
    // The second P swaps the pair back, so item 1 is the candidate again when 3 is pressed below.
    press(focus, Qt::Key_P);
    // Press and release are sent separately here, since the reference shows only while Space is
    // held; press() would send both before the state could be read.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(focus, &space);
    EXPECT_TRUE(view->state().showsReferenceInBlink);
    // The hidden column's canvas gave the focus to the shown one, not to a control.
    EXPECT_EQ(QApplication::focusWidget(), view->pane(ImageComparisonState::Side::reference)->canvas());
    // The focus moved while Space was down, and a real keyboard would deliver the release to the
    // newly focused canvas.
    focus = QApplication::focusWidget();
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(focus, &spaceUp);
    EXPECT_FALSE(view->state().showsReferenceInBlink);

    // 3 rates the candidate alone: the catalog window's own rating key leaves the selection be.
    press(focus, Qt::Key_3);
    // Items 0 and 1 are both selected in the catalog window, so its own rating key would have
    // given item 0 a 3 as well.
    EXPECT_EQ(f.item(1).rating, 3);
    EXPECT_EQ(f.item(0).rating, 0);
    press(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.item(1).rating, 0) << "undone on the catalog window's manager";

    // Keys the comparison does not take are not the catalog window's either: Tab leaves its side
    // panels and Page Down its selection as they were.
    const bool sidebar = f.window.isNavigationSidebarVisible();
    press(focus, Qt::Key_Tab);
    press(focus, Qt::Key_PageDown);
    EXPECT_EQ(f.window.isNavigationSidebarVisible(), sidebar);
    EXPECT_EQ(f.window.controllers().browser().selection().selectedItemID(), std::optional<Uuid>(f.ids[0]));

    // Tab took the focus to a control, where the keys are off; a click on a canvas brings it back.
    focus->setFocus();
    // QPointer turns null when the window is deleted. The presenter lets go of the window at once,
    // but the deletion may come later, so it is waited for.
    QPointer<ImageComparisonWindow> open(comparison);
    press(focus, Qt::Key_Escape);
    EXPECT_FALSE(toolbar->comparisonWindow().window());
    EXPECT_TRUE(testing::waitUntil([&] { return !open; }));
}

} // namespace
} // namespace pondlark
