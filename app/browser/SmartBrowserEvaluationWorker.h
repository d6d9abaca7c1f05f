// The one smart-set evaluator of a window: evaluations run one at a time on a thread of their own,
// and a repeated key is answered from the last result.
#pragma once

#include "browser/SmartCatalogSetEvaluator.h"

#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

struct SmartBrowserEvaluationKey {
    Uuid sessionID;
    std::int64_t itemsRevision = 0;
    std::uint64_t rulesRevision = 0;
    std::int64_t availabilityRevision = 0;
    Uuid setID;
    friend bool operator==(const SmartBrowserEvaluationKey &, const SmartBrowserEvaluationKey &) = default;
};

class SmartBrowserEvaluationWorker {
public:
    using Items = std::shared_ptr<const std::vector<BrowserItem>>;
    using Observations = std::shared_ptr<const std::unordered_map<Uuid, SmartOriginalObservation>>;

    SmartBrowserEvaluationWorker();
    // Waits for a running evaluation; its result is handed to nobody who is gone (the callers
    // hold their receiver weakly).
    ~SmartBrowserEvaluationWorker();
    SmartBrowserEvaluationWorker(const SmartBrowserEvaluationWorker &) = delete;
    SmartBrowserEvaluationWorker &operator=(const SmartBrowserEvaluationWorker &) = delete;

    // Queues one evaluation after those already queued; done runs on the worker's thread.
    void evaluate(SmartBrowserEvaluationKey key, SmartCatalogSetEvaluator::Query query, Items items,
                  Observations observations, std::function<void(std::unordered_set<Uuid>)> done);

    // The evaluator's count of evaluations that did not come from the cache.
    std::int64_t evaluationCount() const { return evaluationCount_.load(); }

private:
    // Touched only by the evaluations, which never overlap.
    struct State {
        SmartCatalogSetEvaluator::Cache cache;
        std::optional<Uuid> sessionID;
        std::optional<SmartBrowserEvaluationKey> previousKey;
        std::uint64_t revision = 0;
    };
    State state_;
    std::atomic<std::int64_t> evaluationCount_{0};
    // A pool of its own with one thread rather than the shared pool: the evaluations share the
    // state above and must not overlap, and the destructor waits for them alone.
    QThreadPool thread_;
};

} // namespace pondlark
