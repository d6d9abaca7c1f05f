// The matrix editor's logic for a presentation of 2,000 entries in 20 columns of 100: the
// snapshot over catalogs of 1,000, 10,000 and 100,000 items with the catalog index kept from the
// last build beside one built every time, and moves of 1, 100 and 1,000 entries into a cell, and
// of a whole column, up to the committed entry list.
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "presentations/views/PresentationMatrixCommands.h"
#include "presentations/views/PresentationMatrixSnapshot.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

constexpr std::int64_t entryCount = 2000;
constexpr std::int64_t rowsPerColumn = 100;

// The catalog is held by shared pointer to const, so the indexes made from it work on one list of
// up to 100,000 items, while the entries and stored positions are plain vectors owned here.
struct MatrixInputs {
    std::shared_ptr<const std::vector<BrowserItem>> catalog;
    std::vector<PresentationBrowserItem> entries;
    std::vector<SavedSlideshowItem> stored;
};

// Entries and stored positions run in parallel: position i of both carries the same slideshow item
// and id. The catalog count must be above zero, because the item is picked by remainder. With
// 1,000 catalog items, entries 0 and 1,000 share one item but have ids of their own.
MatrixInputs matrixInputs(std::int64_t catalogCount)
{
    MatrixInputs inputs;
    auto catalog = std::make_shared<std::vector<BrowserItem>>(bench::availablePhotoItems(std::size_t(catalogCount)));
    for (std::int64_t index = 0; index < entryCount; ++index) {
        PresentationBrowserItem entry;
        entry.item = (*catalog)[std::size_t(index % catalogCount)];
        // Columns are filled from top to bottom: index 250 lands in row 50 of column 2.
        entry.slideshowItem = {Uuid::random(), entry.item.id, std::nullopt, index % rowsPerColumn,
                               index / rowsPerColumn};
        // Copied before the entry is moved from on the next line.
        inputs.stored.push_back(entry.slideshowItem);
        inputs.entries.push_back(std::move(entry));
    }
    // Handed over last, since the loop above still reads items through the local pointer.
    inputs.catalog = std::move(catalog);
    return inputs;
}

void BM_PresentationMatrixSnapshot(benchmark::State &state)
{
    const MatrixInputs inputs = matrixInputs(state.range(0));
    const bool cached = state.range(1) != 0;
    PresentationMatrixCatalogIndexCache cache;
    for (auto _ : state) {
        // The cache outlives the loop and is asked with the same catalog and revision 1 each time,
        // so only its first request faces a new catalog. The other branch makes the index inside
        // the timed part on every pass.
        auto index = cached ? cache.index(inputs.catalog, 1) : PresentationMatrixCatalogIndex::make(inputs.catalog);
        benchmark::DoNotOptimize(makePresentationMatrixSnapshot(inputs.entries, std::move(index), inputs.stored, {}, 160));
    }
    state.SetLabel(cached ? "cached index" : "index built every time");
}

void BM_PresentationMatrixMoveToCell(benchmark::State &state)
{
    const MatrixInputs inputs = matrixInputs(10'000);
    const PresentationMatrixSnapshot snapshot = makePresentationMatrixSnapshot(
        inputs.entries, PresentationMatrixCatalogIndex::make(inputs.catalog), inputs.stored, {}, 160);
    std::vector<Uuid> ids;
    // Every second entry moves, so 100 ids are the even rows of columns 0 and 1. At 1,000 the ids
    // reach index 1,998 and are still distinct; a larger argument would wrap and repeat them.
    for (std::int64_t index = 0; index < state.range(0); ++index)
        ids.push_back(inputs.stored[std::size_t(index * 2 % entryCount)].id);
    for (auto _ : state) {
        // The snapshot is const and the plan is never applied to it, so each pass plans the same
        // move from the same start.
        const auto move = planMatrixMoveToCell(snapshot, ids, 50, 10);
        benchmark::DoNotOptimize(matrixCommittedEntries(move->positions, move->movedEntries, snapshot));
    }
}

void BM_PresentationMatrixMoveColumn(benchmark::State &state)
{
    // Columns of the given height, so the moved column holds that many ids.
    const std::int64_t height = state.range(0);
    MatrixInputs inputs = matrixInputs(10'000);
    // Lays the same 2,000 ids out anew: height 1 gives 2,000 columns, height 1,000 gives two, with
    // index 1,500 at row 500 of column 1. The height is a divisor and must not be zero.
    for (std::size_t index = 0; index < inputs.stored.size(); ++index) {
        inputs.stored[index].row = std::int64_t(index) % height;
        inputs.stored[index].column = std::int64_t(index) / height;
    }
    const PresentationMatrixSnapshot snapshot = makePresentationMatrixSnapshot(
        inputs.entries, PresentationMatrixCatalogIndex::make(inputs.catalog), inputs.stored, {}, 160);
    // Collected before the loop, so finding the column's ids is not part of the timing.
    const std::vector<Uuid> column = matrixEntryIDsInColumn(snapshot, 0);
    for (auto _ : state) {
        const auto move = planMatrixColumnMove(snapshot, column, 1);
        benchmark::DoNotOptimize(matrixCommittedEntries(move->positions, move->movedEntries, snapshot));
    }
}

} // namespace

BENCHMARK(BM_PresentationMatrixSnapshot)
    ->ArgsProduct({{1000, 10'000, 100'000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationMatrixMoveToCell)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationMatrixMoveColumn)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // A core application is enough, as no widget is created here.
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
