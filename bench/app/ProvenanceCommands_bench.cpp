// The provenance commands' costs: 1,000 re-read results applied into a catalog of 100,000 items on
// the main thread (one write, one undo step) beside one bare pass writing the same metadata into
// the same items; and Verify C2PA Provenance over 1,000 files with a verifier that exits at once,
// beside the work it cannot avoid per file (two whole-file hashes and one verifier process).
#include "../WholeProcessTime.h"
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"

#include "browser/BrowserSessionItems.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/LocalItemWrites.h"
#include "editing/ProvenanceEdits.h"
#include "metadata/C2PAOriginalChecks.h"
#include "metadata/C2PAProvenanceService.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "platform/UndoManager.h"
#include "records/UnicodeText.h"
#include "search/BrowserSearchPlan.h"
#include "shell/MainWindowControllers.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

constexpr int catalogSize = 100'000;
constexpr int resultCount = 1'000;
constexpr int fileCount = 1'000;

BrowserItemMetadata reread(int index)
{
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/volumes/photos/IMG_%1.PNG").arg(index);
    AIProvenanceImport import;
    import.version = 1;
    import.observations = {{AIProvenanceImport::Field::prompt, "a lake at dawn", "parameters",
                            AIProvenanceImport::Basis::embedded},
                           { AIProvenanceImport::Field::seed,
                             std::to_string(index),
                             "parameters",
                             AIProvenanceImport::Basis::embedded }};
    metadata.provenanceImport = import;
    return metadata;
}

struct Catalog {
    MainWindowControllers controllers;
    UndoManager undo;
    std::vector<std::size_t> targets;
    std::vector<ImageProvenanceRefreshResult> results;

    Catalog()
    {
        controllers.undo().undoManager = &undo;
        std::vector<BrowserItem> items = bench::availablePhotoItems(catalogSize);
        for (int index = 0; index < resultCount; ++index) {
            const std::size_t position = std::size_t(index) * (catalogSize / resultCount);
            targets.push_back(position);
            const BrowserItem &item = items[position];
            results.push_back(
                {{item.id, item.fileURL, std::nullopt, position}, reread(int(position)), std::nullopt});
        }
        controllers.document().session()->setItems(std::move(items));
        controllers.browser().sessionItems().refreshDerivedCachesIfNeeded();
        settle();
    }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    // A window applies results long after its catalog opened: the derived lists it builds in the
    // background have landed by then.
    void settle()
    {
        BrowserSessionItems &caches = controllers.browser().sessionItems();
        do {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        } while (caches.derivedCachesPendingGeneration());
    }
    void clearTargets()
    {
        changeItemsLocally(controllers.browser(), session(), [&](std::vector<BrowserItem> &items) {
            for (const std::size_t index : targets)
                items[index].metadata = std::nullopt;
        });
        undo.removeAllActions();
        settle();
    }
};

// Arguments: the item lookup's bit table on or off, ASCII text handled without ICU on or off, the
// fewest changed items whose search texts are made on several threads, the results' position
// hints tried or not, the search texts of ASCII joined and lowered straight into UTF-8 or made as a QString and folded,
// the originals' missing set and sizes kept over the edit's commit or made again from every item.
void BM_ImportProvenance(benchmark::State &state)
{
    setFiltersItemLookups(state.range(0) != 0);
    text::setFoldsASCIIDirectly(state.range(1) != 0);
    setTriesPositionHints(state.range(3) != 0);
    setFoldsSearchTextsDirectly(state.range(4) != 0);
    setKeepsOriginalObservationsOverEdits(state.range(5) != 0);
    Catalog catalog;
    catalog.controllers.browser().sessionItems().setParallelSearchTextMinimum(std::size_t(state.range(2)));
    const Uuid sessionID = catalog.session().id();
    for (auto _ : state) {
        const std::int64_t changed =
            importProvenance(catalog.controllers.edit().context(), catalog.results, sessionID);
        if (changed != resultCount)
            state.SkipWithError("not every result applied");
        state.PauseTiming();
        catalog.clearTargets();
        state.ResumeTiming();
    }
    setFiltersItemLookups(true);
    text::setFoldsASCIIDirectly(true);
    setTriesPositionHints(true);
    setFoldsSearchTextsDirectly(true);
    setKeepsOriginalObservationsOverEdits(true);
}

void BM_ImportProvenanceReference(benchmark::State &state)
{
    Catalog catalog;
    for (auto _ : state) {
        changeItemsLocally(catalog.controllers.browser(), catalog.session(),
                           [&](std::vector<BrowserItem> &items) {
                               for (std::size_t index = 0; index < catalog.targets.size(); ++index)
                                   items[catalog.targets[index]].metadata = *catalog.results[index].metadata;
                           });
        state.PauseTiming();
        catalog.clearTargets();
        state.ResumeTiming();
    }
}

struct Originals {
    QTemporaryDir folder;
    QString verifier;
    std::vector<C2PACheckTarget> targets;

    Originals()
    {
        verifier = folder.filePath(QStringLiteral("verifier"));
        QFile script(verifier);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray bytes(256 * 1024, 'p');
        for (int index = 0; index < fileCount; ++index) {
            const QString path = folder.filePath(QStringLiteral("IMG_%1.JPG").arg(index));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes + QByteArray::number(index));
            targets.push_back({Uuid::random(), QUrl::fromLocalFile(path), std::nullopt});
        }
    }
};

void BM_VerifyC2PA(benchmark::State &state)
{
    Originals originals;
    C2PAProvenanceService service;
    service.verifierPath = originals.verifier;
    service.temporaryFolder = originals.folder.path();
    const bench::ChildrenCPU verifiers(state);
    for (auto _ : state) {
        const std::vector<C2PAItemCheck> checks = checkC2PAOriginals(
            originals.targets, c2paCacheVersion,
            [&service](const QUrl &url, std::stop_token stop) { return service.verify(url, stop); }, {});
        benchmark::DoNotOptimize(checks.data());
    }
}

// Per file: the whole file hashed twice and the verifier started and awaited once.
void BM_VerifyC2PAReference(benchmark::State &state)
{
    Originals originals;
    const bench::ChildrenCPU verifiers(state);
    for (auto _ : state) {
        for (const C2PACheckTarget &target : originals.targets) {
            benchmark::DoNotOptimize(C2PAProvenanceService::contentFingerprint(target.url));
            QProcess process;
            process.start(originals.verifier, {target.url.toLocalFile()});
            process.waitForFinished();
            benchmark::DoNotOptimize(C2PAProvenanceService::contentFingerprint(target.url));
        }
    }
}

BENCHMARK(BM_ImportProvenanceReference)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_ImportProvenance)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"filter", "ascii", "parallelFrom", "hints", "foldDirect", "keepOriginals"})
    ->Args({1, 1, 2'000, 1, 1, 1})
    ->Args({1, 1, 2'000, 1, 0, 1})
    ->Args({1, 1, 2'000, 1, 1, 0})
    ->Args({1, 1, 2'000, 0, 1, 1})
    ->Args({0, 1, 2'000, 0, 1, 1})
    ->Args({1, 0, 2'000, 1, 1, 1})
    ->Args({1, 1, 500, 1, 1, 1})
    ->Args({1, 1, 100, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_VerifyC2PAReference)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VerifyC2PA)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
