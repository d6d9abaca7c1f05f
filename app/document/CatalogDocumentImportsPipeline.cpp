// The window as the stages of an import after its preparation see it (adding, previews, metadata,
// finalisation, fingerprints), with the catalog edits those stages make, the window's pending
// import metadata, and its watched folders, whose settled files enter the ordinary import.
#include "document/CatalogDocumentController.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "import/FolderWatchControl.h"
#include "import/ImportMetadataBatcher.h"
#include "import/ProgressiveImport.h"
#include "items/ColorLabel.h"
#include "items/FolderPaths.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace pondlark {

// One object plays both host roles, so the import stages and the folder watches act on the same
// window through one set of accessors. It keeps only a reference to its controller and is made by
// importPipeline() on first use.
struct CatalogDocumentImports::ImportPipeline final : ImportPipelineHost, FolderWatchHost {
    explicit ImportPipeline(CatalogDocumentImports &controller)
        : controller(controller), batcher([this] { flushImportMetadata(); }), progressive(*this), watches(*this)
    {
        // The window's controller is the connection's context and passes the change on as its own
        // signal, so its listeners need not know the watches, which don't exist before the first
        // call to importPipeline().
        QObject::connect(&watches, &FolderWatchControl::watchedFolderPathsChanged, &controller.owner_,
                         &CatalogDocumentController::watchedFolderPathsChanged);
    }

    // The controller is being taken apart when this goes: its watches end without telling it.
    ~ImportPipeline() override { QObject::disconnect(&watches, nullptr, &controller.owner_, nullptr); }

    // Both hosts.
    CatalogDocumentSession *currentSession() override { return controller.session().get(); }
    WindowStatusModel &status() override { return controller.status_; }
    UserDefaults &defaults() override { return UserDefaults::shared(); }

    // The stages after preparation.
    std::optional<Uuid> importPreparationOwnerID() const override
    {
        // The driver is missing until the window's first import, and a folder sync can reach this
        // pipeline earlier, so absence reads as no owner.
        const ImportRunDriver *driver = controller.importRunDriver();
        return driver ? driver->importPreparationOwnerID() : std::nullopt;
    }
    bool hasPreviewBuild() const override { return controller.owner_.saving().previewBuildID().has_value(); }
    void setPreviewBuildProgressText(std::optional<QString> text) override
    {
        controller.owner_.saving().setPreviewBuildProgressText(std::move(text));
    }
    // Qualified because this member hides the free function of the same name; an unqualified call
    // would find the member, not the function that takes the browser.
    void writeLocally(const std::function<void()> &write) override { pondlark::writeLocally(controller.browser_, write); }
    CatalogBrowserModel &browser() override { return controller.browser_; }
    void setImportOwnsBusyStatus(bool owns) override
    {
        // Without a driver the request is dropped, and importOwnsBusyStatus() below answers false
        // in the same state.
        if (ImportRunDriver *driver = controller.importRunDriver())
            driver->setImportOwnsBusyStatus(owns);
    }
    ImportMetadataBatcher &importMetadata() override { return batcher; }

    // Returns how many items were newly put into the set, not how many ids were passed. With three
    // ids, one of them already in the set, it returns 2 and the status reads "Added 2 items to"
    // and the path. An empty path changes nothing and returns 0.
    std::int64_t addItemsToCatalogSet(const std::vector<Uuid> &itemIDs, const QString &setPath) override
    {
        if (setPath.isEmpty())
            return 0;
        // The set enters the library before any item names it, and stays there even if no item
        // matches.
        controller.addImportCatalogSetLibraryPath(setPath);
        const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
        std::int64_t added = 0;
        changeItemsLocally([&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                // The membership test keeps a path from appearing twice on an item, which also
                // makes a repeated call for the same ids add nothing.
                if (ids.contains(item.id) && !item.catalogSets.contains(setPath)) {
                    item.catalogSets.append(setPath);
                    ++added;
                }
            }
        });
        controller.browser_.noteCatalogChanged();
        controller.status_.setStatusText(QStringLiteral("Added ") + QString::number(added) + QStringLiteral(" item") +
                                         (added == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to ") +
                                         setPath);
        return added;
    }
    void assignLabel(const std::vector<Uuid> &itemIDs, const QString &labelText) override
    {
        const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
        // The colour is worked out once from the text. A text that yields no colour gives an empty
        // value, which then clears the colour a matching item had, so text and colour do not drift
        // apart.
        const std::optional<ColorLabel> color = colorLabelFromLabelText(labelText);
        changeItemsLocally([&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                if (ids.contains(item.id)) {
                    item.labelText = labelText;
                    item.colorLabel = color;
                }
            }
        });
        controller.browser_.noteCatalogChanged();
    }
    // Paths are compared and stored in standardized form. The check runs against the growing list,
    // so a path given twice in one call is added once.
    void addCatalogFolderLibraryPaths(const QStringList &paths) override
    {
        CatalogDocumentSession &session = *controller.session();
        QStringList library = session.catalogFolderLibrary();
        bool changed = false;
        for (const QString &path : paths) {
            const QString standardized = standardizedPath(path);
            if (!library.contains(standardized)) {
                library.append(standardized);
                changed = true;
            }
        }
        // With nothing new there is no commit, so importing into known folders leaves the library
        // untouched.
        if (!changed)
            return;
        library.sort();
        session.commitCatalogFolderLibrary(std::move(library));
    }
    std::optional<BrowserItem> previewCandidate(const BrowserItem &item) override
    {
        return controller.owner_.saving().previewBuildCandidate(item);
    }
    // Returns the number of folders active after the call, including those granted earlier, not
    // the number of grants passed in.
    std::int64_t commitImportFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants) override
    {
        std::vector<OriginalFolderAccessGrant> merged =
            controller.owner_.originals().mergeOriginalFolderAccessGrants(grants);
        // The merged list, not the new grants alone, is committed, since it carries the earlier
        // grants too. Activation takes no argument, so it has to follow the commit.
        controller.owner_.commitOriginalFolderAccessGrants(std::move(merged));
        controller.owner_.activateOriginalFolderAccess();
        return std::int64_t(controller.owner_.originalFolderAccess().activeFolderPaths().size());
    }
    // Reached both by the stages of an import and, through the controller's method of the same
    // name, by a folder sync. It needs items, a catalog saved with the suffix plk in any letter
    // case, and an image encoder; lacking one, it returns without scheduling.
    void scheduleIndexingAfterImport(const std::vector<BrowserItem> &items) override
    {
        const std::optional<QUrl> &catalogURL = controller.session()->savedCatalogURL();
        if (items.empty() || !catalogURL || QFileInfo(catalogURL->path()).suffix().toLower() != QStringLiteral("plk"))
            return;
        if (controller.owner_.semantic().hasImageEncoder())
            controller.owner_.semantic().scheduleIndexing(items, *catalogURL,
                                                          SemanticIndexPasses::BuildReason::import, false);
    }

    // The watched folders.
    QStringList catalogFolderPaths() const override { return controller.browser_.sessionItems().cachedCatalogFolderPaths(); }
    bool isSavingCatalog() const override { return controller.owner_.saving().isSavingCatalog(); }
    bool importOwnsBusyStatus() const override
    {
        // No driver means no import has run in this window, so nothing of an import's can own the
        // busy status.
        const ImportRunDriver *driver = controller.importRunDriver();
        return driver && driver->importOwnsBusyStatus();
    }
    // Passes neither set nor label, so files from a watched folder arrive without either.
    void importMedia(const QList<QUrl> &urls) override { controller.importMedia(urls); }

    // The shared path for the item edits above: the change runs on the session's items inside a
    // local browser write, then the session is marked unsaved. That flag is also part of what
    // openGateContext() records, so such an edit matters to an open under way.
    template <class Change> void changeItemsLocally(Change &&change)
    {
        pondlark::writeLocally(controller.browser_, [&] { controller.session()->changeItems(std::forward<Change>(change)); });
        controller.session()->setHasUnsavedChanges(true);
    }

    CatalogDocumentImports &controller;
    // Members are destroyed in reverse order: the watches first, then the progressive import, then
    // the batcher. The import reaches the batcher through importMetadata(), so the batcher must
    // stay declared before it.
    ImportMetadataBatcher batcher;
    ProgressiveImport progressive;
    FolderWatchControl watches;
};

// Made on first use and kept for the controller's life. The shared pointer lets the header hold
// the type while it is only declared there, as the deleter is fixed here, where the type is
// complete.
CatalogDocumentImports::ImportPipeline &CatalogDocumentImports::importPipeline()
{
    if (!importPipeline_)
        importPipeline_ = std::make_shared<ImportPipeline>(*this);
    return *importPipeline_;
}

// A const query such as isFolderWatched() may therefore be what creates the pipeline; the cast
// only reuses the creating accessor.
const CatalogDocumentImports::ImportPipeline &CatalogDocumentImports::importPipeline() const
{
    return const_cast<CatalogDocumentImports *>(this)->importPipeline();
}

std::int64_t CatalogDocumentImports::recordImportFolderAccessGrants(const std::vector<BrowserItem> &items)
{
    return importPipeline().progressive.recordImportFolderAccessGrants(items);
}

void CatalogDocumentImports::scheduleIndexingAfterImport(const std::vector<BrowserItem> &items)
{
    importPipeline().scheduleIndexingAfterImport(items);
}

// Unlike the folder library above, the path is compared and stored exactly as given, and appended
// without sorting.
void CatalogDocumentImports::addImportCatalogSetLibraryPath(const QString &path)
{
    CatalogDocumentSession &current = *session();
    if (current.catalogSetLibrary().contains(path))
        return;
    QStringList paths = current.catalogSetLibrary();
    paths.append(path);
    current.commitCatalogSetLibrary(std::move(paths));
}

void CatalogDocumentImports::runImportStages(ImportRunValues values, std::function<void()> done)
{
    importPipeline().progressive.runProgressiveImport(std::move(values), std::move(done));
}

void CatalogDocumentImports::receiveImportMetadataBatch(MetadataOverlay batch,
                                                           std::unordered_map<Uuid, std::int64_t> positions,
                                                           const Uuid &sessionID)
{
    // Both ids go along, that of the session the import ran against and that of the current one,
    // because the window may have changed catalogs while the metadata was being read.
    importPipeline().batcher.receive(std::move(batch), std::move(positions), sessionID, session()->id());
}

void CatalogDocumentImports::flushImportMetadata()
{
    importPipeline().batcher.flush(session().get(), browser_);
}

bool CatalogDocumentImports::hasScheduledImportMetadataFlush() const
{
    return importPipeline().batcher.isFlushArmed();
}

const MetadataOverlay &CatalogDocumentImports::pendingImportMetadata() const
{
    // The reference points into the batcher, so it shows later batches and flushes too; copy it to
    // keep a fixed state.
    return importPipeline().batcher.pending();
}

void CatalogDocumentImports::stopFolderWatches()
{
    importPipeline().watches.stopFolderWatches();
}

void CatalogDocumentImports::restartFolderWatches()
{
    importPipeline().watches.restartFolderWatches();
}

void CatalogDocumentImports::toggleFolderWatch(const QString &folderPath)
{
    importPipeline().watches.toggleFolderWatch(folderPath);
}

const QSet<QString> &CatalogDocumentImports::watchedFolderPaths() const
{
    // Refers to the set the watch control itself holds, so it must not be kept beyond this
    // controller's life.
    return importPipeline().watches.watchedFolderPaths();
}

bool CatalogDocumentImports::isFolderWatched(const QString &folderPath) const
{
    return importPipeline().watches.isFolderWatched(folderPath);
}

} // namespace pondlark
