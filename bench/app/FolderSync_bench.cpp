// Folder sync's scan and plan, each row beside a reference row of the bare work on one thread, in
// the same run, warm: a first scan beside one walk that stats each file and hashes its bytes; a
// rescan of the unchanged folder (every fingerprint saved) beside one walk that stats each file
// twice, as the scan's before stamp and final check do, the rescan also with every saved
// fingerprint found by URL; and the plan over as many records, 1 % of them moved. Nothing here
// syncs. The scans get what the window gives them (the records' URLs, a progress reporter) and run
// on the allocator the program links. Every row takes wall time and the whole process's CPU (run
// with --benchmark_enable_random_interleaving=true, so that the machine's noise falls on rows and
// references alike).
// PONDLARK_BENCH_FOLDERSYNC_FILES (100,000) files of 4 KiB in a hundredth as many folders; the
// files are removed at the end.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "items/BrowserItem.h"
#include "originals/FolderSyncReconciler.h"
#include "platform/DirectoryWalker.h"
#include "platform/SHA256.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace pondlark;
namespace fs = std::filesystem;

int environmentNumber(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::max(100, std::atoi(value)) : fallback;
}

struct Tree {
    fs::path folder;
    int count = 0;

    Tree()
    {
        folder = fs::temp_directory_path() / ("pondlark-bench-foldersync-" + std::to_string(::getpid()));
        count = environmentNumber("PONDLARK_BENCH_FOLDERSYNC_FILES", 100'000);
        const int folders = std::max(1, count / 100);
        std::vector<char> bytes(4096);
        for (int index = 0; index < count; ++index) {
            std::memcpy(bytes.data(), &index, sizeof index);
            const fs::path sub = folder / ("day " + std::to_string(index % folders));
            if (index < folders)
                fs::create_directories(sub);
            const fs::path path = sub / ("IMG_" + std::to_string(index) + ".JPG");
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                std::abort();
            ::close(descriptor);
        }
    }
    ~Tree()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    QUrl url() const { return QUrl::fromLocalFile(QString::fromStdString(folder.string())); }

    // The bare walk: each regular file stated once from its listed folder, as the walk does, a
    // second time by its path when asked, and its bytes read by its path and hashed when asked.
    void bareWalk(int stats, bool hash) const
    {
        SHA256Context context;
        std::vector<char> buffer(std::size_t(1) << 20);
        DirectoryWalker::walk(folder.string(), [&](const DirectoryWalker::Entry &entry) {
            if (entry.isDirectory())
                return DirectoryWalker::Visit::descend;
            benchmark::DoNotOptimize(entry.values());
            if (stats > 1)
                benchmark::DoNotOptimize(readFileEntryValues(entry.path()));
            if (hash) {
                const int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
                if (descriptor < 0)
                    std::abort();
                for (ssize_t read = 0; (read = ::read(descriptor, buffer.data(), buffer.size())) > 0;)
                    context.update(buffer.data(), std::size_t(read));
                ::close(descriptor);
                benchmark::DoNotOptimize(context.finish());
            }
            return DirectoryWalker::Visit::skip;
        });
    }
};

// Made and read once before the first row, so that every row meets it warm.
Tree &tree()
{
    static Tree made;
    [[maybe_unused]] static const bool warmed = (made.bareWalk(2, true), true);
    return made;
}

// As the window's sync makes them, with a reporter whose updates go nowhere.
FolderSyncReconciler::ScanArguments argumentsFor(const Tree &made)
{
    static FolderSyncProgressReporter reporter(
        Uuid::random(), &FolderSyncProgressReporter::steadySeconds, [] { return Uuid(); },
        [](const FolderSyncProgressUpdate &) {});
    FolderSyncReconciler::ScanArguments arguments;
    arguments.folder = made.url();
    arguments.reporter = &reporter;
    arguments.progressKind = FolderSyncReconciler::ProgressKind::scanning(QStringLiteral("bench"));
    return arguments;
}

void bareWalkHashing(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state)
        made.bareWalk(1, true);
}

void firstScan(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state) {
        const FolderSyncScan scan = FolderSyncReconciler::scan(argumentsFor(made));
        state.counters["hashed"] = double(scan.hashedCount);
    }
}

void bareWalkStatingTwice(benchmark::State &state)
{
    const Tree &made = tree();
    for (auto _ : state)
        made.bareWalk(2, false);
}

// bySpelling: listed files found by the bytes of their paths.
void rescanWith(benchmark::State &state, bool bySpelling)
{
    const Tree &made = tree();
    FolderSyncReconciler::ScanArguments arguments = argumentsFor(made);
    static const FolderSyncScan first = FolderSyncReconciler::scan(arguments);
    arguments.knownFingerprints = first.fingerprints;
    for (auto known = first.fingerprints.cbegin(); known != first.fingerprints.cend(); ++known)
        arguments.recordedURLs.insert(known.key());
    FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(bySpelling);
    for (auto _ : state) {
        const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
        state.counters["hashed"] = double(scan.hashedCount);
    }
    FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(true);
}

void rescan(benchmark::State &state)
{
    rescanWith(state, true);
}

void rescanByURL(benchmark::State &state)
{
    rescanWith(state, false);
}

void planOverRecords(benchmark::State &state)
{
    const int count = environmentNumber("PONDLARK_BENCH_FOLDERSYNC_FILES", 100'000);
    FolderSyncScan scan;
    std::vector<BrowserItem> items;
    std::unordered_map<Uuid, QString> saved;
    for (int index = 0; index < count; ++index) {
        const QString hash = QString::number(index).rightJustified(64, u'0');
        const QString folder = QStringLiteral("/Photos/day ") + QString::number(index % 1000);
        const QString name = QStringLiteral("/IMG_") + QString::number(index) + QStringLiteral(".JPG");
        BrowserItem item;
        item.id = Uuid::random();
        item.fileURL = QUrl::fromLocalFile(folder + name);
        item.originalStatus = BrowserItemOriginalStatus::available;
        item.originalContentSHA256 = hash;
        saved.insert_or_assign(item.id, hash);
        items.push_back(item);
        // One record in a hundred moved to another folder.
        const QString onDisk = index % 100 == 0 ? QStringLiteral("/Photos/moved") + name : folder + name;
        scan.files.insert(QUrl::fromLocalFile(onDisk), hash);
    }
    for (auto _ : state) {
        const FolderSyncPlan plan = FolderSyncReconciler::plan(scan, items, saved);
        benchmark::DoNotOptimize(plan.moves.size());
        state.counters["moves"] = double(plan.moves.size());
    }
    state.counters["records_per_s"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void passes(benchmark::internal::Benchmark *run)
{
    run->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
}
BENCHMARK(bareWalkHashing)->Apply(passes);
BENCHMARK(firstScan)->Apply(passes);
BENCHMARK(bareWalkStatingTwice)->Apply(passes);
BENCHMARK(rescan)->Apply(passes);
BENCHMARK(rescanByURL)->Apply(passes);
BENCHMARK(planOverRecords)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
