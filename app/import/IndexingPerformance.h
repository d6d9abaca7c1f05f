// How hard background work may use the machine: the user's choice, the performance cores it is
// measured against, and the worker counts every background pool takes from it.
#pragma once

#include <QString>
#include <QThread>

#include <array>
#include <filesystem>
#include <optional>

namespace pondlark {

class UserDefaults;

enum class IndexingPerformance { quiet, balanced, fast, maximum };

namespace IndexingPerformances {

inline constexpr std::array<IndexingPerformance, 4> allCases{
    IndexingPerformance::quiet, IndexingPerformance::balanced, IndexingPerformance::fast,
    IndexingPerformance::maximum};

// The user-defaults key; its value is the raw text of a case.
inline constexpr const char *settingKey = "indexingPerformance";

// "quiet", "balanced", "fast", "maximum".
QString rawValue(IndexingPerformance performance);
// Exactly one of the four raw texts (case-sensitive); anything else is none.
std::optional<IndexingPerformance> fromRawValue(const QString &text);
// "Quiet", "Balanced", "Fast", "Maximum".
QString displayTitle(IndexingPerformance performance);

// The stored setting; missing or unknown text (a display title among them) reads as balanced.
IndexingPerformance current(const UserDefaults &defaults);
IndexingPerformance current();

// The physical cores of the machine (SMT siblings counted once), else the active processor count,
// at least 1. Linux has no separate performance level, so every core counts.
int performanceCoreCount();
// The same from a topology folder laid out as /sys/devices/system/cpu.
int performanceCoreCount(const std::filesystem::path &cpuFolder, int activeProcessors);
// The processors this process may run on, at least 1.
int activeProcessorCount();

// The main worker count for P performance cores (below 2 counts as 1) and A active processors.
int workerCount(IndexingPerformance performance, int performanceCores, int activeProcessors);
// A second, smaller count, at least 2: the larger of 2 and half the worker count.
int companionWorkerCount(IndexingPerformance performance, int performanceCores, int activeProcessors);
// The same for this machine, read now.
int workerCount(IndexingPerformance performance);
int companionWorkerCount(IndexingPerformance performance);

// The thread priority of the task that carries a background build: background for quiet and
// balanced, utility for fast and maximum.
QThread::Priority taskPriority(IndexingPerformance performance);

// "Balanced (6)": the title and this machine's worker count.
QString menuTitle(IndexingPerformance performance);

} // namespace IndexingPerformances
} // namespace pondlark
