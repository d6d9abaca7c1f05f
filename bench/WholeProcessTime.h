// The one way a row whose work runs on other threads is measured: Google Benchmark's CPU column
// counts the thread that times the row alone, so work handed to a pool or a thread of its own
// would look nearly free. Such a row, and every reference it is read against, takes the wall
// clock as its time and the CPU of the whole process (every thread) as its CPU:
//
//     BENCHMARK(BM_Scan)->Apply(wholeProcess)->Unit(benchmark::kMillisecond);
//
// What an iteration does besides the work it names (making and removing fixtures, measuring a
// limit) stays outside the clock, between PauseTiming and ResumeTiming, which stop both columns.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace pondlark::bench {

inline void wholeProcess(benchmark::internal::Benchmark *row)
{
    row->MeasureProcessCPUTime()->UseRealTime();
}

inline double secondsOf(const rusage &usage)
{
    const auto of = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

// The processor time of every thread of the process so far: what a row that sets two kinds of work
// against each other within one iteration reads around each of them, for counters of its own.
inline double processCPUSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return secondsOf(usage);
}

// The processor time of the programs the process started and has waited for, which its own CPU
// does not hold: a row whose work or reference runs another program (cp, zip, a verifier) reports
// it from construction to the end of the row as children_cpu_ms, per iteration.
class ChildrenCPU {
public:
    explicit ChildrenCPU(benchmark::State &state) : state_(state), start_(seconds()) {}
    ~ChildrenCPU()
    {
        state_.counters["children_cpu_ms"] =
            benchmark::Counter((seconds() - start_) * 1000, benchmark::Counter::kAvgIterations);
    }
    ChildrenCPU(const ChildrenCPU &) = delete;
    ChildrenCPU &operator=(const ChildrenCPU &) = delete;

private:
    static double seconds()
    {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return secondsOf(usage);
    }

    benchmark::State &state_;
    double start_;
};

} // namespace pondlark::bench
