// The main of the application's benchmarks: the registered benchmarks run inside one Qt
// application object (QCoreApplication, or QApplication for those that make widgets).
#pragma once

#include <benchmark/benchmark.h>

namespace pondlark::bench {

template <class Application> int runQtBenchmarks(int argc, char **argv)
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pondlark::bench
