// Walking and preparing an import of 100,000 files against a bare readdir plus lstat walk of the
// same tree measured in the same run, and partitioning 10,000 new items against a catalog of
// 100,000.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "import/ImportPathPartition.h"
#include "import/ImportPreparation.h"
#include "platform/DirectoryWalker.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pondlark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A generated tree of empty files that exists as long as the object does. For 100,000 files it
// holds 200 Shoot folders with five Card folders each, and 100 files in every Card.
struct Tree {
    fs::path root;
    std::int64_t count = 0;

    explicit Tree(std::int64_t files)
    {
        root = fs::temp_directory_path() / ("pondlark-bench-walk-" + std::to_string(::getpid()) + "-" + std::to_string(files));
        for (std::int64_t index = 0; index < files; ++index) {
            // File 1234 goes to Shoot 2 (1234 / 500) and Card 2 (12 % 5).
            const fs::path folder = root / ("Shoot " + std::to_string(index / 500)) / ("Card " + std::to_string(index / 100 % 5));
            // The index only rises, so the first of each hundred files makes the folder that the
            // other 99 rely on.
            if (index % 100 == 0)
                fs::create_directories(folder);
            // The test for 10 comes first: file 17 is a .txt, but 170, a multiple of both, is a
            // .CR3.
            const char *extension = index % 10 == 0 ? ".CR3" : index % 17 == 0 ? ".txt" : ".JPG";
            std::ofstream(folder / ("IMG_" + std::to_string(index) + extension));
        }
        count = files;
    }
    ~Tree()
    {
        // With an error code a failed removal is ignored; the throwing overload would end the
        // program from a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Counts files and folders below the given folder, not the folder itself: 100,000 files give
// 101,200 entries. A folder that can't be opened counts as empty.
std::int64_t bareWalk(const std::string &folder)
{
    std::int64_t entries = 0;
    DIR *directory = ::opendir(folder.c_str());
    if (!directory)
        return 0;
    while (const dirent *entry = ::readdir(directory)) {
        // Besides hidden names this skips "." and "..", which would otherwise send the recursion
        // back into the same folders.
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + '/' + entry->d_name;
        struct stat status {};
        // lstat does not follow links, so a link to a folder is counted but never descended into.
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        ++entries;
        if (S_ISDIR(status.st_mode))
            entries += bareWalk(path);
    }
    ::closedir(directory);
    return entries;
}

void walkAndPrepare(benchmark::State &state)
{
    // Built before the loop, so writing the files is not part of the timed iterations.
    const Tree tree(state.range(0));
    const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(tree.root.string()))};
    bareWalk(tree.root.string()); // warm
    // Each minimum starts far above any real pass; the counters report the fastest of the
    // iterations.
    double bare = 1e9;
    double prepared = 1e9;
    double walked = 1e9;
    double walker = 1e9;
    std::int64_t items = 0;
    for (auto _ : state) {
        // Four passes run one after another in each iteration, so the row's own time is their sum
        // and only the counters tell them apart.
        auto start = Clock::now();
        benchmark::DoNotOptimize(bareWalk(tree.root.string()));
        bare = std::min(bare, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        const std::optional<ImportPlan> plan =
            prepareImportPlan(urls, {}, std::nullopt, std::nullopt, ImportPathExclusion(std::nullopt), {}, {},
                              [] { return false; });
        prepared = std::min(prepared, std::chrono::duration<double>(Clock::now() - start).count());
        // -1 in the counter means that no plan came back, as distinct from an empty one.
        items = plan ? std::int64_t(plan->items.size()) : -1;
        start = Clock::now();
        benchmark::DoNotOptimize(collectMediaURLs(urls, ImportPathExclusion(std::nullopt), {}, {}, [] { return false; }));
        walked = std::min(walked, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        std::int64_t entries = 0;
        DirectoryWalker::walk(tree.root.string(), [&](const DirectoryWalker::Entry &entry) {
            entries += entry.values().has_value();
            return DirectoryWalker::Visit::descend;
        });
        benchmark::DoNotOptimize(entries);
        walker = std::min(walker, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["walker_s"] = walker;
    state.counters["walk_s"] = walked;
    state.counters["bare_s"] = bare;
    state.counters["prepare_s"] = prepared;
    // 1 means preparing is as fast as the bare walk; 0.2 s bare against 0.5 s prepared gives 0.4.
    state.counters["ratio"] = bare / prepared;
    state.counters["items"] = double(items);
}

BENCHMARK(walkAndPrepare)
    ->Apply(bench::wholeProcess)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// For /Volumes/Card/DCIM/3/IMG_3123.JPG the title is IMG_3123.JPG and the subtitle
// /Volumes/Card/DCIM/3. The path is only text here; no file is needed.
BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.title = path.section(u'/', -1);
    item.subtitle = path.section(u'/', 0, -2);
    return item;
}

// The first argument is the size of the batch, the second that of the catalog.
void partitionAgainstCatalog(benchmark::State &state)
{
    std::vector<BrowserItem> existing;
    for (std::int64_t index = 0; index < state.range(1); ++index)
        existing.push_back(itemAt(QStringLiteral("/Volumes/Photos/%1/Shoot %2/IMG_%3.JPG").arg(2000 + index % 25).arg(index % 400).arg(index)));
    std::vector<BrowserItem> batch;
    // These paths lie under another volume than the catalog's, so no new item shares a path with
    // an existing one.
    for (std::int64_t index = 0; index < state.range(0); ++index)
        batch.push_back(itemAt(QStringLiteral("/Volumes/Card/DCIM/%1/IMG_%2.JPG").arg(index / 1000).arg(index)));
    for (auto _ : state) {
        // The path index and the key set are rebuilt in every iteration, so the time covers them
        // as well as the partition itself.
        const auto index = ImportPathPartition::existingItemIDsByPath(existing, [] { return false; });
        QSet<QString> keys;
        keys.reserve(index->size());
        for (auto key = index->keyBegin(); key != index->keyEnd(); ++key)
            keys.insert(*key);
        benchmark::DoNotOptimize(ImportPathPartition::make(batch, keys, [] { return false; }));
    }
}

BENCHMARK(partitionAgainstCatalog)
    ->Apply(bench::wholeProcess)
    ->Args({10'000, 100'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// The variable is set before the benchmarks start, and the final 0 keeps a value the caller has
// already put in the environment.
int main(int argc, char **argv)
{
    // The preparation's log lines go to a log of their own, not the user's.
    ::setenv("PONDLARK_TEST_HOST", "1", 0);
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
