// The window's background builds: catalog previews with their replacement, draining and summary,
// the two rebuild commands, and the export of a sidebar context.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "document/CatalogDocumentControllerSaveTexts.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "import/ImportStageLog.h"
#include "import/IndexingPerformance.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;

// Visible progress is redrawn at most this often, plus the final report.
constexpr auto previewProgressInterval = std::chrono::milliseconds(250);

// The runner startPreviewBuild falls back on when no previewBuildRunner_ is set. It only binds the
// standard services, so it must keep the parameter list of PreviewBuildRunner, and it blocks its
// thread until the build ends.
ThumbnailPreviewBuildResult runStandardPreviewBuild(const std::vector<BrowserItem> &items, int pixelSize,
                                                    int workerCount, QThread::Priority priority, std::stop_token stop,
                                                    const ThumbnailPreviewBuilder::Progress &progress)
{
    return ThumbnailPreviewBuilder::build(items, pixelSize, workerCount, priority, std::move(stop),
                                          ThumbnailPreviewServices::standard(), progress);
}

} // namespace

// Decides how an item may enter a preview build, and returns a copy because the builder works away
// from the session. An item with a catalog thumbnail is accepted in any case. One without needs a
// file URL and a recorded status of available, otherwise the result is empty.
std::optional<BrowserItem> CatalogDocumentSaving::previewBuildCandidate(const BrowserItem &item) const
{
    if (item.thumbnailData || item.thumbnailFileURL) {
        if (browser_.scans().originalFileIsReachable(item))
            return item;
        // Its catalog thumbnail still gets a preview, but nothing may go looking for the original.
        BrowserItem offline = item;
        // Only the copy is marked offline; the session's item keeps the status it had.
        offline.originalStatus = BrowserItemOriginalStatus::offline;
        return offline;
    }
    if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available)
        return item;
    return std::nullopt;
}

// Replaces the running preview build with one for these items. Filtering, progress state and
// settings are handled here, then a pool task works on copies and reports back under the build's
// ID. With showsProgress false the build runs without progress reports or a closing summary, but
// its log lines and its record of missing originals stay.
void CatalogDocumentSaving::startPreviewBuild(const std::vector<BrowserItem> &items, bool showsProgress)
{
    auto candidates = std::make_shared<std::vector<BrowserItem>>();
    candidates->reserve(items.size());
    for (const BrowserItem &item : items) {
        // With neither a catalog thumbnail nor its original at hand, an item has nothing to build
        // from: a build of only such items would report them all skipped.
        if (!item.thumbnailData && !item.thumbnailFileURL && !browser_.scans().originalFileIsReachable(item))
            continue;
        if (auto candidate = previewBuildCandidate(item))
            candidates->push_back(std::move(*candidate));
    }
    // Returning before the stop below means that a call with nothing to build leaves a running
    // build alone.
    if (candidates->empty())
        return;
    // Must come before the new ID is stored: stopping moves the old ID to the draining set and
    // resets previewBuildID_, which would otherwise wipe out the new build's ID.
    stopPreviewBuild(true);

    const Uuid buildID = Uuid::random();
    // Reports posted from the pool carry this ID, and a report whose ID no longer matches the
    // member is ignored. That is how late messages of a replaced build are kept off the screen.
    previewBuildID_ = buildID;
    const IndexingPerformance performance = IndexingPerformances::current();
    const int workers = IndexingPerformances::workerCount(performance);
    const QString catalogName = currentCatalogName();
    const auto total = std::int64_t(candidates->size());
    appendIndexingLog(importStageStartLine(QStringLiteral("previews"), catalogName, total, workers,
                                           IndexingPerformances::rawValue(performance)));
    const Clock::time_point startedAt = Clock::now();
    previewBuildStartedAt_ = startedAt;
    // The progress is published state: the status bar and the toolbar read it on a change.
    Q_EMIT owner_.objectWillChange();
    if (showsProgress) {
        previewBuildProgressText_ = indexingProgressText(QStringLiteral("Building Previews"), 0, total, startedAt);
        previewBuildProgressFraction_ = 0.0;
    } else {
        previewBuildProgressText_.reset();
        previewBuildProgressFraction_.reset();
    }
    // Resets the throttle, so the first report is not measured against the last redraw of an
    // earlier build.
    lastPreviewProgressUIUpdate_ = {};
    const int pixelSize = thumbnailPixelSizeBucket(
        previewBuildPointSize(UserDefaults::shared().stringValue(QStringLiteral("thumbnailSize"))));
    const QThread::Priority priority = IndexingPerformances::taskPriority(performance);

    auto stop = std::make_shared<std::stop_source>();
    previewBuildStop_ = stop;
    // The full input is kept beside the candidates, because some candidates are copies marked
    // offline. finishPreviewBuild looks up missing originals here and so hands the session the
    // items as they were passed in.
    auto inputItems = std::make_shared<std::vector<BrowserItem>>(items);
    const PreviewBuildRunner runner = previewBuildRunner_ ? previewBuildRunner_ : runStandardPreviewBuild;
    QPointer<CatalogDocumentSaving> weak(this);
    // The task captures locals by value and reaches the controller only through the weak pointer,
    // so it can outlast the window. Its shared pointer also keeps the stop source alive after
    // stopPreviewBuild has reset the member.
    startOnPool(*QThreadPool::globalInstance(), [=] {
        ThumbnailPreviewBuilder::Progress progress;
        if (showsProgress)
            progress = [weak, buildID](std::int64_t processed, std::int64_t all, std::int64_t, std::int64_t) {
                postToMainThread(weak, [buildID, processed, all](CatalogDocumentSaving &controller) {
                    controller.reportPreviewBuildProgress(buildID, processed, all);
                });
            };
        const ThumbnailPreviewBuildResult result =
            runner(*candidates, pixelSize, workers, priority, stop->get_token(), progress);
        appendIndexingLog(importStageEndLine(QStringLiteral("previews"), catalogName,
                                             secondsSince(startedAt),
                                             result.totalItems, workers, result.readyItems, result.reusedItems,
                                             result.failedItems, result.wasCancelled));
        // Posted for cancelled builds as well, since this call is what takes a replaced build's ID
        // out of the draining set.
        postToMainThread(weak,
                         [buildID, inputItems, result, showsProgress](CatalogDocumentSaving &controller) {
                             controller.finishPreviewBuild(buildID, *inputItems, result, showsProgress);
                         });
    });
}

// Publishes the progress of the current build, at most once per previewProgressInterval. For
// example, a report 100 ms after the last redraw is dropped while 30 of 120 items are done, but
// the report for 120 of 120 passes whatever the time.
void CatalogDocumentSaving::reportPreviewBuildProgress(const Uuid &buildID, std::int64_t processed,
                                                           std::int64_t total)
{
    if (previewBuildID_ != buildID)
        return;
    const auto now = Clock::now();
    if (processed < total && now - lastPreviewProgressUIUpdate_ < previewProgressInterval)
        return;
    lastPreviewProgressUIUpdate_ = now;
    Q_EMIT owner_.objectWillChange();
    previewBuildProgressText_ =
        indexingProgressText(QStringLiteral("Building Previews"), processed, total, previewBuildStartedAt_, now);
    // 30 of 120 gives 0.25. A total below one gives no fraction, which avoids a division by zero.
    previewBuildProgressFraction_ =
        total < 1 ? std::nullopt : std::optional<double>(double(processed) / double(total));
}

// Closes a build on the main thread: clears its progress state, records originals found missing,
// and shows the summary if the build displayed progress and was not cancelled.
void CatalogDocumentSaving::finishPreviewBuild(const Uuid &buildID,
                                               const std::vector<BrowserItem> &inputItems,
                                               const ThumbnailPreviewBuildResult &result, bool showsProgress)
{
    // Comes before the ID check because a stopped build is no longer the current one: its ID would
    // otherwise stay in the draining set for good.
    drainingPreviewBuildIDs_.erase(buildID);
    if (previewBuildID_ != buildID)
        return;
    Q_EMIT owner_.objectWillChange();
    previewBuildStop_.reset();
    previewBuildID_.reset();
    previewBuildProgressText_.reset();
    previewBuildProgressFraction_.reset();
    std::vector<BrowserItem> missing;
    for (const BrowserItem &item : inputItems) {
        if (result.missingOriginalFileItemIDs.count(item.id) > 0)
            missing.push_back(item);
    }
    session()->recordMissingOriginals(missing);
    // Other work that owns the status keeps its text.
    if (showsProgress && !result.wasCancelled && !status_.isWorking())
        status_.setStatusText(previewBuildSummaryText(result));
}

// Asks the current build to stop without waiting for it. Its ID stays in drainingPreviewBuildIDs_
// until finishPreviewBuild arrives. With clearProgress false the last text and fraction stay as
// they are.
void CatalogDocumentSaving::stopPreviewBuild(bool clearProgress)
{
    if (previewBuildStop_ && previewBuildID_)
        drainingPreviewBuildIDs_.insert(*previewBuildID_);
    if (previewBuildStop_)
        previewBuildStop_->request_stop();
    // Announced before the members change, and only if there is a build to drop or a text to
    // clear, so a needless stop causes no redraw.
    if (previewBuildStop_ || (clearProgress && previewBuildProgressText_))
        Q_EMIT owner_.objectWillChange();
    previewBuildStop_.reset();
    previewBuildID_.reset();
    if (clearProgress) {
        previewBuildProgressText_.reset();
        previewBuildProgressFraction_.reset();
    }
}

// Has no build of its own: after the refusals it saves the catalog with the thumbnail flag set. A
// running save is refused first, then other work, then an empty catalog, and each refusal returns
// before anything is written.
void CatalogDocumentSaving::rebuildThumbnailCache()
{
    const CatalogDocumentSession &current = *session();
    if (refusesWhileSaving(QStringLiteral("rebuilding the thumbnail cache")))
        return;
    if (status_.isWorking()) {
        status_.setStatusText(
            QStringLiteral("Wait for the current operation to finish before rebuilding the thumbnail cache"));
        return;
    }
    if (current.items().empty()) {
        status_.setStatusText(QStringLiteral("Open or import media before building the thumbnail cache"));
        return;
    }
    // Save As keeps the flag: a catalog without a package gets one with its thumbnails rebuilt.
    if (!isPackageURL(current.savedCatalogURL()))
        saveAsAfterRefusals({}, true, false);
    else
        saveCatalogPackage(*current.savedCatalogURL(), true, false);
}

// The twin of rebuildThumbnailCache with the two flags swapped, false and true, so the save
// rebuilds presentation assets instead of thumbnails. It has one more condition: at least one
// saved presentation must exist.
void CatalogDocumentSaving::rebuildPresentationAssets()
{
    const CatalogDocumentSession &current = *session();
    if (refusesWhileSaving(QStringLiteral("rebuilding presentation assets")))
        return;
    if (status_.isWorking()) {
        status_.setStatusText(
            QStringLiteral("Wait for the current operation to finish before rebuilding presentation assets"));
        return;
    }
    if (current.items().empty()) {
        status_.setStatusText(QStringLiteral("Open or import media before rebuilding presentation assets"));
        return;
    }
    if (current.savedSlideshows().empty()) {
        status_.setStatusText(QStringLiteral("Create a saved presentation before rebuilding presentation assets"));
        return;
    }
    if (!isPackageURL(current.savedCatalogURL()))
        saveAsAfterRefusals({}, false, true);
    else
        saveCatalogPackage(*current.savedCatalogURL(), false, true);
}

// Offers one export source for the sidebar row the menu was opened on, which need not be the
// active view. A pending Smart Set evaluation is refused with a message, a running save silently.
void CatalogDocumentSaving::exportCollectionFromContext(const SidebarFacet &facet)
{
    if (browser_.smartEvaluationPending()) {
        status_.setStatusText(QStringLiteral("Wait for Smart Set evaluation before exporting"));
        return;
    }
    std::vector<BrowserItem> items = contextExportItems(facet);
    // The IDs are gathered before the items are moved into the source, as the presentations are
    // trimmed to exactly these items.
    std::unordered_set<Uuid> itemIDs;
    for (const BrowserItem &item : items)
        itemIDs.insert(item.id);
    auto [presentations, unresolved] = contextExportPresentations(facet, itemIDs);
    const QString title = currentViewTitle(facet);
    if (isSavingCatalog_)
        return;
    CollectionExportSource source;
    source.id = QStringLiteral("context");
    source.name = title;
    source.items = std::move(items);
    source.presentations = std::move(presentations);
    // Counts the presentation entries that were dropped because their item is not part of this
    // export.
    source.unresolvedEntryCount = unresolved;
    if (collectionExportPresenter_)
        collectionExportPresenter_({std::move(source)});
}

} // namespace pondlark
