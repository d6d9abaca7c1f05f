// The main of the application's benchmarks: the registered benchmarks run inside one Qt
// application object (QCoreApplication, or QApplication for those that make widgets).
#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <optional>

namespace pondlark::bench {

// What a window's event loop does between two commands: the work an edit started on the pool and
// what it queued back are done, so that the next measurement starts from a settled window.
inline void settleEvents()
{
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Runs work(folder) once an iteration into a new temporary folder, made and removed while the
// clock is paused: taking away what a run wrote is no part of the run.
template <class Work> void intoFreshFolderEachIteration(benchmark::State &state, const Work &work)
{
    std::optional<QTemporaryDir> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.emplace();
        state.ResumeTiming();
        work(*folder);
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
}

template <class Application> int runQtBenchmarks(int argc, char **argv)
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pondlark::bench
