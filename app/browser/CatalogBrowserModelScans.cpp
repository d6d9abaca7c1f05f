// The long browser commands: the exact-duplicate scan, the similar-image search and the file-date
// backfill. Each reads files on the thread pool over copies and applies its result on the main
// thread only when the catalog still holds the same items.
#include "browser/CatalogBrowserModel.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
#include "diagnostics/ApplicationLog.h"
#include "originals/FileVersions.h"
#include "platform/FileValues.h"
#include "platform/SecurityScopedBookmark.h"
#include "search/PackageSideRows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace pondlark {

namespace {

// Pool priorities: a search the user waits for before the date backfill.
constexpr int userInitiatedPriority = 1;
// QThreadPool takes queued work with a higher number first. The priority orders only work that
// still waits for a thread; it never stops work already running.
constexpr int utilityPriority = 0;

// Joins count and noun, adding the ending for every count but 1, so 0 also takes the plural: "0
// items", "1 item", "2 items". A noun with another plural passes its own ending, as in "3 nearest
// visual matches" from "es". Noun and ending are read as Latin-1.
QString plural(std::int64_t count, const char *noun, const char *ending = "s")
{
    return QString::number(count) + u' ' + QLatin1String(noun) + (count == 1 ? QString() : QLatin1String(ending));
}

// Runs work on the pool; its result is handed to the model on the main thread, unless the model
// is gone by then.
template <class Work, class Apply>
void runInBackground(CatalogBrowserModel *model, int priority, Work work, Apply apply)
{
    // Made on the calling thread, before the work starts. Work receives it only to pass on to the
    // main thread; it must not call the model through it on the pool.
    QPointer<CatalogBrowserModel> weak(model);
    QThreadPool::globalInstance()->start(
        [weak, work = std::move(work), apply = std::move(apply)]() mutable {
            // Nothing catches an exception at this point, so work that expects one has to turn it
            // into part of its result, as the similar-image search does.
            auto result = work(weak);
            // The receiver is the application object, which outlives any single model and lives on
            // the main thread. The queued connection makes apply run from that thread's event
            // loop.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, result = std::move(result), apply = std::move(apply)]() mutable {
                    // The test and the call run back to back on the main thread, so no other event
                    // there can delete the model between them.
                    if (weak)
                        apply(*weak, std::move(result));
                },
                Qt::QueuedConnection);
        },
        priority);
}

// Puts the window into its working state. Progress and status text are separate because the
// backfill starts with a count in one and a plain sentence in the other. Each start is paired with
// finishWork, which the apply methods reach through finishLongCommand.
void startWork(WindowStatusModel &status, const QString &activity, const QString &progress, const QString &text)
{
    status.setWorkActivityName(activity);
    status.setIsWorking(true);
    status.setWorkProgressText(progress);
    status.setStatusText(text);
}

// Leaves the status text alone: the caller writes the outcome there afterwards.
void finishWork(WindowStatusModel &status)
{
    status.setIsWorking(false);
    status.setWorkProgressText(std::nullopt);
}

} // namespace

// With 5 duplicates in 2 groups and 1 skipped item this gives "Showing 5 exact duplicate files in
// 2 groups; skipped 1 unavailable item". The group count is not used when there are no duplicates.
QString duplicateScanStatusText(std::int64_t duplicateCount, std::int64_t groupCount, std::int64_t skippedCount)
{
    // Built once because both outcomes end with it: a scan that found nothing still has to tell
    // that some items could not be compared.
    const QString skipped =
        skippedCount > 0 ? QStringLiteral("; skipped ") + plural(skippedCount, "unavailable item") : QString();
    if (duplicateCount > 0)
        return QStringLiteral("Showing ") + plural(duplicateCount, "exact duplicate file") + QStringLiteral(" in ") +
               plural(groupCount, "group") + skipped;
    return QStringLiteral("No exact duplicate files found") + skipped;
}

// The count shown is that of the ranked items, which can be smaller than the number checked:
// "Showing 12 nearest visual matches to Dune from 40 checked; 30 indexed, 10 reused".
QString similarImageStatusText(const VisualSimilarityScanResult &result)
{
    const auto ranked = std::int64_t(result.rankedItemIDs.size());
    const QString skipped = result.skippedCount > 0
                                ? QStringLiteral("; skipped ") + plural(result.skippedCount, "unreadable item")
                                : QString();
    if (ranked == 0)
        return QStringLiteral("No similar images found for ") + result.targetTitle + skipped;
    // The title is joined with + and never passes through arg, so a title that contains %1 appears
    // as it is.
    QString text = QStringLiteral("Showing ") + plural(ranked, "nearest visual match", "es") + QStringLiteral(" to ") +
                   result.targetTitle + QStringLiteral(" from ") + QString::number(result.checkedCount) +
                   QStringLiteral(" checked");
    // Left out only when both counts are 0. If one is above 0 both are shown, for example "; 0
    // indexed, 40 reused".
    if (result.generatedCount > 0 || result.reusedCount > 0)
        text += QStringLiteral("; %1 indexed, %2 reused").arg(result.generatedCount).arg(result.reusedCount);
    return text + skipped;
}

// The common first step of the three apply methods. It returns true when the result still fits the
// catalog; on false the status text is already written and the caller must return without applying
// anything.
bool CatalogBrowserModel::finishLongCommand(const ItemIDSnapshot &scannedItemIDs, const QString &name)
{
    // Done before the comparison, so that a discarded result does not leave the window in its
    // working state.
    finishWork(*status_);
    // Only added or removed items discard the result; edits of their metadata do not.
    if (scannedItemIDs.sameSetAs(session_->items()))
        return true;
    status_->setStatusText(name + QStringLiteral(" was cancelled because the catalog changed"));
    return false;
}

// MARK: exact duplicates

void CatalogBrowserModel::findExactDuplicates()
{
    // Checked before startWork, so returning here leaves no working state to end.
    if (session_->items().empty()) {
        status_->setStatusText(QStringLiteral("Open or import files before finding duplicates"));
        return;
    }
    // A copy for the pool thread, because the main thread may change the session's items while the
    // scan reads. The ids are kept apart from it: the items move into the work, while the ids go
    // to the apply step for the comparison.
    std::vector<BrowserItem> items = session_->items();
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(session_->items());
    const QString text = QStringLiteral("Finding exact duplicate files...");
    startWork(*status_, QStringLiteral("duplicate scanning"), text, text);
    runInBackground(
        this, userInitiatedPriority,
        [items = std::move(items)](const QPointer<CatalogBrowserModel> &) {
            return VisualSimilarityScanner::exactDuplicateScan(items);
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, ExactDuplicateScanResult result) {
            model.applyDuplicateScanResult(scannedIDs, result);
        });
}

// Runs on the main thread and turns the scan into a view of the whole catalog filtered to its
// duplicates.
void CatalogBrowserModel::applyDuplicateScanResult(const ItemIDSnapshot &scannedItemIDs,
                                                   const ExactDuplicateScanResult &result)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("Duplicate scan")))
        return;
    const QString text = duplicateScanStatusText(std::int64_t(result.duplicateItemIDs.size()), result.groupCount,
                                                 result.skippedCount);
    // The change captures the result by reference, so it has to run before this method returns; it
    // cannot be stored for later.
    changeBrowserState(text, [this, &result] {
        // The old narrowing goes first, so that nothing it resets can undo the values set below
        // it.
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), false);
        setDuplicateItemIDs(result.duplicateItemIDs);
        setDuplicateGroupKeyByItemID(result.groupKeyByItemID);
        // Duplicate and similar-image results replace each other: this drops the similarity
        // result, and applySimilarImageResult empties the duplicate ids and group keys.
        clearVisualSimilarity();
        setQuickFilter(CatalogQuickFilter::duplicates);
        setVisibilityMode(CatalogVisibilityMode::all);
    });
}

// MARK: similar images

void CatalogBrowserModel::setFeaturePrintGenerator(std::shared_ptr<const FeaturePrintGenerator> generator)
{
    // A running search holds its own reference to the generator it started with, so a new one
    // takes effect from the next search.
    featurePrintGenerator_ = std::move(generator);
}

void CatalogBrowserModel::findSimilarToSelection()
{
    if (!selectedItemID_) {
        status_->setStatusText(QStringLiteral("Select an image before finding similar images"));
        return;
    }
    // The argument refers to selectedItemID_ itself, which selectItem assigns again.
    // findSimilarImages therefore must not read the reference after selecting.
    findSimilarImages(*selectedItemID_);
}

void CatalogBrowserModel::findSimilarImages(const Uuid &referenceID)
{
    const std::vector<BrowserItem> &sessionItems = session_->items();
    const auto found = std::find_if(sessionItems.begin(), sessionItems.end(),
                                    [&](const BrowserItem &item) { return item.id == referenceID; });
    // An id that is no longer in the catalog is answered like a missing selection, and the current
    // selection stays as it is.
    if (found == sessionItems.end()) {
        status_->setStatusText(QStringLiteral("Select an image before finding similar images"));
        return;
    }
    // Copied before the selection changes, so the later steps depend neither on the iterator nor
    // on the passed id.
    BrowserItem reference = *found;
    selectItem(referenceID);
    // The reference is already selected by now, even though the search does not start. A single
    // item has nothing to be compared with.
    if (session_->items().size() < 2) {
        status_->setStatusText(QStringLiteral("Add more images before finding similar images"));
        return;
    }
    // Everything the pool thread reads, so that it never touches the model's members. The items
    // are copied, while the cache and the generator are shared as const.
    struct Input {
        BrowserItem reference;
        std::vector<BrowserItem> items;
        std::shared_ptr<const FeaturePrintCache> cache;
        std::optional<QUrl> catalogURL;
        std::shared_ptr<const FeaturePrintGenerator> generator;
    };
    // Aggregate initialisation goes by position, so these values must stay in the order of the
    // fields above. Only the pointer to the cache is copied; writableFeaturePrintCache keeps the
    // map behind it unchanged while the search holds it.
    Input input{reference, session_->items(), visualFeaturePrintCacheByItemID_, session_->savedCatalogURL(),
                featurePrintGenerator_};
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(session_->items());
    const QString text = QStringLiteral("Finding images similar to ") + reference.title + QStringLiteral("...");
    startWork(*status_, QStringLiteral("the similar-image search"), text, text);
    runInBackground(
        this, userInitiatedPriority,
        [input = std::move(input)](const QPointer<CatalogBrowserModel> &) {
            // Carries either a result or an error description. The apply step tells them apart by
            // whether result is set.
            VisualSimilarityOutcome outcome;
            try {
                // The generator is passed as a raw pointer, which stays valid because input holds
                // the shared pointer for the whole scan.
                outcome.result = VisualSimilarityScanner::scan(input.reference, input.items, *input.cache,
                                                               input.catalogURL, input.generator.get());
            } catch (const VisualSimilarityError &error) {
                // This handler stands first because handlers are tried in order and this type
                // brings its own description text.
                outcome.errorDescription = error.description();
                // Leaving here also protects the code below, which reads outcome.result without
                // testing it.
                return outcome;
            } catch (const std::exception &error) {
                outcome.errorDescription = QString::fromStdString(error.what());
                return outcome;
            }
            // Without a catalog URL there is nowhere to write, and the new records live only in
            // the model's memory. The saving happens before the main thread compares the items, so
            // the records are written even when the search result is then discarded because the
            // catalog changed.
            if (input.catalogURL && !outcome.result->recordsToCache.empty()) {
                const std::vector<VisualFeaturePrintCacheRecord> &records = outcome.result->recordsToCache;
                try {
                    PackageSideRows::saveVisualFeaturePrints(records, *input.catalogURL);
                } catch (const std::exception &error) {
                    // A failed save costs only the stored records. It is logged with the file name
                    // rather than the full path, and the search result is still delivered.
                    logIndexingError(QStringLiteral("feature-prints"), input.catalogURL->fileName(),
                                     QStringLiteral("failed to persist %1 records: %2")
                                         .arg(records.size())
                                         .arg(QString::fromStdString(error.what())));
                }
            }
            return outcome;
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, VisualSimilarityOutcome outcome) {
            model.applySimilarImageResult(scannedIDs, outcome);
        });
}

// Stores the new feature prints in the model first and then switches the view to the ranked items.
void CatalogBrowserModel::applySimilarImageResult(const ItemIDSnapshot &scannedItemIDs,
                                                  const VisualSimilarityOutcome &outcome)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("Similar image search")))
        return;
    // The scan failed: its description becomes the status text, and the view and the cache stay as
    // they were.
    if (!outcome.result) {
        status_->setStatusText(outcome.errorDescription);
        return;
    }
    const VisualSimilarityScanResult &result = *outcome.result;
    // Tested first because asking for the writable cache announces a change and may copy the whole
    // map, even if nothing is then written.
    if (!result.recordsToCache.empty()) {
        FeaturePrintCache &cache = writableFeaturePrintCache();
        for (const VisualFeaturePrintCacheRecord &record : result.recordsToCache)
            cache[record.itemID] = record;
    }
    changeBrowserState(similarImageStatusText(result), [this, &result] {
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        // Empties what a duplicate scan may have left, so only one of the two results is held at a
        // time.
        setDuplicateItemIDs({});
        setDuplicateGroupKeyByItemID({});
        // An item's rank is its position in the list: for the ids B, A, C the ranks are B 0, A 1
        // and C 2. The set below answers whether an item belongs to the result, this map where it
        // stands in it.
        std::unordered_map<Uuid, std::int64_t> ranks;
        ranks.reserve(result.rankedItemIDs.size());
        for (std::size_t position = 0; position < result.rankedItemIDs.size(); ++position)
            ranks.emplace(result.rankedItemIDs[position], std::int64_t(position));
        setVisualSimilarItemIDs(std::unordered_set<Uuid>(result.rankedItemIDs.begin(), result.rankedItemIDs.end()));
        setVisualSimilarityRankByItemID(std::move(ranks));
        setVisualSimilarityReference(result.targetItemID, result.targetTitle);
        setQuickFilter(CatalogQuickFilter::similar);
        setVisibilityMode(CatalogVisibilityMode::all);
    });
}

// Copy on write: returns a map that no search is reading. Use the reference at once and do not
// keep it, since a search started later shares the same map and must not see it change.
CatalogBrowserModel::FeaturePrintCache &CatalogBrowserModel::writableFeaturePrintCache()
{
    // Announced before anything is altered, also when the map turns out to need no copy.
    Q_EMIT objectWillChange();
    // Copies are only made here, on the main thread; a search only ever lets go of its copy, so
    // a cache nobody else holds stays unshared.
    if (visualFeaturePrintCacheByItemID_.use_count() > 1)
        visualFeaturePrintCacheByItemID_ = std::make_shared<FeaturePrintCache>(*visualFeaturePrintCacheByItemID_);
    // The search whose result is being applied may still count as a holder, because its work is
    // destroyed only after the result was queued. The map is then copied once more and the
    // contents are the same.
    return *visualFeaturePrintCacheByItemID_;
}

// MARK: file dates

void CatalogBrowserModel::backfillFileDates()
{
    if (session_->items().empty()) {
        status_->setStatusText(QStringLiteral("Open or import files before backfilling dates"));
        return;
    }
    // The working flag and the progress text belong to the window and not to one command, and
    // whichever command ends first clears them. The backfill therefore does not start beside other
    // work.
    if (status_->isWorking()) {
        status_->setStatusText(QStringLiteral("Finish the current task before backfilling file dates"));
        return;
    }
    std::vector<FileDateBackfillTarget> targets;
    // Items without a file URL are left out here and are not counted as skipped later. Of 100
    // items with 80 URLs, the total shown is 80.
    for (const BrowserItem &item : session_->items()) {
        if (item.fileURL)
            targets.push_back({item.id, *item.fileURL});
    }
    if (targets.empty()) {
        status_->setStatusText(QStringLiteral("No original file paths available for date backfill"));
        return;
    }
    // Covers all items and not just the targets, so adding or removing an item without a file also
    // discards the result.
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(session_->items());
    // Read before the targets move into the work, where the same number is needed for the progress
    // text.
    const auto total = std::int64_t(targets.size());
    startWork(*status_, QStringLiteral("the file-date backfill"),
              QStringLiteral("Backfilling file dates 0 of %1...").arg(total), QStringLiteral("Backfilling file dates..."));
    struct Output {
        std::vector<FileDateBackfillUpdate> updates;
        std::int64_t skippedCount = 0;
    };
    runInBackground(
        this, utilityPriority,
        [targets = std::move(targets), total](const QPointer<CatalogBrowserModel> &weak) {
            Output output;
            std::int64_t position = 0;
            for (const FileDateBackfillTarget &target : targets) {
                // Counted up before the file is read, so position is the number of files reached
                // and equals total at the last one.
                ++position;
                // Empty for a URL that is not a local file; such a target ends up as skipped.
                const QString path = target.url.toLocalFile();
                std::optional<FileDateBackfillUpdate> update;
                {
                    // Held for the existence test and the read, and released at the end of this
                    // block before the next file is opened up.
                    const SecurityScopedBookmark::ScopedAccess access(path);
                    // Only the file's values are read, never its contents, so nothing in an
                    // original's place can block the run.
                    if (!path.isEmpty() && QFileInfo::exists(path)) {
                        const FileValues values = readFileValues(path);
                        // A size alone is enough to count the file as read. Without dates its
                        // update changes nothing, but the item is then reported as current rather
                        // than as skipped.
                        if (values.sizeBytes || values.createdAt || values.modifiedAt)
                            update = FileDateBackfillUpdate{target.itemID, values.createdAt, values.modifiedAt};
                    }
                }
                if (update)
                    output.updates.push_back(*update);
                else
                    ++output.skippedCount;
                // With 600 targets this reports at 250, 500 and 600. Reporting every file would
                // flood the main thread's event queue.
                if (position % 250 == 0 || position == total) {
                    // Progress and result are posted from the same thread to the same receiver, so
                    // they arrive in that order and a late count cannot overwrite the final status
                    // text.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [weak, position, total] {
                            if (weak)
                                weak->reportFileDateBackfillProgress(position, total);
                        },
                        Qt::QueuedConnection);
                }
            }
            return output;
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, Output output) {
            model.applyFileDateBackfill(scannedIDs, output.updates, output.skippedCount);
        });
}

// Runs on the main thread from the queued calls of the pool thread. Both texts are set so that
// they show the same count.
void CatalogBrowserModel::reportFileDateBackfillProgress(std::int64_t processed, std::int64_t total)
{
    const QString text = QStringLiteral("Backfilling file dates %1 of %2...").arg(processed).arg(total);
    status_->setWorkProgressText(text);
    status_->setStatusText(text);
}

// Works out the differences first and then writes them in one go, so that the items are touched
// only if at least one date differs.
void CatalogBrowserModel::applyFileDateBackfill(const ItemIDSnapshot &scannedItemIDs,
                                                const std::vector<FileDateBackfillUpdate> &updates,
                                                std::int64_t skippedCount)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("File date backfill")))
        return;
    const std::vector<BrowserItem> &items = session_->items();
    // Holds the final values for an item, already merged with the stored ones, and its place in
    // storage. An index is enough because nothing reorders the items between collecting and
    // writing.
    struct DateChange {
        std::size_t index;
        std::optional<CatalogTime> createdAt;
        std::optional<CatalogTime> modifiedAt;
    };
    std::vector<DateChange> changes;
    // Walks the items in storage order and asks updateFor for each one's update, where null means
    // none. It empties the list first, so a second walk replaces the first instead of adding to
    // it.
    const auto collect = [&](const auto &updateFor) {
        changes.clear();
        for (std::size_t index = 0; index < items.size(); ++index) {
            const BrowserItem &item = items[index];
            const FileDateBackfillUpdate *update = updateFor(item);
            if (!update)
                continue;
            // A date the file system does not report never clears a stored one.
            const std::optional<CatalogTime> created =
                update->createdAt ? update->createdAt : std::optional<CatalogTime>(item.filesystemCreatedAt);
            const std::optional<CatalogTime> modified =
                update->modifiedAt ? update->modifiedAt : std::optional<CatalogTime>(item.filesystemModifiedAt);
            // Items that already match are dropped. If only a modification time is reported and it
            // equals the stored one, created falls back to the stored value and nothing is
            // recorded.
            if (created != item.filesystemCreatedAt || modified != item.filesystemModifiedAt)
                changes.push_back({index, created, modified});
        }
    };
    // The updates come in storage order unless the items were reordered meanwhile; only then are
    // they looked up by id.
    std::size_t nextUpdate = 0;
    // Moves through both lists side by side without a lookup table. For the items A, B, C, D and
    // updates for B and D, A and C give null while B and D each take the next update, so
    // nextUpdate ends at 2.
    collect([&](const BrowserItem &item) -> const FileDateBackfillUpdate * {
        if (nextUpdate < updates.size() && updates[nextUpdate].itemID == item.id)
            return &updates[nextUpdate++];
        return nullptr;
    });
    // Updates left over mean that the order differs. For the items D, B and updates B, D the walk
    // matches B only and stops at 1 of 2. The ids themselves are all there, as finishLongCommand
    // has checked.
    if (nextUpdate != updates.size()) {
        // Points into updates, which outlives the map.
        std::unordered_map<Uuid, const FileDateBackfillUpdate *> updateByID;
        for (const FileDateBackfillUpdate &update : updates)
            updateByID.emplace(update.itemID, &update);
        collect([&](const BrowserItem &item) -> const FileDateBackfillUpdate * {
            const auto found = updateByID.find(item.id);
            return found == updateByID.end() ? nullptr : found->second;
        });
    }
    QString text;
    if (!changes.empty()) {
        // A refresh from the files, not an edit: nothing is registered for undo, and saving keeps
        // it. The items change in place, announced like a whole new list.
        const bool wasPerforming = isPerformingLocalMutation_;
        // The former value is put back afterwards instead of false, so a mutation this call may be
        // nested in keeps its flag.
        isPerformingLocalMutation_ = true;
        session_->changeItems([&](std::vector<BrowserItem> &stored) {
            for (const DateChange &change : changes) {
                // Both fields can be assigned without a test, because a date that was not reported
                // was already replaced by the stored one.
                stored[change.index].filesystemCreatedAt = change.createdAt;
                stored[change.index].filesystemModifiedAt = change.modifiedAt;
            }
        });
        isPerformingLocalMutation_ = wasPerforming;
        noteDatesBackfilled();
        loadSelectedItemMetadata();
        // Counts the items that changed and not the files read: if 80 files were read and 5
        // differ, the text says 5 items.
        text = QStringLiteral("Backfilled file dates for ") + plural(std::int64_t(changes.size()), "item") +
               QStringLiteral("; save the catalog to keep them");
    } else {
        // Counts the files read. If every target was skipped this is 0, and the skipped count
        // added below explains why.
        text = QStringLiteral("File dates already current for ") + plural(std::int64_t(updates.size()), "item");
    }
    if (skippedCount > 0)
        text += QStringLiteral("; skipped ") + plural(skippedCount, "offline or unreadable item");
    status_->setStatusText(text);
}

void CatalogBrowserModel::noteDatesBackfilled()
{
    noteCatalogChanged();
}

} // namespace pondlark
