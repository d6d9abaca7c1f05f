// Smart-set membership of the browser: evaluated on the window's worker for the key of the active
// facet and the session's revisions, published only for the key that is still current.

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "items/BrowserText.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <utility>

namespace pondlark {

namespace {
std::atomic<bool> keepsOriginalObservations{true};

const CatalogSmartSet *smartSetWithID(const std::vector<CatalogSmartSet> &sets, const Uuid &id)
{
    for (const CatalogSmartSet &set : sets) {
        if (set.id == id)
            return &set;
    }
    return nullptr;
}

} // namespace

void CatalogBrowserModel::evaluateSmartSets()
{
    ++smartEvaluationRequestCount_;
    const std::optional<SmartBrowserEvaluationKey> key = currentSmartEvaluationKey();
    if (!key) {
        if (smartEvaluationPending_)
            assign(smartEvaluationPending_, false);
        if (smartEvaluationKey_) {
            // A running evaluation is left to finish; its completion drops the result unless the
            // same key is current again by then.
            assign(smartEvaluationKey_, std::optional<SmartBrowserEvaluationKey>());
            assign(smartMembershipIDs_, std::unordered_set<Uuid>());
            ++smartMembershipRevision_;
        }
        return;
    }
    const CatalogSmartSet *set = smartSetWithID(session_->smartSets(), key->setID);
    if (!set) {
        // The facet's assignment evaluates again, now without a smart set.
        filters_.setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
        return;
    }
    if (key == smartEvaluationKey_)
        return;
    if (smartEvaluationTaskRunning_) {
        // The running evaluation re-evaluates for the then-current key when it finishes.
        if (!smartEvaluationPending_)
            assign(smartEvaluationPending_, true);
        return;
    }
    assign(smartEvaluationKey_, key);
    assign(smartMembershipIDs_, std::unordered_set<Uuid>());
    ++smartMembershipRevision_;
    std::optional<SmartCatalogSetEvaluator::Query> query = SmartCatalogSetEvaluator::Query::fromSet(*set, key->rulesRevision);
    if (!query) {
        assign(smartEvaluationPending_, false);
        status_->setStatusText(QStringLiteral("Unsupported Smart Set — preserved on save, not evaluated"));
        return;
    }
    assign(smartEvaluationPending_, true);
    smartEvaluationTaskRunning_ = true;
    QPointer<CatalogBrowserModel> weak(this);
    smartEvaluationWorker_->evaluate(
        *key, std::move(*query), std::make_shared<const std::vector<BrowserItem>>(session_->items()),
        std::make_shared<const std::unordered_map<Uuid, SmartOriginalObservation>>(session_->originalObservations()),
        [weak, key = *key](std::unordered_set<Uuid> members) {
            postToMainThread(weak, [key, members = std::move(members)](CatalogBrowserModel &model) mutable {
                model.smartEvaluationDidFinish(key, std::move(members));
            });
        });
}

void CatalogBrowserModel::smartEvaluationDidFinish(const SmartBrowserEvaluationKey &key,
                                                   std::unordered_set<Uuid> members)
{
    smartEvaluationTaskRunning_ = false;
    if (currentSmartEvaluationKey() != key) {
        assign(smartEvaluationKey_, std::optional<SmartBrowserEvaluationKey>());
        evaluateSmartSets();
        return;
    }
    // The key is stored with the members: after leaving the set and coming back while this ran,
    // the stored key was cleared, and members published under no key would show nothing.
    assign(smartEvaluationKey_, std::optional<SmartBrowserEvaluationKey>(key));
    const auto count = static_cast<std::int64_t>(members.size());
    assign(smartMembershipIDs_, std::move(members));
    assign(smartEvaluationPending_, false);
    ++smartMembershipRevision_;
    const CatalogSmartSet *set = smartSetWithID(session_->smartSets(), key.setID);
    status_->setStatusText((set ? qtText(set->name) : QString()) + QStringLiteral(": ") + QString::number(count) +
                           QStringLiteral(" matching items"));
    selection_.updateSelectionForFilters();
}

void CatalogBrowserModel::scheduleSmartEvaluationIfNeeded()
{
    if (currentSmartEvaluationKey() == smartEvaluationKey_ || smartEvaluationEnqueued_)
        return;
    smartEvaluationEnqueued_ = true;
    // A model that is gone has nothing queued.
    postToMainThread(QPointer<CatalogBrowserModel>(this), [](CatalogBrowserModel &model) {
        model.smartEvaluationEnqueued_ = false;
        model.evaluateSmartSets();
    });
}

bool CatalogBrowserModel::isSmartEvaluationCurrent() const
{
    if (isBulkImporting_ || smartEvaluationPending_ || scans_.isAvailabilityRefreshing() || semanticRanks_.semanticSearchTask_)
        return false;
    return currentSmartEvaluationKey() == smartEvaluationKey_;
}

void CatalogBrowserModel::applyOriginalObservations()
{
    const auto &observations = session_->originalObservations();
    std::unordered_set<Uuid> missing;
    std::unordered_map<Uuid, std::int64_t> sizes;
    sizes.reserve(observations.size());
    for (const BrowserItem &item : session_->items()) {
        const auto found = observations.find(item.id);
        const bool applies = found != observations.end() && found->second.applies(item);
        const BrowserItemOriginalStatus status = applies ? found->second.status : item.originalStatus;
        if (status == BrowserItemOriginalStatus::offline)
            missing.insert(item.id);
        if (applies && found->second.status == BrowserItemOriginalStatus::available && found->second.size)
            sizes.emplace(item.id, *found->second.size);
    }
    scans_.setMissingOriginalFileItemIDs(std::move(missing));
    scans_.setOriginalFileSizeByItemID(std::move(sizes));
    scans_.setOriginalFileSizeRevision(scans_.originalFileSizeRevision() + 1);
    assign(sessionItems_.sidebarRevision_, sessionItems_.sidebarRevision() + 1);
    originalObservationsSource_ = OriginalObservationsSource{
        session_->id(), session_->itemsRevision(), session_->availabilityRevision(),
        scans_.missingOriginalRevision(), scans_.originalFileSizeRevision()};
}

void CatalogBrowserModel::noteItemsWriteKeepsOriginals()
{
    // The write raises the revision once it is whole, just before its commit.
    itemsRevisionKeepingOriginals_ = session_->itemsRevision() + 1;
}

bool CatalogBrowserModel::keepsAppliedOriginalObservations()
{
    const std::optional<std::int64_t> keeping = std::exchange(itemsRevisionKeepingOriginals_, std::nullopt);
    const std::int64_t revision = session_->itemsRevision();
    // Any other write since the last application (one whose commit was held back, say), another
    // session, new observations or missing sets and sizes set from elsewhere make them again.
    if (!keepsOriginalObservations.load(std::memory_order_relaxed) || keeping != revision ||
        originalObservationsSource_ !=
            OriginalObservationsSource{session_->id(), revision - 1, session_->availabilityRevision(),
                                       scans_.missingOriginalRevision(), scans_.originalFileSizeRevision()})
        return false;
    originalObservationsSource_->itemsRevision = revision;
    return true;
}

void setKeepsOriginalObservationsOverEdits(bool on)
{
    keepsOriginalObservations.store(on, std::memory_order_relaxed);
}

void CatalogBrowserModel::showFacetWithFiltersCleared(SidebarFacet facet)
{
    filters_.setQuickFilter(std::nullopt);
    filters_.setVisibilityMode(CatalogVisibilityMode::all);
    filters_.clearVisualSimilarity();
    // Assigns the facet, which evaluates smart sets.
    filters_.clearViewNarrowing(facet, true);
}

void CatalogBrowserModel::showSmartSet(const Uuid &setID)
{
    showFacetWithFiltersCleared(SidebarFacet::smartCatalogSet(setID));
}

void CatalogBrowserModel::showOfflineMedia()
{
    showFacetWithFiltersCleared(SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
}

} // namespace pondlark
