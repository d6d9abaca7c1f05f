// Save and Save As of the window's catalog: the refusals, the save panel, the package and legacy
// JSON writes in the background, and their endings on the main thread.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/SmartCatalogSetEvaluator.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "diagnostics/MainStallMeter.h"
#include "document/CatalogDocumentControllerSaveTexts.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/RecentCatalogStore.h"
#include "import/IndexingPerformance.h"
#include "items/FolderPaths.h"
#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogWriter.h"
#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/SavePanel.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"
#include "presentations/PresentationRecordConversions.h"

#include <QFileInfo>
#include <QThreadPool>

#include <filesystem>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;

// The settings, presentations and grants as every save writes them.
void normalizeForSave(PondlarkCatalogDocument &content)
{
    // Works in place on the save's own copy, so the session keeps its settings, presentations and
    // grants as they were.
    content.slideshowSettings = content.slideshowSettings.normalized();
    for (SavedSlideshow &slideshow : content.savedSlideshows)
        slideshow = slideshow.normalized();
    for (OriginalFolderAccessGrant &grant : content.originalFolderAccessGrants)
        grant.folderPath = standardizedPath(grant.folderPath);
}

// A saved catalog is browsed where its originals are away: Save and Save As make the thumbnail
// of every item whose original is at hand and that no cache holds at the catalog's size, so that
// the package holds a picture of every item it can.
constexpr bool savesMakeMissingThumbnails = true;

QString errorDescription(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

CatalogDocumentSaving::CatalogDocumentSaving(CatalogDocumentController &owner) : CatalogDocumentPart(owner)
{
}

// What a running save carries from beginSave to its ending. It is held by shared pointer because
// the background write and the main thread ending both need it after the command has returned.
struct CatalogDocumentSaving::SaveContext {
    QUrl destination;
    QString catalogName;
    CatalogSaveLifecycle::Ticket ticket;
    Clock::time_point startedAt;
    // This and the mark count below are the session's values at the start of the save. The ending
    // compares them with the session to learn whether something changed meanwhile.
    std::int64_t changeRevision = 0;
    std::int64_t unsavedChangeMarks = 0;
    // Set when beginSave stopped a preview build that was showing progress, so that a failed save
    // or a finished JSON save can start one again.
    bool previewWasRunning = false;
    // JSON saves.
    PondlarkCatalogSnapshot snapshot;
    // Filled for JSON saves, for their closing status text; a package save reports from its write
    // summary instead.
    std::int64_t itemCount = 0;
};

// Turns a save away before anything has started, so there is no state to put back. The completion
// runs right here, before the save command returns.
void CatalogDocumentSaving::refuseSave(const QString &text, const SaveCompletion &completion)
{
    status_.setStatusText(text);
    if (completion)
        completion(false);
}

bool CatalogDocumentSaving::refusesSave(const SaveCompletion &completion)
{
    // Tested before isWorking because a running save sets that too: a second Save would otherwise
    // get the general wait message instead of the name of the catalog being saved.
    if (isSavingCatalog_) {
        refuseSave(QStringLiteral("Already saving ") + currentCatalogName(), completion);
        return true;
    }
    if (status_.isWorking()) {
        refuseSave(QStringLiteral("Wait for the current operation to finish before saving"), completion);
        return true;
    }
    if (!session()->hasContent()) {
        refuseSave(QStringLiteral("Open or import media before saving"), completion);
        return true;
    }
    return false;
}

QString CatalogDocumentSaving::currentCatalogName() const
{
    const auto &saved = session()->savedCatalogURL();
    return saved ? lastPathComponent(*saved) : owner_.catalogDisplayName();
}

void CatalogDocumentSaving::saveCatalog(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    saveAfterRefusals(std::move(completion));
}

// Kept apart from saveCatalog so that the refusals are tested once. A catalog without a saved
// location goes on to the panel of Save As.
void CatalogDocumentSaving::saveAfterRefusals(SaveCompletion completion)
{
    const auto &saved = session()->savedCatalogURL();
    if (!saved) {
        saveAsAfterRefusals(std::move(completion), savesMakeMissingThumbnails);
        return;
    }
    saveTo(*saved, std::move(completion), savesMakeMissingThumbnails, false);
}

void CatalogDocumentSaving::saveCatalogAs(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    saveAsAfterRefusals(std::move(completion), savesMakeMissingThumbnails);
}

void CatalogDocumentSaving::saveAsAfterRefusals(SaveCompletion completion, bool generateMissingThumbnails,
                                                    bool rebuildPresentationAssets)
{
    // An installed presenter replaces the system panel. Either one answers through the callback,
    // which may come long after this method has returned.
    const SavePanelPresenter present = savePanelPresenter_ ? savePanelPresenter_ : presentCatalogSavePanel;
    // The window's part can be destroyed while the panel is open. The callback then finds the
    // pointer null and treats it like a cancelled panel or an empty location: the completion is
    // told false and nothing is written.
    QPointer<CatalogDocumentSaving> weak(this);
    present(owner_.window(), defaultSaveAsName(),
            [weak, completion = std::move(completion), generateMissingThumbnails,
             rebuildPresentationAssets](std::optional<QUrl> url) {
                if (!url || url->isEmpty() || !weak) {
                    if (completion)
                        completion(false);
                    return;
                }
                weak->saveTo(*url, completion, generateMissingThumbnails, rebuildPresentationAssets);
            });
}

// The location alone decides the format. The JSON writer takes neither thumbnails nor presentation
// assets, so both flags end here for a legacy location.
void CatalogDocumentSaving::saveTo(const QUrl &url, SaveCompletion completion, bool generateMissingThumbnails,
                                       bool rebuildPresentationAssets)
{
    if (isLegacyJSONCatalogURL(url))
        saveLegacyJSONCatalog(url, std::move(completion));
    else
        saveCatalogPackage(url, generateMissingThumbnails, rebuildPresentationAssets, std::move(completion));
}

// Looks at the first item alone. If it came from an iView catalog named "Trips.2004.cat",
// completeBaseName cuts at the last dot and the proposal is "Trips.2004.plk"; otherwise it is
// "Pondlark Catalog.plk".
QString CatalogDocumentSaving::defaultSaveAsName() const
{
    QString base = QStringLiteral("Pondlark Catalog");
    const auto &items = session()->items();
    if (!items.empty() && items.front().source.isIViewCatalog() && !items.front().source.name.isEmpty())
        base = QFileInfo(items.front().source.name).completeBaseName();
    return base + QStringLiteral(".plk");
}

// The common start of both kinds of save. A null result means the lifecycle gave no ticket: the
// completion has then been told false already, and the caller must return without touching the
// window's state.
std::shared_ptr<CatalogDocumentSaving::SaveContext>
CatalogDocumentSaving::beginSave(const QUrl &url, SaveCompletion completion)
{
    CatalogDocumentSession &current = *session();
    // Asked for first, so that a refused ticket leaves the generation, the preview build and the
    // status as they were.
    const auto ticket = catalogSaveLifecycle_.begin(current.id(), completion);
    if (!ticket) {
        if (completion)
            completion(false);
        return nullptr;
    }
    auto context = std::make_shared<SaveContext>();
    context->destination = url;
    context->catalogName = lastPathComponent(url);
    context->ticket = *ticket;
    ++catalogSaveGeneration_;
    // Only a build that shows its progress gives way to the save; a silent one runs on.
    if (previewBuildProgressText_) {
        // The flag beside this call is what lets the endings know that a build gave way and should
        // be started again.
        stopPreviewBuild(true);
        context->previewWasRunning = true;
    }
    // From here until an ending or stopSaving resets it, further saves are refused, and so are the
    // commands of other parts that ask refusesWhileSaving.
    isSavingCatalog_ = true;
    status_.setWorkActivityName(QStringLiteral("the save"));
    status_.setIsWorking(true);
    status_.setWorkProgressText(QString());
    status_.setStatusText(QStringLiteral("Saving ") + context->catalogName + QStringLiteral("..."));
    // Read in the same main thread call in which the callers copy the content, so the two numbers
    // describe what is about to be written.
    context->changeRevision = current.changeRevision();
    context->unsavedChangeMarks = current.unsavedChangeMarks();
    context->startedAt = Clock::now();
    return context;
}

// Compares with the session as it is now. If the revision was 12 when the save began and an edit
// made it 13 during the write, the answer is true and the catalog stays marked as changed although
// its file was written.
bool CatalogDocumentSaving::hasUnsavedChangesSince(const SaveContext &context) const
{
    // A mark without a new change revision (metadata flushed by an import) counts as well.
    const CatalogDocumentSession &current = *session();
    return current.changeRevision() != context.changeRevision ||
           current.unsavedChangeMarks() != context.unsavedChangeMarks;
}

// Both checks on what the format can hold come before beginSave, so a refusal neither stops a
// preview build nor marks the window as saving. After them the content is frozen in a snapshot and
// written on the thread pool.
void CatalogDocumentSaving::saveLegacyJSONCatalog(const QUrl &url, SaveCompletion completion)
{
    CatalogDocumentSession &current = *session();
    if (!current.smartSets().empty()) {
        refuseSave(LegacyCatalogWriter::smartSetsRefusalText(), completion);
        return;
    }
    std::vector<SavedBrowserItem> savedItems;
    try {
        savedItems = LegacyCatalogWriter::savedItems(current.items());
    } catch (const LegacyCatalogWriter::WriteError &error) {
        // The completion is still intact here, since it is not moved until beginSave takes it.
        refuseSave(errorDescription(error), completion);
        return;
    }
    const auto context = beginSave(url, std::move(completion));
    if (!context)
        return;

    // A temporary carrier: it lets the JSON save share normalizeForSave with the package save
    // before the values are converted to their snapshot form.
    PondlarkCatalogDocument content;
    content.slideshowSettings = current.slideshowSettings();
    content.savedSlideshows = current.savedSlideshows();
    content.originalFolderAccessGrants = current.originalFolderAccessGrants();
    normalizeForSave(content);
    PondlarkCatalogSnapshot &snapshot = context->snapshot;
    snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
    snapshot.savedAt = catalogNow();
    // Empty at this point, because a catalog with smart sets was refused above.
    snapshot.smartSets = current.smartSets();
    snapshot.slideshowSettings = catalogSlideshowSettings(content.slideshowSettings);
    for (const SavedSlideshow &slideshow : content.savedSlideshows)
        snapshot.savedSlideshows.push_back(catalogSlideshow(slideshow));
    for (const OriginalFolderAccessGrant &grant : content.originalFolderAccessGrants)
        snapshot.originalFolderAccessGrants.push_back(catalogFolderAccessGrant(grant));
    for (const QString &path : collectCatalogSetPaths(current.items(), current.catalogSetLibrary()))
        snapshot.catalogSets.push_back(path.toStdString());
    for (const QString &path : collectCatalogFolderPaths(current.items(), current.catalogFolderLibrary()))
        snapshot.catalogFolders.push_back(path.toStdString());
    snapshot.items = std::move(savedItems);
    // Counted in the snapshot because savedItems has just been moved from.
    context->itemCount = std::int64_t(snapshot.items.size());

    // The lifecycle gets the task before the work is queued, and the writer polls the same task,
    // so a cancellation can reach a write that is under way.
    auto task = std::make_shared<CatalogSaveTask>();
    catalogSaveLifecycle_.attachTask(task, context->ticket);
    QPointer<CatalogDocumentSaving> weak(this);
    // The worker touches the context and the task but not the session or the status, which belong
    // to the main thread. The snapshot must not be changed once this has been queued.
    startOnPool(*QThreadPool::globalInstance(), [weak, context, task] {
        // The resolved location is where the bytes go. The chosen one stays in the context for the
        // messages, the session and the recent catalogs.
        const QUrl resolved = RecentCatalogStore::resolvedURL(context->destination);
        std::optional<std::int64_t> byteCount;
        QString failure;
        {
            // Access lasts until the enclosing braces close, which covers the whole write and
            // gives it up before the result is posted.
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            try {
                byteCount = LegacyCatalogWriter::write(context->snapshot, resolved,
                                                       [task] { return task->isCancelled(); });
            } catch (const std::exception &error) {
                // An exception must not escape into the thread pool. It travels on as text, and
                // the byte count left without a value marks the save as failed.
                failure = errorDescription(error);
            }
        }
        postToMainThread(weak, [context, byteCount, failure](CatalogDocumentSaving &controller) {
            if (!byteCount) {
                controller.endFailedSave(context->ticket, context->destination, failure, context->previewWasRunning);
                return;
            }
            // Ending through the ticket keeps the late result of a stopped save from changing the
            // window. The closure's answer is the one meant for the save's completion.
            controller.catalogSaveLifecycle_.end(context->ticket, controller.session()->id(),
                                                 [&] { return controller.completeSave(*context, *byteCount); });
        });
    });
}

bool CatalogDocumentSaving::completeSave(const SaveContext &context, std::int64_t byteCount)
{
    // This copy of the pointer keeps the session alive through the signal sent below, whatever its
    // receivers do with the window's document.
    const std::shared_ptr<CatalogDocumentSession> current = session();
    current->setSavedCatalogURL(context.destination);
    CatalogDocumentSessionRegistry::shared().registerSession(current, context.destination);
    // Not simply false: edits made during the write are missing from the file. The status text and
    // the returned value both follow this flag.
    current->setHasUnsavedChanges(hasUnsavedChangesSince(context));
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    // The path is filled in last, so a folder name containing something like %1 is not taken for a
    // place marker.
    QString text = QStringLiteral("Saved %1 items (%2 bytes) to %3")
                       .arg(context.itemCount)
                       .arg(byteCount)
                       .arg(context.destination.toLocalFile());
    if (current->hasUnsavedChanges())
        text += QStringLiteral("; newer unsaved changes remain");
    status_.setStatusText(text);
    finishSaveFollowUps(context.destination);
    if (context.previewWasRunning && !current->items().empty())
        startPreviewBuild(current->items(), false);
    return !current->hasUnsavedChanges();
}

// Gathers everything the write needs on the main thread, then hands it over with three steps to be
// called back: progress, the preparation of the patch for the session, and the result.
void CatalogDocumentSaving::saveCatalogPackage(const QUrl &url, bool generateMissingThumbnails,
                                                   bool rebuildPresentationAssets, SaveCompletion completion)
{
    const auto context = beginSave(url, std::move(completion));
    if (!context)
        return;
    CatalogDocumentSession &current = *session();
    CatalogPackageSave save;
    PondlarkCatalogDocument &content = save.content;
    content.catalogSetPaths = current.catalogSetLibrary();
    content.smartSets = current.smartSets();
    content.catalogFolderPaths = current.catalogFolderLibrary();
    content.slideshowSettings = current.slideshowSettings();
    content.savedSlideshows = current.savedSlideshows();
    content.originalFolderAccessGrants = current.originalFolderAccessGrants();
    normalizeForSave(content);
    // Must come before the items are copied below, or the package would miss this metadata. The
    // signal is sent just when the overlay changed something, so views are not refreshed for
    // nothing.
    if (current.applyMetadataOverlay() > 0)
        Q_EMIT current.itemsDidCommit();
    content.items = current.items();

    const IndexingPerformance performance = IndexingPerformances::current();
    PondlarkCatalogStore::PackageSaveOptions &options = save.options;
    options.workerCount = IndexingPerformances::workerCount(performance);
    options.generateMissingThumbnails = generateMissingThumbnails;
    options.forceRebuildPresentationAssets = rebuildPresentationAssets;
    // The rows kept from the last save or opening at this same location; completePackageSave
    // replaces them with the rows of this one.
    options.previousRows = current.storedRows(url);
    save.packageURL = RecentCatalogStore::resolvedURL(url);
    save.catalogName = context->catalogName;
    save.startLogLine = saveStartLogLine(context->catalogName, std::int64_t(content.items.size()),
                                         options.workerCount, performance);
    save.startedAt = context->startedAt;
    // A function rather than a value, so that the answer is the session in the window at the time
    // of asking, which may differ from the one the save began with.
    save.currentSessionID = [this] { return session()->id(); };
    save.progress = [this, catalogName = context->catalogName](const PondlarkCatalogWriteProgress &progress) {
        const QString text = saveProgressText(progress, catalogName);
        status_.setWorkProgressText(text);
        status_.setStatusText(text);
    };
    // Empty until the write has a summary to prepare from. It is shared because one callback fills
    // it and another takes the patch out.
    auto prepared = std::make_shared<std::optional<PreparedSavePatch>>();
    // Works in two stages. This outer function reads the session and the browser, so it belongs on
    // the main thread; the function it returns uses nothing but the captured base and the summary,
    // and can therefore run elsewhere.
    save.prepareOffMainThread = [this, prepared] {
        auto base = std::make_shared<SavePatchBase>(captureSavePatchBase(*session(), browser_));
        return [base, prepared](const PondlarkCatalogWriteSummary &summary) {
            // Moves the base out, so the returned function is good for one call.
            prepared->emplace(prepareSavePatch(std::move(*base), summary));
        };
    };
    save.handleResult = [this, context, prepared](CatalogSaveOutcome &outcome) {
        // No summary means that the write failed or was cancelled. Without a description of its
        // own, the failure is reported with the text of a cancellation.
        if (!outcome.summary)
            return failSave(context->destination,
                            outcome.errorDescription.value_or(QString::fromUtf8(CancellationError().what())),
                            context->previewWasRunning);
        // Needs the patch to have been prepared from this summary beforehand: the first star
        // follows the shared pointer, the second opens the optional.
        return completePackageSave(std::move(**prepared), *outcome.summary, *context);
    };
    runCatalogPackageSave(catalogSaveLifecycle_, this, context->ticket, std::move(save));
}

// Runs on the main thread once the package is written: the session first takes in the patch,
// location and rows, then the window leaves its saving state, and last come the follow-ups and
// previews.
bool CatalogDocumentSaving::completePackageSave(PreparedSavePatch patch,
                                                    const PondlarkCatalogWriteSummary &summary,
                                                    const SaveContext &context)
{
    const auto start = Clock::now();
    const std::shared_ptr<CatalogDocumentSession> current = session();
    const std::optional<std::vector<BrowserItem>> missingPreviews =
        installSavePatch(std::move(patch), summary, *current, browser_);
    current->setSavedCatalogURL(context.destination);
    // Stored with their location, so that the next save there can pass them on as its previous
    // rows.
    current->setStoredRows(context.destination, summary.rows);
    CatalogDocumentSessionRegistry::shared().registerSession(current, context.destination);
    // Gives the opening part the database's stamp as this save left it. A location that is not a
    // local file has no path to read one from.
    if (context.destination.isLocalFile())
        owner_.opening().setLastKnownCatalogStamp(CatalogFileStamp::ofDatabase(
            std::filesystem::path(context.destination.toLocalFile().toStdString())));
    current->setHasUnsavedChanges(hasUnsavedChangesSince(context));
    // Cleared before the follow-ups, so that receivers of catalogSaved no longer find the window
    // saving.
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(packageSaveSummaryText(summary, context.destination.toLocalFile(),
                                                 current->hasUnsavedChanges()));
    finishSaveFollowUps(context.destination);
    // No value and an empty list differ here: without a value the session's items are searched for
    // missing previews, while an empty list means none are missing and starts no build.
    startPreviewBuildForMissingPreviews(missingPreviews ? *missingPreviews
                                                        : itemsNeedingCatalogPreview(current->items()));
    // Read after the follow-ups, so a change that a receiver of catalogSaved marked in the session
    // counts as unsaved in the answer.
    const bool saved = !current->hasUnsavedChanges();

    // Taken before the logging below, which is thus not part of the measured time. The log shows
    // whole milliseconds: 41.7 appears as 42.
    const double mainMilliseconds = millisecondsSince(start);
    MainStallMeter::shared().record(QStringLiteral("save.finish"), mainMilliseconds);
    appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=finish main=%1ms").arg(mainMilliseconds, 0, 'f', 0));
    MainStallMeter::shared().takeSummary(QStringLiteral("save"));
    return saved;
}

// Called by both successful endings after the session has its new location and flag, so receivers
// see the finished state. A failed save does not come here.
void CatalogDocumentSaving::finishSaveFollowUps(const QUrl &url)
{
    RecentCatalogStore::recordCatalogURL(url);
    // The mailing-list offer follows a save: the window's controllers connect it.
    Q_EMIT owner_.catalogSaved(url);
}

void CatalogDocumentSaving::startPreviewBuildForMissingPreviews(const std::vector<BrowserItem> &items)
{
    if (!items.empty())
        startPreviewBuild(items, false);
}

// The failure path of the JSON save, which passes through the ticket like its success. A package
// save calls failSave from its own result step instead.
void CatalogDocumentSaving::endFailedSave(const CatalogSaveLifecycle::Ticket &ticket, const QUrl &url,
                                              const QString &description, bool previewWasRunning)
{
    catalogSaveLifecycle_.end(ticket, session()->id(),
                              [&] { return failSave(url, description, previewWasRunning); });
}

// Leaves the saved location, the stored rows and the unsaved mark alone, so the catalog still
// counts as changed and can be saved again. The constant false is the answer for the completion.
bool CatalogDocumentSaving::failSave(const QUrl &url, const QString &description, bool previewWasRunning)
{
    status_.setIsWorking(false);
    isSavingCatalog_ = false;
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Could not save ") + lastPathComponent(url) + QStringLiteral(": ") +
                          description);
    // Builds from the items the session has now, not from those it had when the save began.
    if (previewWasRunning && !session()->items().empty())
        startPreviewBuild(session()->items(), false);
    return false;
}

// Resets the window itself because the stopped save will not do so later. The lifecycle is stopped
// last, so whatever that call sets off finds the window no longer saving.
void CatalogDocumentSaving::stopSaving()
{
    if (!catalogSaveLifecycle_.isRunning())
        return;
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Stopped saving in this window"));
    catalogSaveLifecycle_.stop();
}

} // namespace pondlark
