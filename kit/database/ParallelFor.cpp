// Counts the physical cores from the CPU topology Linux publishes under /sys.
#include "database/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace pondlark {

unsigned physicalCoreCountInTopology(const std::filesystem::path &cpuFolder)
{
    std::set<std::pair<std::string, std::string>> cores;
    std::error_code error;
    // A folder that cannot be opened sets the error instead of throwing and yields no entries, so
    // the function answers 0 and physicalCoreCount falls back to the thread count.
    for (const auto &entry : std::filesystem::directory_iterator(cpuFolder, error)) {
        const std::string name = entry.path().filename().string();
        // Only "cpu" followed by digits alone is a processor: cpu0 and cpu12 pass, while cpufreq
        // and cpuidle, which sit in the same folder, are skipped.
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        std::string core;
        std::string package;
        std::ifstream(entry.path() / "topology" / "core_id") >> core;
        std::ifstream(entry.path() / "topology" / "physical_package_id") >> package;
        if (core.empty()) {
            // Older kernels and some virtual machines give no core number; the logical CPUs of
            // one core still list the same siblings.
            std::ifstream(entry.path() / "topology" / "thread_siblings_list") >> core;
            if (core.empty())
                continue;
            core = "siblings " + core;
        }
        // Core numbers can repeat between packages, so the pair is the key: core 0 on packages 0
        // and 1 counts twice, but two logical CPUs that both report package 0, core 0 count once.
        cores.emplace(std::move(package), std::move(core));
    }
    return static_cast<unsigned>(cores.size());
}

unsigned activeProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's mask is larger than cpu_set_t; the thread count then stands
    // in.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

unsigned physicalCoreCount()
{
    static const unsigned count = [] {
        const unsigned cores = physicalCoreCountInTopology("/sys/devices/system/cpu");
        return cores != 0 ? cores : std::max(std::thread::hardware_concurrency(), 1U);
    }();
    return count;
}

} // namespace pondlark
