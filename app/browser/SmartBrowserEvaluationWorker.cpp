// The window's serial smart-set evaluations.
#include "browser/SmartBrowserEvaluationWorker.h"
#include "platform/UtilityPriority.h"

namespace pondlark {

// Runs a window's smart-set evaluations one after another on a single pool thread, which is what
// lets them share state_ without a lock. Each task clears the cache on a new session, turns a
// changed key into a new revision, asks the evaluator for the members and hands them to done.
SmartBrowserEvaluationWorker::SmartBrowserEvaluationWorker()
{
    thread_.setMaxThreadCount(1);
}

SmartBrowserEvaluationWorker::~SmartBrowserEvaluationWorker()
{
    thread_.waitForDone();
}

void SmartBrowserEvaluationWorker::evaluate(SmartBrowserEvaluationKey key, SmartCatalogSetEvaluator::Query query,
                                            Items items, Observations observations,
                                            std::function<void(std::unordered_set<Uuid>)> done)
{
    startOnPool(thread_, [this, key, query = std::move(query), items = std::move(items),
                          observations = std::move(observations), done = std::move(done)] {
        if (state_.sessionID != key.sessionID) {
            // The count of evaluations is the window's, not the session's: it is not reset.
            const std::int64_t count = state_.cache.evaluationCount;
            state_.cache = SmartCatalogSetEvaluator::Cache{};
            state_.cache.evaluationCount = count;
            state_.sessionID = key.sessionID;
        }
        // Keys A, A, B, A give revisions 1, 1, 2, 3, so only the second A can be answered from the
        // cache.
        if (state_.previousKey != key) {
            ++state_.revision;
            state_.previousKey = key;
        }
        std::unordered_set<Uuid> members = SmartCatalogSetEvaluator::membership(
            query, state_.revision, {}, state_.cache, *items, *observations);
        // Published before done runs, so a reader woken by done sees this evaluation counted.
        evaluationCount_.store(state_.cache.evaluationCount);
        done(std::move(members));
    });
}

} // namespace pondlark
