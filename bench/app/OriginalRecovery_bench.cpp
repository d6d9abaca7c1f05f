// The Recover Missing Originals window over a catalog of 100,000 items, 10,000 of them missing,
// and a folder of 100,000 files in 1,000 folders (warm cache): a whole search against the
// resolver's proposals alone in the same iteration, the main thread's share of that search with
// the window showing its 10,000 rows, and scrolling those rows by a page.
#include "QtBenchmarkMain.h"

#include "originals/OriginalRecoveryDialogModel.h"
#include "originals/OriginalRelinkResolver.h"
#include "originals/views/OriginalRecoveryDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using namespace pondlark;

constexpr int folders = 1'000;
constexpr int filesPerFolder = 100;
constexpr int items = 100'000;
constexpr int missing = 10'000;

struct Fixture {
    QTemporaryDir directory;
    QString root() const { return directory.filePath(QStringLiteral("root")); }
    std::vector<BrowserItem> snapshot;
};

// Every file of the tree is recorded by one item; the missing ones were recorded elsewhere
// under the same name, so a search finds each of them once.
const Fixture &fixture()
{
    static std::unique_ptr<Fixture> made;
    if (made)
        return *made;
    made = std::make_unique<Fixture>();
    made->snapshot.reserve(items);
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = made->root() + QStringLiteral("/Roll %1").arg(folder);
        const QByteArray encoded = QFile::encodeName(path);
        std::filesystem::create_directories(encoded.constData());
        for (int file = 0; file < filesPerFolder; ++file) {
            const int number = folder * filesPerFolder + file;
            const QString name = QStringLiteral("IMG_%1.JPG").arg(number);
            const int descriptor =
                ::open((encoded + '/' + QFile::encodeName(name)).constData(), O_CREAT | O_WRONLY, 0644);
            if (descriptor >= 0)
                ::close(descriptor);
            BrowserItem item;
            item.id = Uuid::random();
            item.title = name;
            const bool isMissing = number % (items / missing) == 0;
            item.fileURL = QUrl::fromLocalFile(isMissing ? QStringLiteral("/gone/Roll %1/").arg(folder) + name
                                                         : path + '/' + name);
            item.originalStatus =
                isMissing ? BrowserItemOriginalStatus::offline : BrowserItemOriginalStatus::available;
            made->snapshot.push_back(std::move(item));
        }
    }
    return *made;
}

void BM_SearchAgainstProposals(benchmark::State &state)
{
    const Fixture &tree = fixture();
    const QUrl root = QUrl::fromLocalFile(tree.root());
    const bool withWindow = state.range(0) != 0;
    double proposalsMs = 0;
    double searchMs = 0;
    double mainThreadMs = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const OriginalRelinkResolver resolver{root, tree.snapshot};
        benchmark::DoNotOptimize(resolver.proposals(root));
        proposalsMs += double(timer.nsecsElapsed()) / 1e6;

        OriginalRecoveryDialogModel model(tree.snapshot, {});
        std::unique_ptr<OriginalRecoveryDialog> dialog;
        if (withWindow) {
            dialog = std::make_unique<OriginalRecoveryDialog>(model);
            dialog->resize(900, 650);
            dialog->show();
            bench::settleEvents();
        }
        timer.restart();
        model.searchFolder(root);
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer mainThread;
        mainThread.start();
        // The queued result, and the window taking it.
        while (model.scanning())
            QCoreApplication::processEvents();
        mainThreadMs += double(mainThread.nsecsElapsed()) / 1e6;
        searchMs += double(timer.nsecsElapsed()) / 1e6;
        rows = model.rows().size();
    }
    const double runs = double(state.iterations());
    state.counters["proposals_ms"] = proposalsMs / runs;
    state.counters["search_ms"] = searchMs / runs;
    state.counters["ratio"] = proposalsMs > 0 ? searchMs / proposalsMs : 0;
    state.counters["main_thread_ms"] = mainThreadMs / runs;
    state.counters["rows"] = double(rows);
}

void BM_ScrollByPage(benchmark::State &state)
{
    const Fixture &tree = fixture();
    OriginalRecoveryDialogModel model(tree.snapshot, {});
    OriginalRecoveryDialog dialog(model);
    dialog.resize(900, 650);
    dialog.show();
    model.searchFolder(QUrl::fromLocalFile(tree.root()));
    while (model.scanning())
        QCoreApplication::processEvents();
    bench::settleEvents();
    QListView &list = dialog.list();
    // The batched layout of every entry is done before scrolling is timed.
    while (list.verticalScrollBar()->maximum() == 0 ||
           list.model()->rowCount() != int(model.rows().size()))
        QCoreApplication::processEvents();
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
    std::vector<double> milliseconds;
    QScrollBar &bar = *list.verticalScrollBar();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (bar.value() >= bar.maximum())
            bar.setValue(0);
        bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
        list.viewport()->repaint();
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const std::size_t at = std::min(milliseconds.size() - 1, std::size_t(0.95 * double(milliseconds.size())));
    std::nth_element(milliseconds.begin(), milliseconds.begin() + std::ptrdiff_t(at), milliseconds.end());
    state.counters["p95_ms"] = milliseconds[at];
    state.counters["rows"] = double(model.rows().size());
}

// 0: the model alone; 1: with the window showing the rows.
BENCHMARK(BM_SearchAgainstProposals)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollByPage)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
