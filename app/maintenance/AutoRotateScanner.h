// Runs the detector chain over many items on a bounded pool of workers: each item is loaded,
// asked of the detectors in order until one is sure enough, and its outcome gathered in the order
// of the targets whatever the order in which workers finish.
#pragma once

#include "import/IndexingPerformance.h"
#include "maintenance/AutoRotateImageLoader.h"

#include <QThread>

#include <functional>
#include <stop_token>

namespace pondlark {

class AutoRotateScanner {
public:
    using Loader = std::function<AutoRotateImageLoader::LoadOutcome(const AutoRotateTarget &)>;
    using Progress = std::function<void(std::int64_t processed, std::int64_t total)>;

    struct Job {
        std::size_t index = 0;
        AutoRotateTarget target;
    };
    struct ItemOutcome {
        enum class Kind { proposal, alreadyUpright, skipped, undecided };
        Kind kind = Kind::undecided;
        std::optional<AutoRotateProposal> proposal;
        AutoRotateDetectorKind decidedBy = AutoRotateDetectorKind::exif;
        std::optional<AutoRotateSkip> skip;
    };
    struct Done {
        std::size_t index = 0;
        ItemOutcome outcome;
    };

    // Blocks the calling (background) thread until every started job has finished. Stopping the
    // token stops the taking of new jobs; the jobs running finish and are counted, and the result
    // says it was cancelled. progress is called on the calling thread once per finished item.
    static AutoRotateScanResult scan(const std::vector<AutoRotateTarget> &targets, const Loader &load,
                                     const AutoRotateDetectorChain &detectors, const AutoRotateThresholds &thresholds,
                                     int workerCount, QThread::Priority priority, const Progress &progress,
                                     std::stop_token stop);

    static Done processJob(const Job &job, const Loader &load, const AutoRotateDetectorChain &detectors,
                           const AutoRotateThresholds &thresholds);
    // The first present and confident result, in order.
    static std::optional<AutoRotateStageResult>
    firstConfidentStage(const std::vector<std::optional<AutoRotateStageResult>> &results,
                        const AutoRotateThresholds &thresholds);
    // At least the threshold of its kind and the minimum; a confidence that is not a number never is.
    static bool isConfident(const AutoRotateStageResult &result, const AutoRotateThresholds &thresholds);

    // How many items a run analyses at once: half the profile's share of the cores, at least 2.
    static int workerCount(IndexingPerformance performance, int performanceCores, int activeProcessors);
};

} // namespace pondlark
