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
#include "diagnostics/Elapsed.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogOpenFailureAlert.h"
#include "document/CatalogOpenSummary.h"
#include "platform/Alert.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <chrono>
#include <exception>
#include <filesystem>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Ticket = CatalogOpenRequestGate::Ticket;

constexpr double deferredCheckSeconds = 0.5;

} // namespace

void CatalogDocumentOpening::observeApplicationActivation()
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

bool CatalogDocumentOpening::hasBackgroundCatalogWork() const
{
    return owner_.saving().isPreviewBuildRunning() || owner_.semantic().semanticIndexBuild().isRunning() ||
           owner_.semantic().semanticEmbeddingBuild().isRunning() || owner_.imports().hasRunningImportTasks();
}

void CatalogDocumentOpening::checkCatalogChangedOnDisk()
{
    // A save in progress changes the file itself.
    if (owner_.saving().isSavingCatalog())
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

void CatalogDocumentOpening::deferCatalogChangeCheck()
{
    if (deferredChangeCheck_)
        return;
    QPointer<CatalogDocumentOpening> weak(this);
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

void CatalogDocumentOpening::reloadChangedCatalog(const QUrl &url)
{
    owner_.stopBuildsForAnotherCatalog();
    const QString name = lastPathComponent(url);
    status_.setStatusText(QStringLiteral("Reloading ") + name + QStringLiteral(" (changed on disk)..."));

    const Ticket ticket = catalogOpenGate_.issue(openGateContext(), url, true);
    auto load = newPackageLoad(ticket);
    beginOpeningState(ticket);
    appendIndexingLog(QStringLiteral("CATALOG-OPEN START reload=true catalog=") + quotedLogValue(name));
    loadPackageInBackground(std::move(load));
}

void CatalogDocumentOpening::failCatalogReload(const PackageLoad &load, const std::exception &error)
{
    // The stamp stays old: the next activation tries again.
    const QUrl &url = load.catalogURL;
    status_.setStatusText(QStringLiteral("Could not reload ") + lastPathComponent(url) + QStringLiteral(": ") +
                          CatalogOpenFailureAlert(error, url).message);
    finishOpeningState(load.ticket);
    // A reload runs when the window comes forward and tries again at the next time: only a denied
    // access, which the user must mend, interrupts with an alert; the rest the status line tells.
    const CatalogOpenFailureAlert alert(error, url);
    if (alert.actions.front() == CatalogOpenFailureAlert::Action::openSystemSettings)
        presentCatalogOpenFailure(error, url);
}

void CatalogDocumentOpening::completeCatalogReload(PackageLoad &load)
{
    const Uuid reloadedID = session()->id();
    const auto itemCount = static_cast<std::int64_t>(load.document.items.size());
    WorkAfterOpen work = workAfterOpen(load.document, load.preparation);
    installLoadedCatalog(std::move(load.document), load.catalogURL, std::move(load.preparation),
                         load.sorter, load.fileSizeRevision);
    const QString reloadedText = QStringLiteral("Reloaded ") + QString::number(itemCount) +
                                 QStringLiteral(" items from ") + load.catalogURL.toLocalFile() +
                                 QStringLiteral(" (changed on disk)");
    status_.setStatusText(reloadedText);
    finishOpeningState(load.ticket);
    appendIndexingLog(
        QStringLiteral("CATALOG-OPEN END reload=true total=") +
        QString::number(millisecondsSince(load.startedAt), 'f', 0) +
        QStringLiteral("ms items=") + QString::number(itemCount) + QStringLiteral(" catalog=") +
        quotedLogValue(lastPathComponent(load.catalogURL)));
    if (const auto &request = owner_.closing().busyCloseIntent().request;
        request && request->awaitsCatalogOpen)
        appendIndexingLog(QStringLiteral("CATALOG-OPEN BACKGROUND-HELD reason=close-pending"));
    else
        startWorkAfterOpen(std::move(work));

    // Windows that shared the old session take the reloaded one, so that they go on editing one
    // catalog together instead of each its own copy. Their own reloads, if any, are now stale.
    const Uuid newID = session()->id();
    for (CatalogDocumentController *other : CatalogDocumentSessionRegistry::shared().windowsShowing(reloadedID)) {
        if (other == &owner_)
            continue;
        other->openCatalogSession(newID);
        other->status().setStatusText(reloadedText);
    }
}

} // namespace pondlark
