// The browser commands on a 100,000-item catalog: select all with the pruning that follows, a key
// press, a move in a 10,000-entry presentation, a recorded state change and Back with 100,000
// hidden items, ranking 100,000 cached prints and applying a date backfill; and the duplicate
// scan's throughput beside OpenSSL's SHA-256 of the same bytes in memory and a plain read of the
// same files.
#include "../WholeProcessTime.h"
#include "BareDistanceLoop.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "comparison/VisualSimilarityScanner.h"
#include "database/ParallelFor.h"
#include "platform/SHA256.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace pondlark {
namespace {

// The generated catalog, the prints, the float matrix and the backfill updates all take their size
// from this, but the positions 5 and 50'000 and the 10,000 presentation entries below are
// literals, so a smaller value must stay above 50'000.
constexpr int itemCount = 100'000;

// Shared by the catalog benchmarks and changed by them: selection, filters, history and the
// session's items carry over from one to the next. Members are destroyed in reverse order, so the
// model goes before the session, status and defaults it was constructed from.
struct Fixture {
    UserDefaults defaults{QDir::tempPath() + QStringLiteral("/pondlark-commands-bench.ini")};
    WindowStatusModel status;
    CatalogDocumentSession session;
    std::unique_ptr<CatalogBrowserModel> model;
    // Kept in creation order, whatever order the model displays, so that items[n] names the same
    // generated item in each benchmark. It is handed to the session as an lvalue, not moved,
    // because the benchmarks index it later.
    std::vector<BrowserItem> items;

    Fixture()
    {
        items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.jpg").arg(index);
            item.subtitle = item.title;
            // The index modulo 200 spreads the catalog over 200 folders of 500 items: item 201
            // becomes /Photos/1/IMG_201.jpg.
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/%1/%2").arg(index % 200).arg(item.title));
            // The index written as digits, so no two items have equal thumbnail bytes; it is not
            // an encoded picture.
            item.thumbnailData = QByteArray::number(index);
            items.push_back(std::move(item));
        }
        session.setItems(items);
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
        model->setSession(session);
    }
    // Builds a new set of 100,000 ids on each call, so the callers use it ahead of their timed
    // loops.
    std::unordered_set<Uuid> allIDs() const
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : items)
            ids.insert(item.id);
        return ids;
    }
};

Fixture &fixture()
{
    // Built on the first call and then reused. The benchmark library may call a benchmark function
    // several times while it settles on an iteration count, and a local fixture would be rebuilt
    // each time. A run filtered to the file benchmarks doesn't build it at all.
    static Fixture shared;
    return shared;
}

void BM_SelectAllWithPruning(benchmark::State &state)
{
    Fixture &f = fixture();
    (void)f.model->displayed().displayedSnapshot();
    // Read after the snapshot above has been requested, so that a first computation of the
    // displayed items falls outside the difference reported at the end.
    const std::int64_t rebuilds = f.model->displayed().displayedItemsCache().rebuildCount();
    for (auto _ : state) {
        // Each iteration goes back to item 5 before selecting everything. Without this step,
        // select all would find its work already done from the second iteration on.
        f.model->selection().selectItem(f.items[5].id);
        f.model->selection().selectAllVisible();
        f.model->selection().updateSelectionForFilters();
        benchmark::DoNotOptimize(f.model->selection().selectedItemIDs().size());
    }
    // The total for the run, not a figure per iteration: 0 means that selecting and pruning never
    // had the displayed items rebuilt.
    state.counters["displayedRebuilds"] = double(f.model->displayed().displayedItemsCache().rebuildCount() - rebuilds);
}

void BM_CatalogKeyPress(benchmark::State &state)
{
    Fixture &f = fixture();
    const BrowserDisplayedItemsSnapshot &shown = f.model->displayed().displayedSnapshot();
    // The navigation order and its id-to-position index come from one snapshot, so they agree with
    // each other. They are set before the first move and outside the timed loop.
    f.model->selection().setVisibleNavigationItems(shown.itemIDs, shown.indexByItemID);
    f.model->selection().selectItem(f.items[50'000].id);
    const std::int64_t rebuilds = f.model->displayed().displayedItemsCache().rebuildCount();
    // Alternating +1 and -1 keeps the selection between two neighbours near the starting item, so
    // however many iterations run, it never drifts to an end of the catalog where a move could
    // have nowhere to go.
    std::int64_t step = 1;
    for (auto _ : state) {
        f.model->selection().moveSelection(step, false);
        step = -step;
    }
    state.counters["displayedRebuilds"] = double(f.model->displayed().displayedItemsCache().rebuildCount() - rebuilds);
}

void BM_PresentationMove(benchmark::State &state)
{
    Fixture &f = fixture();
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Long");
    // Entry n refers to catalog item n, for the first 10,000 items, and has an id of its own apart
    // from the item's.
    for (int index = 0; index < 10'000; ++index)
        slideshow.items.push_back({Uuid::random(), f.items[std::size_t(index)].id, std::nullopt, std::nullopt,
                                   std::nullopt});
    f.session.commitSavedSlideshows({slideshow});
    // The slideshow must be committed to the session first, since the filter is given only its id.
    f.model->filters().setActiveSavedSlideshowID(slideshow.id);
    f.model->selection().moveSelectionToEdge(true);
    std::int64_t step = 1;
    for (auto _ : state) {
        f.model->selection().moveSelection(step, false);
        step = -step;
    }
    // Returns the shared model to the catalog for the benchmarks that follow. The slideshow itself
    // stays in the session.
    f.model->filters().setActiveSavedSlideshowID(std::nullopt);
}

void BM_ChangeBrowserStateAndBackWithHiddenItems(benchmark::State &state)
{
    Fixture &f = fixture();
    f.model->selection().selectItem(f.items[0].id);
    // Done once, outside history and outside the timing: the loop measures state changes while all
    // 100,000 items are hidden, not the hiding.
    f.model->filters().setHiddenItemIDs(f.allIDs());
    for (auto _ : state) {
        // Each iteration records two changes and takes one Back. The lambda makes the change
        // inside changeBrowserState, which is how that call can see the state on both sides of it.
        f.model->history().changeBrowserState(QStringLiteral("Showing hidden items"),
                                    [&] { f.model->filters().setVisibilityMode(CatalogVisibilityMode::all); });
        f.model->history().changeBrowserState(QStringLiteral("Query"), [&] { f.model->filters().setSearchQuery(QStringLiteral("x")); });
        f.model->history().goBack();
        benchmark::DoNotOptimize(f.model->history().browserStateBackStack.size());
    }
    // The fixture is shared, so the hidden ids and the query must not reach the next benchmark.
    f.model->filters().setHiddenItemIDs({});
    f.model->filters().setSearchQuery({});
}

// What the two state changes above cost without history: the displayed items computed for each.
void BM_DisplayedRecomputeReference(benchmark::State &state)
{
    Fixture &f = fixture();
    f.model->selection().selectItem(f.items[0].id);
    f.model->filters().setHiddenItemIDs(f.allIDs());
    for (auto _ : state) {
        // Switching between "x" and no query makes each call a real change; setting the same text
        // twice could leave nothing to recompute. The snapshot is requested after each of the two,
        // giving two computations per iteration.
        f.model->filters().setSearchQuery(QStringLiteral("x"));
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().itemIDs.size());
        f.model->filters().setSearchQuery({});
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().itemIDs.size());
    }
    f.model->filters().setHiddenItemIDs({});
}

// Produces no print for any input, so a ranking can rest only on the prints in the table, and no
// image analysis enters the figures.
class FixedGenerator : public FeaturePrintGenerator {
public:
    std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &) const override { return std::nullopt; }
};

void BM_RankCachedPrints(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache;
    // The same seed, range and drawing order as in BM_BareDistanceLoop, so both work on the same
    // 100,000 times 768 values. Change them together, or the two figures no longer describe the
    // same data.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    for (const BrowserItem &item : f.items) {
        FeaturePrint print;
        print.values.resize(768);
        for (float &element : print.values)
            element = value(random);
        // The record carries the fingerprint that the scanner itself derives from the item, so the
        // two correspond. The dereference below relies on featureInput returning a value for each
        // generated item.
        const std::optional<FeaturePrintInput> input = VisualSimilarityScanner::featureInput(item);
        cache.emplace(item.id, VisualFeaturePrintCacheRecord{item.id, input->sourceFingerprint.toStdString(), 1,
                                                             encodeFeaturePrint(print), 0});
    }
    const FixedGenerator generator;
    // Built once, as the window keeps its cache.
    const FeaturePrintTable table(cache, f.items);
    for (auto _ : state) {
        const VisualSimilarityScanResult result =
            VisualSimilarityScanner::scan(f.items[0], f.items, table, std::nullopt, &generator);
        benchmark::DoNotOptimize(result.rankedItemIDs.size());
    }
}

// What ranking the same cached prints must at least do.
void BM_BareDistanceLoop(benchmark::State &state)
{
    constexpr std::size_t length = 768;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    // One contiguous block of 76,800,000 floats, 307,200,000 bytes at four bytes each, with the
    // vectors one after another.
    std::vector<float> matrix(static_cast<std::size_t>(itemCount) * length);
    for (float &element : matrix)
        element = value(random);
    // Allocated once ahead of the loop, so the timing has the arithmetic and not the allocation.
    std::vector<float> distances(static_cast<std::size_t>(itemCount));
    for (auto _ : state) {
        bench::bareDistances(matrix, length, distances);
        benchmark::DoNotOptimize(distances.data());
    }
}

void BM_BackfillApply(benchmark::State &state)
{
    Fixture &f = fixture();
    // Taken once before the loop and used for each application, so its cost isn't part of the
    // figure.
    const ItemIDSnapshot ids = ItemIDSnapshot::of(f.session.items());
    double time = 1'700'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FileDateBackfillUpdate> updates;
        updates.reserve(f.items.size());
        // Within a run each iteration brings dates that differ from the ones just applied:
        // 1'700'000'001 first, then 1'700'000'002. Repeating a date could turn the later
        // applications into updates that change nothing.
        time += 1;
        for (const BrowserItem &item : f.items)
            updates.push_back({item.id, time, time});
        // Building the 100,000 updates happens while the clock is stopped; only applying them is
        // timed.
        state.ResumeTiming();
        f.model->scans().applyFileDateBackfill(ids, updates, 0);
        benchmark::DoNotOptimize(f.session.items().size());
    }
}

// Files for the throughput runs: 16 of 16 MiB, in the page cache after the first pass.
struct ReadFiles {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "pondlark-commands-bench";
    std::vector<BrowserItem> items;
    std::vector<char> content;
    // 16,777,216 bytes; the sixteen files together make 268,435,456.
    static constexpr std::size_t fileBytes = 16u << 20;

    ReadFiles()
    {
        std::filesystem::create_directories(folder);
        content.resize(fileBytes);
        std::mt19937 random(3);
        for (char &byte : content)
            byte = char(random());
        // Each file gets the same bytes, so all sixteen are exact duplicates of equal size. The
        // in-memory benchmark relies on this when it hashes the one buffer in place of the files.
        for (int index = 0; index < 16; ++index) {
            const auto path = folder / ("file" + std::to_string(index) + ".bin");
            // The stream is a temporary, destroyed at the end of the statement, so the file is
            // flushed and closed before the next one is begun.
            std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(QString::fromStdString(path.string()));
            items.push_back(std::move(item));
        }
    }
    ~ReadFiles()
    {
        // The overload with an error code reports failure through it instead of throwing, as an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::int64_t totalBytes() const { return std::int64_t(items.size() * fileBytes); }
};

ReadFiles &readFiles()
{
    // The files are written on first use, so runs without the throughput benchmarks don't touch
    // the disk for them, and removed when the static is destroyed at exit.
    static ReadFiles shared;
    return shared;
}

void BM_DuplicateScan(benchmark::State &state)
{
    ReadFiles &files = readFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(VisualSimilarityScanner::exactDuplicateScan(files.items).hashedCount);
    // All three throughput benchmarks count the same bytes per iteration, which makes their rates
    // directly comparable.
    state.SetBytesProcessed(state.iterations() * files.totalBytes());
}

void BM_OpenSSLSHA256InMemory(benchmark::State &state)
{
    ReadFiles &files = readFiles();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // The index only counts: the same buffer is hashed sixteen times, for as many bytes as the
        // files hold, with no file access.
        for (std::size_t index = 0; index < files.items.size(); ++index) {
            EVP_Digest(files.content.data(), files.content.size(), digest, &length, EVP_sha256(), nullptr);
            benchmark::DoNotOptimize(digest[0]);
        }
    }
    state.SetBytesProcessed(state.iterations() * files.totalBytes());
}

void BM_PlainRead(benchmark::State &state)
{
    ReadFiles &files = readFiles();
    // A buffer of 1 MiB, reused for all files. With full reads a file takes 16 calls and one more
    // that returns 0 and ends the loop.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const BrowserItem &item : files.items) {
            const int fd = ::open(QFile::encodeName(item.fileURL->toLocalFile()).constData(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer.data(), buffer.size()) > 0)
                benchmark::DoNotOptimize(buffer[0]);
            ::close(fd);
        }
    }
    state.SetBytesProcessed(state.iterations() * files.totalBytes());
}

// The library runs benchmarks in registration order by default, so with the shared fixture this
// order also decides which state each one starts from.
BENCHMARK(BM_SelectAllWithPruning)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogKeyPress)->Apply(bench::wholeProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationMove)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeBrowserStateAndBackWithHiddenItems)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayedRecomputeReference)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
// This benchmark and its reference below are registered alike: CPU time is summed over the threads
// of the process, and wall-clock time governs the iteration count, so work spread over threads is
// still counted in full.
BENCHMARK(BM_RankCachedPrints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareDistanceLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BackfillApply)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateScan)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLSHA256InMemory)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
