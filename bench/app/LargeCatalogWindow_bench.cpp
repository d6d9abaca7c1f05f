// The catalog window, offscreen, opening a generated package of 100,000 items with thumbnails:
// the open as the window sees it, the first thumbnail and the first screen of thumbnails painted,
// resident memory after the open and after ten searches and three sorts, beside the package open
// alone measured in the same run. Each window runs in a fresh process of this program, so that a
// figure never counts memory another measurement left behind.
#include "../CatalogBenchSupport.h"
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
#include "database/ReleaseFreedMemory.h"
#include "document/CatalogDocumentController.h"
#include "grid/MediaGridCollectionView.h"
#include "items/CompactOptional.h"
#include "items/SharedItemsCopy.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "sidebar/SidebarFacetBuildGate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace pondlark {
namespace {

constexpr std::uint32_t itemCount = 100'000;
constexpr int thumbnailTimeoutSeconds = 120;

// The package at path, its thumbnails of the package's size with content for the decoder to work on.
void writeWindowPackage(const std::filesystem::path &path)
{
    std::vector<std::filesystem::path> images;
    std::filesystem::create_directories(path.parent_path());
    for (int variant = 0; variant < 8; ++variant) {
        images.push_back(path.parent_path() / ("thumbnail-" + std::to_string(variant) + ".jpg"));
        QImage thumbnail(480, 320, QImage::Format_RGB32);
        for (int y = 0; y < thumbnail.height(); ++y) {
            for (int x = 0; x < thumbnail.width(); ++x)
                thumbnail.setPixel(x, y, qRgb((x + 32 * variant) % 256, y % 256, (x * y) % 256));
        }
        thumbnail.save(QString::fromStdString(images.back().string()), "JPEG", 85);
    }
    bench::writePackage(path, bench::generatedDocument(itemCount), images);
}

const std::filesystem::path &package()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path made = bench::benchFolder() / "window.plk";
        writeWindowPackage(made);
        return made;
    }();
    return path;
}

QString packagePath()
{
    return QString::fromStdString(package().string());
}

// MARK: the window, in a process of its own

// Runs the event loop until done() holds or the time runs out; false when it ran out.
bool runUntil(const std::function<bool()> &done, int timeoutSeconds = thumbnailTimeoutSeconds)
{
    QElapsedTimer timer;
    timer.start();
    // A timer keeps the loop waking while it waits for work other threads finish.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (timer.elapsed() > timeoutSeconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Whether a sidebar of the window still builds its sections, on a thread of its own.
bool buildsSidebarSections(const QObject &window)
{
    const auto gates = window.findChildren<SidebarFacetBuildGate *>();
    return std::any_of(gates.begin(), gates.end(),
                       [](const SidebarFacetBuildGate *gate) { return gate->running() || gate->hasPending(); });
}

// The background work an open or a search starts, finished and handed back.
void settle(const QObject &window)
{
    for (int quietRounds = 0; quietRounds < 3;) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        runUntil([&] { return timer.elapsed() > 200 && !buildsSidebarSections(window); });
        const bool quiet = QThreadPool::globalInstance()->activeThreadCount() == 0 && !buildsSidebarSections(window);
        quietRounds = quiet ? quietRounds + 1 : 0;
    }
}

// Watches every paint of a grid: the first with an image in one tile, and the first with an image
// in every tile on screen. The tiles are looked at once the paint has run, since a paint lays out
// the cells it shows, and those may find their images in memory then.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    std::optional<double> firstThumbnailSeconds;
    std::optional<double> firstScreenSeconds;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || firstScreenSeconds || painting_)
            return false;
        auto *grid = watched->parent() ? qobject_cast<MediaGridCollectionView *>(watched->parent()) : nullptr;
        if (!grid || grid->viewport() != watched)
            return false;
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        const auto cells = grid->visibleItems();
        std::size_t withImage = 0;
        for (const MediaGridCollectionItem *cell : cells)
            withImage += cell->tile.currentImage().has_value();
        const double now = clock.nsecsElapsed() / 1e9;
        if (withImage > 0 && !firstThumbnailSeconds)
            firstThumbnailSeconds = now;
        if (!cells.empty() && withImage == cells.size())
            firstScreenSeconds = now;
        // Painted already.
        return true;
    }

private:
    bool painting_ = false;
};

void print(const char *name, double value)
{
    std::printf("%s=%.6f\n", name, value);
}

int runWindow(int argc, char **argv)
{
    // As the program does first, unless the row measures the allocator's defaults.
    bool allocatorDefaults = false;
    for (int index = 0; index < argc; ++index)
        allocatorDefaults = allocatorDefaults || std::string_view(argv[index]) == "--allocator-defaults";
    if (!allocatorDefaults)
        returnFreedMemoryPromptly();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    QApplication application(argc, argv);
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    MainWindow::Context context;
    context.defaults = &defaults;
    MainWindow window(std::move(context));
    window.show();
    QCoreApplication::processEvents();
    print("resident MB before open", bench::residentBytes() / 1e6);

    PaintWatch watch;
    application.installEventFilter(&watch);
    CatalogDocumentController &document = window.controllers().document();
    CatalogBrowserModel &browser = window.controllers().browser();
    const QStringList arguments = QCoreApplication::arguments();
    setSharesItemsCopies(!arguments.contains(QStringLiteral("--copy-items-per-job")));
    OptionalText::storesLatin1Texts() = !arguments.contains(QStringLiteral("--utf16-texts"));
    bool installed = false;
    double openSeconds = 0;
    QObject::connect(&document, &CatalogDocumentController::sessionInstalled, &window, [&] {
        if (!installed && document.session()->items().size() == itemCount) {
            installed = true;
            openSeconds = watch.clock.nsecsElapsed() / 1e9;
        }
    });
    bench::resetPeakResident();
    watch.clock.start();
    document.opening().openCatalog(url);
    if (!runUntil([&] { return watch.firstScreenSeconds.has_value(); })) {
        std::fprintf(stderr, "no thumbnails painted\n");
        return 1;
    }
    print("open s", openSeconds);
    print("first thumbnail s", *watch.firstThumbnailSeconds);
    print("first screen s", *watch.firstScreenSeconds);
    settle(window);
    print("resident MB after open", bench::residentBytes() / 1e6);
    if (!runsOnMimalloc())
        print("heap MB after open", bench::heapBytesInUse() / 1e6);
    print("peak resident MB in open", bench::peakResidentBytes() / 1e6);

    // Each search and sort waits until the window has taken its result.
    const auto shown = [&] {
        return browser.displayed().displayedItemsCache().sourceKey() == browser.displayed().displayedItemsSourceKey();
    };
    const QString searches[] = {
        QStringLiteral("tram"),  QStringLiteral("DSCF1"),  QStringLiteral("k42"),   QStringLiteral("Alfama"),
        QStringLiteral("Roll 7"), QStringLiteral("castle"), QStringLiteral("zzzz"), QStringLiteral("lisbon evening"),
        QStringLiteral("99"),    QString(),
    };
    QElapsedTimer searchClock;
    searchClock.start();
    for (const QString &query : searches) {
        browser.filters().setSearchQuery(query);
        if (!runUntil(shown))
            return 1;
    }
    print("ten searches s", searchClock.nsecsElapsed() / 1e9);
    QElapsedTimer sortClock;
    sortClock.start();
    for (const BrowserSortKey key : {BrowserSortKey::fileName, BrowserSortKey::captureDate, BrowserSortKey::rating}) {
        browser.displayed().setSortKey(key);
        if (!runUntil(shown))
            return 1;
    }
    print("three sorts s", sortClock.nsecsElapsed() / 1e9);
    settle(window);
    print("resident MB after searches and sorts", bench::residentBytes() / 1e6);
    if (!runsOnMimalloc())
        print("heap MB after searches and sorts", bench::heapBytesInUse() / 1e6);
    std::fflush(stdout);
    return 0;
}

// MARK: the benchmarks

// Runs one window in a child process and returns its figures by name. On mimalloc the child
// preloads it, as the program links it; otherwise glibc serves it, as it serves this process.
std::map<std::string, double> measureWindow(const QStringList &switches, bool onMimalloc)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
#if defined(PONDLARK_MIMALLOC_LIBRARY)
    if (onMimalloc)
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PONDLARK_MIMALLOC_LIBRARY));
#endif
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--window"), packagePath()} + switches);
    std::map<std::string, double> figures;
    if (!child.waitForFinished(600'000) || child.exitCode() != 0)
        return figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const auto equals = line.indexOf('=');
        if (equals > 0)
            figures[line.left(equals).toStdString()] = line.mid(equals + 1).toDouble();
    }
    return figures;
}

// Second argument 0: every background job copies the session's items for itself. Third argument
// 0: freed memory goes back to the system as the allocator's defaults have it, not promptly.
// Fourth argument 0: glibc serves the window, not mimalloc. Fifth argument 0: item texts hold
// UTF-16 even where their characters fit Latin-1.
void BM_LargeCatalogWindow(benchmark::State &state)
{
    package();
    const bool sharesItemsCopies = state.range(1) != 0;
    const bool returnsPromptly = state.range(2) != 0;
    const bool onMimalloc = state.range(3) != 0;
    const bool latin1Texts = state.range(4) != 0;
#if !defined(PONDLARK_MIMALLOC_LIBRARY)
    if (onMimalloc) {
        state.SkipWithError("built without mimalloc");
        return;
    }
#endif
    QStringList switches;
    if (!returnsPromptly)
        switches.append(QStringLiteral("--allocator-defaults"));
    if (!sharesItemsCopies)
        switches.append(QStringLiteral("--copy-items-per-job"));
    if (!latin1Texts)
        switches.append(QStringLiteral("--utf16-texts"));
    state.SetLabel(QStringLiteral("item copies %1, heap return %2, %3, texts %4")
                       .arg(sharesItemsCopies ? QStringLiteral("shared") : QStringLiteral("per job"),
                            returnsPromptly ? QStringLiteral("prompt") : QStringLiteral("default"),
                            onMimalloc ? QStringLiteral("mimalloc") : QStringLiteral("glibc"),
                            latin1Texts ? QStringLiteral("Latin-1 where they fit") : QStringLiteral("UTF-16"))
                       .toStdString());
    std::map<std::string, double> sums;
    double packageOpenSeconds = 0;
    // The window's own CPU is its child's.
    const bench::ChildrenCPU window(state);
    for (auto _ : state) {
        // The package open alone, as the package-open benchmark measures it, then the window.
        QElapsedTimer timer;
        timer.start();
        auto loaded = std::make_shared<PondlarkCatalogDocument>(
            PondlarkCatalogStore::load(QUrl::fromLocalFile(packagePath())));
        packageOpenSeconds += timer.nsecsElapsed() / 1e9;
        loaded.reset();
        QThreadPool::globalInstance()->waitForDone();
        const auto figures = measureWindow(switches, onMimalloc);
        if (figures.empty()) {
            state.SkipWithError("the window did not finish");
            return;
        }
        for (const auto &[name, value] : figures)
            sums[name] += value;
    }
    const auto iterations = static_cast<double>(state.iterations());
    for (const auto &[name, sum] : sums)
        state.counters[name] = sum / iterations;
    state.counters["package open s"] = packageOpenSeconds / iterations;
    state.counters["first screen / package open"] = sums["first screen s"] / packageOpenSeconds;
}
// Repetitions alternate the rows in one run: --benchmark_repetitions=3 --benchmark_enable_random_interleaving.
BENCHMARK(BM_LargeCatalogWindow)
    ->Apply(bench::wholeProcess)
    ->Args({itemCount, 1, 1, 1, 1})
    ->Args({itemCount, 0, 1, 1, 1})
    ->Args({itemCount, 1, 0, 1, 1})
    ->Args({itemCount, 1, 1, 0, 1})
    ->Args({itemCount, 1, 1, 1, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    // One window on a package, as each measurement runs it; a profiler can run it alone on a
    // package written with --write-package.
    if (argc >= 3 && std::string_view(argv[1]) == "--window")
        return pondlark::runWindow(argc, argv);
    if (argc >= 3 && std::string_view(argv[1]) == "--write-package") {
        pondlark::writeWindowPackage(argv[2]);
        return 0;
    }
    // Thumbnails decoded from the package land in the benchmark's own folder.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((pondlark::bench::benchFolder() / "Caches").string()));
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
