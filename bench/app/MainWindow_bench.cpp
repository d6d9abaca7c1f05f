// The catalog window with 100,000 items: a key press through the window's key filter up to the
// redrawn window (against the same key sent to a bare window and redrawn), and a panel toggle or a
// divider commit with its scroll anchor captured and restored (against a bare relayout).
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "grid/SplitResizeHandle.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

// Drives a real window holding 100,000 items with synthetic key and mouse events, and sets each
// figure beside a bare window doing a similar redraw. Each benchmark of the real window builds its
// own fixture before its loop, so filling, showing and selecting are not timed. Inside the loops,
// events are sent directly and the window is repainted at once, so an iteration ends only when its
// drawing is done. Work that the window defers is drained from the event loop before that repaint,
// where a row expects any.
struct LargeWindow {
    QTemporaryDir folder;
    // Member order matters: the folder must exist before its path is used here, and the window,
    // declared last, is destroyed first, while the defaults it was given by pointer are still
    // alive.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MainWindow> window;
    LargeWindow()
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        std::vector<BrowserItem> items(100'000);
        for (std::size_t index = 0; index < items.size(); ++index) {
            items[index].id = Uuid::random();
            items[index].title = QStringLiteral("IMG_%1.JPG").arg(index);
        }
        // Read before the move below, after which the vector's contents can no longer be relied
        // on.
        const Uuid first = items.front().id;
        window->controllers().document().session()->setItems(std::move(items));
        window->show();
        window->activateWindow();
        // The call above only asks the platform for activation; this one makes Qt treat the window
        // as active straight away.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        // Selecting the first item gives the arrow keys a place to start from. The event passes on
        // either side keep work left by the setup out of the first timed iteration.
        window->controllers().browser().selection().selectItem(first);
        QCoreApplication::processEvents();
    }
};

// Sending delivers each event before the call returns, through any installed event filters, where
// posting would leave it in the queue. Likewise repaint draws immediately, while update would only
// schedule a paint.
void pressAndRedraw(QWidget &target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
    target.window()->repaint();
}

void BM_KeyPressThroughFilterToRedraw(benchmark::State &state)
{
    LargeWindow large;
    QWidget &content = *large.window->centralWidget();
    int key = Qt::Key_Right;
    for (auto _ : state) {
        pressAndRedraw(content, key);
        // Right and left take turns, so the selection can step away from the first item and back,
        // rather than travel through the grid and meet different cells each time.
        key = key == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
    }
}
BENCHMARK(BM_KeyPressThroughFilterToRedraw)->Unit(benchmark::kMillisecond);

// Reference: a key nobody takes, sent to a bare window of the same size, and its redraw.
void BM_ReferenceBareWindowKeyAndRedraw(benchmark::State &state)
{
    QMainWindow window;
    window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
    window.setCentralWidget(new QWidget);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        pressAndRedraw(*window.centralWidget(), Qt::Key_Right);
}
BENCHMARK(BM_ReferenceBareWindowKeyAndRedraw)->Unit(benchmark::kMillisecond);

// Successive iterations toggle the panel one way and then the other, so the figure is an average
// over both directions.
void BM_PanelToggleWithAnchor(benchmark::State &state)
{
    LargeWindow large;
    for (auto _ : state) {
        large.window->toggleMetadataInspector();
        // The two deferred anchor restores and the redraw.
        QCoreApplication::processEvents();
        // A zero timer started during the first pass may not fire until a later one, so a second
        // pass keeps such work inside this iteration.
        QCoreApplication::processEvents();
        large.window->repaint();
    }
}
BENCHMARK(BM_PanelToggleWithAnchor)->Unit(benchmark::kMillisecond);

void BM_DividerCommitWithAnchor(benchmark::State &state)
{
    LargeWindow large;
    SplitResizeHandle &handle = *large.window->sidebarHandle();
    // The sign flips after each drag: 24 pixels to the right, from x 6 to 30 in the handle, then
    // 24 to the left, from 6 to -18. The divider thus swings about one place instead of drifting
    // towards a limit.
    int travel = 24;
    for (auto _ : state) {
        // Given in the handle's own coordinates and mapped anew each time, because the handle
        // itself moves when the divider does.
        const QPointF start(6, 100);
        QMouseEvent press(QEvent::MouseButtonPress, start, handle.mapTo(large.window.get(), start.toPoint()),
                          handle.mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &press);
        const QPointF end = start + QPointF(travel, 0);
        const QPointF endInWindow = handle.mapTo(large.window.get(), end.toPoint());
        // A move is caused by no button, so the first button argument is empty while the second
        // says the left one is held. The release below is the reverse: the left button caused it
        // and none remains down.
        QMouseEvent move(QEvent::MouseMove, end, endInWindow, handle.mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, endInWindow, handle.mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &release);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        large.window->repaint();
        travel = -travel;
    }
}
BENCHMARK(BM_DividerCommitWithAnchor)->Unit(benchmark::kMillisecond);

// Reference: hiding or showing a column of a bare window of the same size and redrawing it.
void BM_ReferenceBareColumnToggle(benchmark::State &state)
{
    QMainWindow window;
    window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
    auto *central = new QWidget;
    auto *column = new QWidget(central);
    // Placed by hand with no layout, covering x 900 to 1180, so hiding it makes no other widget
    // move.
    column->setGeometry(900, 0, 280, 760);
    window.setCentralWidget(central);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // A widget counts as visible only when its window is shown too, which is why the window is
        // shown before the loop; otherwise this would ask for visible every time.
        column->setVisible(!column->isVisible());
        QCoreApplication::processEvents();
        window.repaint();
    }
}
BENCHMARK(BM_ReferenceBareColumnToggle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before the application object is created, since Qt picks its
    // platform plugin at that point.
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
