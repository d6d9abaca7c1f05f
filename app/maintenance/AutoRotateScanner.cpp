// The outcomes are kept by job index on the scanning thread alone, so they need no lock.
#include "maintenance/AutoRotateScanner.h"

#include "thumbnails/IndexWorkerPool.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace pondlark {

bool AutoRotateScanner::isConfident(const AutoRotateStageResult &result, const AutoRotateThresholds &thresholds)
{
    if (std::isnan(result.confidence))
        return false;
    // Both limits must be met, so the higher one decides: where the detector's threshold is 1.0
    // and the minimum 0.75, a confidence of 0.9 is not enough. Equality passes.
    return result.confidence >= thresholds.of(result.detector) && result.confidence >= thresholds.minimumConfidence;
}

std::optional<AutoRotateStageResult>
AutoRotateScanner::firstConfidentStage(const std::vector<std::optional<AutoRotateStageResult>> &results,
                                       const AutoRotateThresholds &thresholds)
{
    // Position decides, not the highest confidence: with both limits at 0.75, an answer of 0.80
    // wins over a later one of 0.95.
    for (const std::optional<AutoRotateStageResult> &result : results) {
        if (result && isConfident(*result, thresholds))
            return result;
    }
    return std::nullopt;
}

// Works on one item using only its arguments and locals, so several workers can run it at once as
// long as the loader and the detectors allow concurrent calls.
AutoRotateScanner::Done AutoRotateScanner::processJob(const Job &job, const Loader &load,
                                                      const AutoRotateDetectorChain &detectors,
                                                      const AutoRotateThresholds &thresholds)
{
    Done done{job.index, {}};
    AutoRotateImageLoader::LoadOutcome loaded = load(job.target);
    // An item without a usable image ends here, before any detector is asked, and keeps its title
    // and reason for the review.
    if (const auto *reason = std::get_if<AutoRotateSkipReason>(&loaded)) {
        done.outcome.kind = ItemOutcome::Kind::skipped;
        done.outcome.skip = AutoRotateSkip{job.target.itemID, job.target.title, *reason};
        return done;
    }
    // The input belongs to this job alone, so narrowing its candidates below does not affect other
    // items.
    AutoRotateAnalysisInput input = std::move(std::get<AutoRotateAnalysisInput>(loaded));
    std::vector<std::optional<AutoRotateStageResult>> answers;
    for (const std::shared_ptr<const AutoRotateDetecting> &detector : detectors) {
        std::optional<AutoRotateStageResult> answer;
        try {
            answer = detector->evaluate(input);
        } catch (const std::exception &) {
            answer.reset(); // a failing detector abstains
        }
        answers.push_back(answer);
        if (!answer)
            continue;
        // A sure answer ends the chain, which spares the detectors after it.
        if (isConfident(*answer, thresholds))
            break;
        // An unsure answer can still help: if it leaves 0 and 180, the next detector compares two
        // rotations instead of four. An empty list is ignored, as it would leave nothing to choose
        // from.
        if (answer->narrowedCandidates && !answer->narrowedCandidates->empty())
            input.candidateRotations = *answer->narrowedCandidates;
    }
    // Applies the same test as the loop, so it finds the answer that ended the chain, or none when
    // every detector abstained or was unsure.
    const std::optional<AutoRotateStageResult> deciding = firstConfidentStage(answers, thresholds);
    if (!deciding) {
        done.outcome.kind = ItemOutcome::Kind::undecided;
    } else if (deciding->rotationNeeded != 0) {
        done.outcome.kind = ItemOutcome::Kind::proposal;
        // The stored rotation and the turn to add are kept apart; they are not summed here.
        done.outcome.proposal = AutoRotateProposal{job.target.itemID,       job.target.title,
                                                   job.target.currentRotation, deciding->rotationNeeded,
                                                   deciding->confidence,    deciding->detector,
                                                   deciding->readText};
        done.outcome.decidedBy = deciding->detector;
    } else {
        done.outcome.kind = ItemOutcome::Kind::alreadyUpright;
        done.outcome.decidedBy = deciding->detector;
    }
    return done;
}

AutoRotateScanResult AutoRotateScanner::scan(const std::vector<AutoRotateTarget> &targets, const Loader &load,
                                             const AutoRotateDetectorChain &detectors,
                                             const AutoRotateThresholds &thresholds, int workerCount,
                                             QThread::Priority priority, const Progress &progress,
                                             std::stop_token stop)
{
    // A stop requested before the start returns without running any job.
    if (stop.stop_requested())
        return AutoRotateScanResult::cancelledEmpty();
    // One list shared by every job of the scan, fixed for its whole length.
    const auto box = std::make_shared<const AutoRotateDetectorChain>(detectors);
    std::size_t nextIndex = 0;
    std::int64_t finished = 0;
    // Ordered by target index, so jobs finishing as 2, 0, 1 are still read back as 0, 1, 2 below.
    std::map<std::size_t, ItemOutcome> outcomes;
    const auto total = std::int64_t(targets.size());
    // The callbacks in turn hand out the next target, process it, gather its outcome and report a
    // requested stop. The processing one holds its own copies of the loader and thresholds and a
    // share of the chain; the others refer to locals of this call, which blocks until the jobs are
    // done.
    runIndexWorkerJobs<Job, Done>(
        [&]() -> std::optional<Job> {
            if (nextIndex >= targets.size())
                return std::nullopt;
            Job job{nextIndex, targets[nextIndex]};
            ++nextIndex;
            return job;
        },
        workerCount, priority,
        [box, load, thresholds](Job job) { return processJob(job, load, *box, thresholds); },
        [&](Done &done) {
            ++finished;
            outcomes[done.index] = std::move(done.outcome);
            if (progress)
                progress(finished, total);
        },
        [&stop] { return stop.stop_requested(); });
    AutoRotateScanResult result;
    for (auto &[index, outcome] : outcomes) {
        switch (outcome.kind) {
        case ItemOutcome::Kind::proposal:
            result.proposals.push_back(std::move(*outcome.proposal));
            // Counted for proposals and upright items alike, so these counts add up to both
            // together; skipped and undecided items have no deciding detector.
            ++result.decidedByDetector[outcome.decidedBy];
            break;
        case ItemOutcome::Kind::alreadyUpright:
            ++result.alreadyUprightCount;
            ++result.decidedByDetector[outcome.decidedBy];
            break;
        case ItemOutcome::Kind::skipped:
            result.skipped.push_back(std::move(*outcome.skip));
            break;
        case ItemOutcome::Kind::undecided:
            ++result.undecidedCount;
            break;
        }
    }
    // Also true when the stop arrives after the last job has finished, even though the result is
    // then complete.
    result.wasCancelled = stop.stop_requested() || finished < total;
    return result;
}

int AutoRotateScanner::workerCount(IndexingPerformance performance, int performanceCores, int activeProcessors)
{
    // A core count of zero or less is treated as one.
    const int cores = std::max(performanceCores, 1);
    int share = 0;
    switch (performance) {
    case IndexingPerformance::quiet:
        return 2;
    case IndexingPerformance::balanced:
        // Multiplying before dividing keeps the integer result closer: 6 cores give 18 / 4 = 4,
        // whereas 6 / 4 first would give 3.
        share = 3 * cores / 4;
        break;
    case IndexingPerformance::fast:
        share = cores;
        break;
    case IndexingPerformance::maximum:
        share = std::max(cores, activeProcessors);
        break;
    }
    // Below 5 the half would be 2 or less, so 2 is the floor. With 8 performance cores, balanced
    // has a share of 6 and gives 3, and fast has 8 and gives 4; maximum with 12 active processors
    // gives 6.
    return share < 5 ? 2 : share / 2;
}

} // namespace pondlark
