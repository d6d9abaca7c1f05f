/*
 * Settles embedding candidates against stored signatures, sends the rest through the index workers
 * and saves the resulting rows in batches, and saves label scan results in batches too. Stored
 * rows and models are reached through the function members of PassStore and PassServices, which
 * package() and standard() bind to the real ones. The map from readSignatures feeds both
 * embeddingCandidates, which looks at item ids, and embedCandidates, which also compares dims and
 * fingerprints. A failed read becomes an empty result and a failed save becomes a number in
 * PassCounts, so a pass continues past both and completionText can report them.
 */
#include "search/SemanticIndexPasses.h"

#include "diagnostics/ApplicationLog.h"
#include "search/PackageSideRows.h"
#include "search/SemanticLabelClassifier.h"
#include "search/SigLIP2Encoders.h"
#include "thumbnails/IndexWorkerPool.h"

#include <unordered_set>

namespace pondlark::SemanticIndexPasses {

namespace {

constexpr std::int64_t progressStride = 250;

// Sends the collected rows as one batch; a refused batch counts as failed, a package without its
// database is noted, and either way the collection starts again.
template <class Row, class Save> void flush(std::vector<Row> &rows, PassCounts &counts, Save &&save)
{
    // The closing call after a loop may find nothing left, for instance after exactly 200 rows;
    // the store is then not called.
    if (rows.empty())
        return;
    try {
        if (!save(rows))
            counts.noDatabase = true;
    } catch (const std::exception &) {
        // The count is in rows, not batches: a refused batch of 200 adds 200, whichever row caused
        // the refusal. Later batches still get their own attempt.
        counts.failed += std::int64_t(rows.size());
    }
    rows.clear();
}

// The installed image tower, shared by the embedding pass and the label classifier.
SemanticImageIndexer::Encode bundledImageEncoder()
{
    std::shared_ptr<const SigLIP2ImageEncoder> encoder = SigLIP2ImageEncoder::loadFromBundle();
    if (!encoder)
        return {};
    // The lambda shares ownership of the encoder, so the model stays loaded as long as any copy of
    // the returned function exists.
    return [encoder](const SemanticImageIndexer::EmbeddingInput &input) { return encoder->embed(input.url, input.data); };
}

} // namespace

PassStore PassStore::package()
{
    PassStore store;
    store.readSignatures = [](const QUrl &url) {
        return PackageSideRows::readSemanticEmbeddingSignatures(SemanticImageIndexer::modelID, url);
    };
    store.saveEmbeddings = PackageSideRows::saveSemanticEmbeddings;
    store.readLabels = PackageSideRows::readSemanticLabels;
    store.replaceLabels = PackageSideRows::replaceSemanticLabels;
    // Visits the model's rows and copies those of the wanted items into owned storage, so the
    // result does not depend on the row view. The vector stays in its stored half-float bytes; the
    // label classifier decodes it when it needs it.
    store.readImageVectors = [](const QUrl &url, const std::unordered_set<Uuid> &itemIDs) {
        SemanticLabelClassifier::StoredImageVectors rows;
        PackageSideRows::forEachSemanticEmbedding(
            SemanticImageIndexer::modelID, url, [&](const CatalogSemanticStore::EmbeddingRowView &row) {
                if (!itemIDs.contains(row.itemID))
                    return;
                CatalogSemanticEmbedding &kept = rows[row.itemID];
                kept.itemID = row.itemID;
                kept.modelID = SemanticImageIndexer::modelID;
                kept.dims = row.dims;
                kept.vector.assign(row.vector.begin(), row.vector.end());
                kept.sourceFingerprint = std::string(row.sourceFingerprint);
                kept.generatedAt = row.generatedAt;
            });
        return rows;
    };
    return store;
}

PassServices PassServices::standard()
{
    PassServices services;
    services.store = PassStore::package();
    services.encoderInstalled = [] { return SigLIP2ImageEncoder::isBundled(); };
    services.loadEncoder = bundledImageEncoder;
    // A missing image tower arrives here as an empty Encode, which loadFromBundle answers with an
    // empty Classify.
    services.loadClassifier = [](std::shared_ptr<const SemanticLabelClassifier::StoredImageVectors> stored) {
        return SemanticLabelClassifier::loadFromBundle(bundledImageEncoder(), std::move(stored));
    };
    return services;
}

std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> readSignatures(const PassStore &store,
                                                                           const QUrl &packageURL)
{
    // For an open or import pass the empty map has the opposite effect: embeddingCandidates then
    // returns nothing, so a failed read does not start an automatic rebuild.
    try {
        return store.readSignatures(packageURL);
    } catch (const std::exception &) {
        // An unreadable table is an empty index: a manual pass embeds everything again.
        return {};
    }
}

std::shared_ptr<const SemanticLabelClassifier::StoredImageVectors>
readImageVectors(const PassStore &store, const QUrl &packageURL, const std::vector<Uuid> &itemIDs)
{
    if (!store.readImageVectors)
        return nullptr;
    try {
        auto rows = std::make_shared<SemanticLabelClassifier::StoredImageVectors>(
            store.readImageVectors(packageURL, std::unordered_set<Uuid>(itemIDs.begin(), itemIDs.end())));
        // No matching rows and no reader look the same to the classifier: a null pointer, which
        // sends each image straight to the encoder.
        return rows->empty() ? nullptr : std::move(rows);
    } catch (const std::exception &) {
        // Unreadable rows only cost the tower's time: every image is embedded again.
        return nullptr;
    }
}

std::vector<BrowserItem> embeddingCandidates(const std::vector<BrowserItem> &items, BuildReason reason,
                                             const std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> &stored)
{
    // Items that already have a row stay in the list; embedCandidates decides by fingerprint which
    // of them are reused.
    if (reason == BuildReason::manual)
        return items;
    // An open or import pass only extends an existing index; the first rows have to come from a
    // manual pass.
    if (stored.empty())
        return {};
    if (reason == BuildReason::import) {
        std::unordered_set<Uuid> given;
        for (const BrowserItem &item : items)
            given.insert(item.id);
        // With items A and B given and a row stored for A alone, nothing is returned; with a row
        // for C as well, B becomes a candidate.
        bool othersIndexed = false;
        for (const auto &entry : stored)
            othersIndexed = othersIndexed || !given.contains(entry.first);
        if (!othersIndexed)
            return {};
    }
    std::vector<BrowserItem> candidates;
    for (const BrowserItem &item : items) {
        // Only the presence of a row counts here, not its fingerprint, so an item whose image has
        // changed is left to a manual pass.
        if (!stored.contains(item.id))
            candidates.push_back(item);
    }
    return candidates;
}

PassCounts embedCandidates(const std::vector<BrowserItem> &candidates,
                           const std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> &stored,
                           const EmbeddingWork &work)
{
    using namespace SemanticImageIndexer;
    PassCounts counts;
    counts.items = std::int64_t(candidates.size());
    ProgressThrottle throttle;
    EmbedPassTally tally;
    // The total covers all candidates, so items settled in the loop below and results from the
    // workers advance one shared counter.
    tally.total = counts.items;
    tally.progress = [&](std::int64_t done, std::int64_t total) {
        if (work.progress && throttle.shouldReport(done, total))
            work.progress(done, total);
    };
    std::vector<EmbedJob> jobs;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        // Jobs collected before a cancellation are kept, and the runner gets the same isCancelled.
        // The function is called unchecked, unlike progress, so it must be set.
        if (work.isCancelled())
            break;
        const BrowserItem &item = candidates[position];
        std::optional<EmbeddingInput> input = embeddingInput(item);
        if (!input) {
            ++counts.skipped;
        } else if (const auto row = stored.find(item.id); row != stored.end() &&
                                                         row->second.dims == SemanticImageIndexer::dims &&
                                                         row->second.sourceFingerprint ==
                                                             input->sourceFingerprint.toStdString()) {
            ++counts.reused;
        } else {
            // The job's index is its position among the candidates. Because pendingRows is ordered
            // by that index, rows are saved in candidate order, whatever order the workers finish
            // in.
            jobs.push_back({std::int64_t(position), item.id, std::move(*input)});
            continue;
        }
        // Reached only for items settled without a worker. With 10 candidates, 4 reused and 1
        // without an image, processed stands at 5 when the jobs start.
        ++tally.processed;
        tally.progress(tally.processed, tally.total);
    }

    std::size_t next = 0;
    const Encode encode = work.encode;
    runIndexWorkerJobs<EmbedJob, EmbedResult>(
        [&]() -> std::optional<EmbedJob> {
            if (next >= jobs.size())
                return std::nullopt;
            return jobs[next++];
        },
        work.workerCount, work.priority,
        [encode](EmbedJob job) { return runEmbedJob(job, encode, SemanticImageIndexer::dims, modelID); },
        [&tally](EmbedResult &result) { recordEmbedResult(result, tally); }, work.isCancelled);
    counts.indexed = tally.generated;
    // Added, not assigned: counts.skipped already holds the items that had no usable image, and
    // the tally adds those whose encoding failed.
    counts.skipped += tally.skipped;

    std::vector<CatalogSemanticEmbedding> batch;
    batch.reserve(persistenceBatchSize);
    const auto save = [&](const std::vector<CatalogSemanticEmbedding> &rows) {
        return work.store.saveEmbeddings(rows, work.packageURL);
    };
    // Saving does not ask isCancelled, so rows finished before a cancellation are still stored.
    // 450 rows go out as 200, 200 and 50, the last by the call after the loop.
    for (auto &entry : tally.pendingRows) {
        batch.push_back(std::move(entry.second));
        if (batch.size() >= persistenceBatchSize)
            flush(batch, counts, save);
    }
    flush(batch, counts, save);
    if (counts.failed > 0)
        logIndexingError(QStringLiteral("embeddings"), work.catalogName,
                         QStringLiteral("failed to persist ") + QString::number(counts.failed) +
                             QStringLiteral(" embedding rows"));
    return counts;
}

PassCounts persistLabels(const SemanticLabelScanner::ScanResult &scan, const QUrl &packageURL,
                         const QString &catalogName, const PassStore &store)
{
    PassCounts counts;
    counts.indexed = scan.generatedCount;
    counts.reused = scan.reusedCount;
    counts.skipped = scan.skippedCount;
    std::vector<Uuid> batchItems;
    std::vector<CatalogSemanticLabel> batch;
    const auto flushBatch = [&] {
        // An item classified with no label still has its old rows removed.
        if (batchItems.empty())
            return;
        try {
            if (!store.replaceLabels(batchItems, batch, packageURL))
                counts.noDatabase = true;
        } catch (const std::exception &) {
            counts.failed += std::int64_t(batch.size());
        }
        batchItems.clear();
        batch.clear();
    };
    // An item's id and all its labels enter the same batch. Splitting them would lose labels,
    // because the second batch would replace what the first had just stored.
    for (const Uuid &itemID : scan.scannedItemIDs) {
        batchItems.push_back(itemID);
        if (const auto labels = scan.labelsByItemID.find(itemID); labels != scan.labelsByItemID.end())
            batch.insert(batch.end(), labels->second.begin(), labels->second.end());
        // Checked after a whole item, so a batch may exceed the limit: 195 rows plus an item with
        // 12 labels closes at 207. Items without labels add no rows and wait for the next flush.
        if (batch.size() >= persistenceBatchSize)
            flushBatch();
    }
    flushBatch();
    if (counts.failed > 0)
        logIndexingError(QStringLiteral("vision-tags"), catalogName,
                         QStringLiteral("failed to persist ") + QString::number(counts.failed) +
                             QStringLiteral(" label rows"));
    return counts;
}

bool ProgressThrottle::shouldReport(std::int64_t done, std::int64_t total)
{
    // With 600 items settled one by one, reports come at 250, 500 and 600. Each pass needs a fresh
    // throttle, since a count restarting from 0 would stay below the last reported value.
    if (done - lastReported_ < progressStride && done != total)
        return false;
    lastReported_ = done;
    return true;
}

QString failedSaveSuffix(std::int64_t failed)
{
    if (failed <= 0)
        return {};
    return QStringLiteral(" \u2014 ") + QString::number(failed) + QStringLiteral(" rows FAILED to save; rerun the build");
}

QString completionText(const QString &title, const QString &indexedWord, const PassCounts &counts,
                       const QString &elapsed)
{
    // Reporting computed rows as kept would promise searches that find nothing.
    if (counts.noDatabase && counts.indexed > 0)
        return title + QStringLiteral(": nothing was stored; the catalog package has no database");
    // Also used when noDatabase is set but nothing was computed, as no new result was lost then.
    return title + QStringLiteral(": ") + QString::number(counts.indexed) + QLatin1Char(' ') + indexedWord +
           QStringLiteral(", ") + QString::number(counts.reused) + QStringLiteral(" reused, ") +
           QString::number(counts.skipped) + QStringLiteral(" skipped in ") + elapsed +
           failedSaveSuffix(counts.failed);
}

std::unordered_map<Uuid, QStringList>
labelTexts(const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &labels)
{
    std::unordered_map<Uuid, QStringList> texts;
    for (const auto &[itemID, rows] : labels) {
        // The entry is created before its rows are read, so an item with an empty row list still
        // appears, with an empty text list.
        QStringList &itemTexts = texts[itemID];
        for (const CatalogSemanticLabel &row : rows)
            itemTexts.append(QString::fromStdString(row.label));
    }
    return texts;
}

} // namespace pondlark::SemanticIndexPasses
