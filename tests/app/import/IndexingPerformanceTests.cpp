// The indexing-performance setting: how it reads, the cores it counts and the worker counts.
#include "import/IndexingPerformance.h"

#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace pondlark;
using namespace pondlark::IndexingPerformances;

namespace {

// The expected result of workerCount and companionWorkerCount for one setting.
struct Counts {
    int workers;
    int companions;
};

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

} // namespace

// Each row gives both core counts explicitly, so the results don't depend on the machine that runs
// the test.
TEST(IndexingPerformance, WorkerCountsFollowCoresAndProcessors)
{
    struct Row {
        int cores;
        int processors;
        Counts quiet, balanced, fast, maximum;
    };
    // In these rows quiet has one worker, balanced three quarters of the cores rounded down but at
    // least 2, fast one per core, and maximum one per processor. Companions are half the workers,
    // rounded down, again at least 2. With 10 cores and 14 processors, balanced is 7.5 cut to 7
    // with 3 companions, fast is 10 with 5, and maximum is 14 with 7.
    const Row rows[] = {
        {1, 1, {1, 2}, {2, 2}, {1, 2}, {1, 2}},   {2, 2, {1, 2}, {2, 2}, {2, 2}, {2, 2}},
        {3, 3, {1, 2}, {2, 2}, {3, 2}, {3, 2}},   {4, 8, {1, 2}, {3, 2}, {4, 2}, {8, 4}},
        {8, 8, {1, 2}, {6, 3}, {8, 4}, {8, 4}},
        {10, 14, {1, 2}, {7, 3}, {10, 5}, {14, 7}},
        // Below 2 cores counts as one.
        {0, 1, {1, 2}, {2, 2}, {1, 2}, {1, 2}},
    };
    for (const Row &row : rows) {
        const std::pair<IndexingPerformance, Counts> expected[] = {
            {IndexingPerformance::quiet, row.quiet},
            {IndexingPerformance::balanced, row.balanced},
            {IndexingPerformance::fast, row.fast},
            {IndexingPerformance::maximum, row.maximum},
        };
        for (const auto &[performance, counts] : expected) {
            // Names the setting and both inputs in a failure, since the same two expectations run
            // for every row and setting.
            SCOPED_TRACE(rawValue(performance).toStdString() + " P=" + std::to_string(row.cores) +
                         " A=" + std::to_string(row.processors));
            EXPECT_EQ(workerCount(performance, row.cores, row.processors), counts.workers);
            EXPECT_EQ(companionWorkerCount(performance, row.cores, row.processors), counts.companions);
        }
    }
}

TEST(IndexingPerformance, QuietSettingsRunAtBackgroundPriorityAndFastOnesAtUtility)
{
    EXPECT_EQ(taskPriority(IndexingPerformance::quiet), QThread::LowestPriority);
    EXPECT_EQ(taskPriority(IndexingPerformance::balanced), QThread::LowestPriority);
    EXPECT_EQ(taskPriority(IndexingPerformance::fast), QThread::LowPriority);
    EXPECT_EQ(taskPriority(IndexingPerformance::maximum), QThread::LowPriority);
}

TEST(IndexingPerformance, TheSettingReadsOnlyExactRawValues)
{
    pondlark::testing::TemporaryDirectory folder;
    UserDefaults defaults(QString::fromStdString((folder / "settings.ini").string()));
    const QString key = QString::fromLatin1(settingKey);
    // Nothing is stored yet, so this is the default, which is also the value an unknown text falls
    // back to.
    EXPECT_EQ(current(defaults), IndexingPerformance::balanced);
    // Matching neither folds case nor trims: "Fast" and "fast " both read as balanced, not as
    // fast. Because balanced is also the fallback, its own row here can't show that the text was
    // recognised.
    const std::pair<const char *, IndexingPerformance> cases[] = {
        {"quiet", IndexingPerformance::quiet},       {"fast", IndexingPerformance::fast},
        {"maximum", IndexingPerformance::maximum},   {"balanced", IndexingPerformance::balanced},
        {"Fast", IndexingPerformance::balanced},     {"", IndexingPerformance::balanced},
        {"fast ", IndexingPerformance::balanced},    {"MAXIMUM", IndexingPerformance::balanced},
    };
    for (const auto &[text, expected] : cases) {
        defaults.setString(key, QString::fromLatin1(text));
        EXPECT_EQ(current(defaults), expected) << '"' << text << '"';
    }
    // The round trip covers what the table leaves open: each case's own raw value must read back
    // as that case.
    for (const IndexingPerformance performance : allCases)
        EXPECT_EQ(fromRawValue(rawValue(performance)), performance);
}

TEST(IndexingPerformance, MenuTitlesShowTheWorkerCount)
{
    // Quiet can be a fixed text because it has one worker whatever the cores. Fast follows the
    // machine, so its expected number comes from workerCount with its default arguments.
    EXPECT_EQ(menuTitle(IndexingPerformance::quiet), QStringLiteral("Quiet (1)"));
    EXPECT_EQ(menuTitle(IndexingPerformance::fast),
              QStringLiteral("Fast (%1)").arg(workerCount(IndexingPerformance::fast)));
    // The real counts differ between machines, so only the lower bound of 1 can be checked.
    EXPECT_GE(performanceCoreCount(), 1);
    EXPECT_GE(activeProcessorCount(), 1);
}

TEST(IndexingPerformance, CoresOfATopologyCountSMTSiblingsOnce)
{
    pondlark::testing::TemporaryDirectory sys;
    // Two packages of two cores, each core with two hardware threads: 8 logical CPUs, 4 cores.
    for (int cpu = 0; cpu < 8; ++cpu) {
        // CPU 5 gets package 1, core 1 and siblings "5,7", and CPU 7 gets the same three values,
        // so the two are one core. Core ids repeat between the packages: counting ids alone would
        // give 2 and counting CPUs 8, while the right answer is 4.
        const auto topology = sys / ("cpu" + std::to_string(cpu)) / "topology";
        const int package = cpu / 4;
        const int core = cpu % 2;
        writeText(topology / "physical_package_id", std::to_string(package));
        writeText(topology / "core_id", std::to_string(core));
        writeText(topology / "thread_siblings_list",
                  std::to_string(package * 4 + core) + "," + std::to_string(package * 4 + core + 2));
    }
    // Entries that are not logical CPUs are left out.
    writeText(sys / "cpufreq" / "topology" / "core_id", "9");
    // This name starts like a CPU's but doesn't end in its number. The id 9 belongs to none of the
    // CPUs above, so it can't merge unnoticed with one of their cores.
    writeText(sys / "cpu9x" / "topology" / "core_id", "9");
    // The second argument, 16, differs from both the 4 cores and the 8 CPUs, so a result taken
    // from it would show.
    EXPECT_EQ(performanceCoreCount(sys.path(), 16), 4);

    pondlark::testing::TemporaryDirectory empty;
    // With no CPU entries to count, the second argument becomes the answer. The last case has no
    // folder at all and passes 0, which is raised to 1.
    EXPECT_EQ(performanceCoreCount(empty.path(), 6), 6);
    EXPECT_EQ(performanceCoreCount(empty.path(), 1), 1);
    EXPECT_EQ(performanceCoreCount(empty.path() / "absent", 0), 1);
}
