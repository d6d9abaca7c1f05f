/*
 * Runs the review that relinks offline originals: it lists the offline records, scans a chosen
 * root, shows the matches that need a decision, and applies the chosen targets through the
 * onApply_ callback. Slow work runs on the global thread pool with copies of the model's state,
 * and results return to the main thread, where a token that no longer matches generation_ discards
 * them. Scanning, applying and comparing start only while phase_ is idle. With an old root set,
 * the scan is replaced by an exact mapping of old-root paths to the new root. Links applied by
 * review feed the learning, which then matches the remaining records again.
 */
#include "originals/OfflineOriginalsRelinkModel.h"

#include "items/ImportPathExclusion.h"
#include "originals/OriginalLocations.h"
#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/MountedVolumes.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <map>

namespace pondlark {

namespace {

// Gives a path without scheme for file URLs and for URLs that carry only a path. toLocalFile()
// returns an empty string for a URL that is not local, so that case falls back to path().
QString plainPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// The access of the root for as long as a step holds it; none for no root.
std::shared_ptr<SecurityScopedBookmark::ScopedAccess> accessTo(const std::optional<QUrl> &root)
{
    // A null result is a valid value that callers simply hold, so the jobs need no separate branch
    // for a missing root.
    if (!root)
        return nullptr;
    // Shared ownership lets the access travel from the pool job into the closure posted to the
    // main thread, and it ends when the last holder is destroyed.
    return std::make_shared<SecurityScopedBookmark::ScopedAccess>(plainPath(*root));
}

// Prefers the full filename and otherwise takes the last component of the recorded path, so a
// record at /Volumes/Old/2009/a.jpg without a full filename is titled a.jpg. A path without
// components gives an empty title.
QString titleOf(const RelinkCatalogEntry &entry)
{
    if (entry.fullFilename)
        return *entry.fullFilename;
    const QStringList components = relinkPathComponents(entry.recordedPath);
    return components.isEmpty() ? QString() : components.last();
}

} // namespace

// An empty clock is replaced by the steady clock, so clock_ can be called without a check and
// wall-clock adjustments do not disturb the spacing of reports. Tests or callers can pass their
// own clock to control time.
ThrottledProgress::ThrottledProgress(std::function<void(OfflineRelinkPhase)> deliver, Clock clock)
    : deliver_(std::move(deliver)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

// Drops a report that comes sooner than interval after the last delivered one. Dropped reports are
// not queued or sent later, so the last count of a job may never be shown and the end of a job has
// to be signalled by its own result.
void ThrottledProgress::report(const OfflineRelinkPhase &phase)
{
    {
        std::lock_guard guard(lock_);
        const auto now = clock_();
        // last_ is empty before the first report, which therefore passes whatever the clock says.
        // A dropped report leaves last_ alone, otherwise a steady stream of quick reports would
        // keep pushing the next delivery away.
        if (last_ && now - *last_ < interval)
            return;
        last_ = now;
    }
    // Delivery happens after the lock is released, so a slow callback, or one that reports again,
    // does not block on lock_.
    deliver_(phase);
}

// What a finished scan hands to the main thread in one piece, so that index_ and plan_ are
// replaced together and come from the same scan.
struct OfflineOriginalsRelinkModel::ScanResult {
    std::shared_ptr<const RelinkFileTreeIndex> index;
    RelinkPlan plan;
};

// Everything one apply needs, copied from the model when it starts. The pool job reads only this,
// so changes made to the model in the meantime do not alter a check that is under way, and
// finishApply judges the result against the state the check used.
struct OfflineOriginalsRelinkModel::ApplyContext {
    // The generation the apply started under. finishApply and the refresh after it do not set a
    // new one, so closing the window or an Undo makes both stale at once.
    Uuid token;
    std::stop_token stop;
    bool folderReset = false;
    // Rows without adaptive evidence that were not skipped when the apply started. Only these
    // become confirmations, so a suggestion that is applied does not serve as evidence for further
    // suggestions.
    std::set<Uuid> learningIDs;
    std::set<Uuid> suggestionIDs;
    // For each suggested row, the records whose confirmed links led to the suggestion.
    // failedTargets checks that these links still hold before it accepts the target.
    std::unordered_map<Uuid, std::vector<Uuid>> evidenceSources;
    std::unordered_map<Uuid, AdaptiveRelinkPlanner::Confirmation> confirmations;
    std::unordered_map<Uuid, BrowserItem> itemsByID;
    std::optional<QUrl> root;
    std::optional<QUrl> catalogURL;
    // In the order the check goes through it.
    std::vector<std::pair<Uuid, QUrl>> pairs;
    QString origin;
    std::function<void(const std::set<Uuid> &)> onApplied;
    // Held from the start of the check to the end of the apply, the refresh included.
    std::shared_ptr<SecurityScopedBookmark::ScopedAccess> access;
};

// The snapshot is moved into a shared const vector, so pool jobs can keep it by copying a pointer
// even if the model is destroyed while they run.
OfflineOriginalsRelinkModel::OfflineOriginalsRelinkModel(Setup setup, QObject *parent)
    : QObject(parent), snapshot_(std::make_shared<const std::vector<BrowserItem>>(std::move(setup.snapshot))),
      catalogURL_(std::move(setup.catalogURL)), oldRoot_(std::move(setup.oldRoot)), store_(setup.store),
      onApply_(std::move(setup.onApply)), message_(QStringLiteral("Checking which originals are offline…")),
      learning_(setup.learning), chooseFolder_(std::move(setup.chooseFolder)), clock_(std::move(setup.clock))
{
    // Without a shared learning object the model falls back to its own, so the connection below
    // has a sender and confirmed links are still used within this window.
    if (!learning_)
        learning_ = &ownLearning_;
    // Only later changes count: the value the window opened with is the current history.
    connect(learning_, &AdaptiveRelinkLearning::invalidationChanged, this,
            [this](std::int64_t) { noteLinkHistoryChanged(); });
}

OfflineOriginalsRelinkModel::~OfflineOriginalsRelinkModel()
{
    // This only asks the running job to stop and does not wait for it. That is enough because the
    // jobs work on copies and reach the model through a QPointer on the main thread, not through
    // this.
    stopTask();
}

// The returned pointer refers into rows_ and is invalid once rows are added, removed or replaced,
// so use it before anything that may change the list. Null means no row has this id.
const OfflineRelinkReviewRow *OfflineOriginalsRelinkModel::row(const Uuid &id) const
{
    const int position = rowPosition(id);
    return position < 0 ? nullptr : &rows_[std::size_t(position)];
}

int OfflineOriginalsRelinkModel::rowPosition(const Uuid &id) const
{
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto &row) { return row.id == id; });
    return found == rows_.end() ? -1 : int(found - rows_.begin());
}

void OfflineOriginalsRelinkModel::closeWindow() const
{
    if (close_)
        close_();
}

void OfflineOriginalsRelinkModel::setPhase(const Phase &phase)
{
    // An unchanged phase sends no signal. Code that also changes rows or the message assigns
    // phase_ directly instead and emits once, after all of its state is in place.
    if (phase_ == phase)
        return;
    phase_ = phase;
    Q_EMIT changed();
}

void OfflineOriginalsRelinkModel::setMessage(const QString &message)
{
    if (message_ == message)
        return;
    message_ = message;
    Q_EMIT changed();
}

void OfflineOriginalsRelinkModel::setRows(std::vector<OfflineRelinkReviewRow> rows)
{
    rows_ = std::move(rows);
    Q_EMIT rowsReset();
    Q_EMIT changed();
}

// Stops the previous job before it creates a new stop source, so at most one job is regarded as
// current. The returned token has to be copied into the job, since task_ may be replaced while the
// job is still running.
std::stop_token OfflineOriginalsRelinkModel::startTask()
{
    stopTask();
    task_ = std::make_shared<std::stop_source>();
    return task_->get_token();
}

void OfflineOriginalsRelinkModel::stopTask()
{
    // Requesting the stop has to come before the reset, because destroying a stop source does not
    // stop anything by itself. Tokens already handed out share the stop state and still see the
    // request after task_ is empty.
    if (task_)
        task_->request_stop();
    task_.reset();
}

// Builds a progress reporter that may be called from a pool thread. The token is bound here, so
// the handler can recognise a report from an earlier generation when it arrives on the main
// thread.
std::shared_ptr<ThrottledProgress> OfflineOriginalsRelinkModel::makeThrottle(
    const Uuid &token, void (OfflineOriginalsRelinkModel::*handler)(const Phase &, const Uuid &))
{
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    return std::make_shared<ThrottledProgress>(
        [receiver, token, handler](OfflineRelinkPhase phase) {
            // The handler changes phase_ and emits signals, so it has to run on the main thread.
            // By then the job may already have finished, which is why both handlers ignore reports
            // while the phase is idle.
            postToMainThread(receiver, [token, handler, phase](OfflineOriginalsRelinkModel &model) {
                (model.*handler)(phase, token);
            });
        },
        clock_);
}

// Collects the files that are already taken: targets linked during this review and the files of
// snapshot items whose original is available. The snapshot is not updated after an apply, so
// without appliedTargets_ a file linked a moment ago would be missing from the set.
QSet<QUrl> OfflineOriginalsRelinkModel::excludedTargets() const
{
    QSet<QUrl> excluded = appliedTargets_;
    for (const BrowserItem &item : *snapshot_)
        if (item.originalStatus == BrowserItemOriginalStatus::available && item.fileURL)
            excluded.insert(*item.fileURL);
    return excluded;
}

// Returns a copy, so a pool job keeps a fixed set of confirmations while the main thread may add
// new ones.
std::unordered_map<Uuid, AdaptiveRelinkPlanner::Confirmation>
OfflineOriginalsRelinkModel::confirmations() const
{
    return learning_ ? learning_->planner().confirmations
                     : std::unordered_map<Uuid, AdaptiveRelinkPlanner::Confirmation>();
}

// --- Counts.

namespace {

// Turns the rows a rule accepts into an id-to-target selection. The rule must accept only rows
// with a selected target, because the target is dereferenced without another check.
template <class Rule>
OfflineOriginalsRelinkModel::Selection selectionOf(const std::vector<OfflineRelinkReviewRow> &rows, Rule rule)
{
    OfflineOriginalsRelinkModel::Selection selection;
    for (const OfflineRelinkReviewRow &row : rows)
        if (rule(row))
            selection.emplace(row.id, *row.selected);
    return selection;
}

} // namespace

int OfflineOriginalsRelinkModel::uniqueFilenameMatchCount() const
{
    return pondlark::uniqueFilenameMatchCount(rows_);
}

int OfflineOriginalsRelinkModel::selectedReviewCount() const
{
    return pondlark::selectedReviewCount(rows_);
}

int OfflineOriginalsRelinkModel::confirmedLinkSuggestionCount() const
{
    return pondlark::confirmedLinkSuggestionCount(rows_);
}

// Copies the rows still waiting for a decision: neither skipped nor given a target. Rows of this
// kind are also the ones startThumbnailComparison takes up.
std::vector<OfflineRelinkReviewRow> OfflineOriginalsRelinkModel::unresolvedRows() const
{
    std::vector<OfflineRelinkReviewRow> unresolved;
    for (const OfflineRelinkReviewRow &row : rows_)
        if (!row.skipped && !row.selected)
            unresolved.push_back(row);
    return unresolved;
}

// Uses the same two sources as startThumbnailComparison: open rows and records the plan left
// unmatched. Keep the two in step, or the comparison would be offered with nothing to do or
// withheld when there is something.
bool OfflineOriginalsRelinkModel::hasSomethingToCompare() const
{
    if (!plan_)
        return false;
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const auto &row) { return !row.skipped && !row.selected; }) ||
           plan_->matchCount(RelinkMatchConfidence::unmatched) > 0;
}

// --- Offline check, root and stopping.

std::vector<OfflineOriginalsRelinkModel::VolumeCount>
OfflineOriginalsRelinkModel::countVolumes(const std::vector<RelinkCatalogEntry> &entries)
{
    // Names are grouped by their trimmed, lower-cased form but shown in the spelling met first.
    // For Archive, archive and a record without a volume the result is Archive with 2 and (no
    // volume) with 1.
    std::vector<VolumeCount> counts;
    std::map<QString, std::size_t> positionByKey;
    for (const RelinkCatalogEntry &entry : entries) {
        const QString trimmed = entry.volumeName.value_or(QString()).trimmed();
        const QString key = trimmed.toLower();
        // counts.size() is the position the new element is about to take. For a key already
        // present emplace changes nothing, and found leads to the earlier position.
        const auto [found, added] = positionByKey.emplace(key, counts.size());
        if (added)
            counts.push_back({trimmed.isEmpty() ? QStringLiteral("(no volume)") : trimmed, 0});
        ++counts[found->second].count;
    }
    // The largest volume comes first because finishOfflineCheck names the front element in its
    // message. Equal counts are ordered by name, so the result does not depend on the order of the
    // records.
    std::stable_sort(counts.begin(), counts.end(), [](const VolumeCount &a, const VolumeCount &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.volume < b.volume;
    });
    return counts;
}

void OfflineOriginalsRelinkModel::begin()
{
    // A folder reset maps every snapshot item by its path and needs no list of offline records, so
    // only the instruction is shown and no job starts.
    if (isFolderReset()) {
        setMessage(
            QStringLiteral("Choose the new root. Only exact old-root descendants are mapped, retaining every "
                           "suffix component. No filename search or file moves."));
        return;
    }
    // The check runs under the current generation instead of a new one. No scan can overtake it,
    // because scan() returns while entries_ is empty.
    const Uuid token = generation_;
    startTask();
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, token, snapshot = snapshot_] {
        std::vector<RelinkCatalogEntry> entries = RelinkCatalogEntry::offlineEntries(*snapshot);
        postToMainThread(receiver,
                         [token, entries = std::move(entries)](OfflineOriginalsRelinkModel &model) mutable {
                             model.finishOfflineCheck(token, std::move(entries));
                         });
    });
}

void OfflineOriginalsRelinkModel::finishOfflineCheck(const Uuid &token,
                                                     std::vector<RelinkCatalogEntry> entries)
{
    if (!isCurrent(token))
        return;
    // Dropping the source marks the job as finished. stopTask() is not needed here, since the job
    // has already delivered its result.
    task_.reset();
    entries_ = std::move(entries);
    volumeCounts_ = countVolumes(entries_);
    if (entries_.empty()) {
        message_ = QStringLiteral("All originals are available at their recorded locations.");
        Q_EMIT changed();
        return;
    }
    const QString count = QString::number(entries_.size());
    // A remembered root is only filled in and mentioned in the message. The scan waits for the
    // user, who may want another folder this time.
    const std::optional<QUrl> remembered = store_.suggestedRoot(entries_, catalogURL_);
    if (!remembered) {
        message_ = count + QStringLiteral(
                               " offline originals. Choose the folder that now holds them (for example the "
                               "archive copy of the old volume), then Scan.");
        Q_EMIT changed();
        return;
    }
    root_ = remembered;
    const QStringList components = relinkPathComponents(remembered->path());
    message_ = count + QStringLiteral(" offline originals. Last time, ") +
               (components.isEmpty() ? QString() : components.last()) + QStringLiteral(" resolved the ") +
               (volumeCounts_.empty() ? QString() : volumeCounts_.front().volume) +
               QStringLiteral(" originals — press Scan to use it again, or choose another root.");
    Q_EMIT changed();
}

void OfflineOriginalsRelinkModel::chooseRoot()
{
    if (!chooseFolder_)
        return;
    FolderRequest request;
    request.start = root_;
    if (isFolderReset()) {
        request.prompt = QStringLiteral("Choose New Root");
        request.message = QStringLiteral("Choose the replacement root for ") + plainPath(*oldRoot_) +
                          QStringLiteral(". Relative suffixes are retained exactly; no filename search.");
    } else {
        request.prompt = QStringLiteral("Choose Root");
        request.message = QStringLiteral("Choose the folder to search read-only. No files are moved.");
    }
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    chooseFolder_(request, [receiver](const QUrl &folder) {
        // The chooser may answer after the model is gone, which the QPointer detects. An empty URL
        // counts as no choice and keeps the current root.
        if (!receiver || folder.isEmpty())
            return;
        receiver->setRoot(folder);
        // Choosing a folder starts the work at once. scan() itself decides between the normal
        // search and the exact mapping of a folder reset.
        receiver->scan();
    });
}

void OfflineOriginalsRelinkModel::setRoot(const QUrl &root)
{
    root_ = root;
    Q_EMIT changed();
}

// Ends the review for good: nothing here sets isClosed_ back, and scan, apply and refresh refuse
// to start once it is set. The new generation makes results already on their way stale, which the
// stop request alone could not do for a job that has just finished.
void OfflineOriginalsRelinkModel::cancel()
{
    isClosed_ = true;
    generation_ = Uuid::random();
    stopTask();
    setPhase(Phase::idle());
    Q_EMIT changed();
}

// Undo or Redo may have changed the links this review was built on, so the model is closed and its
// rows, plan and entries are dropped instead of being adjusted. cancel() runs first, so that no
// pending result can fill them again.
void OfflineOriginalsRelinkModel::noteLinkHistoryChanged()
{
    cancel();
    rows_.clear();
    plan_.reset();
    entries_.clear();
    message_ =
        QStringLiteral("Link history changed (Undo/Redo). Learning cleared. Close and reopen Reset Paths to "
                       "review current originals.");
    Q_EMIT rowsReset();
    Q_EMIT changed();
}

// --- Scan.

QString OfflineOriginalsRelinkModel::scanSummaryText(const RelinkPlan &plan, std::size_t fileCount)
{
    QStringList parts;
    parts << QStringLiteral("Scanned %1 files.").arg(fileCount);
    parts << QStringLiteral("%1 match the recorded folder layout (automatic).")
                 .arg(plan.recordedLayoutMatches().size());
    const int basename = plan.matchCount(RelinkMatchConfidence::basename);
    const int truncated = plan.matchCount(RelinkMatchConfidence::truncatedPrefix);
    if (basename + truncated > 0) {
        QStringList review;
        if (basename > 0)
            review << QStringLiteral("%1 by filename in a renamed folder").arg(basename);
        if (truncated > 0)
            review << QStringLiteral("%1 by truncated-name prefix").arg(truncated);
        parts << QStringLiteral("Review: ") + review.join(QStringLiteral(", ")) + QStringLiteral(".");
    }
    if (const int unmatched = plan.matchCount(RelinkMatchConfidence::unmatched); unmatched > 0)
        parts << QStringLiteral("%1 not found under this root.").arg(unmatched);
    return parts.join(QLatin1Char(' '));
}

// Makes a fresh, unskipped row from a match. The planner's preselected file becomes the selection,
// and a match without one gives a row the user still has to decide.
OfflineRelinkReviewRow OfflineOriginalsRelinkModel::rowFromMatch(const RelinkMatch &match)
{
    OfflineRelinkReviewRow row;
    row.id = match.entry.id;
    row.title = titleOf(match.entry);
    row.oldPath = match.entry.recordedPath;
    row.volume = match.entry.volumeName;
    row.confidence = match.confidence;
    row.candidates = match.candidates;
    row.selected = match.preselected;
    row.adaptiveEvidence = match.adaptiveEvidence;
    return row;
}

void OfflineOriginalsRelinkModel::scan()
{
    if (isFolderReset()) {
        checkExactMappedTargets();
        return;
    }
    // A second scan is refused while another step runs, and without a root or offline entries
    // there is nothing to search. After cancel() this also returns, so a closed review cannot
    // start again.
    if (!root_ || entries_.empty() || !phase_.isIdle() || isClosed_)
        return;
    // The new generation invalidates results and progress of earlier steps before the old rows are
    // cleared, so a late result cannot bring them back.
    generation_ = Uuid::random();
    const Uuid token = generation_;
    // Taken on the main thread before the job starts, since it reads appliedTargets_, which
    // finishApply changes.
    const QSet<QUrl> excluded = excludedTargets();
    phase_ = Phase::scanning(0);
    message_ = QStringLiteral("Scanning ") + plainPath(*root_) + QStringLiteral("…");
    plan_.reset();
    rows_.clear();
    autoApplied_ = false;
    automaticAppliedIDs_.clear();
    Q_EMIT rowsReset();
    Q_EMIT changed();

    const std::stop_token stop = startTask();
    std::shared_ptr<ThrottledProgress> throttle =
        makeThrottle(token, &OfflineOriginalsRelinkModel::applyProgress);
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    // Everything the job uses is captured by value. The access to the root starts here, before the
    // job is queued, and has to cover both the indexing and the matching.
    startOnPool(*QThreadPool::globalInstance(), [receiver, token, stop, throttle, root = *root_,
                                                 catalogURL = catalogURL_, entries = entries_,
                                                 confirmations = confirmations(), excluded,
                                                 access = accessTo(root_)]() mutable {
        const RelinkCancellation isCancelled = [stop] { return stop.stop_requested(); };
        // The index is built completely before matching begins and is const from then on, which
        // lets refreshSuggestions match against it again later without walking the folder a second
        // time.
        auto index = std::make_shared<const RelinkFileTreeIndex>(
            root, ImportPathExclusion(catalogURL),
            [&](int files) { throttle->report(Phase::scanning(files)); }, isCancelled);
        const int total = int(entries.size());
        throttle->report(Phase::matching(0, total));
        RelinkPlan plan = AdaptiveRelinkPlanner::matchWithConfirmedLinks(
            entries, *index, confirmations, catalogURL, excluded, MountedVolumes::current(),
            [&](int done) { throttle->report(Phase::matching(done, total)); }, isCancelled);
        // The access moves on with the result, so it lasts until the main thread has taken the
        // result or thrown it away.
        postToMainThread(receiver, [token, result = ScanResult{std::move(index), std::move(plan)},
                                    access = std::move(access)](OfflineOriginalsRelinkModel &model) mutable {
            model.finishScan(token, std::move(result));
        });
    });
}

void OfflineOriginalsRelinkModel::finishScan(const Uuid &token, ScanResult result)
{
    if (!isCurrent(token))
        return;
    task_.reset();
    index_ = std::move(result.index);
    plan_ = std::move(result.plan);
    // Matches by recorded layout are only counted here and get no rows. They are applied as a
    // group by applyRecordedLayoutMatches, while the rows below hold the matches that need review.
    autoCount_ = int(plan_->recordedLayoutMatches().size());
    std::vector<OfflineRelinkReviewRow> rows;
    for (const RelinkMatch &match : plan_->reviewMatches())
        rows.push_back(rowFromMatch(match));
    rows_ = std::move(rows);
    // Stores the root together with the volumes whose records matched by folder suffix, which lets
    // finishOfflineCheck offer it when a later review meets such records.
    store_.remember(plan_->suffixMatchVolumeNames(), *root_, catalogURL_);
    phase_ = Phase::idle();
    message_ = scanSummaryText(*plan_, index_->fileCount());
    Q_EMIT rowsReset();
    Q_EMIT changed();
}

void OfflineOriginalsRelinkModel::applyProgress(const Phase &phase, const Uuid &token)
{
    // The token stays current after a job has finished, so the idle check is needed as well.
    // Without it a delayed report would put the model back into a running phase that no result
    // would end.
    if (!isCurrent(token) || phase_.isIdle())
        return;
    setPhase(phase);
}

// The folder-reset counterpart of scan(): it maps snapshot items from the old root to the new one
// and builds neither an index nor a plan. Thumbnail comparison and suggestions, which need those,
// therefore do not run in this mode.
void OfflineOriginalsRelinkModel::checkExactMappedTargets()
{
    if (!oldRoot_ || !root_ || !phase_.isIdle() || isClosed_)
        return;
    stopTask();
    generation_ = Uuid::random();
    const Uuid token = generation_;
    // Cleared before the job starts and set only with its rows, so a cancelled or outdated check
    // does not leave the review marked as ready.
    folderReviewReady_ = false;
    rows_.clear();
    phase_ = Phase::matching(0, int(snapshot_->size()));
    message_ = QStringLiteral("Checking exact mapped targets (no filename search)…");
    Q_EMIT rowsReset();
    Q_EMIT changed();

    const std::stop_token stop = startTask();
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, token, stop, snapshot = snapshot_,
                                                 oldRoot = *oldRoot_, root = *root_, catalogURL = catalogURL_,
                                                 access = accessTo(root_)]() mutable {
        std::vector<OriginalLocations::Row> found = exactMappedTargetRows(
            *snapshot, oldRoot, root, catalogURL, [stop] { return stop.stop_requested(); });
        // The message reports the rows found against the whole snapshot, so its size is passed
        // along with the result.
        const std::size_t count = snapshot->size();
        postToMainThread(receiver, [token, found = std::move(found), count,
                                    access = std::move(access)](OfflineOriginalsRelinkModel &model) {
            if (!model.isCurrent(token))
                return;
            model.task_.reset();
            std::vector<OfflineRelinkReviewRow> rows;
            rows.reserve(found.size());
            for (const OriginalLocations::Row &each : found)
                rows.push_back(reviewRow(each));
            model.rows_ = std::move(rows);
            model.folderReviewReady_ = true;
            model.phase_ = Phase::idle();
            model.message_ = exactMappedTargetMessage(found, count);
            Q_EMIT model.rowsReset();
            Q_EMIT model.changed();
        });
    });
}

// --- Apply.

namespace {

// Returns the ids whose target may not be linked, under rules that depend on where the choice came
// from. A folder reset needs a readable target under the root, a reviewed or recorded-layout
// choice only a readable regular file, and a suggestion also needs its evidence to hold. It reads
// the disk and so runs on the pool.
std::set<Uuid>
failedTargets(const std::vector<std::pair<Uuid, QUrl>> &pairs, bool folderReset,
              const std::set<Uuid> &suggestionIDs,
              const std::unordered_map<Uuid, std::vector<Uuid>> &evidenceSources,
              const std::unordered_map<Uuid, AdaptiveRelinkPlanner::Confirmation> &confirmations,
              const std::unordered_map<Uuid, BrowserItem> &itemsByID, const std::optional<QUrl> &root,
              const std::optional<QUrl> &catalogURL, const std::stop_token &stop)
{
    std::set<Uuid> failed;
    const auto eligible = [&](const QUrl &target) {
        // Without a root no target is eligible, so folder-reset rows and suggestions then all
        // fail.
        return root && OriginalLocations::isReadableTarget(target, *root, catalogURL);
    };
    for (const auto &[id, target] : pairs) {
        // After a stop the remaining pairs are unchecked and missing from the failed set, so a
        // partial result would look like success. finishApply therefore has to test the stop token
        // before it uses the set.
        if (stop.stop_requested())
            break;
        bool passes = false;
        if (folderReset) {
            passes = eligible(target);
        } else if (!suggestionIDs.contains(id)) {
            passes = OriginalLocations::isReadableRegularFile(target);
        } else {
            // A suggestion without recorded sources fails. Otherwise every source must still be
            // confirmed and its confirmed file readable: with two sources, one of which has gone
            // missing, the suggestion is rejected.
            const auto sources = evidenceSources.find(id);
            passes = sources != evidenceSources.end();
            if (passes)
                for (const Uuid &source : sources->second) {
                    const auto confirmation = confirmations.find(source);
                    if (confirmation == confirmations.end() ||
                        !OriginalLocations::isReadableRegularFile(confirmation->second.target)) {
                        passes = false;
                        break;
                    }
                }
            // An original back at its recorded place is not relinked from a suggestion.
            if (passes)
                if (const auto item = itemsByID.find(id); item != itemsByID.end() && item->second.fileURL)
                    passes = !OriginalLocations::isReadableRegularFile(*item->second.fileURL);
            // The root check comes last and only adds a condition. A suggestion may not lead
            // outside the chosen root, unlike a file the user picked for a row.
            passes = passes && eligible(target);
        }
        if (!passes)
            failed.insert(id);
    }
    return failed;
}

} // namespace

// Checks the chosen targets on the pool and then lets finishApply link those that passed. Every
// apply action ends here, so the idle and closed checks hold for all of them. onApplied runs on
// the main thread with the ids actually linked, and not at all if the apply fails or is cancelled.
void OfflineOriginalsRelinkModel::applySelection(const Selection &selection, const QString &origin,
                                                 std::function<void(const std::set<Uuid> &)> onApplied)
{
    if (isClosed_ || !phase_.isIdle())
        return;
    if (selection.empty()) {
        setMessage(QStringLiteral("Nothing selected to apply."));
        return;
    }
    generation_ = Uuid::random();
    auto context = std::make_shared<ApplyContext>();
    context->token = generation_;
    context->folderReset = isFolderReset();
    // The rows are sorted by origin now, because they may be rebuilt later. Ids that have no row,
    // such as recorded-layout matches, land in neither set: they get the plain file check and
    // teach nothing.
    for (const OfflineRelinkReviewRow &row : rows_) {
        if (row.adaptiveEvidence) {
            context->suggestionIDs.insert(row.id);
            context->evidenceSources.emplace(row.id, row.adaptiveEvidence->sourceIDs);
        } else if (!row.skipped) {
            context->learningIDs.insert(row.id);
        }
    }
    context->confirmations = confirmations();
    for (const BrowserItem &item : *snapshot_)
        context->itemsByID.emplace(item.id, item);
    context->root = root_;
    context->catalogURL = catalogURL_;
    context->pairs.assign(selection.begin(), selection.end());
    // Sorting by id gives the check a fixed order that does not depend on how the selection
    // iterates.
    std::sort(context->pairs.begin(), context->pairs.end());
    context->origin = origin;
    context->onApplied = std::move(onApplied);

    const int count = int(selection.size());
    phase_ = Phase::applying();
    message_ = QStringLiteral("Checking %1 %2 file%3 are readable…")
                   .arg(count)
                   .arg(origin, count == 1 ? QString() : QStringLiteral("s"));
    Q_EMIT changed();

    context->stop = startTask();
    // Access is taken before the job is queued and stored in the context, so one access covers the
    // check, the linking and the refresh that follows.
    context->access = accessTo(root_);
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, context = std::move(context)]() mutable {
        const std::set<Uuid> failed = failedTargets(
            context->pairs, context->folderReset, context->suggestionIDs, context->evidenceSources,
            context->confirmations, context->itemsByID, context->root, context->catalogURL, context->stop);
        postToMainThread(receiver,
                         [context = std::move(context), failed](OfflineOriginalsRelinkModel &model) {
                             model.finishApply(context, failed);
                         });
    });
}

void OfflineOriginalsRelinkModel::finishApply(const std::shared_ptr<ApplyContext> &context,
                                              const std::set<Uuid> &failed)
{
    // The stop test matters even with a current token, because a stopped check may have skipped
    // targets without marking them as failed.
    if (!isCurrent(context->token) || context->stop.stop_requested())
        return;
    task_.reset();
    setPhase(Phase::idle());
    // Targets that failed the check are left out and the rest still go ahead, so one missing file
    // does not hold up a whole batch.
    Selection valid;
    for (const auto &[id, target] : context->pairs)
        if (!failed.contains(id))
            valid.emplace(id, target);
    if (valid.empty()) {
        setMessage(QStringLiteral("No chosen targets remain readable. Rows retained; review again."));
        return;
    }
    // The links are made by the callback, which may accept only some of them. Without a callback
    // the apply ends as a failure, and rows, entries and learning stay as they were.
    const OfflineRelinkApplyOutcome outcome =
        onApply_ ? onApply_(valid)
                 : OfflineRelinkApplyOutcome{
                       OfflineRelinkApplyOutcome::Failure{QStringLiteral("The catalog window has closed.")}};
    if (const auto *failure = std::get_if<OfflineRelinkApplyOutcome::Failure>(&outcome.value)) {
        setMessage(failure->message);
        return;
    }
    const auto &applied = std::get<OfflineRelinkApplyOutcome::Applied>(outcome.value);
    // Only ids that were both requested and reported as relinked count. Learning, row removal and
    // the totals below all use this set rather than the original selection.
    std::set<Uuid> linked;
    for (const auto &[id, target] : valid)
        if (applied.relinked.contains(id))
            linked.insert(id);

    appliedTotal_ += int(linked.size());
    // Confirmations have to be recorded before refreshSuggestions copies them, or the new links
    // would not influence the next plan. Folder resets do not teach, as their targets follow from
    // the mapping and not from a choice.
    if (!context->folderReset && learning_)
        for (const Uuid &id : linked)
            if (context->learningIDs.contains(id))
                if (const auto item = context->itemsByID.find(id); item != context->itemsByID.end())
                    learning_->planner().confirm(RelinkCatalogEntry(item->second), valid.at(id));
    if (context->onApplied)
        context->onApplied(linked);
    // Linked records leave entries_, so the next match does not look for them again. Their files
    // go into appliedTargets_ below, which keeps them on the list of excluded targets.
    std::erase_if(entries_, [&](const RelinkCatalogEntry &entry) { return linked.contains(entry.id); });
    for (const Uuid &id : linked)
        appliedTargets_.insert(valid.at(id));
    // Counts everything requested but not linked, whether it failed the check or was refused by
    // the callback. With 5 pairs, 1 unreadable and 3 linked, the message says 2 were retained.
    const std::size_t retained = context->pairs.size() - linked.size();
    for (std::size_t position = 0; position < rows_.size(); ++position)
        if (applied.skipped.contains(rows_[position].id)) {
            rows_[position].skipped = true;
            Q_EMIT rowChanged(int(position));
        }
    message_ =
        QStringLiteral("Relinked %1 %2 originals; %3 unapplied rows retained (source changed or target "
                       "unavailable). Save the catalog to keep these links; Undo reverts them.")
            .arg(linked.size())
            .arg(context->origin)
            .arg(retained);
    Q_EMIT changed();
    // This comes last because the refresh needs the shortened entries_, the new confirmations and
    // the rows that onApplied has left, and because it appends to the message just set.
    if (!context->folderReset && !linked.empty())
        refreshSuggestions(context);
}

// Matches the remaining records again with the links confirmed so far, using the index of the last
// scan. Files added under the root since then are not found until a new scan.
void OfflineOriginalsRelinkModel::refreshSuggestions(const std::shared_ptr<ApplyContext> &context)
{
    if (!index_ || isClosed_)
        return;
    const Uuid token = generation_;
    const int total = int(entries_.size());
    setPhase(Phase::matching(0, total));
    const std::stop_token stop = startTask();
    std::shared_ptr<ThrottledProgress> throttle =
        makeThrottle(token, &OfflineOriginalsRelinkModel::applyProgress);
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, token, stop, throttle, total, index = index_,
                                                 entries = entries_, confirmations = confirmations(),
                                                 catalogURL = catalogURL_, excluded = excludedTargets(),
                                                 access = context->access]() mutable {
        RelinkPlan plan = AdaptiveRelinkPlanner::matchWithConfirmedLinks(
            entries, *index, confirmations, catalogURL, excluded, MountedVolumes::current(),
            [&](int done) { throttle->report(Phase::matching(done, total)); },
            [stop] { return stop.stop_requested(); });
        // Read after matching, since a stop during the match can leave the plan incomplete. Such a
        // plan is dropped and the existing rows stay.
        const bool cancelled = stop.stop_requested();
        postToMainThread(receiver, [token, cancelled, plan = std::move(plan),
                                    access = std::move(access)](OfflineOriginalsRelinkModel &model) mutable {
            if (!model.isCurrent(token) || cancelled)
                return;
            model.task_.reset();
            // The rows are copied at delivery time, so rebuildRow sees them as they are now and
            // not as they were when the job started. The new list follows the new plan: a row
            // whose record is no longer among its review matches is not carried over.
            std::unordered_map<Uuid, OfflineRelinkReviewRow> current;
            for (const OfflineRelinkReviewRow &row : model.rows_)
                current.emplace(row.id, row);
            model.plan_ = std::move(plan);
            model.autoCount_ = int(model.plan_->recordedLayoutMatches().size());
            // The new plan may contain recorded-layout matches again, so the bulk action is marked
            // as done only if there are none.
            model.autoApplied_ = model.autoCount_ == 0;
            std::vector<OfflineRelinkReviewRow> rows;
            for (const RelinkMatch &match : model.plan_->reviewMatches())
                rows.push_back(rebuildRow(match, current));
            model.rows_ = std::move(rows);
            model.phase_ = Phase::idle();
            const auto suggested = std::count_if(model.rows_.begin(), model.rows_.end(), [](const auto &row) {
                return row.adaptiveEvidence && row.selected && !row.skipped;
            });
            // Added to the message from finishApply, so the user sees the result of the apply and
            // the new suggestions together.
            model.message_ +=
                QStringLiteral(" %1 suggested from your confirmed link using the existing root index. "
                               "Review suggested folders, then Apply Selected Review. Learning is "
                               "session-only.")
                    .arg(suggested);
            Q_EMIT model.rowsReset();
            Q_EMIT model.changed();
        });
    });
}

OfflineRelinkReviewRow
OfflineOriginalsRelinkModel::rebuildRow(const RelinkMatch &match,
                                        const std::unordered_map<Uuid, OfflineRelinkReviewRow> &current)
{
    const auto existing = current.find(match.entry.id);
    // Where neither the old nor the new row rests on learned evidence, the old one is kept whole,
    // and with it the user's choice and any thumbnail ranking. If evidence appeared, changed or
    // vanished, the row is built anew, as an old suggestion may no longer be supported.
    if (existing != current.end() && !existing->second.adaptiveEvidence && !match.adaptiveEvidence)
        return existing->second;
    OfflineRelinkReviewRow row = rowFromMatch(match);
    if (existing != current.end()) {
        row.skipped = existing->second.skipped;
        // A rebuilt row may arrive with a preselected file. The user's skip wins over it,
        // otherwise the row would be both skipped and selected.
        if (row.skipped)
            row.selected.reset();
    }
    return row;
}

// Applies a single row through the same check as the bulk actions. The selected URL is copied into
// the selection, so the row may be removed once the link is made.
void OfflineOriginalsRelinkModel::applyRow(const Uuid &id)
{
    const OfflineRelinkReviewRow *found = row(id);
    if (!found || !phase_.isIdle() || found->skipped || !found->selected)
        return;
    applySelection({{id, *found->selected}}, QStringLiteral("selected"),
                   [this](const std::set<Uuid> &linked) { removeRows(linked); });
}

// Clearing the selection along with the skip keeps the two states apart, so the row is left out of
// bulk selections until a candidate is chosen again.
void OfflineOriginalsRelinkModel::skipRow(const Uuid &id)
{
    const int position = rowPosition(id);
    if (position < 0)
        return;
    rows_[std::size_t(position)].skipped = true;
    rows_[std::size_t(position)].selected.reset();
    Q_EMIT rowChanged(position);
    Q_EMIT changed();
}

void OfflineOriginalsRelinkModel::selectCandidate(const std::optional<QUrl> &file, const Uuid &id)
{
    const int position = rowPosition(id);
    if (position < 0)
        return;
    // Choosing a file also lifts an earlier skip. An empty choice reopens the row, which then
    // counts as unresolved and is offered for thumbnail comparison.
    rows_[std::size_t(position)].selected = file;
    rows_[std::size_t(position)].skipped = false;
    Q_EMIT rowChanged(position);
    Q_EMIT changed();
}

// Removal shifts the positions of later rows, so a full reset is signalled instead of single row
// changes. An empty set, as when nothing was linked, leaves the view alone.
void OfflineOriginalsRelinkModel::removeRows(const std::set<Uuid> &ids)
{
    if (ids.empty())
        return;
    std::erase_if(rows_, [&](const OfflineRelinkReviewRow &row) { return ids.contains(row.id); });
    Q_EMIT rowsReset();
    Q_EMIT changed();
}

// --- Bulk selections.

void OfflineOriginalsRelinkModel::acceptUniqueFilenameMatches()
{
    if (!phase_.isIdle())
        return;
    applySelection(selectionOf(rows_, isUniqueFilenameMatch), QStringLiteral("unique filename"),
                   [this](const std::set<Uuid> &linked) { removeRows(linked); });
}

void OfflineOriginalsRelinkModel::applyConfirmedLinkSuggestions()
{
    if (!phase_.isIdle())
        return;
    applySelection(selectionOf(rows_, isConfirmedLinkSuggestion),
                   QStringLiteral("reviewed confirmed-link suggestions"),
                   [this](const std::set<Uuid> &linked) { removeRows(linked); });
}

void OfflineOriginalsRelinkModel::applySelectedReview()
{
    if (!phase_.isIdle())
        return;
    applySelection(selectionOf(rows_, isSelectedForReview),
                   isFolderReset() ? QStringLiteral("exact folder-prefix")
                                   : QStringLiteral("selected review"),
                   [this](const std::set<Uuid> &linked) { removeRows(linked); });
}

// Applies the matches that need no review. autoApplied_ blocks a repeat once nothing is left, and
// a later scan or refresh sets it again from its own plan.
void OfflineOriginalsRelinkModel::applyRecordedLayoutMatches()
{
    if (!plan_ || autoApplied_ || !phase_.isIdle())
        return;
    Selection selection;
    // Ids linked by an earlier run are left out, so after a partial success only the remaining
    // ones are tried again.
    for (const auto &[id, target] : plan_->recordedLayoutSelections())
        if (!automaticAppliedIDs_.contains(id))
            selection.emplace(id, target);
    // The plan is captured by value, so the bookkeeping afterwards refers to the plan the
    // selection was taken from even if plan_ has changed.
    applySelection(
        selection, QStringLiteral("recorded-layout"),
        [this, plan = *plan_](const std::set<Uuid> &linked) { noteRecordedLayoutApplied(linked, plan); });
}

void OfflineOriginalsRelinkModel::noteRecordedLayoutApplied(const std::set<Uuid> &applied,
                                                            const RelinkPlan &plan)
{
    automaticAppliedIDs_.insert(applied.begin(), applied.end());
    autoCount_ = std::max(0, int(plan.recordedLayoutSelections().size()) - int(automaticAppliedIDs_.size()));
    autoApplied_ = autoCount_ == 0;
    Q_EMIT changed();
}

// --- Thumbnail comparison.

std::optional<QByteArray> OfflineOriginalsRelinkModel::catalogThumbnailData(const BrowserItem &item)
{
    // Thumbnail bytes already in memory are preferred, as they need no file access. Empty data
    // counts as none and falls through to the byte range.
    if (item.thumbnailData && !item.thumbnailData->isEmpty())
        return *item.thumbnailData;
    if (!item.thumbnailFileURL || !item.thumbnailByteRange)
        return std::nullopt;
    // The range comes from the catalog: a hostile one is refused rather than allocated.
    const BrowserItemByteRange range = *item.thumbnailByteRange;
    std::optional<QByteArray> bytes =
        readThumbnailByteRange(item.thumbnailFileURL->toLocalFile(), {range.lowerBound, range.upperBound});
    // An empty read is treated like a missing thumbnail, so the caller never ranks candidates
    // against empty data.
    if (bytes && bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

// Compares catalog thumbnails with a short list of files for each undecided item. It only reorders
// and preselects candidates; nothing is linked until the user applies. A finished scan is
// required, as the index and plan supply the items.
void OfflineOriginalsRelinkModel::startThumbnailComparison()
{
    if (!phase_.isIdle() || !index_ || !plan_)
        return;
    struct Job {
        Uuid id;
        std::vector<QUrl> candidates;
    };
    std::vector<Job> jobs;
    // Undecided rows bring the candidates the scan found. Rows with a selection or a skip are
    // passed over, so a decision made by the user is not overwritten from here.
    for (const OfflineRelinkReviewRow &row : rows_) {
        if (row.skipped || row.selected)
            continue;
        Job job{row.id, {}};
        for (const RelinkCandidate &candidate : row.candidates)
            job.candidates.push_back(candidate.url);
        jobs.push_back(std::move(job));
    }
    // Unmatched records have no candidates of their own, so the index proposes up to
    // thumbnailShortlistSize files near the recorded folder. This happens on the main thread,
    // before the job starts.
    for (const RelinkMatch &match : plan_->unmatchedMatches())
        jobs.push_back(
            {match.entry.id, index_->folderNeighbourCandidates(match.entry, thumbnailShortlistSize)});
    if (jobs.empty()) {
        setMessage(QStringLiteral("Every reviewed item already has a selection; nothing left to compare."));
        return;
    }
    const Uuid token = generation_;
    std::unordered_map<Uuid, BrowserItem> itemsByID;
    for (const BrowserItem &item : *snapshot_)
        itemsByID.emplace(item.id, item);
    const int total = int(jobs.size());
    phase_ = Phase::comparingThumbnails(0, total);
    message_ = QStringLiteral("Comparing catalog thumbnails against %1 shortlists… (review only)").arg(total);
    Q_EMIT changed();

    const std::stop_token stop = startTask();
    std::shared_ptr<ThrottledProgress> throttle =
        makeThrottle(token, &OfflineOriginalsRelinkModel::applyThumbnailProgress);
    QPointer<OfflineOriginalsRelinkModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, token, stop, throttle, total,
                                                 jobs = std::move(jobs), itemsByID = std::move(itemsByID),
                                                 cache = thumbnailCache_] {
        std::vector<ThumbnailOutcome> outcomes;
        for (std::size_t position = 0; position < jobs.size(); ++position) {
            // A stop ends the loop between items, not within one. The outcomes so far are still
            // posted, and the token check on arrival decides whether they are used.
            if (stop.stop_requested())
                break;
            const Job &job = jobs[position];
            if (const auto item = itemsByID.find(job.id); item != itemsByID.end() && !job.candidates.empty())
                if (const std::optional<QByteArray> thumbnail = catalogThumbnailData(item->second)) {
                    RelinkThumbnailRanking ranking(*thumbnail, job.candidates, cache.get(),
                                                   thumbnailDistanceLimit, thumbnailMargin);
                    // Only rankings with at least one scored file are kept. applyThumbnailRankings
                    // relies on this when it reads the front element.
                    if (!ranking.scored.empty())
                        outcomes.push_back({job.id, std::move(ranking)});
                }
            // Items without a usable thumbnail or candidates still count as done, so progress
            // keeps moving. With a step of 10, say, reports would be attempted after items 10, 20
            // and so on, and the throttle may drop some of these.
            const int done = int(position + 1);
            if (done % thumbnailProgressStep == 0)
                throttle->report(Phase::comparingThumbnails(done, total));
        }
        postToMainThread(receiver,
                         [token, outcomes = std::move(outcomes)](OfflineOriginalsRelinkModel &model) {
                             model.applyThumbnailRankings(token, outcomes);
                         });
    });
}

void OfflineOriginalsRelinkModel::applyThumbnailProgress(const Phase &phase, const Uuid &token)
{
    // A report that lands once the rankings are in would leave the window comparing for good.
    if (token != generation_ || phase_.isIdle())
        return;
    setPhase(phase);
}

// Merges the rankings into the review: an item with a row has its candidates and selection
// replaced, and a formerly unmatched one gets a new row at the end. Without a clear best match the
// selection is empty and the user has to choose.
void OfflineOriginalsRelinkModel::applyThumbnailRankings(const Uuid &token,
                                                         const std::vector<ThumbnailOutcome> &outcomes)
{
    if (!isCurrent(token))
        return;
    task_.reset();
    int clearBest = 0;
    int appended = 0;
    for (const ThumbnailOutcome &outcome : outcomes) {
        std::vector<RelinkCandidate> candidates;
        for (const RelinkThumbnailRanking::Scored &scored : outcome.ranking.scored) {
            // Takes at most thumbnailCandidatesKept files from the front of the ranking and keeps
            // their order, so the row shows them as ranked.
            if (int(candidates.size()) == thumbnailCandidatesKept)
                break;
            candidates.push_back({scored.url, 0, scored.distance});
        }
        if (outcome.ranking.preselected)
            ++clearBest;
        const int firstDistance = outcome.ranking.scored.front().distance;
        // An existing row is updated in place and keeps its position in the list. The reference
        // stays valid because this branch adds nothing to rows_.
        if (const int position = rowPosition(outcome.id); position >= 0) {
            OfflineRelinkReviewRow &row = rows_[std::size_t(position)];
            row.candidates = std::move(candidates);
            row.selected = outcome.ranking.preselected;
            row.thumbnailDistance = firstDistance;
            row.confidence = RelinkMatchConfidence::thumbnail;
            continue;
        }
        const auto entry =
            std::find_if(entries_.begin(), entries_.end(),
                         [&](const RelinkCatalogEntry &each) { return each.id == outcome.id; });
        // A record that is no longer in entries_ has nothing left to relink, so its ranking is
        // dropped instead of creating a row for it.
        if (entry == entries_.end())
            continue;
        OfflineRelinkReviewRow row;
        row.id = entry->id;
        row.title = titleOf(*entry);
        row.oldPath = entry->recordedPath;
        row.volume = entry->volumeName;
        row.confidence = RelinkMatchConfidence::thumbnail;
        row.candidates = std::move(candidates);
        row.selected = outcome.ranking.preselected;
        row.thumbnailDistance = firstDistance;
        rows_.push_back(std::move(row));
        ++appended;
    }
    phase_ = Phase::idle();
    message_ =
        QStringLiteral("Thumbnail comparison ranked %1 items (%2 previously unmatched); %3 have a clear best "
                       "match preselected. Check each picture before applying — this is a guess from a small "
                       "thumbnail.")
            .arg(outcomes.size())
            .arg(appended)
            .arg(clearBest);
    Q_EMIT rowsReset();
    Q_EMIT changed();
}

// --- Confirmations.

namespace {

// Asks before a bulk action and runs it only on the first button. Nothing is shown for a count
// below 1, a running step or a closed review, so the alert does not offer an action that would do
// nothing.
void confirmBulk(OfflineOriginalsRelinkModel &model, QWidget *window, OfflineRelinkBulkAction action,
                 const std::function<int(const OfflineOriginalsRelinkModel &)> &count,
                 const std::function<void(OfflineOriginalsRelinkModel &)> &run)
{
    const int shown = count(model);
    if (shown < 1 || !model.phase().isIdle() || model.isClosed())
        return;
    const OfflineRelinkConfirmation texts =
        offlineRelinkConfirmation(action, shown, model.oldRoot(), model.root());
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = texts.message;
    content.informativeText = texts.informativeText;
    content.buttonTitles = {texts.confirmButton, QStringLiteral("Cancel")};
    // The model may be destroyed while the alert is open, so the callback holds a QPointer and
    // tests it before counting again.
    QPointer<OfflineOriginalsRelinkModel> receiver(&model);
    Alert::show(content, window, [receiver, shown, count, run](int response) {
        // The review may have changed under the alert: what was counted is what is applied.
        if (response == alertFirstButtonReturn && receiver && count(*receiver) == shown)
            run(*receiver);
    });
}

} // namespace

void confirmUniqueFilenameMatches(OfflineOriginalsRelinkModel &model, QWidget *window)
{
    confirmBulk(model, window, OfflineRelinkBulkAction::uniqueFilenameMatches,
                &OfflineOriginalsRelinkModel::uniqueFilenameMatchCount,
                &OfflineOriginalsRelinkModel::acceptUniqueFilenameMatches);
}

void confirmRecordedLayoutMatches(OfflineOriginalsRelinkModel &model, QWidget *window)
{
    confirmBulk(model, window, OfflineRelinkBulkAction::recordedLayoutMatches,
                &OfflineOriginalsRelinkModel::autoCount,
                &OfflineOriginalsRelinkModel::applyRecordedLayoutMatches);
}

// Only a folder reset asks for confirmation here. In a normal review the same call applies the
// selected rows at once, since each of them already shows its chosen file.
void confirmExactFolderPrefixLinks(OfflineOriginalsRelinkModel &model, QWidget *window)
{
    if (!model.isFolderReset()) {
        model.applySelectedReview();
        return;
    }
    confirmBulk(model, window, OfflineRelinkBulkAction::exactFolderPrefixLinks,
                &OfflineOriginalsRelinkModel::selectedReviewCount,
                &OfflineOriginalsRelinkModel::applySelectedReview);
}

void confirmConfirmedLinkSuggestions(OfflineOriginalsRelinkModel &model, QWidget *window)
{
    confirmBulk(model, window, OfflineRelinkBulkAction::confirmedLinkSuggestions,
                &OfflineOriginalsRelinkModel::confirmedLinkSuggestionCount,
                &OfflineOriginalsRelinkModel::applyConfirmedLinkSuggestions);
}

} // namespace pondlark
