/*
 * Ranks the candidate items of a window against a search by meaning and holds the ranks, where
 * they came from, the query text they belong to and the status line that goes with them. A search
 * starts on the main thread, which gathers its inputs, waits out a short delay and hands the work
 * to a pool thread; the outcome is posted back to the main thread and only there becomes the
 * model's state. Each search carries a stop source and a generation number, so that an outcome
 * overtaken by a newer search is dropped. The embedding cache and the folded item texts travel out
 * with the inputs and come back with the outcome, which lets the next search reuse them.
 */
#include "browser/BrowserSemanticRanks.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/BrowserText.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/UtilityPriority.h"
#include "presentations/PresentationRecordConversions.h"
#include "search/BrowserSearchPlan.h"
#include "search/SearchRequest.h"
#include "search/SemanticMetadataRanker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {
const QString searchByMeaningKey = QStringLiteral("searchByMeaningByDefault");
const QString searchModeKey = QStringLiteral("searchMode");

// Passed to the cache's serves and load, because a query vector can only be compared with image
// vectors made by the same model.
const QString semanticModelID = QStringLiteral("siglip2-base-patch16-224");
// Every new search stops the one before it, so typing costs one computation: with calls at 0, 100
// and 200 ms, the timers due at 300 and 400 ms find their task stopped and only the one at 500 ms
// goes on.
constexpr std::chrono::milliseconds semanticDebounce{300};

// These messages end without a full stop because a clause starting with a dash may be appended to
// them.
const QString modelMissingMessage =
    QStringLiteral("Semantic search needs the bundled model; this build does not include it");
const QString unsavedMessage = QStringLiteral("Save the catalog before using semantic search");
const QString noIndexMessage = QStringLiteral("Build the semantic index first (Catalog ▸ Build Semantic Index)");
const QString unavailableMessage = QStringLiteral("Semantic search is unavailable");

// A search by meaning that cannot rank says why when it was asked for with "sem:". One made by
// default stays silent, unless no model can rank at all: its words then match as keywords, and
// the status line says so, since the view would otherwise look like a failed search by meaning.
std::optional<QString> refusalStatus(const QString &message, bool isImplicitSemantic, bool modelUnavailable)
{
    if (!isImplicitSemantic)
        return message;
    if (modelUnavailable)
        return message + QStringLiteral(" — showing keyword matches");
    // An absent status also wipes the "Searching" line when the refusal comes after the
    // computation.
    return std::nullopt;
}

// The word becomes part of the request key, so each mode needs its own; otherwise a change of mode
// could pass for the same request.
QString modeWord(BrowserSemanticRanks::SearchMode mode)
{
    switch (mode) {
    case BrowserSemanticRanks::SearchMode::keyword:
        return QStringLiteral("keyword");
    case BrowserSemanticRanks::SearchMode::semantic:
        return QStringLiteral("semantic");
    case BrowserSemanticRanks::SearchMode::hybrid:
        return QStringLiteral("hybrid");
    }
    return QStringLiteral("semantic");
}

// Gathers the texts a metadata search reads from an item. It is called from the folding workers,
// so it only reads the item and builds its own result.
SemanticMetadataRanker::Candidate metadataCandidate(const BrowserItem &item)
{
    SemanticMetadataRanker::Candidate candidate;
    candidate.itemID = item.id;
    // An item without a file is matched by its title in place of a file name, and its path stays
    // unset.
    candidate.fileName = item.fileURL ? item.fileURL->fileName() : item.title;
    if (item.fileURL)
        candidate.path = item.fileURL->toLocalFile();
    candidate.title = item.title;
    candidate.keywords = item.keywords;
    if (item.metadata) {
        candidate.headline = item.metadata->headline;
        candidate.caption = item.metadata->caption;
        candidate.creator = item.metadata->creator;
        candidate.prompt = item.metadata->aiPrompt;
        // The embedded keywords are added after the item's own, so a word found in either list can
        // match.
        candidate.keywords += item.metadata->keywords;
    }
    return candidate;
}

} // namespace

BrowserSemanticRanks::BrowserSemanticRanks(CatalogBrowserModel &model) : BrowserModelPart(model) {}

// Starts the search again only when one of the two search settings differs from the value last
// seen. An unset mode is read as an empty string here, so writing "semantic" explicitly counts as
// a change although both give the same mode.
void BrowserSemanticRanks::handleDefaultsChanged()
{
    const bool meaning = model_.defaults().boolValue(searchByMeaningKey, false);
    const QString mode = model_.defaults().stringValue(searchModeKey).value_or(QString());
    if (meaning == lastSearchByMeaningByDefault_ && mode == lastObservedSearchMode_)
        return;
    lastObservedSearchMode_ = mode;
    // The request key does not contain the search-by-meaning default, so without this a change of
    // that default alone could leave the key equal and the search would be skipped.
    lastSemanticRequestKey_.clear();
    lastSearchByMeaningByDefault_ = meaning;
    runSemanticSearch();
    willChange();
}

void BrowserSemanticRanks::setCachedSemanticLabelsByItemID(std::unordered_map<Uuid, QStringList> labels)
{
    assign(cachedSemanticLabelsByItemID_, std::move(labels));
}

// Ranks and query text are set together, since runSemanticSearch trusts held ranks only when this
// text equals the one being searched. Provenance and status stay as they are.
void BrowserSemanticRanks::setSemanticRanks(std::unordered_map<Uuid, std::int64_t> ranks,
                                           std::optional<QString> queryText)
{
    assign(semanticRankByItemID_, std::move(ranks));
    assign(semanticRankQueryText_, std::move(queryText));
}

QStringList BrowserSemanticRanks::cachedSemanticLabels(const Uuid &id) const
{
    const auto found = cachedSemanticLabelsByItemID_.find(id);
    return found == cachedSemanticLabelsByItemID_.end() ? QStringList() : found->second;
}

// MARK: label caches and matrix cells

void BrowserSemanticRanks::mergeSemanticLabels(const std::unordered_map<Uuid, QStringList> &labels)
{
    if (labels.empty())
        return;
    // Works on a copy, so the held labels change in one assignment. An item's new labels replace
    // its old ones rather than joining them: held [cat] with incoming [dog] gives [dog], while
    // items not named in the argument keep theirs.
    std::unordered_map<Uuid, QStringList> merged = cachedSemanticLabelsByItemID_;
    for (const auto &[id, texts] : labels)
        merged[id] = texts;
    setCachedSemanticLabelsByItemID(std::move(merged));
    // The key must go before the rebuild, which otherwise might find its source unchanged and
    // leave the new labels out of the search caches.
    model_.sessionItems().clearSearchCacheSourceKey();
    model_.sessionItems().rebuildSearchCachesIfNeeded();
}

// An unset or unknown setting falls through to semantic; only the exact words "keyword" and
// "hybrid" select the other modes.
BrowserSemanticRanks::SearchMode BrowserSemanticRanks::currentSearchMode() const
{
    const QString mode = model_.defaults().stringValue(QStringLiteral("searchMode")).value_or(QString());
    if (mode == u"keyword")
        return SearchMode::keyword;
    if (mode == u"hybrid")
        return SearchMode::hybrid;
    return SearchMode::semantic;
}

// Starts a search for the current query, or clears the ranks when the query is not one by meaning.
// It returns before any ranking is done; the ranks change later, in applySemanticOutcome, or at
// once when the search is refused.
void BrowserSemanticRanks::runSemanticSearch()
{
    Q_EMIT model_.semanticSearchRequested();
    const bool meaningByDefault = model_.displayed().searchByMeaningByDefault();
    const std::optional<SemanticQueryRanker::ParsedQuery> parsed =
        SemanticQueryRanker::parseQuery(model_.filters().state().searchQuery, meaningByDefault);
    if (!parsed) {
        clearSemanticRanks();
        return;
    }
    const QString text = parsed->text;
    const bool isImplicit = parsed->isImplicitSemantic;
    const SearchRequest request = SearchRequest::parse(utf8Text(model_.filters().state().searchQuery), meaningByDefault);
    std::vector<BrowserItem> candidates = model_.displayed().semanticCandidateItems(request);
    std::unordered_set<Uuid> candidateIDs;
    std::vector<QString> idTexts;
    candidateIDs.reserve(candidates.size());
    idTexts.reserve(candidates.size());
    for (const BrowserItem &item : candidates) {
        candidateIDs.insert(item.id);
        idTexts.push_back(qtText(item.id.uuidString()));
    }
    // Sorted so that the key depends on which items are candidates and not on their order; showing
    // the same items in another sort order does not start a new search.
    std::sort(idTexts.begin(), idTexts.end());
    const SearchMode mode = currentSearchMode();
    // For the query "dog" in hybrid mode at change revision 12 the key is "doghybrid12" followed
    // by the sorted identifiers. An edit to the catalog raises the revision and so allows a new
    // ranking of the same items.
    QString key = model_.filters().state().searchQuery + modeWord(mode) + QString::number(model_.session().changeRevision());
    for (const QString &idText : idTexts)
        key += idText;
    // Skips only a finished search whose ranks are still held. After a refusal or a clear the held
    // text is absent, so the same query is tried again, for example once an index has been built.
    if (key == lastSemanticRequestKey_ && !semanticSearchTask_ && semanticRankQueryText_ == text)
        return;
    lastSemanticRequestKey_ = key;
    if (semanticSearchTask_)
        semanticSearchTask_->request_stop();
    // Raised before the refusals below as well, so an outcome already on its way from an earlier
    // search cannot overwrite the refusal.
    const std::int64_t generation = ++semanticSearchGeneration_;
    // A hybrid search still ranks by metadata without the model or a saved index.
    if (mode != SearchMode::hybrid) {
        if (!semanticTextEncoderBox_->source().isBundled()) {
            refuseSemanticSearch(refusalStatus(modelMissingMessage, isImplicit, true));
            return;
        }
        // The embeddings are read from the saved package, so an unsaved catalog has nothing to
        // rank images by.
        if (!model_.session().savedCatalogURL()) {
            refuseSemanticSearch(refusalStatus(unsavedMessage, isImplicit, false));
            return;
        }
    }
    assign(semanticSearchStatus_, std::optional<QString>(QStringLiteral("Searching “") + text + QStringLiteral("”…")));
    // Everything the pool thread needs is collected here, so the computation never reads the
    // model, which belongs to the main thread. An unsaved catalog gives an empty URL, which
    // computeSemanticOutcome takes as having no image index.
    SemanticSearchInputs inputs{text,
                                model_.session().savedCatalogURL().value_or(QUrl()),
                                semanticModelID,
                                std::move(candidateIDs),
                                std::move(candidates),
                                semanticTextEncoderBox_,
                                semanticEmbeddingCache_,
                                mode,
                                static_cast<std::int64_t>(model_.session().items().size()),
                                model_.session().itemsRevision(),
                                foldedCandidates_};
    // Shared by the member, the timer and the pool job: a later search can replace the member
    // while the older job still holds its own stop source and sees the request.
    auto task = std::make_shared<std::stop_source>();
    semanticSearchTask_ = task;
    QPointer<CatalogBrowserModel> weak(&model_);
    // The timer's context is the model: a window that is gone runs nothing.
    QTimer::singleShot(semanticDebounce, &model_,
                       [weak, task, inputs = std::move(inputs), text, isImplicit, generation]() mutable {
                           // A newer search or a clear during the delay ends this one before it
                           // occupies a pool thread.
                           if (task->stop_requested())
                               return;
                           startOnPool(
                               *QThreadPool::globalInstance(),
                               [weak, task, inputs = std::move(inputs), text, isImplicit, generation] {
                                   std::optional<SemanticSearchOutcome> outcome =
                                       computeSemanticOutcome(inputs, task->get_token());
                                   if (task->stop_requested())
                                       return;
                                   // The weak pointer travels with the post because the window can
                                   // close while the pool thread is computing.
                                   postToMainThread(weak, [task, outcome = std::move(outcome), text, isImplicit,
                                                           generation](CatalogBrowserModel &model) mutable {
                                       // Checked once more on the main thread, because a stop can
                                       // arrive between the post and its delivery.
                                       // clearSemanticRanks does not raise the generation, so this
                                       // check is what keeps ranks from returning after the query
                                       // was cleared.
                                       if (!task->stop_requested())
                                           model.semanticRanks().applySemanticOutcome(std::move(outcome), text,
                                                                                      isImplicit, generation);
                                   });
                               },
                               -1);
                       });
}

// Drops the ranks, their provenance and their text together and leaves the given status, or none.
// It only lets go of the task without stopping it: by then the callers have either requested the
// stop or received the task's outcome.
void BrowserSemanticRanks::refuseSemanticSearch(std::optional<QString> status)
{
    assign(semanticRankByItemID_, std::unordered_map<Uuid, std::int64_t>());
    assign(semanticRankProvenanceByItemID_, std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance>());
    assign(semanticRankQueryText_, std::optional<QString>());
    assign(semanticSearchStatus_, std::move(status));
    semanticSearchTask_.reset();
}

// Runs on a pool thread and uses only its inputs. No value means that a search outside hybrid mode
// had no query vector; a missing index is reported through the image side of an outcome instead,
// so that applySemanticOutcome can word the two failures differently.
std::optional<BrowserSemanticRanks::SemanticSearchOutcome>
BrowserSemanticRanks::computeSemanticOutcome(const SemanticSearchInputs &inputs, std::stop_token stop)
{
    // The considered count is 1 rather than 0 because applySemanticOutcome reads 0 as a missing
    // index; a filter that leaves no candidates should end as "no matches", not as advice to build
    // an index. The held cache is handed back unchanged.
    if (inputs.candidateIDs.empty())
        return SemanticSearchOutcome{{}, 1, inputs.cache, {}, nullptr, ImageSide::ranked};
    const bool hybrid = inputs.mode == SearchMode::hybrid;
    const std::shared_ptr<SemanticTextEncoder> encoder = inputs.encoderBox->loadedEncoder();
    const std::optional<std::vector<float>> query = encoder ? encoder->encode(inputs.text) : std::nullopt;
    // A hybrid search keeps its metadata half when the image half cannot run.
    if (!query && !hybrid)
        return std::nullopt;
    SharedSemanticEmbeddingCache cache;
    // Without a query vector there is nothing to compare and its length, which the cache has to
    // match, is unknown, so the load is not attempted.
    if (query && !inputs.packageURL.isEmpty()) {
        const auto dims = static_cast<std::int64_t>(query->size());
        // Rows saved since the held cache was read (an import's new embeddings) change the
        // database's stamp, so they rank from the next search on, not only after a reopen.
        cache = inputs.cache;
        if (!cache || !cache->serves(inputs.packageURL, inputs.modelID, dims,
                                     SemanticSearchEmbeddingCache::currentDatabaseStamp(inputs.packageURL)))
            cache = SemanticSearchEmbeddingCache::load(inputs.packageURL, inputs.modelID, dims,
                                                       inputs.catalogItemCount);
    }
    // Semantic ranks come from images alone, so without a cache there is nothing to return; a
    // hybrid search goes on with its metadata half.
    if (!cache && !hybrid)
        return SemanticSearchOutcome{{}, 0, nullptr, {}, nullptr, ImageSide::noIndex};
    std::vector<SemanticQueryRanker::HybridResult> results;
    std::shared_ptr<const FoldedCandidates> folded;
    if (hybrid) {
        // Both halves rank into flat lists over the candidates in UUID order, so that fusing
        // them over a large catalog looks no item up.
        std::vector<Uuid> items(inputs.candidateIDs.begin(), inputs.candidateIDs.end());
        // The order is a precondition: both rank lists use positions in this vector, and
        // semanticMetadataRanks finds those positions by binary search.
        std::sort(items.begin(), items.end());
        // Without a cache every item gets noRank, which keeps the list as long as the metadata one
        // so that both can still be fused. With a cache the limit is the number of items, so no
        // image rank is cut before fusing.
        const SemanticQueryRanker::FlatRanks imageRanks =
            cache ? SemanticSearchEmbeddingCache::searchItems(*query, *cache, items,
                                                              static_cast<std::int64_t>(items.size()),
                                                              semanticMinimumImageScore)
                  : SemanticQueryRanker::FlatRanks(items.size(), SemanticQueryRanker::noRank);
        // Never null here: there is at least one candidate, and it is either folded now or already
        // in the held set.
        folded = foldedCandidatesFor(inputs.candidates, inputs.itemsRevision, inputs.foldedCandidates);
        // The query is folded like the item texts, so that the two are compared in the same form.
        const SemanticQueryRanker::FlatRanks metadataRanks =
            semanticMetadataRanks(tokenizeSearchQuery(foldedText(inputs.text)), *folded, items, stop);
        results = SemanticQueryRanker::fuseHybrid(items, imageRanks, metadataRanks, semanticHybridRankLimit);
    } else {
        const SemanticQueryRanker::RankMap imageRanks = SemanticSearchEmbeddingCache::search(
            *query, *cache, inputs.candidateIDs, semanticImageRankLimit, semanticMinimumImageScore);
        results.reserve(imageRanks.size());
        for (const auto &[id, rank] : imageRanks)
            results.push_back({id, rank, SemanticQueryRanker::ResultProvenance::image});
        std::sort(results.begin(), results.end(),
                  [](const auto &left, const auto &right) { return left.rank < right.rank; });
    }
    SemanticSearchOutcome outcome;
    // Counts all items in the cache, not just the candidates, since the status line reports how
    // many are indexed.
    outcome.consideredCount = cache ? static_cast<std::int64_t>(cache->itemIDs.size()) : 0;
    // The missing query vector is tested first, because the cache is then absent as well and would
    // otherwise be reported as a missing index.
    outcome.imageSide = !query ? ImageSide::modelUnavailable : !cache ? ImageSide::noIndex : ImageSide::ranked;
    outcome.rankByItemID.reserve(results.size());
    outcome.provenanceByItemID.reserve(results.size());
    for (const SemanticQueryRanker::HybridResult &result : results) {
        outcome.rankByItemID.emplace(result.itemID, result.rank);
        outcome.provenanceByItemID.emplace(result.itemID, result.provenance);
    }
    outcome.cache = std::move(cache);
    outcome.foldedCandidates = std::move(folded);
    return outcome;
}

// Returns a set that covers all the candidates, folding only those the held set lacks. If 5000
// items are held for the same items revision and 5200 are candidates, 200 are folded on one
// worker; at a new revision all 5200 are folded again, on up to 8 workers, since any of the texts
// may have changed.
std::shared_ptr<const BrowserSemanticRanks::FoldedCandidates>
BrowserSemanticRanks::foldedCandidatesFor(const std::vector<BrowserItem> &candidates, std::int64_t itemsRevision,
                                          std::shared_ptr<const FoldedCandidates> held)
{
    const bool current = held && held->itemsRevision == itemsRevision;
    // Points into the candidates, which must stay alive and unmoved until the folding below is
    // done.
    std::vector<const BrowserItem *> missing;
    for (const BrowserItem &item : candidates) {
        if (!current || !held->byItemID.contains(item.id))
            missing.push_back(&item);
    }
    if (missing.empty())
        return held;
    // A new set is built instead of extending the held one, which is shared and may be read by
    // another search at the same time.
    auto fresh = std::make_shared<FoldedCandidates>();
    fresh->itemsRevision = itemsRevision;
    if (current)
        fresh->byItemID = held->byItemID;
    // Sized in advance so that each worker writes only its own slot and needs no lock; the map,
    // which cannot take concurrent inserts, is filled afterwards on this thread.
    std::vector<SemanticMetadataRanker::FoldedCandidate> made(missing.size());
    // Folding is the slow part of a first hybrid search over a large catalog.
    const unsigned workers = missing.size() >= 4096 ? std::min(8U, physicalCoreCount()) : 1U;
    parallelFor(missing.size(), workers, [&](std::size_t index) {
        made[index] = SemanticMetadataRanker::foldCandidate(metadataCandidate(*missing[index]));
    });
    fresh->byItemID.reserve(fresh->byItemID.size() + made.size());
    for (SemanticMetadataRanker::FoldedCandidate &candidate : made) {
        // Copied first, because the candidate is moved in the same call that uses its identifier
        // as the key.
        const Uuid id = candidate.itemID;
        fresh->byItemID.insert_or_assign(id, std::move(candidate));
    }
    return fresh;
}

// Gives each item its place in the metadata ranking, counted from 0, or noRank when it did not
// match. The items must be in ascending order without duplicates. For items A, B, C and a ranking
// of C before A, the result is 1, noRank, 0.
SemanticQueryRanker::FlatRanks BrowserSemanticRanks::semanticMetadataRanks(const QStringList &terms,
                                                                         const FoldedCandidates &folded,
                                                                         std::span<const Uuid> items,
                                                                         std::stop_token stop)
{
    SemanticQueryRanker::FlatRanks ranks(items.size(), SemanticQueryRanker::noRank);
    if (terms.isEmpty())
        return ranks;
    std::vector<const SemanticMetadataRanker::FoldedCandidate *> records;
    records.reserve(items.size());
    // The folded set can hold items from earlier searches that are no longer candidates, so the
    // records are picked by the current items.
    for (const Uuid &id : items) {
        if (const auto found = folded.byItemID.find(id); found != folded.byItemID.end())
            records.push_back(&found->second);
    }
    SearchRequest request;
    request.rawQuery = utf8Text(terms.join(u' '));
    request.text = request.rawQuery;
    request.semantic = true;
    // The limit equals the number of records, so the ranking is not cut here; fuseHybrid applies
    // the limit to the combined result.
    const std::vector<SemanticMetadataRanker::RankedCandidate> ranked =
        SemanticMetadataRanker::rank(request, records, static_cast<std::int64_t>(records.size()), stop);
    for (std::size_t position = 0; position < ranked.size(); ++position) {
        // The search lands on the item itself because the ranked identifiers come from the
        // records, and those were picked from these items.
        const auto item = std::lower_bound(items.begin(), items.end(), ranked[position].itemID);
        ranks[std::size_t(item - items.begin())] = static_cast<std::int64_t>(position);
    }
    return ranks;
}

// Turns a finished computation into ranks and a status on the main thread, or into a refusal. The
// outcome is used only if it belongs to the newest search and the query still asks for the same
// text.
void BrowserSemanticRanks::applySemanticOutcome(std::optional<SemanticSearchOutcome> outcome, const QString &text,
                                               bool isImplicitSemantic, std::int64_t generation)
{
    // Must come before the task is reset: an outdated outcome would otherwise release the task of
    // the newer search that is still running.
    if (generation != semanticSearchGeneration_)
        return;
    const std::optional<SemanticQueryRanker::ParsedQuery> parsed =
        SemanticQueryRanker::parseQuery(model_.filters().state().searchQuery, model_.displayed().searchByMeaningByDefault());
    semanticSearchTask_.reset();
    if (!parsed || parsed->text != text)
        return;
    QString failure;
    bool metadataOnly = false;
    bool modelUnavailable = !outcome;
    if (!outcome) {
        failure = unavailableMessage;
    } else {
        // An outcome without a cache leaves the held one in place; the next search checks by
        // itself whether that one still serves.
        if (outcome->cache)
            assign(semanticEmbeddingCache_, std::move(outcome->cache));
        // Texts folded from items that have changed since are not kept. The ranks made from them
        // are still used; only later searches fold again.
        if (outcome->foldedCandidates && outcome->foldedCandidates->itemsRevision == model_.session().itemsRevision())
            foldedCandidates_ = std::move(outcome->foldedCandidates);
        // A hybrid search whose image half could not run still has metadata ranks to show, so its
        // failure becomes part of the status instead of a refusal.
        metadataOnly = currentSearchMode() == SearchMode::hybrid && outcome->imageSide != ImageSide::ranked;
        modelUnavailable = outcome->imageSide == ImageSide::modelUnavailable;
        // A bundled model that gave no query vector is called unavailable, while the message about
        // the build is kept for a model that is not there.
        if (modelUnavailable)
            failure = semanticTextEncoderBox_->source().isBundled() ? unavailableMessage : modelMissingMessage;
        else if (outcome->consideredCount == 0)
            failure = model_.session().savedCatalogURL() ? noIndexMessage : unsavedMessage;
    }
    if (!failure.isEmpty() && !metadataOnly) {
        refuseSemanticSearch(refusalStatus(failure, isImplicitSemantic, modelUnavailable));
        return;
    }
    // Counted before the next line moves the map away.
    const auto ranked = static_cast<std::int64_t>(outcome->rankByItemID.size());
    assign(semanticRankByItemID_, std::move(outcome->rankByItemID));
    assign(semanticRankProvenanceByItemID_, std::move(outcome->provenanceByItemID));
    assign(semanticRankQueryText_, std::optional<QString>(text));
    const QString considered = QString::number(outcome->consideredCount);
    QString status;
    if (metadataOnly)
        // Said for an implicit search too: its ranks come from names and keywords alone.
        status = failure + QStringLiteral(" — showing ") + QString::number(ranked) +
                 QStringLiteral(" file name, keyword and title match") + (ranked == 1 ? QString() : QStringLiteral("es")) +
                 QStringLiteral(" for “") + text + QStringLiteral("”");
    else if (ranked > 0)
        status = QStringLiteral("Showing ") + QString::number(ranked) + QStringLiteral(" semantic match") +
                 (ranked == 1 ? QString() : QStringLiteral("es")) + QStringLiteral(" for “") + text +
                 QStringLiteral("” from ") + considered + QStringLiteral(" indexed");
    else
        status = QStringLiteral("No semantic matches for “") + text + QStringLiteral("” among ") + considered +
                 QStringLiteral(" indexed");
    assign(semanticSearchStatus_, std::optional<QString>(status));
    // The new ranks can change which items are shown, so the selection is brought in line after
    // they are all in place.
    model_.selection().updateSelectionForFilters();
}

// Ends a running search and removes its results. The stop request matters as well as the reset,
// since the timer, the pool job and the posted outcome each hold the task and look only at that
// request.
void BrowserSemanticRanks::clearSemanticRanks()
{
    if (semanticSearchTask_) {
        semanticSearchTask_->request_stop();
        semanticSearchTask_.reset();
    }
    // With nothing held there is nothing to change, so repeated calls for ordinary queries make no
    // assignments.
    if (semanticRankByItemID_.empty() && !semanticRankQueryText_ && !semanticSearchStatus_)
        return;
    assign(semanticRankByItemID_, std::unordered_map<Uuid, std::int64_t>());
    assign(semanticRankProvenanceByItemID_, std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance>());
    assign(semanticRankQueryText_, std::optional<QString>());
    assign(semanticSearchStatus_, std::optional<QString>());
}

void BrowserSemanticRanks::setSemanticEmbeddingCache(SharedSemanticEmbeddingCache cache)
{
    assign(semanticEmbeddingCache_, std::move(cache));
}

// Replaces the whole box instead of changing its source, so a search already under way keeps the
// encoder it started with; the next search picks up the new one.
void BrowserSemanticRanks::setSemanticTextEncoderSource(std::shared_ptr<const SemanticTextEncoderSource> source)
{
    semanticTextEncoderBox_ = std::make_shared<SemanticTextEncoderBox>(std::move(source));
}

} // namespace pondlark
