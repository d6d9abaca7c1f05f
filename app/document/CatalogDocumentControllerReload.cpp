// Reloading a package that another program changed: at each activation of the application the
// window compares the stamp of its catalog's database with the file, reloads when it has nothing
// unsaved, and warns when it has. A change seen while background work runs is decided once that
// work has ended, so that only the window's own writes are ever taken for its own.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "catalog/PondlarkCatalogStore.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogOpenFailureAlert.h"
#include "document/CatalogOpenSummary.h"
#include "document/RecentCatalogStore.h"
#include "platform/Alert.h"
#include "platform/SecurityScopedBookmark.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <filesystem>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;
using Ticket = CatalogOpenRequestGate::Ticket;

constexpr double deferredCheckSeconds = 0.5;

} // namespace

struct CatalogDocumentController::ReloadResult {
    Ticket ticket;
    QUrl catalogURL;
    Clock::time_point startedAt;
    BrowserItemSorter sorter;
    std::int64_t fileSizeRevision = 0;
    PondlarkCatalogDocument document;
    std::optional<CatalogOpenPreparation> preparation;
};

void CatalogDocumentController::observeApplicationActivation()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    appActivationConnection_ = connect(application, &QGuiApplication::applicationStateChanged, this,
                                       [this](Qt::ApplicationState state) {
                                           if (state == Qt::ApplicationActive)
                                               checkCatalogChangedOnDisk();
                                       });
}

bool CatalogDocumentController::hasBackgroundCatalogWork() const
{
    return isPreviewBuildRunning() || semanticIndexBuild_.isRunning() || semanticEmbeddingBuild_.isRunning() ||
           !mediaImportTasks_.empty();
}

void CatalogDocumentController::checkCatalogChangedOnDisk()
{
    // A save in progress changes the file itself.
    if (isSavingCatalog_)
        return;
    const auto &catalogURL = session()->savedCatalogURL();
    if (!catalogURL || !lastKnownCatalogStamp_)
        return;
    const auto stamp = databaseStamp(*catalogURL);
    if (!stamp || *stamp == *lastKnownCatalogStamp_)
        return;
    // Previews and imports never write the database, and the builds that do record the stamp of
    // their own writes: a change seen now may be another program's, so it waits for the work.
    if (hasBackgroundCatalogWork()) {
        deferCatalogChangeCheck();
        return;
    }
    if (session()->hasUnsavedChanges()) {
        // The stamp stays old, so every later activation warns again until a save or an open.
        status_.setStatusText(QStringLiteral("Catalog changed on disk — Save will overwrite, or reopen to discard"));
        return;
    }
    reloadChangedCatalog(*catalogURL);
}

void CatalogDocumentController::deferCatalogChangeCheck()
{
    if (deferredChangeCheck_)
        return;
    QPointer<CatalogDocumentController> weak(this);
    deferredChangeCheck_ = scheduleMainRunLoopTimer(
        [weak] {
            if (!weak)
                return false;
            if (weak->hasBackgroundCatalogWork())
                return true;
            weak->deferredChangeCheck_.clear();
            weak->checkCatalogChangedOnDisk();
            return false;
        },
        deferredCheckSeconds);
}

void CatalogDocumentController::reloadChangedCatalog(const QUrl &url)
{
    stopBuildsForAnotherCatalog();
    const QString name = lastPathComponent(url);
    status_.setStatusText(QStringLiteral("Reloading ") + name + QStringLiteral(" (changed on disk)..."));

    auto result = std::make_shared<ReloadResult>();
    result->catalogURL = url;
    result->startedAt = Clock::now();
    result->sorter.sortKey = browser_.displayed().sortKey();
    result->sorter.sortAscending = browser_.displayed().sortAscending();
    result->sorter.randomSeed = browser_.displayed().randomSortSeed();
    result->fileSizeRevision = browser_.scans().originalFileSizeRevision();
    result->ticket = catalogOpenGate_.issue(openGateContext(), url, true);
    beginOpeningState(result->ticket);
    appendIndexingLog(QStringLiteral("CATALOG-OPEN START reload=true catalog=") + quotedLogValue(name));

    // Never cancelled: a result gone stale fails the acceptance test and is dropped.
    QPointer<CatalogDocumentController> weak(this);
    QThreadPool::globalInstance()->start([weak, result] {
        const Ticket ticket = result->ticket;
        try {
            const QUrl resolved = RecentCatalogStore::resolvedURL(result->catalogURL);
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            result->document =
                PondlarkCatalogStore::load(resolved, [weak, ticket](const QString &phase, std::optional<std::int64_t> count) {
                    postToMainThread([weak, ticket, phase, count] {
                        if (weak)
                            weak->advanceOpeningState(ticket, phase, count);
                    });
                });
        } catch (const std::exception &error) {
            logCatalogOpenFailure(error, result->catalogURL, true);
            auto failure = std::current_exception();
            postToMainThread([weak, result, failure] {
                if (!weak)
                    return;
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception &error) {
                    weak->failCatalogReload(result->ticket, result->catalogURL, error);
                }
            });
            return;
        }
        const auto itemCount = static_cast<std::int64_t>(result->document.items.size());
        postToMainThread([weak, ticket, itemCount] {
            if (weak)
                weak->advanceOpeningState(ticket, QStringLiteral("Sorting"), itemCount);
        });
        result->preparation = CatalogOpenPreparation::make(result->document.items, result->document.catalogSetPaths,
                                                           result->document.catalogFolderPaths, result->sorter);
        postToMainThread([weak, result] {
            if (weak)
                weak->completeCatalogReload(result);
        });
    });
}

void CatalogDocumentController::failCatalogReload(const Ticket &ticket, const QUrl &url, const std::exception &error)
{
    // The stamp stays old: the next activation tries again.
    if (!acceptOpenResult(ticket))
        return;
    status_.setStatusText(QStringLiteral("Could not reload ") + lastPathComponent(url) + QStringLiteral(": ") +
                          CatalogOpenFailureAlert(error, url).message);
    finishOpeningState(ticket);
    presentCatalogOpenFailure(error, url);
}

void CatalogDocumentController::completeCatalogReload(std::shared_ptr<ReloadResult> result)
{
    if (!acceptOpenResult(result->ticket))
        return;
    const Uuid reloadedID = session()->id();
    const auto itemCount = static_cast<std::int64_t>(result->document.items.size());
    WorkAfterOpen work = workAfterOpen(result->document, result->preparation);
    installLoadedCatalog(std::move(result->document), result->catalogURL, std::move(result->preparation),
                         result->sorter, result->fileSizeRevision);
    const QString reloadedText = QStringLiteral("Reloaded ") + QString::number(itemCount) +
                                 QStringLiteral(" items from ") + result->catalogURL.toLocalFile() +
                                 QStringLiteral(" (changed on disk)");
    status_.setStatusText(reloadedText);
    finishOpeningState(result->ticket);
    appendIndexingLog(
        QStringLiteral("CATALOG-OPEN END reload=true total=") +
        QString::number(std::chrono::duration<double, std::milli>(Clock::now() - result->startedAt).count(), 'f', 0) +
        QStringLiteral("ms items=") + QString::number(itemCount) + QStringLiteral(" catalog=") +
        quotedLogValue(lastPathComponent(result->catalogURL)));
    if (busyCloseIntent_.request && busyCloseIntent_.request->awaitsCatalogOpen)
        appendIndexingLog(QStringLiteral("CATALOG-OPEN BACKGROUND-HELD reason=close-pending"));
    else
        startWorkAfterOpen(std::move(work));

    // Windows that shared the old session take the reloaded one, so that they go on editing one
    // catalog together instead of each its own copy. Their own reloads, if any, are now stale.
    const Uuid newID = session()->id();
    for (CatalogDocumentController *other : CatalogDocumentSessionRegistry::shared().windowsShowing(reloadedID)) {
        if (other == this)
            continue;
        other->openCatalogSession(newID);
        other->status_.setStatusText(reloadedText);
    }
}

} // namespace pondlark
