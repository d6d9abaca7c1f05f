/*
 * Sorts items into those whose stored labels still hold and those that must be classified, then
 * gathers the rows to save. scan first walks the items on the calling thread, settling the ones
 * without an input or with current labels and queueing the rest as jobs. The worker pool runs
 * runLabelJob on each job, and the results are merged into a single ScanResult. A job carries its
 * position in the item list, so results may finish in any order and still be saved in item order.
 */
#include "search/SemanticLabelScanner.h"

#include "records/CatalogTime.h"
#include "thumbnails/IndexWorkerPool.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pondlark::SemanticLabelScanner {

std::optional<LabelInput> labelInput(const BrowserItem &item)
{
    return SemanticImageIndexer::embeddingInput(item);
}

// An item classified without a single label has no row to carry a fingerprint, so an empty list
// reads as stale and the item is classified again.
bool storedLabelsAreCurrent(const std::vector<CatalogSemanticLabel> &stored, const LabelInput &input)
{
    return !stored.empty() && stored.front().sourceFingerprint == input.sourceFingerprint.toStdString() &&
           stored.front().requestRevision == requestRevision;
}

LabelResult runLabelJob(const LabelJob &job, const Classify &classify)
{
    LabelResult result{job.index, job.itemID, LabelResult::Skipped{}};
    std::vector<std::pair<std::string, double>> observations;
    try {
        observations = classify(job.input);
    } catch (const std::exception &) {
        // The stored labels stay as they are; the next pass tries the item again.
        return result;
    }
    // NaN has to go before the sort, because it breaks the ordering the comparison must provide.
    // It needs its own test, since NaN < confidenceFloor is false. A confidence of exactly 0.3
    // stays.
    std::erase_if(observations, [](const auto &observation) {
        return std::isnan(observation.second) || observation.second < confidenceFloor;
    });
    std::stable_sort(observations.begin(), observations.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    if (observations.size() > maximumLabelsPerItem)
        observations.resize(maximumLabelsPerItem);
    const CatalogTime generatedAt = catalogNow();
    const std::string fingerprint = job.input.sourceFingerprint.toStdString();
    std::vector<CatalogSemanticLabel> labels;
    labels.reserve(observations.size());
    for (auto &[identifier, confidence] : observations)
        labels.push_back({job.itemID, std::move(identifier), confidence, requestRevision, fingerprint, generatedAt});
    result.outcome = std::move(labels);
    return result;
}

ScanResult scan(const std::vector<BrowserItem> &items,
                const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &existingLabels,
                int workerCount, QThread::Priority priority, const std::function<bool()> &isCancelled,
                const std::function<void(std::int64_t, std::int64_t)> &progress, const Classify &classify)
{
    ScanResult result;
    const auto total = std::int64_t(items.size());
    std::int64_t processed = 0;
    const auto settle = [&] {
        ++processed;
        if (progress)
            progress(processed, total);
    };
    std::vector<LabelJob> jobs;
    for (std::size_t position = 0; position < items.size(); ++position) {
        // Cancelling here only ends the walk: what was settled or queued so far is kept, and
        // processed stays below total.
        if (isCancelled())
            break;
        const BrowserItem &item = items[position];
        std::optional<LabelInput> input = labelInput(item);
        if (!input) {
            ++result.skippedCount;
            settle();
            continue;
        }
        const auto stored = existingLabels.find(item.id);
        if (stored != existingLabels.end() && storedLabelsAreCurrent(stored->second, *input)) {
            result.labelsByItemID[item.id] = stored->second;
            ++result.checkedCount;
            ++result.reusedCount;
            settle();
            continue;
        }
        // The index is the place in items, not in jobs, so reused and skipped items leave gaps in
        // it.
        jobs.push_back({std::int64_t(position), item.id, std::move(*input)});
    }

    std::map<std::int64_t, std::pair<Uuid, std::vector<CatalogSemanticLabel>>> pending;
    std::size_t next = 0;
    runIndexWorkerJobs<LabelJob, LabelResult>(
        [&]() -> std::optional<LabelJob> {
            if (next >= jobs.size())
                return std::nullopt;
            return jobs[next++];
        },
        workerCount, priority, [&classify](LabelJob job) { return runLabelJob(job, classify); },
        [&](LabelResult &finished) {
            settle();
            if (auto *labels = std::get_if<std::vector<CatalogSemanticLabel>>(&finished.outcome)) {
                ++result.checkedCount;
                ++result.generatedCount;
                // The copy must come before the move on the next line, which leaves the source
                // list without its rows.
                result.labelsByItemID[finished.itemID] = *labels;
                pending[finished.index] = {finished.itemID, std::move(*labels)};
            } else {
                ++result.skippedCount;
            }
        },
        isCancelled);
    // The map iterates by ascending index, which restores item order. An item with an empty list
    // adds its ID here but no rows.
    for (auto &entry : pending) {
        auto &[itemID, labels] = entry.second;
        result.scannedItemIDs.push_back(itemID);
        result.labelsToPersist.insert(result.labelsToPersist.end(), std::make_move_iterator(labels.begin()),
                                      std::make_move_iterator(labels.end()));
    }
    return result;
}

} // namespace pondlark::SemanticLabelScanner
