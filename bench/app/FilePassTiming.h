// Times an edit's pass over many files as the window lives it: the command's own call, then the
// event loop until the pass has ended, with a precise 2 ms timer ticking between the main
// thread's turns (a zero timer would spin the thread and take a core from the pass). The longest
// gap between two ticks is the longest stall a user sees, within those 2 ms; the whole is the
// wall time.
#pragma once

#include "editing/EditContext.h"
#include "editing/EditFilePass.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace pondlark::bench {

struct FilePassTimes {
    double longestStallMs = 0;
    double wallMs = 0;
};

template <class Command> FilePassTimes timeFilePass(EditContext &edit, const Command &command)
{
    FilePassTimes times;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    command();
    times.longestStallMs = double(clock.nsecsElapsed()) / 1e6;
    if (edit.filePassStop()) {
        lastTurn = clock.nsecsElapsed();
        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            times.longestStallMs = std::max(times.longestStallMs, double(now - lastTurn) / 1e6);
            lastTurn = now;
        });
        QObject::connect(&edit, &EditContext::filePassEnded, &loop, &QEventLoop::quit);
        ticker.start();
        loop.exec();
        // The turn that ran the pass's finish.
        times.longestStallMs = std::max(times.longestStallMs, double(clock.nsecsElapsed() - lastTurn) / 1e6);
    }
    times.wallMs = double(clock.nsecsElapsed()) / 1e6;
    return times;
}

// Keeps the longest stall and the longest wall time of a row's passes in its counters.
inline void countFilePass(benchmark::State &state, FilePassTimes &worst, const FilePassTimes &pass)
{
    worst.longestStallMs = std::max(worst.longestStallMs, pass.longestStallMs);
    worst.wallMs = std::max(worst.wallMs, pass.wallMs);
    state.counters["stall_ms"] = worst.longestStallMs;
    state.counters["wall_ms"] = worst.wallMs;
}

// The pool switch of a row, set back when the row ends.
struct FilePassOnPool {
    explicit FilePassOnPool(bool onPool) { EditFilePass::setRunsOnPool(onPool); }
    ~FilePassOnPool() { EditFilePass::setRunsOnPool(true); }
};

} // namespace pondlark::bench
