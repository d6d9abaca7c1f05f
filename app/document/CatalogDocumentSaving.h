// Saving of one window's catalog and the work that writes into its package: Save and Save As, the
// catalog previews built in the background, the two rebuild commands and the collection export
// sources. Owned by the window's document controller; main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "browser/SidebarFacet.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "document/CatalogSavePatch.h"
#include "catalog/CollectionExportSource.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

class CatalogDocumentSaving : public CatalogDocumentPart {
public:
    // Told true only when the catalog ended saved with no newer unsaved changes; false when the
    // save was refused, its panel cancelled, or it was stopped or failed.
    using SaveCompletion = std::function<void(bool saved)>;
    // Asks where to save: the chosen location, or none when cancelled.
    using SavePanelPresenter = std::function<void(QWidget *window, const QString &proposedName,
                                                  std::function<void(std::optional<QUrl>)>)>;
    // Runs one preview build on the calling (background) thread; the shared preview builder.
    using PreviewBuildRunner = std::function<ThumbnailPreviewBuildResult(
        const std::vector<BrowserItem> &items, int pixelSize, int workerCount, QThread::Priority priority,
        std::stop_token stop, const ThumbnailPreviewBuilder::Progress &progress)>;
    using CollectionExportPresenter = std::function<void(std::vector<CollectionExportSource>)>;

    explicit CatalogDocumentSaving(CatalogDocumentController &owner);

    bool isSavingCatalog() const { return isSavingCatalog_; }
    void setSavingCatalog(bool saving) { isSavingCatalog_ = saving; }
    std::int64_t catalogSaveGeneration() const { return catalogSaveGeneration_; }

    void saveCatalog(SaveCompletion completion = {});
    void saveCatalogAs(SaveCompletion completion = {});
    QString defaultSaveAsName() const;
    void saveLegacyJSONCatalog(const QUrl &url, SaveCompletion completion = {});
    void saveCatalogPackage(const QUrl &url, bool generateMissingThumbnails, bool rebuildPresentationAssets,
                            SaveCompletion completion = {});
    // Ends the running save at once: its late result changes nothing in the window.
    void stopSaving();
    CatalogSaveLifecycle &catalogSaveLifecycle() { return catalogSaveLifecycle_; }
    void setSavePanelPresenter(SavePanelPresenter presenter) { savePanelPresenter_ = std::move(presenter); }
    // The saved package's name, or the window's title for a catalog never saved.
    QString currentCatalogName() const;

    void startPreviewBuild(const std::vector<BrowserItem> &items, bool showsProgress);
    void startPreviewBuildForMissingPreviews(const std::vector<BrowserItem> &items);
    void stopPreviewBuild(bool clearProgress);
    std::optional<BrowserItem> previewBuildCandidate(const BrowserItem &item) const;
    const std::optional<Uuid> &previewBuildID() const { return previewBuildID_; }
    bool isPreviewBuildRunning() const { return previewBuildStop_ != nullptr; }
    const std::optional<QString> &previewBuildProgressText() const { return previewBuildProgressText_; }
    // An import's preview stage shows its progress in the build's place.
    void setPreviewBuildProgressText(std::optional<QString> text)
    {
        previewBuildProgressText_ = std::move(text);
    }
    const std::optional<double> &previewBuildProgressFraction() const
    {
        return previewBuildProgressFraction_;
    }
    const std::set<Uuid> &drainingPreviewBuildIDs() const { return drainingPreviewBuildIDs_; }
    void setPreviewBuildRunner(PreviewBuildRunner runner) { previewBuildRunner_ = std::move(runner); }

    void rebuildThumbnailCache();
    void rebuildPresentationAssets();
    void exportCollectionFromContext(const SidebarFacet &facet);

    QString currentViewTitle(const SidebarFacet &facet) const;
    std::optional<CollectionExportSource> presentationExportSource(const Uuid &presentationID,
                                                                   bool selectionOnly);
    // The collection export window over one presentation's items, in its order; false, showing
    // nothing, when the catalog has no presentation with the identifier.
    bool exportPresentationCollection(const Uuid &presentationID);
    void exportCollection(bool selectionOnly);
    std::vector<BrowserItem> contextExportItems(const SidebarFacet &facet);
    std::pair<std::vector<SavedSlideshow>, std::int64_t>
    contextExportPresentations(const SidebarFacet &facet, const std::unordered_set<Uuid> &itemIDs) const;
    void setCollectionExportPresenter(CollectionExportPresenter presenter)
    {
        collectionExportPresenter_ = std::move(presenter);
    }

private:
    struct SaveContext;

    void refuseSave(const QString &text, const SaveCompletion &completion);
    bool refusesSave(const SaveCompletion &completion);
    void saveAfterRefusals(SaveCompletion completion);
    void saveAsAfterRefusals(SaveCompletion completion, bool generateMissingThumbnails = false,
                             bool rebuildPresentationAssets = false);
    void saveTo(const QUrl &url, SaveCompletion completion, bool generateMissingThumbnails,
                bool rebuildPresentationAssets);
    std::shared_ptr<SaveContext> beginSave(const QUrl &url, SaveCompletion completion);
    bool completePackageSave(PreparedSavePatch patch, const PondlarkCatalogWriteSummary &summary,
                             const SaveContext &context);
    bool completeSave(const SaveContext &context, std::int64_t byteCount);
    void endFailedSave(const CatalogSaveLifecycle::Ticket &ticket, const QUrl &url,
                       const QString &description, bool previewWasRunning);
    bool failSave(const QUrl &url, const QString &description, bool previewWasRunning);
    bool hasUnsavedChangesSince(const SaveContext &context) const;
    void finishSaveFollowUps(const QUrl &url);
    void reportPreviewBuildProgress(const Uuid &buildID, std::int64_t processed, std::int64_t total);
    void finishPreviewBuild(const Uuid &buildID, const std::vector<BrowserItem> &inputItems,
                            const ThumbnailPreviewBuildResult &result, bool showsProgress);

    std::int64_t catalogSaveGeneration_ = 0;
    bool isSavingCatalog_ = false;
    CatalogSaveLifecycle catalogSaveLifecycle_;
    SavePanelPresenter savePanelPresenter_;
    PreviewBuildRunner previewBuildRunner_;
    std::shared_ptr<std::stop_source> previewBuildStop_;
    std::optional<Uuid> previewBuildID_;
    std::optional<QString> previewBuildProgressText_;
    std::optional<double> previewBuildProgressFraction_;
    std::chrono::steady_clock::time_point lastPreviewProgressUIUpdate_{};
    std::chrono::steady_clock::time_point previewBuildStartedAt_{};
    std::set<Uuid> drainingPreviewBuildIDs_;
    CollectionExportPresenter collectionExportPresenter_;
};

} // namespace pondlark
