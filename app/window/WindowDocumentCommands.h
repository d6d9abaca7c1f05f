// What a window's command record asks of its document controller beyond opening catalogs: saving,
// closing, exports, builds, originals access, C2PA checks and the semantic index maintenance. Each
// is a closure, so that the controller's own operations can stand in as they arrive and tests can
// put fakes in their place; forController() fills in what the controller offers today and, for
// the rest, the refusals their contracts name.
#pragma once

#include "records/Uuid.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <unordered_set>

namespace pondlark {

class CatalogDocumentController;
class CatalogMaintenanceRenames;

struct WindowDocumentCommands {
    // The scopes of a collection export.
    static constexpr int exportScopeCurrentView = 0;
    static constexpr int exportScopeSelection = 1;

    // State the record reads on every build: each is a cheap read.
    std::function<bool()> hasC2PAVerificationTask = [] { return false; };
    std::function<bool()> hasSemanticIndexBuild = [] { return false; };
    std::function<bool()> hasSemanticEmbeddingBuild = [] { return false; };
    // A saved catalog with a selection, no rename pending, no save and no operation running.
    std::function<bool()> canRenameOriginals = [] { return false; };
    // The repair window of the command is there to open.
    std::function<bool()> canLocateMissingOriginals = [] { return false; };
    std::function<bool()> canResetOriginalPaths = [] { return false; };

    std::function<void()> saveCatalog = [] {};
    std::function<void()> saveCatalogAs = [] {};
    std::function<void(int scope)> exportCollection = [](int) {};
    std::function<void()> exportMedia = [] {};
    std::function<void()> closeCatalog = [] {};
    std::function<void(QList<QUrl>)> importMedia = [](QList<QUrl>) {};
    std::function<void(std::unordered_set<Uuid>)> verifyC2PA = [](std::unordered_set<Uuid>) {};
    std::function<void()> cancelC2PAVerification = [] {};
    std::function<void()> rebuildThumbnailCache = [] {};
    std::function<void()> rebuildPresentationAssets = [] {};
    std::function<void()> buildSemanticIndex = [] {};
    std::function<void()> buildVisionTags = [] {};
    // Refuses with a status text, or asks; the answer (the package to clear, or none) arrives
    // once, perhaps later.
    std::function<void(const QString &title, const QString &message, const QString &confirmTitle,
                       std::function<void(std::optional<QUrl>)> answer)>
        confirmClearSemanticIndexes = [](const QString &, const QString &, const QString &,
                                         std::function<void(std::optional<QUrl>)>) {};
    std::function<void(const QUrl &package, bool rebuild)> clearSemanticIndexes = [](const QUrl &, bool) {};
    std::function<std::optional<QUrl>()> suggestedAccessFolder = [] { return std::optional<QUrl>(); };
    std::function<void(std::optional<QUrl> startingFolder)> grantOriginalAccess = [](std::optional<QUrl>) {};
    std::function<void()> locateMissingOriginals = [] {};
    std::function<void(std::optional<QUrl> folder)> resetOriginalPaths = [](std::optional<QUrl>) {};
    std::function<void()> renameOriginals = [] {};

    // Over the window's controller and its rename part; each closure reaches them weakly and does
    // nothing once they are gone.
    static WindowDocumentCommands forController(CatalogDocumentController &document,
                                                CatalogMaintenanceRenames &renames);
};

// The texts of the semantic index confirmation, as the alert shows them.
// Export Media over the window's browser: the clicked items when given, else the selection or the
// current view, handed to the one media export window.
void exportMediaFromWindow(CatalogDocumentController &document, const std::optional<QList<Uuid>> &itemIDs);

QString clearSemanticIndexesInformativeText(const QString &message, const QUrl &package);

} // namespace pondlark
