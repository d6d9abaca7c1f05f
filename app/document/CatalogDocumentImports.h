// One window's imports: every import request enters the process-wide queue here, the stages after
// its preparation run against this window, the metadata they read waits here for its flush, and
// the window's watched folders live here. Owned by the window's document controller; main thread
// only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "import/ImportRunDriver.h"
#include "items/MetadataOverlay.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentImports : public CatalogDocumentPart {
public:
    using ImportCompletion = std::function<void(const std::vector<BrowserItem> &)>;
    // The stages of an import after its plan is ready (adding, previews, metadata, fingerprints);
    // done runs once they have ended. Without one an import ends after its preparation.
    using ProgressiveImportRunner = std::function<void(ImportRunValues values, std::function<void()> done)>;

    explicit CatalogDocumentImports(CatalogDocumentController &owner);
    ~CatalogDocumentImports() override;

    void importMedia(const QList<QUrl> &urls, std::optional<QString> targetSetPath = std::nullopt,
                     std::optional<QString> labelText = std::nullopt, ImportCompletion completion = {});
    void stopImports();
    // A batch of metadata an import read, for the session it ran against.
    void receiveImportMetadataBatch(MetadataOverlay batch, std::unordered_map<Uuid, std::int64_t> positions,
                                    const Uuid &sessionID);
    void flushImportMetadata();
    bool hasScheduledImportMetadataFlush() const;
    const MetadataOverlay &pendingImportMetadata() const;
    const Uuid &importQueueOwnerID() const { return importQueueOwnerID_; }
    void setProgressiveImportRunner(ProgressiveImportRunner runner)
    {
        progressiveImportRunner_ = std::move(runner);
    }
    bool hasRunningImportTasks() const { return !mediaImportTasks_.empty(); }
    // What an import does for its new items once they are in the catalog, for a folder sync's.
    std::int64_t recordImportFolderAccessGrants(const std::vector<BrowserItem> &items);
    void scheduleIndexingAfterImport(const std::vector<BrowserItem> &items);

    // Stops every watch of the window; done before another session becomes its catalog.
    void stopFolderWatches();
    // Starts the watches stored for the current catalog, when it is saved.
    void restartFolderWatches();
    // The sidebar's folder row menu: watching of one catalog folder on or off, remembered.
    void toggleFolderWatch(const QString &folderPath);
    const QSet<QString> &watchedFolderPaths() const;
    bool isFolderWatched(const QString &folderPath) const;

private:
    struct ImportHost;
    struct ImportPipeline;

    void startMediaImport(ImportRunArguments arguments);
    // The stages after preparation, unless a runner was set in their place.
    void runImportStages(ImportRunValues values, std::function<void()> done);
    // None until the window's first import.
    ImportRunDriver *importRunDriver() const;
    // Adds a catalog-set path to the library unless it holds it.
    void addImportCatalogSetLibraryPath(const QString &path);
    ImportPipeline &importPipeline();
    const ImportPipeline &importPipeline() const;

    Uuid importQueueOwnerID_ = Uuid::random();
    // Job ids whose run has started and not ended.
    std::unordered_set<Uuid> mediaImportTasks_;
    ProgressiveImportRunner progressiveImportRunner_;
    // Last: the import runs end first, and the pipeline's runs hear their stop before the driver
    // that started them goes.
    std::shared_ptr<ImportHost> importHost_;
    std::shared_ptr<ImportPipeline> importPipeline_;
};

} // namespace pondlark
