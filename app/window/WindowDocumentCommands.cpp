// The document operations of a window's commands, over its controller.
#include "window/WindowDocumentCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "export/MediaExportPresenter.h"
#include "export/MediaExportScope.h"
#include "maintenance/CatalogMaintenanceRenames.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "platform/Alert.h"
#include "platform/OpenPanel.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

namespace pondlark {

// Fills a window's command set with closures that forward to its document controller and the
// controller's parts. The closures hold weak pointers and test them on each call, so once the
// target is gone a command does nothing and a query answers false or no folder. Media export first
// works out its items and source name from the browser. Clearing semantic indexes is split in two:
// one closure asks and hands back a package, another clears the package it is given.
void exportMediaFromWindow(CatalogDocumentController &document, const std::optional<QList<Uuid>> &itemIDs)
{
    CatalogBrowserModel &browser = document.browser();
    const QString viewTitle = document.saving().currentViewTitle(browser.filters().activeSidebarFacet());
    const MediaExportScope scope = mediaExportScope(browser, itemIDs, viewTitle);
    MediaExportPresenter::shared().show(scope.items, scope.sourceName);
}

// The message is expected to end its own sentence, since the catalog name is appended as a new
// one. For a package at /Photos/Trips the text ends with " Catalog: Trips." and shows no folder
// path.
QString clearSemanticIndexesInformativeText(const QString &message, const QUrl &package)
{
    return message + QStringLiteral(" Catalog: ") + QFileInfo(package.toLocalFile()).fileName() +
           QStringLiteral(".");
}

WindowDocumentCommands WindowDocumentCommands::forController(CatalogDocumentController &document,
                                                             CatalogMaintenanceRenames &renames)
{
    WindowDocumentCommands commands;
    QPointer<CatalogDocumentController> weak(&document);

    // The renames object has a weak pointer of its own, so these two closures depend on its
    // lifetime and not on the controller's.
    QPointer<CatalogMaintenanceRenames> renaming(&renames);
    commands.canRenameOriginals = [renaming] { return renaming && renaming->canRenameOriginals(); };
    commands.renameOriginals = [renaming] {
        if (renaming)
            renaming->renameOriginals();
    };
    commands.importMedia = [weak](QList<QUrl> urls) {
        if (weak)
            weak->performWindowCommand(CatalogDocumentController::Command::importMediaURLs(std::move(urls)));
    };
    // Wraps an operation that takes no argument and returns nothing in the weak pointer test.
    // Commands with arguments or a result write the test out themselves.
    const auto forward = [weak](auto operation) {
        return [weak, operation] {
            if (weak)
                operation(*weak);
        };
    };
    // The three running flags are read from the controller at each call, not stored here, so a
    // caller building a record gets the state of that moment.
    commands.hasSemanticIndexBuild = [weak] {
        return weak && weak->semantic().semanticIndexBuild().isRunning();
    };
    commands.hasSemanticEmbeddingBuild = [weak] {
        return weak && weak->semantic().semanticEmbeddingBuild().isRunning();
    };
    commands.hasC2PAVerificationTask = [weak] {
        return weak && weak->semantic().c2paVerification().isRunning();
    };
    commands.saveCatalog =
        forward([](CatalogDocumentController &controller) { controller.saving().saveCatalog(); });
    commands.saveCatalogAs =
        forward([](CatalogDocumentController &controller) { controller.saving().saveCatalogAs(); });
    commands.closeCatalog =
        forward([](CatalogDocumentController &controller) { controller.closing().closeCatalog(); });
    commands.rebuildThumbnailCache =
        forward([](CatalogDocumentController &controller) { controller.saving().rebuildThumbnailCache(); });
    commands.rebuildPresentationAssets = forward(
        [](CatalogDocumentController &controller) { controller.saving().rebuildPresentationAssets(); });
    // No item list is passed on, which leaves the choice of items to mediaExportScope.
    commands.exportMedia = [weak] {
        if (weak)
            exportMediaFromWindow(*weak, std::nullopt);
    };
    // Only exportScopeSelection exports the selection; every other value passes false.
    commands.exportCollection = [weak](int scope) {
        if (weak)
            weak->saving().exportCollection(scope == exportScopeSelection);
    };
    commands.verifyC2PA = [weak](std::unordered_set<Uuid> itemIDs) {
        if (weak)
            weak->semantic().verifyC2PA(itemIDs);
    };
    commands.cancelC2PAVerification = forward(
        [](CatalogDocumentController &controller) { controller.semantic().cancelC2PAVerification(); });
    // The repair windows are a maintenance part, there once the window's controllers are all made.
    const auto relinkOf = [weak]() -> CatalogMaintenanceRelink * {
        CatalogMaintenanceParts *maintenance = weak ? weak->maintenance() : nullptr;
        return maintenance ? &maintenance->relink() : nullptr;
    };
    commands.canLocateMissingOriginals = [relinkOf] {
        CatalogMaintenanceRelink *relink = relinkOf();
        return relink && relink->canLocateMissingOriginals();
    };
    commands.canResetOriginalPaths = [relinkOf] {
        CatalogMaintenanceRelink *relink = relinkOf();
        return relink && relink->canResetOriginalPaths();
    };
    commands.suggestedAccessFolder = [weak] {
        return weak ? weak->suggestedOriginalAccessFolder(std::nullopt) : std::nullopt;
    };
    commands.grantOriginalAccess = [weak](std::optional<QUrl> startingFolder) {
        if (weak)
            weak->originals().grantOriginalAccess(startingFolder);
    };
    commands.locateMissingOriginals = [relinkOf] {
        if (CatalogMaintenanceRelink *relink = relinkOf())
            relink->locateMissingOriginals();
    };
    commands.resetOriginalPaths = [relinkOf](std::optional<QUrl> folder) {
        if (CatalogMaintenanceRelink *relink = relinkOf())
            relink->resetOriginalPaths(folder);
    };
    commands.buildSemanticIndex =
        forward([](CatalogDocumentController &controller) { controller.semantic().buildSemanticIndex(); });
    commands.buildVisionTags =
        forward([](CatalogDocumentController &controller) { controller.semantic().buildVisionTags(); });
    // The weak pointer is tested again here because the controller can go away between the
    // question and its answer. The package comes from the caller, so what is cleared is what the
    // user confirmed, not whatever the session has saved by then.
    commands.clearSemanticIndexes = [weak](const QUrl &package, bool rebuild) {
        if (weak)
            weak->semantic().clearSemanticIndexes(package, rebuild);
    };
    // The answer is called only from the alert: with the package on confirmation, with nullopt
    // otherwise. The early returns never call it, so a caller must not wait for it.
    commands.confirmClearSemanticIndexes = [weak](const QString &title, const QString &message,
                                                  const QString &confirmTitle,
                                                  std::function<void(std::optional<QUrl>)> answer) {
        if (!weak)
            return;
        // Tested before the saved location, so during a save the user is told to wait even when
        // the catalog has no package yet.
        if (weak->saving().isSavingCatalog() || weak->status().isWorking()) {
            weak->status().setStatusText(QStringLiteral("Wait for the current operation to finish first"));
            return;
        }
        const std::optional<QUrl> &saved = weak->session()->savedCatalogURL();
        // Three conditions must hold in this order: a URL exists, it is a local file, and its path
        // is a catalog package. The later tests dereference the URL, and toLocalFile gives an
        // empty path for a URL that is not local.
        if (!saved || !saved->isLocalFile() || !isCatalogPackagePath(saved->toLocalFile())) {
            weak->status().setStatusText(QStringLiteral("No saved catalog package to clear"));
            return;
        }
        // A copy, because saved refers to the session's own value. The alert text and the answer
        // then name the same package even if the session's URL changes while the alert is open.
        const QUrl package = *saved;
        AlertContent content;
        content.style = AlertStyle::warning;
        content.messageText = title;
        content.informativeText = clearSemanticIndexesInformativeText(message, package);
        // The confirming title must stay first, as the closure below takes alertFirstButtonReturn
        // for consent and any other response for a refusal.
        content.buttonTitles = {confirmTitle, QStringLiteral("Cancel")};
        // Null when no window of the application is active.
        QWidget *window = QApplication::activeWindow();
        Alert::show(content, window, [package, answer = std::move(answer)](int response) {
            answer(response == alertFirstButtonReturn ? std::optional<QUrl>(package) : std::nullopt);
        });
    };
    return commands;
}

} // namespace pondlark
