// Counts the physical cores from the CPU topology Linux publishes under /sys.
#include "database/ParallelFor.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace pondlark {

namespace {

unsigned countPhysicalCores()
{
    // Logical CPUs that share a core list the same siblings; one core per distinct
    // (package, siblings) pair.
    std::set<std::pair<std::string, std::string>> cores;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        std::string siblings;
        std::string package;
        std::ifstream(entry.path() / "topology" / "thread_siblings_list") >> siblings;
        std::ifstream(entry.path() / "topology" / "physical_package_id") >> package;
        if (!siblings.empty())
            cores.emplace(std::move(package), std::move(siblings));
    }
    if (!cores.empty())
        return static_cast<unsigned>(cores.size());
    return std::max(std::thread::hardware_concurrency(), 1U);
}

} // namespace

unsigned physicalCoreCount()
{
    static const unsigned count = countPhysicalCores();
    return count;
}

} // namespace pondlark
