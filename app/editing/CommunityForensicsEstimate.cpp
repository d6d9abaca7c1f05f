// The file is hashed again after its estimate: a score is kept only for the bytes it was made
// from, and only in the catalog and run it was started for.
#include "editing/CommunityForensicsEstimate.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "metadata/C2PAOriginalChecks.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"
#include "records/CatalogTime.h"

#include <QPointer>

#include <exception>

namespace pondlark {
namespace {

// Scores the selected originals with the classifier on a worker and records the scores as evidence
// from the main thread. A run copies its targets out of the session, hashes each file, and either
// reuses a matching earlier score or asks the detector for one. The files are then hashed again,
// and applyCommunityForensicsUpdates writes the scores whose hashes still agree through
// EditContext::editItems. The shared stop source both stops the worker and identifies the run, so
// posted progress and results are dropped once the window holds another task or none.
const QString modelLine = QStringLiteral("Community Forensics 384");

// Resolves "." and ".." segments so that URLs can be compared as values. Targets are made with it,
// and the item's URL has to pass through it again before it is compared with expectedURL.
QUrl standardized(const QUrl &url)
{
    return url.adjusted(QUrl::NormalizePathSegments);
}

QString describe(const std::exception &error)
{
    // The detector's own error type carries its own description; the cast gives null for other
    // exceptions, which fall back to what().
    if (const auto *detectorError = dynamic_cast<const CommunityForensicsDetector::DetectorError *>(&error))
        return detectorError->errorDescription();
    return QString::fromUtf8(error.what());
}

// An earlier score stands in for a new one when three things agree: the fingerprint of the whole
// content, the detector version and a model line in the evidence. If one differs, the file is
// estimated again.
bool isReusable(const CommunityForensicsTarget &target, const QString &fingerprint)
{
    if (!target.existing)
        return false;
    const AIOriginAssessment &existing = *target.existing;
    if (wholeContentFingerprint(existing) != fingerprint.toStdString() ||
        existing.detectorVersion != std::string(CommunityForensicsDetector::detectorVersion))
        return false;
    const std::string wanted = modelLine.toStdString();
    for (const std::string &line : existing.evidence.model) {
        // A substring match, so an evidence line that carries more text around the model name
        // still counts.
        if (line.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

CommunityForensicsUpdate estimate(const CommunityForensicsTarget &target,
                                  const CommunityForensicsDetector &detector)
{
    // Starts with no fingerprint, result or error. Returned in that state, the update means that
    // the bytes changed during the estimate, and failureText supplies the wording.
    CommunityForensicsUpdate update{target.itemID, target.url, std::nullopt,
                                    std::nullopt,  false,      std::nullopt};
    // A local held until the function returns, so it spans both the hashing and the prediction.
    const SecurityScopedBookmark::ScopedAccess access(target.url.toLocalFile());
    QString fingerprint;
    try {
        fingerprint = CommunityForensicsDetector::sourceFingerprint(target.url);
    } catch (const std::exception &error) {
        update.error = describe(error);
        return update;
    }
    if (isReusable(target, fingerprint)) {
        // A cache hit carries the fingerprint but no result: the later check can still notice a
        // changed file, and there is nothing to write.
        update.observedFingerprint = fingerprint;
        update.cacheHit = true;
        return update;
    }
    try {
        CommunityForensicsDetector::Result result = detector.predict(target.url);
        // The score was made from what was decoded before the file was hashed again: bytes
        // that differ from the first hash may not be the ones it was made from.
        if (result.sourceFingerprint != fingerprint)
            return update;
        update.observedFingerprint = result.sourceFingerprint;
        // Moved last, because the fingerprint above is read from the same result.
        update.result = std::move(result);
    } catch (const std::exception &error) {
        update.error = describe(error);
    }
    return update;
}

QString failureText(const CommunityForensicsUpdate &update)
{
    return update.error.value_or(QStringLiteral("An original changed while the estimate was running."));
}

} // namespace

std::vector<CommunityForensicsUpdate>
runCommunityForensicsEstimates(const std::vector<CommunityForensicsTarget> &targets,
                               const CommunityForensicsDetectorLoader &load, std::stop_token stop,
                               const std::function<void(std::size_t, std::size_t)> &progress)
{
    std::optional<CommunityForensicsDetector> detector;
    try {
        detector = load();
    } catch (const std::exception &) {
        // A loader that throws is treated like one that returns none.
        detector.reset();
    }
    std::vector<CommunityForensicsUpdate> updates;
    updates.reserve(targets.size());
    // One failed update per target, so the summary can count them; progress is not called on this
    // path.
    if (!detector) {
        for (const CommunityForensicsTarget &target : targets)
            updates.push_back({target.itemID, target.url, std::nullopt, std::nullopt, false,
                               QStringLiteral("The Community Forensics model could not be loaded.")});
        return updates;
    }
    for (std::size_t index = 0; index < targets.size(); ++index) {
        // Stopping takes effect between files: an estimate already under way finishes and its
        // update is kept in the list.
        if (stop.stop_requested())
            break;
        updates.push_back(estimate(targets[index], *detector));
        if (progress)
            progress(index + 1, targets.size());
    }
    return updates;
}

std::unordered_map<Uuid, QString> currentFingerprints(const std::vector<CommunityForensicsUpdate> &updates)
{
    std::unordered_map<Uuid, QString> fingerprints;
    for (const CommunityForensicsUpdate &update : updates) {
        // Failed estimates have nothing to compare, so their files are not hashed a second time.
        if (!update.observedFingerprint)
            continue;
        try {
            // The hash is computed before the entry is made, so a throw leaves no entry for the
            // item.
            fingerprints.emplace(update.itemID,
                                 CommunityForensicsDetector::sourceFingerprint(update.expectedURL));
        } catch (const std::exception &) {
            // An unreadable file is left out: its estimate is dropped as changed.
        }
    }
    return fingerprints;
}

// Sorts the updates into failures, reused scores and scores to write, then writes the last group
// in one editItems call and builds the summary. The items may have been moved or removed since the
// run started, so they are looked up again by id.
QString applyCommunityForensicsUpdates(EditContext &edit,
                                       const std::vector<CommunityForensicsUpdate> &updates,
                                       const std::unordered_map<Uuid, QString> &fingerprints)
{
    std::int64_t applied = 0;
    std::int64_t reused = 0;
    QStringList failures;
    std::vector<std::size_t> positions;
    std::unordered_map<std::size_t, const CommunityForensicsUpdate *> estimateAt;
    std::unordered_map<Uuid, std::size_t> positionByID;
    const std::vector<BrowserItem> &items = edit.session()->items();
    positionByID.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index)
        positionByID.try_emplace(items[index].id, index);
    for (const CommunityForensicsUpdate &update : updates) {
        const auto current = fingerprints.find(update.itemID);
        // No first hash, no second hash or two different ones all count as a failure. This comes
        // before the cache-hit test, so a reused score whose file has changed is reported as
        // failed, not as cached.
        if (!update.observedFingerprint || current == fingerprints.end() ||
            current->second != *update.observedFingerprint) {
            failures.append(failureText(update));
            continue;
        }
        if (update.cacheHit) {
            ++reused;
            continue;
        }
        const auto found = positionByID.find(update.itemID);
        // The item must still exist and still point at the file that was estimated. The URL is
        // tested for presence before it is read, which the edit below relies on when it fills in a
        // source path.
        if (!update.result || found == positionByID.end() || !items[found->second].fileURL ||
            standardized(*items[found->second].fileURL) != update.expectedURL) {
            failures.append(failureText(update));
            continue;
        }
        // emplace succeeds once per position, so an item is listed once for the edit. The stored
        // pointers refer into the caller's updates, which outlive the edit.
        if (estimateAt.emplace(found->second, &update).second)
            positions.push_back(found->second);
        ++applied;
    }
    if (!positions.empty()) {
        const double now = catalogNow();
        edit.editItems(
            positions,
            [&](BrowserItem &item) {
                // Works on a copy and puts it back whole. An item without metadata gets a minimal
                // record holding the file's path and the time of this edit.
                BrowserItemMetadata metadata;
                if (item.metadata) {
                    metadata = *item.metadata;
                } else {
                    metadata.sourcePath = item.fileURL->toLocalFile();
                    metadata.loadedAt = now;
                }
                std::optional<AIOriginAssessment> existing;
                if (metadata.aiOriginAssessment)
                    existing = *metadata.aiOriginAssessment;
                // The earlier assessment is passed along with the new result, so the detector's
                // merge sees what was already recorded. Both lookups succeed because the positions
                // edited are the ones collected above.
                metadata.aiOriginAssessment = CommunityForensicsDetector::updatedAssessment(
                    existing, *estimateAt.at(positionByID.at(item.id))->result);
                item.metadata = std::move(metadata);
            },
            QStringLiteral("Estimate AI Origin (Experimental)"), true);
        // Restoring the edit makes the same call after its own write, so the selection is reloaded
        // in both directions.
        edit.browser().selection().loadSelectedItemMetadata();
    }
    // With 1 applied, 2 reused and 3 failed, the text reads "Recorded 1 uncalibrated Community
    // Forensics estimate as evidence only; 2 unchanged cached; 3 failed: " and the first two
    // failure texts.
    QString text = QStringLiteral("Recorded %1 uncalibrated Community Forensics estimate%2 as evidence only")
                       .arg(applied)
                       .arg(applied == 1 ? QString() : QStringLiteral("s"));
    if (reused > 0)
        text += QStringLiteral("; %1 unchanged cached").arg(reused);
    // The failure texts go in with the last arg call, so a percent sign inside one is not taken
    // for a placeholder.
    if (!failures.isEmpty())
        text += QStringLiteral("; %1 failed: %2")
                    .arg(failures.size())
                    .arg(failures.mid(0, 2).join(QStringLiteral("; ")));
    return text;
}

void CommunityForensicsEstimate::runCommunityForensicsEstimate()
{
    if (!isCommunityForensicsModelAvailable()) {
        status().setStatusText(
            QStringLiteral("The optional Community Forensics model is not installed in this build."));
        return;
    }
    std::vector<CommunityForensicsTarget> targets;
    if (session()) {
        const std::vector<BrowserItem> &items = session()->items();
        for (const std::size_t index : browser().selection().selectedItemStorageIndices()) {
            // Skips selection indexes beyond the items and items without a file.
            if (index >= items.size() || !items[index].fileURL)
                continue;
            const BrowserItem &item = items[index];
            std::optional<AIOriginAssessment> existing;
            if (item.metadata && item.metadata->aiOriginAssessment)
                existing = *item.metadata->aiOriginAssessment;
            // The target holds copies, so the worker never reads the session's items.
            targets.push_back({item.id, standardized(*item.fileURL), std::move(existing)});
        }
    }
    // Also the way out without a session, since no targets are collected then; below this point
    // the session is there.
    if (targets.empty()) {
        status().setStatusText(QStringLiteral("Select one or more available image originals to estimate."));
        return;
    }
    status().setWorkActivityName(QStringLiteral("the AI origin estimate"));
    status().setIsWorking(true);
    status().setStatusText(QStringLiteral("Running experimental Community Forensics estimates\u2026"));
    // The task is the run's identity too: a run whose task the window no longer holds was
    // cancelled or replaced, and writes nothing.
    auto task = std::make_shared<std::stop_source>();
    // Set before the worker starts, so that its first progress message already finds its own task.
    setCommunityForensicsTask(task);
    QPointer<CommunityForensicsEstimate> weak(this);
    // The loader and the session's id are copied into the closure; the window itself is reached
    // through the weak pointer and the main thread.
    startAtUtilityPriority([weak, task, targets = std::move(targets), sessionID = session()->id(),
                            load = loadCommunityForensicsDetector] {
        const auto progress = [weak, task](std::size_t done, std::size_t total) {
            postToMainThread(weak, [task, done, total](CommunityForensicsEstimate &estimate) {
                // A message can arrive after a cancel; without this test it would overwrite the
                // cancelled text.
                if (estimate.communityForensicsTask() == task)
                    estimate.status().setStatusText(QStringLiteral("Community Forensics: %1 of %2\u2026")
                                                        .arg(qsizetype(done))
                                                        .arg(qsizetype(total)));
            });
        };
        std::vector<CommunityForensicsUpdate> updates =
            runCommunityForensicsEstimates(targets, load, task->get_token(), progress);
        std::unordered_map<Uuid, QString> fingerprints;
        // A stopped run skips the second hashing. Its updates are still posted, and the task test
        // on the main thread drops them.
        if (!task->stop_requested())
            fingerprints = currentFingerprints(updates);
        postToMainThread(weak,
                         [task, sessionID, updates = std::move(updates),
                          fingerprints = std::move(fingerprints)](CommunityForensicsEstimate &estimate) {
                             // Checked once the files were hashed again, right before anything is written.
                             if (estimate.communityForensicsTask() != task)
                                 return;
                             // The window shows another catalog now, so nothing is written. The
                             // task is still the window's, so the run must be ended or the working
                             // state would stay on.
                             if (!estimate.session() || estimate.session()->id() != sessionID) {
                                 estimate.endRun();
                                 return;
                             }
                             estimate.status().setStatusText(
                                 applyCommunityForensicsUpdates(estimate.context(), updates, fingerprints));
                             estimate.endRun();
                         });
    });
}

// Does not wait for the worker. Letting go of the task at once makes the run's later messages fail
// their identity test, even while it finishes its current file.
void CommunityForensicsEstimate::cancelCommunityForensicsEstimate()
{
    if (communityForensicsTask_) {
        communityForensicsTask_->request_stop();
        setCommunityForensicsTask(nullptr);
    }
    status().setIsWorking(false);
    status().setStatusText(QStringLiteral("Community Forensics estimate cancelled."));
}

bool CommunityForensicsEstimate::canEstimateAIOrigin() const
{
    return isCommunityForensicsModelAvailable() && session() && !session()->items().empty() &&
           !status().isWorking() && !communityForensicsTask_;
}

// Announces the change before the member is assigned, so during willChange the old task is still
// in place.
void CommunityForensicsEstimate::setCommunityForensicsTask(std::shared_ptr<std::stop_source> task)
{
    willChange();
    communityForensicsTask_ = std::move(task);
}

// Clears both things canEstimateAIOrigin looks at, the working state and the task, so the command
// can become available again.
void CommunityForensicsEstimate::endRun()
{
    status().setIsWorking(false);
    setCommunityForensicsTask(nullptr);
}

} // namespace pondlark
