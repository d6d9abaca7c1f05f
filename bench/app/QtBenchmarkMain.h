// The main of the application's benchmarks: the registered benchmarks run inside one Qt
// application object (QCoreApplication, or QApplication for those that make widgets).
#pragma once

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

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

template <class Application> int runQtBenchmarks(int argc, char **argv)
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pondlark::bench
