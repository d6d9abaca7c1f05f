// The file tests of a folder reset and of a grant over 100,000 items, each beside the bare system
// calls over the same paths in the same run: the widening of a selection to every record of its
// files and the mapping of every item under a new root with its readability check, against a
// realpath and a stat of each path and against the very calls the check makes; a grant's search
// for items that need a preview, for the whole grant and for that search alone, against an lstat
// of each path.
#include "QtBenchmarkMain.h"

#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "originals/OriginalLocations.h"
#include "shell/MainWindowControllers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

using namespace pondlark;

constexpr std::int64_t itemCount = 100'000;

// 100,000 files in 100 folders under Old, and the same tree under New.
struct Tree {
    QTemporaryDir root;
    std::vector<BrowserItem> items;
    std::vector<QByteArray> newPaths;

    Tree()
    {
        for (const char *side : {"Old", "New"}) {
            for (std::int64_t index = 0; index < itemCount; ++index) {
                const QString folder = root.filePath(QStringLiteral("%1/%2").arg(QLatin1String(side)).arg(index / 1000));
                if (index % 1000 == 0)
                    QDir().mkpath(folder);
                const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(index);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
                if (side[0] == 'O') {
                    BrowserItem item;
                    item.id = Uuid::random();
                    item.fileURL = QUrl::fromLocalFile(path);
                    item.originalStatus = BrowserItemOriginalStatus::available;
                    items.push_back(std::move(item));
                } else {
                    newPaths.push_back(QFile::encodeName(path));
                }
            }
        }
    }
    QUrl oldRoot() const { return QUrl::fromLocalFile(root.filePath(QStringLiteral("Old"))); }
    QUrl newRoot() const { return QUrl::fromLocalFile(root.filePath(QStringLiteral("New"))); }
};

Tree &tree()
{
    static Tree made;
    return made;
}

void bareRealpathAndStat(const std::vector<QByteArray> &paths)
{
    for (const QByteArray &path : paths) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr), &std::free);
        struct stat status {};
        if (resolved)
            benchmark::DoNotOptimize(::stat(resolved.get(), &status));
    }
}

void BM_ItemsSharingOriginals(benchmark::State &state)
{
    const Tree &made = tree();
    std::unordered_set<Uuid> selected;
    for (std::size_t index = 0; index < made.items.size(); index += 100)
        selected.insert(made.items[index].id);
    for (auto _ : state)
        benchmark::DoNotOptimize(OriginalLocations::itemsSharingOriginals(made.items, selected).size());
}

void BM_BareRealpathStatOfOriginals(benchmark::State &state)
{
    const Tree &made = tree();
    std::vector<QByteArray> paths;
    for (const BrowserItem &item : made.items)
        paths.push_back(QFile::encodeName(item.fileURL.toLocalFile()));
    for (auto _ : state)
        bareRealpathAndStat(paths);
}

void BM_MappedReadableTargets(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state) {
        std::int64_t readable = 0;
        for (const BrowserItem &item : made.items) {
            if (const auto target = OriginalLocations::mappedTarget(item, made.oldRoot(), made.newRoot()))
                readable += OriginalLocations::isReadableTarget(*target, made.newRoot(), std::nullopt);
        }
        if (readable != itemCount)
            state.SkipWithError("not every target was readable");
    }
}

void BM_BareRealpathStatOfTargets(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state)
        bareRealpathAndStat(made.newPaths);
}

// The system calls the check itself makes, bare: an lstat, realpath of the target and of the
// root, a stat and an open of the resolved file.
void BM_BareCallsOfTheReadabilityCheck(benchmark::State &state)
{
    const Tree &made = tree();
    const QByteArray root = QFile::encodeName(made.newRoot().toLocalFile());
    for (auto _ : state) {
        for (const QByteArray &path : made.newPaths) {
            struct stat status {};
            if (::lstat(path.constData(), &status) != 0)
                continue;
            const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr), &std::free);
            const std::unique_ptr<char, decltype(&std::free)> resolvedRoot(::realpath(root.constData(), nullptr),
                                                                           &std::free);
            if (!resolved || !resolvedRoot || ::stat(resolved.get(), &status) != 0)
                continue;
            const int descriptor = ::open(resolved.get(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
}

// A grant in a catalog whose items have no thumbnail: every file is looked for once.
void BM_SaveOriginalFolderAccess(benchmark::State &state)
{
    const Tree &made = tree();
    MainWindowControllers controllers;
    controllers.document().saving().setPreviewBuildRunner(
        [](const std::vector<BrowserItem> &, int, int, QThread::Priority, std::stop_token,
           const ThumbnailPreviewBuilder::Progress &) { return ThumbnailPreviewBuildResult{}; });
    controllers.document().session()->setItems(made.items);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            controllers.document().originals().saveOriginalFolderAccess(made.oldRoot(), false, true, false));
        state.PauseTiming();
        bench::settleEvents();
        state.ResumeTiming();
    }
}

// The same search for items that need a preview alone.
void BM_ItemsLackingPreviews(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(CatalogDocumentOriginals::itemsLackingPreviews(made.items).size());
}

void BM_BareLstatOfOriginals(benchmark::State &state)
{
    const Tree &made = tree();
    std::vector<QByteArray> paths;
    for (const BrowserItem &item : made.items)
        paths.push_back(QFile::encodeName(item.fileURL.toLocalFile()));
    for (auto _ : state) {
        for (const QByteArray &path : paths) {
            struct stat status {};
            benchmark::DoNotOptimize(::lstat(path.constData(), &status));
        }
    }
}

BENCHMARK(BM_ItemsSharingOriginals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRealpathStatOfOriginals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappedReadableTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRealpathStatOfTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCallsOfTheReadabilityCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOriginalFolderAccess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsLackingPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLstatOfOriginals)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
