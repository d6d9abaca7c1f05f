// Fingerprinting originals against the limit of the same machine, measured in the same run: the
// smaller of a plain 1 MiB read loop over the same files (R, with the same number of threads,
// before and after the pass) and the workers times OpenSSL's single-core SHA-256 rate (C x h, h
// too before and after). Warm, and after the files were dropped from the page cache. Warm runs
// also say what C threads reach hashing memory that is in no cache, as the bytes of 1,000 files
// of 8 MB are, read or not.
// PONDLARK_BENCH_FINGERPRINT_FILES (1,000) files of 8 MB, and PONDLARK_BENCH_FINGERPRINT_WORKERS
// (4) workers; the files are removed at the end.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/ParallelFor.h"
#include "items/BrowserItem.h"
#include "originals/OriginalFingerprinting.h"
#include "platform/SHA256.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace pondlark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t fileSize = 8'000'000;

int environmentNumber(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::max(1, std::atoi(value)) : fallback;
}

struct Files {
    fs::path folder;
    std::vector<BrowserItem> items;

    Files()
    {
        folder = fs::temp_directory_path() / ("pondlark-bench-fingerprint-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const int count = environmentNumber("PONDLARK_BENCH_FINGERPRINT_FILES", 1000);
        std::vector<char> bytes(fileSize);
        std::mt19937_64 random(7);
        for (int index = 0; index < count; ++index) {
            for (std::size_t offset = 0; offset < bytes.size(); offset += 4096)
                bytes[offset] = char(random());
            const fs::path path = folder / ("IMG_" + std::to_string(index) + ".JPG");
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                std::abort();
            ::close(descriptor);
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(QString::fromStdString(path.string()));
            item.originalStatus = BrowserItemOriginalStatus::available;
            items.push_back(std::move(item));
        }
        // The 8 GB just written would otherwise go out to the disk during the first measurement,
        // the kernel's writeback taking cores and memory bandwidth from the pass and the read loop.
        ::sync();
    }
    ~Files()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    double totalBytes() const { return double(items.size()) * double(fileSize); }

    void dropFromPageCache() const
    {
        ::sync();
        for (const BrowserItem &item : items) {
            const int descriptor = ::open(item.fileURL->toLocalFile().toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
            ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
            ::close(descriptor);
        }
    }

    void warm() const { readLoop(4); }

    // Seconds for C threads reading every file in 1 MiB reads, nothing else.
    double readLoop(unsigned workers) const
    {
        std::atomic<std::size_t> next = 0;
        const auto start = Clock::now();
        parallelFor(workers, workers, [&](std::size_t) {
            std::vector<char> buffer(1 << 20);
            for (std::size_t index; (index = next++) < items.size();) {
                const int descriptor =
                    ::open(items[index].fileURL->toLocalFile().toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
                while (::read(descriptor, buffer.data(), buffer.size()) > 0) {
                }
                ::close(descriptor);
            }
        });
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

Files &files()
{
    static Files made;
    return made;
}

// OpenSSL's single-core SHA-256 rate over data in memory, bytes per second.
double singleCoreSHA256Rate()
{
    std::vector<char> buffer(1 << 20, 'p');
    SHA256Context context;
    const auto start = Clock::now();
    constexpr int rounds = 1024;
    for (int round = 0; round < rounds; ++round)
        context.update(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(context.finish());
    return double(rounds) * double(buffer.size()) / std::chrono::duration<double>(Clock::now() - start).count();
}

// What C threads hashing data in memory at once reach on this machine as it is loaded now.
double parallelSHA256Rate(unsigned workers)
{
    const auto start = Clock::now();
    parallelFor(workers, workers, [](std::size_t) { benchmark::DoNotOptimize(singleCoreSHA256Rate()); });
    return double(workers) * 1024.0 * double(1 << 20) / std::chrono::duration<double>(Clock::now() - start).count();
}

// What C threads reach hashing data that is in memory but in no cache, as bytes from the page
// cache are: each its own 64 MiB (four of them are well past the shared L3), summed over the
// threads, since the pass shares its files out as the threads come free. Context for the ratio,
// which keeps the limit above.
double parallelUncachedSHA256Rate(unsigned workers)
{
    constexpr std::size_t bufferBytes = 64 << 20;
    constexpr int passes = 4;
    std::vector<double> rates(workers);
    parallelFor(workers, workers, [&](std::size_t worker) {
        std::vector<char> buffer(bufferBytes, 'u');
        SHA256Context context;
        const auto start = Clock::now();
        for (int pass = 0; pass < passes; ++pass)
            for (std::size_t offset = 0; offset < bufferBytes; offset += 1 << 20)
                context.update(buffer.data() + offset, 1 << 20);
        benchmark::DoNotOptimize(context.finish());
        rates[worker] = double(passes) * double(bufferBytes) / std::chrono::duration<double>(Clock::now() - start).count();
    });
    double sum = 0;
    for (const double rate : rates)
        sum += rate;
    return sum;
}

// Without reader threads, the workers read each file themselves.
void fingerprintOriginals(benchmark::State &state, bool cold, bool readerThreads)
{
    Files &made = files();
    const auto workers = unsigned(environmentNumber("PONDLARK_BENCH_FINGERPRINT_WORKERS", 4));
    for (auto _ : state) {
        // The row's own columns are the pass's: the limit is measured while the clock is paused.
        state.PauseTiming();
        // Like R, h is taken before and after the pass: on a shared host one core's rate moves by
        // a fifth from one second to the next, which alone would move the ratio by as much.
        const double hashRateBefore = singleCoreSHA256Rate();
        if (cold)
            made.dropFromPageCache();
        else
            made.warm();
        const double readRateBefore = made.totalBytes() / made.readLoop(workers);
        if (cold)
            made.dropFromPageCache();
        state.ResumeTiming();
        const OriginalFingerprintStats stats = OriginalFingerprinting::fingerprintAll(
            made.items, [] { return false; }, int(workers), 500,
            [](const QUrl &url, const OriginalFingerprinting::IsStopped &isStopped,
               OriginalFingerprinting::Worker &worker) {
                return OriginalFingerprinting::fingerprint(url, isStopped, worker);
            },
            {}, {}, OriginalFingerprinting::Options{readerThreads});
        state.PauseTiming();
        if (stats.recorded != std::int64_t(made.items.size())) {
            state.SkipWithError("not every file was fingerprinted");
            break;
        }
        // The read loop again after the pass, as it ran before it: a virtual disk's rate drifts by
        // several per cent from one second to the next, so R is the mean of the two around it.
        if (cold)
            made.dropFromPageCache();
        const double readRateAfter = made.totalBytes() / made.readLoop(workers);
        const double readRate = (readRateBefore + readRateAfter) / 2;
        const double hashRateAfter = singleCoreSHA256Rate();
        const double h = (hashRateBefore + hashRateAfter) / 2;
        const double rate = made.totalBytes() / stats.seconds;
        const double limit = std::min(readRate, double(workers) * h);
        state.counters["R_GBps"] = readRate / 1e9;
        state.counters["R_before_GBps"] = readRateBefore / 1e9;
        state.counters["R_after_GBps"] = readRateAfter / 1e9;
        state.counters["h_GBps"] = h / 1e9;
        state.counters["h_before_GBps"] = hashRateBefore / 1e9;
        state.counters["h_after_GBps"] = hashRateAfter / 1e9;
        state.counters["limit_GBps"] = limit / 1e9;
        state.counters["fingerprint_GBps"] = rate / 1e9;
        state.counters["ratio"] = rate / limit;
        state.counters["C_hashing_GBps"] = parallelSHA256Rate(workers) / 1e9;
        if (!cold) {
            const double uncached = parallelUncachedSHA256Rate(workers);
            state.counters["C_uncached_hashing_GBps"] = uncached / 1e9;
            state.counters["ratio_to_uncached"] = rate / uncached;
        }
        state.counters["workers"] = workers;
        state.counters["files"] = double(made.items.size());
        state.ResumeTiming();
    }
}

// One pass per run: a pass takes seconds, and each measures its own limit. The pass runs on its
// workers: wall time and the whole process's CPU.
void onePass(benchmark::internal::Benchmark *run)
{
    run->Apply(bench::wholeProcess)->Unit(benchmark::kSecond)->Iterations(1);
}
BENCHMARK_CAPTURE(fingerprintOriginals, warm, false, true)->Apply(onePass);
BENCHMARK_CAPTURE(fingerprintOriginals, warm_without_reader_threads, false, false)->Apply(onePass);
BENCHMARK_CAPTURE(fingerprintOriginals, cold, true, true)->Apply(onePass);
BENCHMARK_CAPTURE(fingerprintOriginals, cold_without_reader_threads, true, false)->Apply(onePass);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
