// The indexing-performance setting and the worker counts derived from it.
#include "import/IndexingPerformance.h"

#include "database/ParallelFor.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace pondlark::IndexingPerformances {

// Turns one stored word into a setting, and that setting plus the machine's core counts into
// thread counts. The overloads without core arguments read this machine and hand over to the ones
// that take numbers, which compute from their arguments alone. Nothing is cached, so each call
// sees the present setting and processors.
QString rawValue(IndexingPerformance performance)
{
    switch (performance) {
    case IndexingPerformance::quiet:
        return QStringLiteral("quiet");
    case IndexingPerformance::balanced:
        return QStringLiteral("balanced");
    case IndexingPerformance::fast:
        return QStringLiteral("fast");
    case IndexingPerformance::maximum:
        return QStringLiteral("maximum");
    }
    // Reached only by a value outside the enumeration, such as a bad cast.
    return QStringLiteral("balanced");
}

std::optional<IndexingPerformance> fromRawValue(const QString &text)
{
    for (const IndexingPerformance performance : allCases) {
        if (text == rawValue(performance))
            return performance;
    }
    return std::nullopt;
}

QString displayTitle(IndexingPerformance performance)
{
    switch (performance) {
    case IndexingPerformance::quiet:
        return QStringLiteral("Quiet");
    case IndexingPerformance::balanced:
        return QStringLiteral("Balanced");
    case IndexingPerformance::fast:
        return QStringLiteral("Fast");
    case IndexingPerformance::maximum:
        return QStringLiteral("Maximum");
    }
    return QStringLiteral("Balanced");
}

IndexingPerformance current(const UserDefaults &defaults)
{
    const auto stored = defaults.stringValue(QString::fromLatin1(settingKey));
    if (!stored)
        return IndexingPerformance::balanced;
    return fromRawValue(*stored).value_or(IndexingPerformance::balanced);
}

IndexingPerformance current()
{
    return current(UserDefaults::shared());
}

int performanceCoreCount(const std::filesystem::path &cpuFolder, int activeProcessors)
{
    // A count of 0 means the folder gave no topology, and the active processors stand in.
    const auto cores = static_cast<int>(physicalCoreCountInTopology(cpuFolder));
    if (cores > 0)
        return cores;
    return activeProcessors < 2 ? 1 : activeProcessors;
}

int performanceCoreCount()
{
    return performanceCoreCount("/sys/devices/system/cpu", activeProcessorCount());
}

int activeProcessorCount()
{
    // The qualified name picks the function of the outer namespace; unqualified, this would call
    // itself for ever.
    return static_cast<int>(pondlark::activeProcessorCount());
}

int workerCount(IndexingPerformance performance, int performanceCores, int activeProcessors)
{
    const int cores = std::max(performanceCores, 1);
    switch (performance) {
    case IndexingPerformance::quiet:
        return 1;
    case IndexingPerformance::balanced:
        // Three quarters of the cores, rounded down, but at least 2: 2 cores give 6 < 9, so 2; 3
        // give 9 / 4 = 2; 8 give 24 / 4 = 6.
        return 3 * cores < 9 ? 2 : 3 * cores / 4;
    case IndexingPerformance::fast:
        return cores;
    case IndexingPerformance::maximum:
        // With 8 cores and 16 active processors this is 16; limited to 4 processors it is still 8.
        return std::max(cores, activeProcessors);
    }
    return 1;
}

int companionWorkerCount(IndexingPerformance performance, int performanceCores, int activeProcessors)
{
    // 6 main workers give 3 here, while quiet, with 1 main worker, still gives 2.
    return std::max(2, workerCount(performance, performanceCores, activeProcessors) / 2);
}

int workerCount(IndexingPerformance performance)
{
    return workerCount(performance, performanceCoreCount(), activeProcessorCount());
}

int companionWorkerCount(IndexingPerformance performance)
{
    return companionWorkerCount(performance, performanceCoreCount(), activeProcessorCount());
}

QThread::Priority taskPriority(IndexingPerformance performance)
{
    const bool quietly = performance == IndexingPerformance::quiet || performance == IndexingPerformance::balanced;
    return quietly ? QThread::LowestPriority : QThread::LowPriority;
}

QString menuTitle(IndexingPerformance performance)
{
    return displayTitle(performance) + QStringLiteral(" (") + QString::number(workerCount(performance)) +
           QLatin1Char(')');
}

} // namespace pondlark::IndexingPerformances
