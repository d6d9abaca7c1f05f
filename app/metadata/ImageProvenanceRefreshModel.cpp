// The identity check before and after the read keeps a rewrite in the middle from pairing the
// old file's fingerprint with the new file's metadata.
#include "metadata/ImageProvenanceRefreshModel.h"

#include "metadata/BrowserItemMetadataLoading.h"
#include "metadata/SourceAttributedAssessment.h"
#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>

namespace pondlark {
namespace {

// Reads originals again and puts fresh provenance into item metadata, in batches on a worker or
// for one item on the calling thread. start copies the items into a Run, runBatch hands the next
// slice to the pool, and finishBatch applies the results on the main thread before it sends the
// following slice, so a run has one batch in flight at a time. Both forms read each file through
// refreshOne. The run's stop source and its copy of the generation decide whether a late result
// still counts.
constexpr qsizetype detailLimit = 16'384;

QString cancelledText()
{
    return QStringLiteral("Cancelled");
}

// The metadata error carries its own description, which is preferred over what().
std::string errorText(const std::exception &error)
{
    if (const auto *metadataError = dynamic_cast<const BrowserItemMetadataError *>(&error))
        return metadataError->errorDescription().toStdString();
    return error.what();
}

// Steps shared by the batch and the single-item form: the identity before and after, the
// fingerprint of the form's own kind, and the metadata read in between.
ImageProvenanceRefreshResult
refreshOne(const ImageProvenanceRefreshInput &input, bool verifyC2PA,
           const std::function<std::optional<QString>(const QUrl &)> &fingerprintOf,
           const C2PAProvenanceService &service, std::stop_token stop)
{
    ImageProvenanceRefreshResult result{input, std::nullopt, std::nullopt};
    // An input without an original reads as a missing one.
    const QUrl url = input.url ? *input.url : QUrl();
    const QString path = url.toLocalFile();
    // Held until the function returns, so that the access spans the fingerprint, the metadata read
    // and the second identity check.
    const SecurityScopedBookmark::ScopedAccess access(path);
    if (stop.stop_requested()) {
        result.issue = cancelledText();
        return result;
    }
    // Taken before the fingerprint, so that a change during the fingerprinting is noticed as well
    // as one during the metadata read.
    const std::optional<QString> identity = C2PAProvenanceService::provenanceFileVersionKey(url);
    const std::optional<QString> fingerprint = fingerprintOf(url);
    if (!identity || !fingerprint || !RegularFile::open(path)) {
        result.issue = QStringLiteral("Original is missing or unreadable");
        return result;
    }
    BrowserItemMetadata metadata;
    // A failed read becomes this input's issue, so the other inputs of a batch are still read.
    try {
        metadata = ImageProvenanceRefreshModel::loadProvenanceMetadata(url, input.metadata, verifyC2PA,
                                                                       *fingerprint, service, stop);
    } catch (const std::exception &error) {
        result.issue = QString::fromStdString(errorText(error));
        return result;
    }
    if (stop.stop_requested()) {
        result.issue = cancelledText();
        return result;
    }
    // The first identity is present here, so a file that has lost its key by now compares unequal
    // and counts as changed.
    if (C2PAProvenanceService::provenanceFileVersionKey(url) != identity) {
        result.issue = QStringLiteral("Original changed during import");
        return result;
    }
    // Set on this path alone, which keeps metadata and issue from both being present.
    result.metadata = std::move(metadata);
    return result;
}

} // namespace

// Guards against overwriting an edit made while the file was read: the item must still hold the
// identifier, file and metadata that were copied into the input.
bool ImageProvenanceRefreshResult::isApplicable(const BrowserItem &item) const
{
    if (issue || !metadata || item.id != input.id || !item.fileURL || item.fileURL != input.url)
        return false;
    // With metadata missing on either side, the two match only if both lack it; the comparison
    // below can then dereference both.
    if (!item.metadata || !input.metadata)
        return !item.metadata && !input.metadata;
    return *item.metadata == *input.metadata;
}

// One run's state, shared by the worker's task and the call posted back. The worker reads the
// service, the verify flag and the stop source, which are set before the first batch and not
// replaced later; the counters and next are changed in runBatch and finishBatch, outside the
// worker's part. next is the index of the first input not yet handed out.
struct ImageProvenanceRefreshModel::Run {
    std::vector<ImageProvenanceRefreshInput> inputs;
    bool verifyC2PA = false;
    Apply apply;
    Uuid generation;
    std::shared_ptr<std::stop_source> stop;
    std::optional<C2PAProvenanceService> service;
    std::int64_t applied = 0;
    std::int64_t notApplied = 0;
    std::size_t next = 0;
};

ImageProvenanceRefreshModel::ImageProvenanceRefreshModel(QObject *parent) : QObject(parent) {}

ImageProvenanceRefreshModel::~ImageProvenanceRefreshModel()
{
    // The stop comes before the wait, so that the batch in flight can end at its next check and
    // not hold up destruction until all its files are read.
    if (task_)
        task_->request_stop();
    // The batch in flight holds the run, and with it the caller's apply.
    tasks_.waitForAll();
}

void ImageProvenanceRefreshModel::start(const std::vector<BrowserItem> &items, bool verifyC2PA, Apply apply)
{
    // Must come before the run copies generation_ below, because cancel draws a new one. It also
    // ends the old run when the new selection turns out to have no originals.
    cancel();
    auto run = std::make_shared<Run>();
    // The position counts in the list as given, not among the inputs: if the first item has no
    // file, the first input carries position 1.
    for (std::size_t position = 0; position < items.size(); ++position) {
        const BrowserItem &item = items[position];
        if (!item.fileURL)
            continue;
        std::optional<BrowserItemMetadata> metadata;
        if (item.metadata)
            metadata = *item.metadata;
        run->inputs.push_back({item.id, item.fileURL, std::move(metadata), position});
    }
    // Nothing is started and apply is not called; isRunning_ is already false after cancel.
    if (run->inputs.empty()) {
        progress_ = QStringLiteral("No readable original paths in this selection.");
        Q_EMIT changed();
        return;
    }
    run->verifyC2PA = verifyC2PA;
    run->apply = std::move(apply);
    run->generation = generation_;
    run->stop = std::make_shared<std::stop_source>();
    // The run keeps the service it began with, so setC2PAService during a run affects later runs
    // only.
    if (service_)
        run->service = service_->unsharedCopy();
    // The same stop source as the run's, which is how cancel and the destructor reach the worker.
    task_ = run->stop;
    isRunning_ = true;
    issues_.clear();
    progress_ = QStringLiteral("Importing provenance: 0 / %1").arg(qsizetype(run->inputs.size()));
    Q_EMIT changed();
    runBatch(run);
}

void ImageProvenanceRefreshModel::cancel()
{
    if (task_)
        task_->request_stop();
    task_.reset();
    // Replaced even when nothing runs, so a result still on its way from an earlier run no longer
    // matches.
    generation_ = Uuid::random();
    if (isRunning_)
        progress_ += QStringLiteral(" Cancelled; completed batches remain undoable.");
    // The flag is cleared before the signal, so listeners already see the run as ended. Cancelling
    // an idle model emits nothing.
    const bool wasRunning = std::exchange(isRunning_, false);
    if (wasRunning)
        Q_EMIT changed();
}

void ImageProvenanceRefreshModel::runBatch(const std::shared_ptr<Run> &run)
{
    // Also reached from finishBatch after its signal, where a listener may have cancelled the run.
    if (run->stop->stop_requested())
        return;
    const std::size_t first = run->next;
    // 40 inputs go out as batches of 16, 16 and 8.
    const std::size_t end = std::min(run->inputs.size(), first + batchSize);
    std::vector<ImageProvenanceRefreshInput> batch(run->inputs.begin() + std::ptrdiff_t(first),
                                                   run->inputs.begin() + std::ptrdiff_t(end));
    // Advanced before the worker starts; finishBatch compares it with the input count to tell
    // whether this batch was the last.
    run->next = end;
    // Becomes null when the model is destroyed, which can happen between the posting of the
    // results and the call.
    QPointer<ImageProvenanceRefreshModel> self(this);
    startAtUtilityPriority(tasks_.track([self, run, first, batch = std::move(batch)] {
        const C2PAProvenanceService service = run->service.value_or(C2PAProvenanceService::standard());
        std::vector<ImageProvenanceRefreshResult> results =
            refreshBatch(batch, run->verifyC2PA, service, run->stop->get_token());
        postToMainThread(self,
                         [run, first, results = std::move(results)](ImageProvenanceRefreshModel &model) {
                             model.finishBatch(run, first, results);
                         });
    }));
}

void ImageProvenanceRefreshModel::finishBatch(const std::shared_ptr<Run> &run, std::size_t first,
                                              const std::vector<ImageProvenanceRefreshResult> &results)
{
    // Results that arrive after a cancel are dropped here, before apply sees them.
    if (run->stop->stop_requested() || generation_ != run->generation)
        return;
    // Without an apply, all results count as not applied. If apply reports 12 changes for 16
    // results, notApplied grows by 4.
    const std::int64_t applied = run->apply ? run->apply(results) : 0;
    run->applied += applied;
    run->notApplied += std::int64_t(results.size()) - applied;
    // The limit holds for the whole run, not for each batch, since issues_ is cleared only in
    // start.
    for (const ImageProvenanceRefreshResult &result : results) {
        if (result.issue && issues_.size() < issueLimit)
            issues_.append(result.input.url.fileName() + QStringLiteral(": ") + *result.issue);
    }
    // Capped because the last batch can be short: with 40 inputs it begins at 32, and 32 + 16
    // would show 48.
    const std::size_t checked = std::min(run->inputs.size(), first + batchSize);
    progress_ =
        QStringLiteral("Imported %1; unchanged, unavailable or changed meanwhile: %2. %3 / %4 checked.")
            .arg(run->applied)
            .arg(run->notApplied)
            .arg(qsizetype(checked))
            .arg(qsizetype(run->inputs.size()));
    if (run->next >= run->inputs.size()) {
        isRunning_ = false;
        task_.reset();
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    // The next batch is sent only now, so batches are applied in input order, one after another.
    runBatch(run);
}

std::vector<ImageProvenanceRefreshResult>
ImageProvenanceRefreshModel::refreshBatch(const std::vector<ImageProvenanceRefreshInput> &inputs,
                                          bool verifyC2PA, const C2PAProvenanceService &service,
                                          std::stop_token stop)
{
    std::vector<ImageProvenanceRefreshResult> results;
    results.reserve(inputs.size());
    // The batch form fingerprints the content and passes the stop along; readProvenance uses the
    // quick fingerprint instead.
    const auto wholeContent = [&stop](const QUrl &url) {
        return C2PAProvenanceService::contentFingerprint(url, stop);
    };
    for (const ImageProvenanceRefreshInput &input : inputs) {
        // A stop between inputs leaves fewer results than inputs; an input stopped during its own
        // read still gets a result with an issue.
        if (stop.stop_requested())
            break;
        results.push_back(refreshOne(input, verifyC2PA, wholeContent, service, stop));
    }
    return results;
}

BrowserItemMetadata ImageProvenanceRefreshModel::loadProvenanceMetadata(
    const QUrl &url, const std::optional<BrowserItemMetadata> &current, bool verifyC2PA,
    const QString &fingerprint, const C2PAProvenanceService &service, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    BrowserItemMetadata read = scanEmbeddedMetadata(url.toLocalFile());
    AIProvenanceImport empty;
    empty.version = 1;
    // Copies the import out of read, which may be moved from further down. A file without one
    // starts from an empty import of version 1.
    AIProvenanceImport import = read.provenanceImport.value_or(std::move(empty));
    // Findings of the verification are added behind the embedded ones, whereas its state and trust
    // replace those already there. Without verification the embedded values stand.
    if (verifyC2PA) {
        const C2PAProvenanceResult verdict = service.verify(url, stop);
        const AIProvenanceImport &found = verdict.provenanceImport;
        import.observations.insert(import.observations.end(), found.observations.begin(),
                                   found.observations.end());
        import.diagnostics.insert(import.diagnostics.end(), found.diagnostics.begin(),
                                  found.diagnostics.end());
        if (verdict.detail && !verdict.detail->isEmpty())
            import.diagnostics.push_back(verdict.detail->left(detailLimit).toStdString());
        import.verificationState = stateText(verdict.state).toStdString();
        import.signerTrust = trustText(verdict.trust).toStdString();
    }
    if (stop.stop_requested())
        throw CancellationError();
    // Existing metadata is kept as the base, and the fresh scan then contributes its provenance
    // import alone. The scanned metadata becomes the base only for an item that had none.
    BrowserItemMetadata base = current.value_or(std::move(read));
    sourceAttributedAssessment(base, import, fingerprint.toStdString(), std::nullopt);
    return base;
}

BrowserItem ImageProvenanceRefreshModel::readProvenance(const BrowserItem &item,
                                                        const std::function<bool()> &isCancelled)
{
    if (!item.fileURL || (isCancelled && isCancelled()) || !item.isImage())
        return item;
    // The import's own cancellation, seen as a stop at each step the batch checks one.
    std::stop_source stop;
    // Turns the polled callback into a stop request. Tokens of one source share its state, so the
    // token handed to refreshOne at the start also shows a stop requested by a later call.
    const auto stopped = [&] {
        if (isCancelled && isCancelled())
            stop.request_stop();
        return stop.get_token();
    };
    std::optional<BrowserItemMetadata> current;
    if (item.metadata)
        current = *item.metadata;
    const ImageProvenanceRefreshInput input{item.id, *item.fileURL, std::move(current)};
    // Called for its effect on the shared stop: the callback is asked once more just before the
    // fingerprint, and the checks that follow see the answer.
    const auto quick = [&](const QUrl &url) {
        stopped();
        return C2PAProvenanceService::provenanceQuickFingerprint(url);
    };
    // Verification is off, so the default service passed here is not asked to verify anything.
    const ImageProvenanceRefreshResult result =
        refreshOne(input, false, quick, C2PAProvenanceService{}, stopped());
    // A cancel during the read discards even a successful result, and an issue is not reported to
    // the caller.
    if (!result.metadata || (isCancelled && isCancelled()))
        return item;
    BrowserItem refreshed = item;
    refreshed.metadata = *result.metadata;
    return refreshed;
}

} // namespace pondlark
