// The visible part of an import: every new item enters the session in one commit, the window's
// busy status is released at once, previews and metadata fill in on two worker pools while the
// user works, then the run flushes, merges the metadata off the main thread, reports, and hands
// the originals to the fingerprint pass. Main thread only; workers hand back through queued calls.
#pragma once

#ifndef Q_MOC_RUN
#include "items/ItemPositionIndex.h"
#include "browser/LastImportMembership.h"
#include "import/ImportEnrichmentRunner.h"
#include "import/ImportFinalization.h"
#include "import/ImportFingerprintPass.h"
#include "import/ImportRunDriver.h"
#include "import/IndexingPerformance.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"
#endif

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class ImportMetadataBatcher;
class UserDefaults;
struct OriginalFolderAccessGrant;

// What the stages after preparation need of their window; the document controller is it.
class ImportPipelineHost : public ImportFingerprintHost {
public:
    virtual CatalogBrowserModel &browser() = 0;
    virtual void setImportOwnsBusyStatus(bool owns) = 0;
    // The window's pending import metadata and its 10 s flush.
    virtual ImportMetadataBatcher &importMetadata() = 0;
    // Pending metadata into the current session's overlay now.
    virtual void flushImportMetadata();
    // How many of the items were newly put into the set.
    virtual std::int64_t addItemsToCatalogSet(const std::vector<Uuid> &itemIDs, const QString &setPath) = 0;
    virtual void assignLabel(const std::vector<Uuid> &itemIDs, const QString &labelText) = 0;
    virtual void addCatalogFolderLibraryPaths(const QStringList &paths) = 0;
    // A copy of the item, its original status as found, when it gets a catalog preview.
    virtual std::optional<BrowserItem> previewCandidate(const BrowserItem &item) = 0;
    // Merges the grants into the catalog's list (a known folder path, compared without case, takes
    // the new bookmark), commits them and re-activates folder access; the first activation count.
    virtual std::int64_t commitImportFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants) = 0;
    // Starts the catalog's indexing of the imported items where the catalog and its models allow.
    virtual void scheduleIndexingAfterImport(const std::vector<BrowserItem> &items) = 0;
    // The thumbnail loader and viewports the preview build works with.
    virtual ThumbnailPreviewServices previewServices();
    // The reading of one new item's metadata, called on worker threads, several at once; it must
    // not reach back into the host, which may be gone before the last worker ends.
    using ImportEnrichment = std::function<BrowserItem(const BrowserItem &, const std::function<bool()> &)>;
    virtual ImportEnrichment importEnrichment();
    virtual UserDefaults &defaults();
};

// The distinct ids in the list and those of them with a position, by ascending position (equal
// positions keep their order).
std::pair<std::int64_t, std::vector<Uuid>> orderedImportItemIDs(const std::vector<Uuid> &ids,
                                                                const ItemPositionIndex &positions);

// Makes the items the window's Last Import and selects those the view shows; the distinct count
// and the shown ids in display order.
std::pair<std::int64_t, std::vector<Uuid>> recordLastImport(CatalogBrowserModel &browser, const std::vector<Uuid> &ids,
                                                            const LastImportMembership::Source &source);

// The "thumbnailSize" setting in points, 160 when absent or not an integer, kept within 120...640.
int importThumbnailPointSize(const UserDefaults &defaults);

// "IMPORT-FIRST-TURN items=... firstRenderSeconds=...".
void logImportFirstTurn(std::int64_t itemCount, std::chrono::steady_clock::time_point start);

class ProgressiveImport : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressiveImport(ImportPipelineHost &host, QObject *parent = nullptr);
    ~ProgressiveImport() override;

    // Returns at once; done runs on the main thread once the run's last stage has ended (at once
    // when the guards turn it away).
    void runProgressiveImport(ImportRunValues values, std::function<void()> done);

    // Main thread: one enrichment batch. Merged and logged only while sessionID is the current one.
    void receiveImportMetadataBatch(ImportEnrichmentRunner::Batch batch,
                                    const std::unordered_map<Uuid, std::int64_t> &positions, const Uuid &sessionID,
                                    std::int64_t processed, std::int64_t total, Clock::time_point start);
    // Main thread: "Building Previews" progress, at most every 0.25 s but always the last one.
    void updateImportPreviewProgress(std::int64_t done, std::int64_t total, Clock::time_point start);

    // The items that get a catalog preview, in order.
    std::vector<BrowserItem> makeImportPreviewJobs(const std::vector<BrowserItem> &newItems);
    // Records grants for the imported items' folders; the folder count the status names.
    std::int64_t recordImportFolderAccessGrants(const std::vector<BrowserItem> &items);

    // How often a running run looks at its stop flag to pass it on to its workers.
    static constexpr std::chrono::milliseconds stopPollInterval{100};

private:
    struct Run;

    bool showsRunSession(const Run &run);
    bool ownsPreparation(const Run &run);
    void noteChildFinished(std::shared_ptr<Run> run);
    void completePreviewsAndEnrichment(std::shared_ptr<Run> run);
    void finishPreviewStage(std::shared_ptr<Run> run);
    void flushAndFinalize(std::shared_ptr<Run> run);
    void applyFinalization(std::shared_ptr<Run> run, ImportFinalization::Result result);
    void endRun(std::shared_ptr<Run> run);

    ImportPipelineHost &host_;
    std::optional<Clock::time_point> lastImportProgressUIUpdate_;
    std::vector<std::shared_ptr<Run>> runs_;
};

} // namespace pondlark
