// Opening a package in this window: the request and its ticket, the opening state the window
// shows, the package read and prepared in the background, and the installation of what was read.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "catalog/PondlarkCatalogStore.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "diagnostics/MainStallMeter.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogOpenFailureAlert.h"
#include "document/CatalogOpenSummary.h"
#include "document/RecentCatalogStore.h"
#include "items/FolderPaths.h"
#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogWriter.h"
#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;
using Ticket = CatalogOpenRequestGate::Ticket;

// Set as the activity name when a package open starts and compared in stopOpening(), which resets
// the status only while it still carries this name.
const QString catalogOpeningActivity = QStringLiteral("catalog opening");

// Whole milliseconds for the log: 12.6 becomes "13ms".
QString ms(double milliseconds)
{
    return QString::number(milliseconds, 'f', 0) + QStringLiteral("ms");
}

void logOpeningStateLine(const char *event, const CatalogOpeningState &state)
{
    // Measured on the wall clock, which can be set back during an open; two seconds back would
    // give -2000, logged as 0.
    const auto elapsed = std::max<qint64>(0, state.startedAt.msecsTo(QDateTime::currentDateTime()));
    appendIndexingLog(QStringLiteral("CATALOG-OPEN STATE ") + QString::fromLatin1(event) +
                      QStringLiteral(" gen=") + QString::number(state.generation) +
                      QStringLiteral(" elapsed=") + ms(static_cast<double>(elapsed)) +
                      QStringLiteral(" catalog=") + quotedLogValue(state.name));
}

// Runs on the main thread, after everything posted before it.
} // namespace

CatalogDocumentOpening::CatalogDocumentOpening(CatalogDocumentController &owner) : CatalogDocumentPart(owner)
{
    observeApplicationActivation();
}

// The running load holds its own token and a guarded pointer to this object. It may therefore
// outlive it: the stop lets the read end early, and what it still posts finds no receiver.
CatalogDocumentOpening::~CatalogDocumentOpening()
{
    loadStop_.request_stop();
    cancelIViewOpening(std::nullopt);
}

void CatalogDocumentOpening::openCatalog(const QUrl &url)
{
    openInThisWindow(url, false);
}

void CatalogDocumentOpening::openCatalogFromPanel(const QUrl &url)
{
    openInThisWindow(url, true);
}

// The suffix is compared in lower case, so "Trip.PLK" opens as a package. An "ivc" file is
// accepted only when it does not come from the panel; from there it is refused like an unknown
// type.
void CatalogDocumentOpening::openInThisWindow(const QUrl &url, bool fromPanel)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension == QStringLiteral("plk"))
        openCatalogPackage(url);
    else if (isLegacyJSONCatalogURL(url))
        openLegacyJSONCatalog(url);
    else if (extension == QStringLiteral("ivc") && !fromPanel)
        openIViewCatalog(url);
    else
        refuseUnsupportedCatalog(url);
}

void CatalogDocumentOpening::refuseUnsupportedCatalog(const QUrl &url)
{
    // Even a refused request replaces the one before it: invalidating the gate keeps an earlier
    // open that is still reading from installing its catalog after this message.
    catalogOpenGate_.invalidate();
    clearOpeningState();
    status_.setStatusText(QStringLiteral("Could not open ") + lastPathComponent(url) +
                          QStringLiteral(": unsupported catalog file"));
}

// A snapshot of the window's catalog, taken when a ticket is issued and again whenever a phase or
// result arrives. The gate compares the two, so an edit, a save or another session in between can
// be noticed. A catalog that was never saved leaves the URL at its default.
CatalogOpenRequestGate::Context CatalogDocumentOpening::openGateContext() const
{
    const CatalogDocumentSession &current = *session();
    CatalogOpenRequestGate::Context context;
    context.sessionID = current.id();
    if (current.savedCatalogURL())
        context.catalogURL = standardizedFileURL(*current.savedCatalogURL());
    context.changeRevision = current.changeRevision();
    context.itemsRevision = current.itemsRevision();
    context.hasUnsavedChanges = current.hasUnsavedChanges();
    context.saveGeneration = owner_.saving().catalogSaveGeneration();
    context.isSaving = owner_.saving().isSavingCatalog();
    return context;
}

// Every result of a background load passes here on the main thread before it may touch the window.
// On false the caller must drop the result and do nothing more: the log line, the status and the
// end of the opening state have been dealt with here.
bool CatalogDocumentOpening::acceptOpenResult(const Ticket &ticket)
{
    const auto context = openGateContext();
    // The context is read anew here, as the ticket only knows the state at the time of the
    // request.
    if (catalogOpenGate_.isCurrent(ticket, context))
        return true;
    const QString reason =
        catalogOpenGate_.supersedeReason(ticket, context).value_or(QStringLiteral("unknown"));
    const auto elapsed = std::max<qint64>(0, ticket.startedAt.msecsTo(QDateTime::currentDateTime()));
    appendIndexingLog(QStringLiteral("CATALOG-OPEN REJECTED reason=") + reason + QStringLiteral(" elapsed=") +
                      ms(static_cast<double>(elapsed)) + QStringLiteral(" catalog=") +
                      quotedLogValue(lastPathComponent(ticket.targetURL)));
    // A newer open owns the status; only a catalog changed under this open is told here.
    if (ticket.generation == catalogOpenGate_.generation && !ticket.isReload && status_.isWorking()) {
        status_.setIsWorking(false);
        status_.setWorkProgressText(std::nullopt);
        status_.setStatusText(QStringLiteral("Open stopped because the current catalog changed"));
    }
    finishOpeningState(ticket);
    return false;
}

// Copies the tracker's state to the one the window shows, and signals only when they differ. The
// signal goes out before the assignment, so a listener that reads at once still sees the old
// state. A removed state is passed in for the log, since the tracker no longer has it.
void CatalogDocumentOpening::publishOpeningState(std::optional<CatalogOpeningState> removed)
{
    if (openingCatalog_ != openingTracker_.current) {
        Q_EMIT owner_.objectWillChange();
        openingCatalog_ = openingTracker_.current;
    }
    if (removed)
        logOpeningStateLine("end", *removed);
}

void CatalogDocumentOpening::beginOpeningState(const Ticket &ticket)
{
    // A window shows one opening at a time, so an IView opening still under way ends before the
    // new state is set.
    cancelIViewOpening(std::nullopt);
    openingTracker_.begin(ticket.generation, lastPathComponent(ticket.targetURL), ticket.startedAt);
    publishOpeningState(std::nullopt);
    if (openingTracker_.current)
        logOpeningStateLine("begin", *openingTracker_.current);
}

// Phases are posted from the pool and may arrive after the open was stopped or replaced; the gate
// check drops those, so an old load cannot write its phase into the state of a newer one.
void CatalogDocumentOpening::advanceOpeningState(const Ticket &ticket, const QString &phase,
                                                    std::optional<std::int64_t> itemCount)
{
    if (!catalogOpenGate_.isCurrent(ticket, openGateContext()))
        return;
    openingTracker_.advance(ticket.generation, phase, itemCount);
    publishOpeningState(std::nullopt);
}

void CatalogDocumentOpening::finishOpeningState(const Ticket &ticket)
{
    // An open that ended well keeps its window; a failed one has asked by now.
    windowGoesIfOpenFails_ = {};
    cancelIViewOpening(ticket.generation);
    std::optional<CatalogOpeningState> removed;
    // Only the ticket's own state ends. When a late ticket of generation 4 finishes while
    // generation 5 is shown, the newer state stays and no end line is logged.
    if (openingTracker_.current && openingTracker_.current->generation == ticket.generation) {
        removed = openingTracker_.current;
        openingTracker_.finish();
    }
    publishOpeningState(std::move(removed));
}

// Ends whatever opening is shown, no matter which ticket began it; finishOpeningState() is the
// variant bound to one ticket.
void CatalogDocumentOpening::clearOpeningState()
{
    cancelIViewOpening(std::nullopt);
    std::optional<CatalogOpeningState> removed = openingTracker_.current;
    openingTracker_.finish();
    publishOpeningState(std::move(removed));
}

void CatalogDocumentOpening::stopOpening()
{
    if (!openingCatalog_)
        return;
    // A copy, because clearOpeningState() empties openingCatalog_ while the name is still needed
    // for the status text.
    const CatalogOpeningState state = *openingCatalog_;
    appendIndexingLog(QStringLiteral("CATALOG-OPEN CANCEL phase=") + quotedLogValue(state.phase) +
                      QStringLiteral(" catalog=") + quotedLogValue(state.name));
    loadStop_.request_stop();
    // The stop request alone is not enough: a load that has already been read may have its result
    // waiting on the main thread, and the invalidated gate is what turns that away.
    catalogOpenGate_.invalidate();
    clearOpeningState();
    // Another activity may have taken over the status by now; its progress and text are left
    // alone.
    if (status_.workActivityName() == catalogOpeningActivity) {
        status_.setIsWorking(false);
        status_.setWorkProgressText(std::nullopt);
        status_.setProgressFraction(std::nullopt);
        status_.setStatusText(QStringLiteral("Opening ") + state.name +
                              QStringLiteral(" stopped; catalog unchanged"));
    }
}

// A catalog already open in this process is shown by sharing its session instead of reading the
// package again, so both windows work on the same items and unsaved edits. The registry knows it
// by path, as installLoadedCatalog() registers each session it makes.
bool CatalogDocumentOpening::showAlreadyOpenCatalog(const QUrl &url)
{
    auto found = CatalogDocumentSessionRegistry::shared().sessionForPath(url);
    if (!found)
        return false;
    owner_.stopBackgroundWorkForNewCatalog();
    owner_.takeOverSession(found);
    status_.setStatusText(QStringLiteral("Showing already-open catalog ") + url.toLocalFile());
    return true;
}

void CatalogDocumentOpening::openCatalogPackage(const QUrl &url)
{
    // Issued before the check for an already open catalog, so that this request supersedes an
    // earlier open even when nothing has to be read.
    const Ticket ticket = catalogOpenGate_.issue(openGateContext(), url, false);
    if (showAlreadyOpenCatalog(url))
        return;
    beginOpeningState(ticket);
    // A refused or failed open leaves them stopped: they belonged to the catalog being replaced.
    owner_.stopBuildsForAnotherCatalog();

    const QString name = lastPathComponent(url);
    status_.setWorkActivityName(catalogOpeningActivity);
    status_.setIsWorking(true);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Opening ") + name + QStringLiteral("..."));

    auto load = newPackageLoad(ticket);
    appendIndexingLog(QStringLiteral("CATALOG-OPEN START catalog=") + quotedLogValue(name));
    loadPackageInBackground(std::move(load));
}

// Gathers on the main thread what the pool needs, since the browser must not be read from there.
// The load is shared between the pool and the posted calls, which keeps it alive until the last of
// them is done.
std::shared_ptr<CatalogDocumentOpening::PackageLoad>
CatalogDocumentOpening::newPackageLoad(const Ticket &ticket)
{
    auto load = std::make_shared<PackageLoad>();
    load->ticket = ticket;
    load->catalogURL = ticket.targetURL;
    load->startedAt = Clock::now();
    load->sorter.sortKey = browser_.displayed().sortKey();
    load->sorter.sortAscending = browser_.displayed().sortAscending();
    load->sorter.randomSeed = browser_.displayed().randomSortSeed();
    // Remembered so that installLoadedCatalog() can tell whether file sizes reached the browser
    // while the package was being read and sorted.
    load->fileSizeRevision = browser_.scans().originalFileSizeRevision();
    load->collectsReferencesByItemID = static_cast<bool>(operationsReconciliation_);
    // A stop asked for an earlier load stays with that load.
    if (loadStop_.stop_requested())
        loadStop_ = std::stop_source();
    load->stop = loadStop_.get_token();
    return load;
}

// Reads and prepares on the pool, then hands the load to the main thread in one posted call. The
// pool fills document, preparation and timings before that post and does not touch the load
// afterwards, which is why the fields need no lock.
void CatalogDocumentOpening::loadPackageInBackground(std::shared_ptr<PackageLoad> load)
{
    // Stopped only with the open: a result that went stale otherwise fails the acceptance test and
    // is dropped.
    QPointer<CatalogDocumentOpening> weak(this);
    startOnPool(*QThreadPool::globalInstance(), [weak, load] {
        const Ticket ticket = load->ticket;
        // The store's reading threads advance it; it only feeds the log lines.
        auto lastPhase =
            std::make_shared<std::atomic<Clock::rep>>(load->startedAt.time_since_epoch().count());
        // Swaps in the current time and measures from the one it replaces. With phases at 120 ms
        // and 300 ms after the start, the log gets previous=120ms and then previous=180ms.
        const auto sincePhase = [lastPhase] {
            const Clock::time_point previous{
                Clock::duration(lastPhase->exchange(Clock::now().time_since_epoch().count()))};
            return millisecondsSince(previous);
        };
        // A reload's log keeps to its START and END lines.
        const auto logPhase = [&](const QString &phase, std::optional<std::int64_t> count) {
            if (ticket.isReload)
                return;
            // A phase without a count is logged as items=-1, which keeps it apart from a catalog
            // with 0 items.
            appendIndexingLog(QStringLiteral("CATALOG-OPEN PHASE phase=") + quotedLogValue(phase) +
                              QStringLiteral(" previous=") + ms(sincePhase()) + QStringLiteral(" elapsed=") +
                              ms(millisecondsSince(load->startedAt)) + QStringLiteral(" items=") +
                              QString::number(count.value_or(-1)));
        };
        // Captures by value, as the posted call may run after this pool task and its locals are
        // gone.
        const auto post = [weak, ticket](QString phase, std::optional<std::int64_t> count) {
            postToMainThread(weak,
                             [ticket, phase = std::move(phase), count](CatalogDocumentOpening &controller) {
                                 controller.advanceOpeningState(ticket, phase, count);
                             });
        };
        try {
            const QUrl resolved = RecentCatalogStore::resolvedURL(load->catalogURL);
            // Held to the end of the try block, so access to the package covers the whole read and
            // is given up before the sorting, which works on the loaded document alone.
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            PondlarkCatalogStore::LoadOptions options;
            // Carries the stop into the store, whose read then ends with the CancellationError
            // caught below.
            options.stop = load->stop;
            load->document = PondlarkCatalogStore::load(
                resolved,
                [&](const QString &phase, std::optional<std::int64_t> count) {
                    logPhase(phase, count);
                    post(phase, count);
                },
                options);
        } catch (const CancellationError &) {
            // The open was stopped, and said so; nobody waits for its result.
            appendIndexingLog(QStringLiteral("CATALOG-OPEN STOPPED elapsed=") + ms(millisecondsSince(load->startedAt)) +
                              QStringLiteral(" catalog=") + quotedLogValue(lastPathComponent(load->catalogURL)));
            return;
        } catch (const std::exception &error) {
            logCatalogOpenFailure(error, load->catalogURL, ticket.isReload);
            // The exception crosses threads as a pointer and is thrown again there, which keeps
            // its real type. The failure handling depends on that, as it tells a cancellation from
            // other errors by a cast.
            postToMainThread(weak,
                             [load, failure = std::current_exception()](CatalogDocumentOpening &controller) {
                                 // A failure is subject to the same test as a success: if the
                                 // request has been superseded, the user gets no alert for it.
                                 if (!controller.acceptOpenResult(load->ticket))
                                     return;
                                 try {
                                     std::rethrow_exception(failure);
                                 } catch (const std::exception &error) {
                                     if (load->ticket.isReload)
                                         controller.failCatalogReload(*load, error);
                                     else
                                         controller.failCatalogOpen(*load, error);
                                 }
                             });
            return;
        }
        const auto itemCount = static_cast<std::int64_t>(load->document.items.size());
        logPhase(QStringLiteral("Read complete"), itemCount);
        load->readMilliseconds = millisecondsSince(load->startedAt);
        post(QStringLiteral("Sorting"), itemCount);
        const auto prepareStart = Clock::now();
        // Collecting the libraries and sorting the items happen here so that the main thread only
        // has to install the result. The sorter holds the order in use when the load was made, not
        // the one in use now.
        load->preparation = CatalogOpenPreparation::make(load->document.items, load->document.catalogSetPaths,
                                                         load->document.catalogFolderPaths, load->sorter,
                                                         load->collectsReferencesByItemID);
        load->prepareMilliseconds = millisecondsSince(prepareStart);
        postToMainThread(weak, [load](CatalogDocumentOpening &controller) {
            // Tested only now, after reading and sorting, because the catalog on show may have
            // been edited or replaced at any time until this call runs.
            if (!controller.acceptOpenResult(load->ticket))
                return;
            if (load->ticket.isReload)
                controller.completeCatalogReload(*load);
            else
                controller.completeCatalogOpen(*load);
        });
    });
}

void CatalogDocumentOpening::failCatalogOpen(const PackageLoad &load, const std::exception &error)
{
    failCatalogOpen(load.ticket, load.catalogURL, error);
}

// Also usable without a package load, as it needs only the ticket, the URL and the error. The
// catalog on show is left in place.
void CatalogDocumentOpening::failCatalogOpen(const Ticket &ticket, const QUrl &url, const std::exception &error)
{
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Could not open ") + lastPathComponent(url) + QStringLiteral(": ") +
                          CatalogOpenFailureAlert(error, url).message);
    // Must come before finishOpeningState(), which clears the condition this asks; the other way
    // round the window would never go.
    const bool windowGoes = windowGoesAfterFailedOpen(error);
    finishOpeningState(ticket);
    presentCatalogOpenFailure(error, url, windowGoes);
}

// Decides whether the window closes along with its failed open. All must hold: a condition was
// set, the error is no cancellation, there is a window, it could still take a catalog, and the
// condition itself agrees. Anything else keeps the window.
bool CatalogDocumentOpening::windowGoesAfterFailedOpen(const std::exception &error)
{
    // Taken out rather than read, so that one request's condition cannot decide about a later
    // open.
    const std::function<bool()> mayGo = std::exchange(windowGoesIfOpenFails_, {});
    // A cancelled open takes no window with it, as it shows no alert.
    if (dynamic_cast<const CancellationError *>(&error) || !mayGo || !owner_.window() ||
        !owner_.canOpenCatalogInCurrentWindow() || !mayGo())
        return false;
    // Counted as gone from now on, though its close comes on the next turn: an open of another
    // window that fails before then must not take that window too, when it is the last.
    goingAfterFailedOpen_ = true;
    return true;
}

// Runs on the main thread once the result has been accepted. It empties the load's document and
// preparation, so it can run only once per load; item count, summary and follow-up work are taken
// from them first.
void CatalogDocumentOpening::completeCatalogOpen(PackageLoad &load)
{
    const auto mainStart = Clock::now();
    const auto itemCount = static_cast<std::int64_t>(load.document.items.size());
    // Made before the items move into the session, and shown once the installation is done.
    const QString summary = catalogOpenSummaryText(load.document, load.catalogURL);
    // Drawn from the document and the preparation while they are whole; the next call moves both
    // away.
    WorkAfterOpen work = workAfterOpen(load.document, load.preparation);
    installLoadedCatalog(std::move(load.document), load.catalogURL, std::move(load.preparation),
                         load.sorter, load.fileSizeRevision);
    appendIndexingLog(QStringLiteral("CATALOG-OPEN END total=") + ms(millisecondsSince(load.startedAt)) +
                      QStringLiteral(" read=") + ms(load.readMilliseconds) +
                      QStringLiteral(" prepareSort=") + ms(load.prepareMilliseconds) +
                      QStringLiteral(" main=") + ms(millisecondsSince(mainStart)) +
                      QStringLiteral(" items=") + QString::number(itemCount) + QStringLiteral(" catalog=") +
                      quotedLogValue(lastPathComponent(load.catalogURL)));
    MainStallMeter::shared().takeSummary(QStringLiteral("open"));
    status_.setStatusText(summary);
    finishOpeningState(load.ticket);
    // The catalog is installed and shown as usual even when a close waits for this open; only the
    // follow-up work is left out and goes away with the local value.
    if (const auto &request = owner_.closing().busyCloseIntent().request;
        request && request->awaitsCatalogOpen) {
        // The window is about to close.
        appendIndexingLog(QStringLiteral("CATALOG-OPEN BACKGROUND-HELD reason=close-pending"));
        return;
    }
    startWorkAfterOpen(std::move(work));
}

// Builds a session from the document and makes it the window's. The order matters: the session is
// filled and registered before it is installed, and the browser is reset only once the new session
// is in place. Without a preparation, libraries are collected here and the browser gets no
// prepared list.
void CatalogDocumentOpening::installLoadedCatalog(PondlarkCatalogDocument document, const QUrl &catalogURL,
                                                     std::optional<CatalogOpenPreparation> preparation,
                                                     const BrowserItemSorter &sorter,
                                                     std::int64_t fileSizeRevision)
{
    const auto start = Clock::now();
    auto session = std::make_shared<CatalogDocumentSession>();

    document.slideshowSettings = document.slideshowSettings.normalized();
    for (SavedSlideshow &slideshow : document.savedSlideshows)
        slideshow = slideshow.normalized();
    for (OriginalFolderAccessGrant &grant : document.originalFolderAccessGrants)
        grant.folderPath = standardizedPath(grant.folderPath);
    CatalogOpenPreparation libraries;
    // Either way the libraries must be ready before fillOpenedSession(), which takes the document
    // and its items over.
    if (!preparation) {
        libraries.catalogSetLibrary = collectCatalogSetPaths(document.items, document.catalogSetPaths);
        libraries.catalogFolderLibrary =
            collectCatalogFolderPaths(document.items, document.catalogFolderPaths);
    } else {
        libraries.catalogSetLibrary = std::move(preparation->catalogSetLibrary);
        libraries.catalogFolderLibrary = std::move(preparation->catalogFolderLibrary);
    }
    fillOpenedSession(*session, std::move(document), libraries, catalogURL);
    CatalogDocumentSessionRegistry::shared().registerSession(session, catalogURL);

    // What this installation raises itself does not count as file sizes reaching the browser.
    const std::int64_t revisionBefore = browser_.scans().originalFileSizeRevision();
    owner_.installSession(session);
    BrowserSessionInstall install;
    // The sorted list goes along with the sorter that made it and the file size revision it was
    // based on, so that it never arrives without the conditions it was made under.
    if (preparation && preparation->displayed) {
        install.preparedDisplayed = std::move(preparation->displayed);
        install.preparedSorter = sorter;
        // Adds only what the installation raised itself. Say the load began at 7: if the revision
        // is still 7 before and 9 after, this gives 9, equal to the current one. Had sizes arrived
        // meanwhile, with 8 before and 10 after, it gives 9 against 10, and the difference shows
        // that the list was sorted with older sizes.
        install.fileSizeRevision =
            fileSizeRevision + browser_.scans().originalFileSizeRevision() - revisionBefore;
    }
    owner_.resetBrowserForNewCatalog(std::move(install));
    MainStallMeter::shared().record(QStringLiteral("open.replace"), millisecondsSince(start));
    lastKnownCatalogStamp_ = databaseStamp(catalogURL);
    RecentCatalogStore::recordCatalogURL(catalogURL);
    // An absent value means that no preparation was made, which differs from a preparation that
    // found no references.
    startOperationsReconciliationAtOpen(
        catalogURL, preparation ? std::optional(std::move(preparation->referencesByItemID)) : std::nullopt);
}

// With windowGoes set there must be a window, which windowGoesAfterFailedOpen() has checked.
// Otherwise the alert is shown on this window, or on the active one if this controller has none.
void CatalogDocumentOpening::presentCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL,
                                                       bool windowGoes)
{
    // A cancelled open was the user's own doing.
    if (dynamic_cast<const CancellationError *>(&error))
        return;
    if (!windowGoes) {
        presentCatalogOpenFailureAlert(CatalogOpenFailureAlert(error, catalogURL), catalogURL,
                                       owner_.window() ? owner_.window() : QApplication::activeWindow());
        return;
    }
    // The alert stands on its own, as the window it would be shown on goes: on the next turn, so
    // that the close comes after this open's ending has run.
    presentCatalogOpenFailureAlert(CatalogOpenFailureAlert(error, catalogURL), catalogURL, nullptr);
    // The window is also the timer's context, so the call is dropped if the window is destroyed
    // before the next turn.
    QTimer::singleShot(0, owner_.window(), [window = QPointer<QWidget>(owner_.window())] {
        if (window)
            window->close();
    });
}

} // namespace pondlark
