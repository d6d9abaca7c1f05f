// The scans over a window's items (exact duplicates, similar images, file dates) and the
// availability and file sizes of their originals. One part of CatalogBrowserModel, which owns
// it; main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/ItemIDSnapshot.h"
#include "browser/SmartBrowserEvaluationWorker.h"
#include "comparison/VisualSimilarityScanner.h"
#include "originals/FileVersions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;
struct BrowserSearchPlan;
struct SearchRequest;

// "Showing 2 exact duplicate files in 1 group; skipped 1 unavailable item".
QString duplicateScanStatusText(std::int64_t duplicateCount, std::int64_t groupCount, std::int64_t skippedCount);
// "Showing 240 nearest visual matches to Beach from 299 checked; 0 indexed, 300 reused".
QString similarImageStatusText(const VisualSimilarityScanResult &result);

class BrowserScans : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:
    using FeaturePrintCache = FeaturePrintTable;

private:
    // Originals availability and file sizes.
    struct AvailabilityRefreshResult {
        std::unordered_map<Uuid, SmartOriginalObservation> observations;
        std::unordered_map<Uuid, std::int64_t> fileSizes;
        std::unordered_set<Uuid> missingIDs;
        std::int64_t unknownCount = 0;
        std::int64_t resultCount = 0;
        bool cancelled = false;
    };
    struct AvailabilityRefreshRequest {
        std::int64_t generation = 0;
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        std::int64_t availabilityRevision = 0;
        std::int64_t itemCount = 0;
        bool includingFileSizes = false;
        bool reportsInStatus = true;
        // What the status line owed the user when the check began, kept after its outcome.
        QStringList keptSentences;
    };
    struct OriginalAccessibleCache {
        BrowserDisplayedItemsSourceKey key;
        std::int64_t missingRevision = 0;
        std::unordered_set<Uuid> ids;
    };

public:
    explicit BrowserScans(CatalogBrowserModel &model);
    // Originals.
    const std::unordered_map<Uuid, std::int64_t> &originalFileSizeByItemID() const
    {
        return originalFileSizeByItemID_;
    }
    void setOriginalFileSizeByItemID(std::unordered_map<Uuid, std::int64_t> sizes);
    std::int64_t originalFileSizeRevision() const { return originalFileSizeRevision_; }
    void setOriginalFileSizeRevision(std::int64_t revision);
    const std::unordered_set<Uuid> &missingOriginalFileItemIDs() const { return *missingOriginalFileItemIDs_; }
    // The same set for a view to hold: with a disk away it is every item, and one copy serves all.
    const std::shared_ptr<const std::unordered_set<Uuid>> &sharedMissingOriginalFileItemIDs() const
    {
        return missingOriginalFileItemIDs_;
    }
    // Always raises missingOriginalRevision.
    void setMissingOriginalFileItemIDs(std::unordered_set<Uuid> ids);
    std::int64_t missingOriginalRevision() const { return missingOriginalRevision_; }
    std::int64_t availabilityGeneration() const { return availabilityGeneration_; }
    // Originals availability and file sizes. Quiet, the check's outcome leaves the status line to
    // the change that asked for it, whose own report it would otherwise replace.
    enum class AvailabilityReport { inStatus, quiet };
    void refreshOriginalAvailability(bool includingFileSizes, AvailabilityReport report = AvailabilityReport::inStatus);
    // A check of the files as they are now: one still running may have seen them before they were
    // moved, and its outcome is dropped unsaid.
    void refreshOriginalAvailabilityAfresh(bool includingFileSizes);
    // Also when no refresh runs: the status says the observations stay.
    void stopAvailabilityRefresh();
    void sortKeyDidChange();
    void setAvailabilityProgressText(std::optional<QString> text);
    // Present exactly while a refresh runs.
    const std::optional<QString> &availabilityProgressText() const { return availabilityProgressText_; }
    bool isAvailabilityRefreshing() const { return isAvailabilityRefreshing_; }
    bool hasOriginalFileSizeRefreshTask() const { return originalFileSizeRefreshTask_ != nullptr; }
    // The displayed items whose original can be opened; memoised per displayed key and missing set.
    std::unordered_set<Uuid> cachedOriginalAccessibility();
    std::unordered_set<Uuid> accessibleOriginalItemIDs(const std::vector<BrowserItem> &items) const;
    bool originalFileIsReachable(const BrowserItem &item) const;
    void recordMissingOriginals(const std::unordered_set<Uuid> &itemIDs);
    // A copy pointing at the spelling of the file that exists, when it differs; the catalog is
    // not changed.
    BrowserItem itemWithReachableOriginal(const BrowserItem &item) const;
    void clearVisualFeaturePrintCache() { assign(visualFeaturePrintCacheByItemID_, std::make_shared<FeaturePrintCache>()); }
    const FeaturePrintCache &visualFeaturePrintCacheByItemID() const { return *visualFeaturePrintCacheByItemID_; }
    // MARK: exact duplicate scan
    void findExactDuplicates();
    void applyDuplicateScanResult(const ItemIDSnapshot &scannedItemIDs,
                                  const ExactDuplicateScanResult &result);
    // MARK: similar-image search
    // The maker of feature prints the search uses, ThumbnailFeaturePrintGenerator unless another
    // is set; without one every print is reported as impossible to make.
    void setFeaturePrintGenerator(std::shared_ptr<const FeaturePrintGenerator> generator);
    void findSimilarToSelection();
    void findSimilarImages(const Uuid &referenceID);
    void applySimilarImageResult(const ItemIDSnapshot &scannedItemIDs,
                                 const VisualSimilarityOutcome &outcome);
    // MARK: file-date backfill
    void backfillFileDates();
    void reportFileDateBackfillProgress(std::int64_t processed, std::int64_t total);
    void applyFileDateBackfill(const ItemIDSnapshot &scannedItemIDs,
                               const std::vector<FileDateBackfillUpdate> &updates, std::int64_t skippedCount);
    FeaturePrintCache &writableFeaturePrintCache();

private:
    std::unordered_map<Uuid, std::int64_t> originalFileSizeByItemID_;
    std::shared_ptr<const std::unordered_set<Uuid>> missingOriginalFileItemIDs_ =
        std::make_shared<const std::unordered_set<Uuid>>();
    std::int64_t missingOriginalRevision_ = 0;
    std::int64_t originalFileSizeRevision_ = 0;
    std::int64_t availabilityGeneration_ = 0;
    // Its late progress and outcome are dropped.
    void dropAvailabilityRefresh();
    void availabilityProgressTick(const AvailabilityRefreshRequest &request, std::int64_t done);
    void applyAvailabilityRefresh(const AvailabilityRefreshRequest &request, AvailabilityRefreshResult result);
    std::optional<QString> availabilityProgressText_;
    bool isAvailabilityRefreshing_ = false;
    std::shared_ptr<std::stop_source> originalFileSizeRefreshTask_;
    std::optional<OriginalAccessibleCache> originalAccessibleCache_;
    // Shared with the searches that run over it; written in place only while no search holds it.
    std::shared_ptr<FeaturePrintCache> visualFeaturePrintCacheByItemID_ = std::make_shared<FeaturePrintCache>();
    std::shared_ptr<const FeaturePrintGenerator> featurePrintGenerator_;
    // Stops every similar-image search still running when the window's model goes.
    std::stop_source similarImageSearchStop_;
    void reportSimilarImageProgress(const QString &text, std::int64_t done, std::int64_t total);
    void noteDatesBackfilled();
    // Ends the window's work; false, with the cancellation sentence, when the catalog changed.
    bool finishLongCommand(const ItemIDSnapshot &scannedItemIDs, const QString &name);
};

} // namespace pondlark
