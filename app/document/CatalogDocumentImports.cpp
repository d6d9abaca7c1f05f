// Every import of the window enters here: the request is checked, made into one job of the
// process-wide queue, where a catalog runs one import at a time, and started or reported waiting.
// Also the window's stop of its imports.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "import/ImportSessionQueue.h"
#include "items/ColorLabel.h"
#include "items/FolderPaths.h"

#include <QFileInfo>

#include <vector>

namespace pondlark {

namespace {

// Shared by both branches of stopImports, so the wording is the same whether or not the import
// held the busy status.
QString importStoppedText()
{
    return QStringLiteral("Import stopped; items already added are kept");
}

} // namespace

CatalogDocumentImports::CatalogDocumentImports(CatalogDocumentController &owner) : CatalogDocumentPart(owner)
{
}

CatalogDocumentImports::~CatalogDocumentImports() = default;

// The window as its import runs see it.
struct CatalogDocumentImports::ImportHost final : ImportRunHost {
    explicit ImportHost(CatalogDocumentImports &controller)
        : controller(controller), driver(std::make_unique<ImportRunDriver>(*this))
    {
    }

    // A window that goes away while its imports run passes their lanes on: nothing of this window
    // will ever finish them, and another window of the same catalog would wait behind them.
    ~ImportHost() override
    {
        // The driver goes first. The cancel closures of the queued jobs hold it through a
        // QPointer, which is null from here on, so cancelling below cannot reach a driver that is
        // being destroyed.
        driver.reset();
        ImportSessionQueue &queue = ImportSessionQueue::shared();
        const Uuid owner = controller.importQueueOwnerID_;
        queue.cancelJobs(owner);
        // The ids are gathered before any job is finished, so that finish is not called on the
        // queue while this loop still walks its lanes. Jobs of other owners are left alone.
        std::vector<Uuid> active;
        for (const auto &[sessionID, lane] : queue.lanes()) {
            if (lane.active && lane.active->ownerID == owner)
                active.push_back(lane.active->id);
        }
        for (const Uuid &jobID : active)
            queue.finish(jobID);
    }

    WindowStatusModel &status() override { return controller.status_; }
    Uuid currentSessionID() const override { return controller.session()->id(); }
    std::optional<QUrl> savedCatalogURL() const override { return controller.session()->savedCatalogURL(); }
    std::vector<BrowserItem> currentItems() const override { return controller.session()->items(); }
    QString catalogDisplayName() const override
    {
        const auto &saved = controller.session()->savedCatalogURL();
        return saved ? QFileInfo(saved->path()).fileName() : QStringLiteral("Untitled Catalog");
    }
    bool hasPreviewBuild() const override { return controller.owner_.saving().previewBuildID().has_value(); }
    void addCatalogSetLibraryPath(const QString &path) override { controller.addImportCatalogSetLibraryPath(path); }
    // An installed runner replaces the window's own import stages entirely. The values and the
    // done callback are moved into whichever of the two runs.
    void runProgressiveImport(ImportRunValues values, std::function<void()> done) override
    {
        if (controller.progressiveImportRunner_)
            controller.progressiveImportRunner_(std::move(values), std::move(done));
        else
            controller.runImportStages(std::move(values), std::move(done));
    }
    // Counterpart of startMediaImport: the id leaves the window's set, then the queue is told that
    // the job is over.
    void finishQueuedJob(const Uuid &jobID) override
    {
        controller.mediaImportTasks_.erase(jobID);
        ImportSessionQueue::shared().finish(jobID);
    }

    // Declared before the driver because members are initialised in this order: the driver's
    // constructor receives this host, whose controller reference is then already bound.
    CatalogDocumentImports &controller;
    std::unique_ptr<ImportRunDriver> driver;
};

// Turns one request into a queue job. The session id is taken now, at the request, while the work
// itself starts only when the queue calls the job's start closure.
void CatalogDocumentImports::importMedia(const QList<QUrl> &urls, std::optional<QString> targetSetPath,
                                            std::optional<QString> labelText, ImportCompletion completion)
{
    // An empty list ends here with a hint in the status: no signal is sent, no job is made and the
    // completion is not called.
    if (urls.isEmpty()) {
        status_.setStatusText(QStringLiteral("Drop media, vector artwork, or folder files to import"));
        return;
    }
    // A label of blanks counts as no label, so no colour is looked up for it either: "  Red "
    // becomes "Red", while "   " becomes none.
    if (labelText) {
        *labelText = labelText->trimmed();
        if (labelText->isEmpty())
            labelText.reset();
    }
    Q_EMIT owner_.mediaImportRequested(urls);
    // Made at the first import and reused by later ones, so all jobs of this window share one
    // driver.
    if (!importHost_)
        importHost_ = std::make_shared<ImportHost>(*this);

    ImportRunArguments arguments;
    arguments.urls = urls;
    arguments.targetSetPath = targetSetPath ? normalizedCatalogSetPath(*targetSetPath) : std::nullopt;
    arguments.labelText = labelText;
    arguments.colorLabel = labelText ? colorLabelFromLabelText(*labelText) : std::nullopt;
    arguments.completion = std::move(completion);
    arguments.sessionID = session()->id();
    arguments.jobID = Uuid::random();
    // One cancellation object is shared by the run, which asks it through isStopped, and by the
    // queue's job, so a stop marked on it is seen by the run.
    auto cancellation = std::make_shared<ImportCancellation>();
    arguments.isStopped = [cancellation] { return cancellation->isStopped(); };

    const Uuid jobID = arguments.jobID;
    const Uuid sessionID = arguments.sessionID;
    // The queue is process-wide and its closures can outlive this window, so they hold it weakly
    // and do nothing once it is gone.
    QPointer<CatalogDocumentImports> weak(this);
    ImportSessionQueue &queue = ImportSessionQueue::shared();
    // The job carries the session it was requested for and a closure that answers the window's
    // session at the time of asking. The two differ once the window has moved to another catalog,
    // and the closure answers none after the window is gone.
    ImportSessionQueue::Job job = queue.makeJob(
        jobID, importQueueOwnerID_, sessionID,
        [weak]() -> std::optional<Uuid> { return weak ? std::optional<Uuid>(weak->session()->id()) : std::nullopt; },
        [weak, arguments] {
            if (weak)
                weak->startMediaImport(arguments);
        },
        cancellation,
        // The driver alone: a window going away cancels its jobs while it is being taken apart.
        [driver = QPointer(importHost_->driver.get()), jobID] {
            ImportRunDriver::cancelMediaImportTasks({}, driver, jobID);
        });
    queue.enqueue(std::move(job), sessionID, [weak](const QString &text) {
        if (weak)
            weak->status_.setStatusText(text);
    });
}

// Null until the first import with a non-empty list has created the host.
ImportRunDriver *CatalogDocumentImports::importRunDriver() const
{
    return importHost_ ? importHost_->driver.get() : nullptr;
}

void CatalogDocumentImports::startMediaImport(ImportRunArguments arguments)
{
    // The id is recorded before the driver starts, so that a run ending at once finds it to erase
    // in finishQueuedJob. The host exists by now, as importMedia creates it before making a job.
    mediaImportTasks_.insert(arguments.jobID);
    importHost_->driver->startMediaImport(std::move(arguments));
}

void CatalogDocumentImports::stopImports()
{
    // Comes before the host check, so the queue is told to cancel this owner's jobs in every case.
    ImportSessionQueue::shared().cancelJobs(importQueueOwnerID_);
    if (!importHost_)
        return;
    ImportRunDriver &driver = *importHost_->driver;
    if (driver.importPreparationOwnerID()) {
        const bool previewBuildRuns = importHost_->hasPreviewBuild();
        // What is cleared depends on who holds the status. An import that owns it takes down the
        // working flag, the progress text and the fraction. Otherwise the fraction and text change
        // only if nothing else is working and no preview build runs; if something does, its
        // display stays as it is.
        if (driver.importOwnsBusyStatus()) {
            status_.setIsWorking(false);
            status_.setWorkProgressText(std::nullopt);
            status_.setProgressFraction(std::nullopt);
            status_.setStatusText(importStoppedText());
        } else if (!status_.isWorking() && !previewBuildRuns) {
            status_.setProgressFraction(std::nullopt);
            status_.setStatusText(importStoppedText());
        }
        // A running preview build keeps its own progress text through the stop.
        if (!previewBuildRuns)
            owner_.saving().setPreviewBuildProgressText(std::nullopt);
    }
    // The stopped run's end must not clear a busy status that is no longer its own.
    driver.setImportOwnsBusyStatus(false);
}

} // namespace pondlark
