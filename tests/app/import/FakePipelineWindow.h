// A catalog window as the whole import sees it, from the drop to the fingerprints: a session, a
// real browser model over settings of its own, the run driver and the progressive import, with
// the controller's edits played by small stand-ins that record what they were asked.
#pragma once

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "import/ImportCancellation.h"
#include "import/ImportMetadataBatcher.h"
#include "import/ImportRunDriver.h"
#include "import/ProgressiveImport.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark::testing {

// Carries an import through the real run driver and the real ProgressiveImport, with this object
// as the host of both. The driver's prepared values go straight to the pipeline, which calls back
// here for the session, the browser model and the edits. Edits to items, libraries and grants
// change the session itself, while finished jobs, completions and indexing requests are just
// recorded. Session calls go through the shown pointer, so showOtherSession redirects them even in
// the middle of an import.
class FakePipelineWindow : public QObject, public ImportRunHost, public ImportPipelineHost {
public:
    explicit FakePipelineWindow(const std::filesystem::path &settingsFile)
        : settings(QString::fromStdString(settingsFile.string()))
    {
        QObject::connect(&statusModel, &WindowStatusModel::changed, [this] {
            // The signal does not say what changed, so both texts are compared with their last
            // entry. Progress is recorded only while there is one; a status text that returns
            // after another is entered again, so A, B, A gives three entries.
            if (statusModel.workProgressText() &&
                (workProgressTexts.empty() || workProgressTexts.back() != *statusModel.workProgressText()))
                workProgressTexts.push_back(*statusModel.workProgressText());
            if (statusTexts.empty() || statusTexts.back() != statusModel.statusText())
                statusTexts.push_back(statusModel.statusText());
        });
    }

    UserDefaults settings;
    std::unique_ptr<CatalogDocumentSession> ownSession = std::make_unique<CatalogDocumentSession>();
    // Members are initialised in the order they are declared: this pointer needs ownSession, and
    // browserModel below needs this pointer, so the three must keep their order.
    CatalogDocumentSession *shown = ownSession.get();
    WindowStatusModel statusModel;
    CatalogBrowserModel browserModel{statusModel, *shown, settings};
    ImportMetadataBatcher batcher{[this] { flushImportMetadata(); }};
    ImportRunDriver driver{*this};
    ProgressiveImport pipeline{*this};

    bool previewBuild = false;
    bool mutating = false;
    std::optional<ThumbnailPreviewServices> services; // the standard ones when none
    std::vector<QString> workProgressTexts;
    std::vector<QString> statusTexts;
    std::vector<std::optional<QString>> previewProgressTexts;
    std::vector<Uuid> finishedJobs;
    std::vector<QString> labelsAssigned;
    std::vector<OriginalFolderAccessGrant> grants;
    std::vector<std::vector<BrowserItem>> indexed;
    std::vector<std::vector<BrowserItem>> completions;
    // Runs once, on the main thread, when the finalisation records its grants.
    std::function<void()> onGrants;

    // The run.
    WindowStatusModel &status() override { return statusModel; }
    Uuid currentSessionID() const override { return shown->id(); }
    std::optional<QUrl> savedCatalogURL() const override { return shown->savedCatalogURL(); }
    std::vector<BrowserItem> currentItems() const override { return shown->items(); }
    QString catalogDisplayName() const override
    {
        const auto &url = shown->savedCatalogURL();
        return url ? url->fileName() : QStringLiteral("Untitled Catalog");
    }
    bool hasPreviewBuild() const override { return previewBuild; }
    void addCatalogSetLibraryPath(const QString &path) override
    {
        QStringList library = shown->catalogSetLibrary();
        // A path the library already has is not committed again, so adding it twice changes the
        // session once.
        if (!library.contains(path)) {
            library.append(path);
            shown->commitCatalogSetLibrary(library);
        }
    }
    void runProgressiveImport(ImportRunValues values, std::function<void()> done) override
    {
        pipeline.runProgressiveImport(std::move(values), std::move(done));
    }
    void finishQueuedJob(const Uuid &jobID) override { finishedJobs.push_back(jobID); }

    // The stages after preparation.
    CatalogDocumentSession *currentSession() override { return shown; }
    std::optional<Uuid> importPreparationOwnerID() const override { return driver.importPreparationOwnerID(); }
    void setPreviewBuildProgressText(std::optional<QString> text) override { previewProgressTexts.push_back(text); }
    void writeLocally(const std::function<void()> &write) override
    {
        const bool was = mutating;
        mutating = true;
        write();
        mutating = was;
    }
    CatalogBrowserModel &browser() override { return browserModel; }
    void setImportOwnsBusyStatus(bool owns) override { driver.setImportOwnsBusyStatus(owns); }
    ImportMetadataBatcher &importMetadata() override { return batcher; }
    // Returns how many items were changed, not how many ids came in: of three ids with one already
    // in the set, two are counted. Ids without an item are ignored, and a repeated id counts once.
    std::int64_t addItemsToCatalogSet(const std::vector<Uuid> &itemIDs, const QString &setPath) override
    {
        const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
        std::int64_t added = 0;
        shown->changeItems([&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                if (ids.contains(item.id) && !item.catalogSets.contains(setPath)) {
                    item.catalogSets.append(setPath);
                    ++added;
                }
            }
        });
        return added;
    }
    // The label is recorded even when no id matches an item. Text and colour are set together, the
    // colour derived from the text, so that the two stay in step.
    void assignLabel(const std::vector<Uuid> &itemIDs, const QString &labelText) override
    {
        labelsAssigned.push_back(labelText);
        const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
        shown->changeItems([&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                if (ids.contains(item.id)) {
                    item.labelText = labelText;
                    item.colorLabel = colorLabelFromLabelText(labelText);
                }
            }
        });
    }
    void addCatalogFolderLibraryPaths(const QStringList &paths) override
    {
        QStringList library = shown->catalogFolderLibrary();
        for (const QString &path : paths) {
            if (!library.contains(path))
                library.append(path);
        }
        // Paths are added once each and in the order given, but the library is committed even when
        // none of them was new.
        shown->commitCatalogFolderLibrary(library);
    }
    // Gives nothing for an item without a file URL. If the file is gone, the returned copy is
    // marked offline and the caller's item keeps its status.
    std::optional<BrowserItem> previewCandidate(const BrowserItem &item) override
    {
        if (!item.fileURL)
            return std::nullopt;
        BrowserItem candidate = item;
        if (!QFileInfo::exists(item.fileURL->toLocalFile()))
            candidate.originalStatus = BrowserItemOriginalStatus::offline;
        return candidate;
    }
    // The grants of earlier calls are kept and the whole list is committed each time, while the
    // returned number covers this call's grants alone.
    std::int64_t commitImportFolderAccessGrants(std::vector<OriginalFolderAccessGrant> newGrants) override
    {
        grants.insert(grants.end(), newGrants.begin(), newGrants.end());
        // Committed before the hook runs, so a hook that looks at the session or shows another one
        // finds these grants already recorded.
        shown->commitOriginalFolderAccessGrants(grants);
        // The exchange empties onGrants before the hook is called, so the hook runs once even if
        // it leads back here, and it may set a new one for the next call.
        if (std::function<void()> hook = std::exchange(onGrants, {}))
            hook();
        return std::int64_t(newGrants.size());
    }
    void scheduleIndexingAfterImport(const std::vector<BrowserItem> &items) override { indexed.push_back(items); }
    ThumbnailPreviewServices previewServices() override
    {
        return services ? *services : ThumbnailPreviewServices::standard();
    }
    UserDefaults &defaults() override { return settings; }

    // Shows another catalog, as opening one in the window would.
    CatalogDocumentSession &showOtherSession()
    {
        // Sessions shown earlier stay alive in ownSession and in this vector, so work begun on one
        // keeps a valid object. The vector may grow without moving the sessions, since it holds
        // pointers to them.
        others.push_back(std::make_unique<CatalogDocumentSession>());
        // Switched before the browser model is told, so host calls made from setSession already
        // get the new session.
        shown = others.back().get();
        browserModel.setSession(*shown);
        return *shown;
    }

    ImportRunArguments arguments(const QList<QUrl> &urls, std::shared_ptr<ImportCancellation> cancellation = {})
    {
        ImportRunArguments arguments;
        arguments.urls = urls;
        // The id is taken now: after a later showOtherSession these arguments still name the
        // earlier session and no longer match currentSessionID.
        arguments.sessionID = shown->id();
        arguments.jobID = Uuid::random();
        // Without a cancellation from the caller a fresh one is made, which nothing outside can
        // stop. The lambda shares ownership, so it lives as long as the check does.
        if (!cancellation)
            cancellation = std::make_shared<ImportCancellation>();
        arguments.isStopped = [cancellation] { return cancellation->isStopped(); };
        // Each completion adds an entry, even for an empty list, so the size of completions tells
        // how often it was called. The lambda holds this window's address, so the window must
        // outlive the run.
        arguments.completion = [this](const std::vector<BrowserItem> &items) { completions.push_back(items); };
        return arguments;
    }

private:
    std::vector<std::unique_ptr<CatalogDocumentSession>> others;
};

} // namespace pondlark::testing
