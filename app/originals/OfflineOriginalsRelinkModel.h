// The state and the steps behind one Reset Paths window: which originals are offline, the chosen
// root, the read-only scan that matches the offline records against it, the review rows, the
// bulk and row applies that hand links to the catalog window, the suggestions learned from the
// links the user confirmed, and the thumbnail comparison of unresolved records. Nothing here
// writes, moves or renames a file; the only thing written is the remembered root of a volume.
//
// Main thread only. Each long step runs on the thread pool over copies, with its own stop
// source, and its result comes back queued to the model: it applies only while the generation
// it started under is current and the window is open, so a closed window drops it.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "items/BrowserItem.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OfflineRelinkReview.h"
#include "originals/RelinkFileTreeIndex.h"
#include "originals/RelinkRecords.h"
#include "originals/RelinkThumbnailFingerprint.h"
#include "originals/RelinkVolumeRootStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <vector>

class QWidget;

namespace pondlark {

// What the model is doing; counts only where the kind has them.
struct OfflineRelinkPhase {
    enum class Kind { idle, scanning, matching, comparingThumbnails, applying };
    Kind kind = Kind::idle;
    // Files found while scanning; items done while matching or comparing.
    int done = 0;
    int total = 0;

    static OfflineRelinkPhase idle() { return {}; }
    static OfflineRelinkPhase scanning(int filesFound) { return {Kind::scanning, filesFound, 0}; }
    static OfflineRelinkPhase matching(int done, int total) { return {Kind::matching, done, total}; }
    static OfflineRelinkPhase comparingThumbnails(int done, int total)
    {
        return {Kind::comparingThumbnails, done, total};
    }
    static OfflineRelinkPhase applying() { return {Kind::applying, 0, 0}; }
    bool isIdle() const { return kind == Kind::idle; }

    friend bool operator==(const OfflineRelinkPhase &, const OfflineRelinkPhase &) = default;
};

// At most one report every 0.2 seconds reaches deliver, the first always; the rest are dropped.
// Shared by a background step and the main thread; deliver runs outside the lock.
class ThrottledProgress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds interval{200};

    explicit ThrottledProgress(std::function<void(OfflineRelinkPhase)> deliver, Clock clock = {});
    void report(const OfflineRelinkPhase &phase);

private:
    std::function<void(OfflineRelinkPhase)> deliver_;
    Clock clock_;
    std::mutex lock_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

class OfflineOriginalsRelinkModel : public QObject {
    Q_OBJECT

public:
    using Phase = OfflineRelinkPhase;
    using Selection = std::unordered_map<Uuid, QUrl>;
    using ApplyHandler = std::function<OfflineRelinkApplyOutcome(const Selection &)>;

    struct VolumeCount {
        QString volume;
        int count = 0;
        friend bool operator==(const VolumeCount &, const VolumeCount &) = default;
    };

    // The folder panel: asked with the folder to start in, its confirm button and its message,
    // it answers later with the chosen folder, or not at all.
    struct FolderRequest {
        std::optional<QUrl> start;
        QString prompt;
        QString message;
    };
    using FolderChooser =
        std::function<void(const FolderRequest &, std::function<void(const QUrl &)> chosen)>;

    struct Setup {
        std::vector<BrowserItem> snapshot;
        std::optional<QUrl> catalogURL;
        std::optional<QUrl> oldRoot;
        RelinkVolumeRootStore store;
        ApplyHandler onApply;
        // The session's; none gives a learning of the window's own.
        QPointer<AdaptiveRelinkLearning> learning;
        FolderChooser chooseFolder;
        // Tests make the throttle's time their own.
        ThrottledProgress::Clock clock;
    };

    // Preselection of the thumbnail comparison and how much it keeps.
    static constexpr int thumbnailDistanceLimit = 6;
    static constexpr int thumbnailMargin = 4;
    static constexpr int thumbnailShortlistSize = 300;
    static constexpr int thumbnailCandidatesKept = 12;
    static constexpr int thumbnailProgressStep = 10;

    explicit OfflineOriginalsRelinkModel(Setup setup, QObject *parent = nullptr);
    ~OfflineOriginalsRelinkModel() override;

    // --- What the views read.
    const std::vector<BrowserItem> &snapshot() const { return *snapshot_; }
    const std::optional<QUrl> &catalogURL() const { return catalogURL_; }
    const std::optional<QUrl> &oldRoot() const { return oldRoot_; }
    bool isFolderReset() const { return oldRoot_.has_value(); }
    const std::vector<RelinkCatalogEntry> &entries() const { return entries_; }
    const std::vector<VolumeCount> &volumeCounts() const { return volumeCounts_; }
    const std::optional<QUrl> &root() const { return root_; }
    const Phase &phase() const { return phase_; }
    const QString &message() const { return message_; }
    const std::optional<RelinkPlan> &plan() const { return plan_; }
    const std::vector<OfflineRelinkReviewRow> &rows() const { return rows_; }
    const OfflineRelinkReviewRow *row(const Uuid &id) const;
    int autoCount() const { return autoCount_; }
    bool autoApplied() const { return autoApplied_; }
    int appliedTotal() const { return appliedTotal_; }
    bool isClosed() const { return isClosed_; }
    bool folderReviewReady() const { return folderReviewReady_; }
    const Uuid &generation() const { return generation_; }
    // The index of the last scanned root, kept for the suggestions and the thumbnail comparison.
    const RelinkFileTreeIndex *index() const { return index_.get(); }
    const QSet<QUrl> &appliedTargets() const { return appliedTargets_; }
    QString windowTitle() const { return offlineRelinkWindowTitle(isFolderReset()); }

    // --- Counts of the bulk actions, by their rules over the rows.
    int uniqueFilenameMatchCount() const;
    int selectedReviewCount() const;
    int confirmedLinkSuggestionCount() const;
    std::vector<OfflineRelinkReviewRow> unresolvedRows() const;
    bool hasSomethingToCompare() const;

    // --- Steps.
    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void closeWindow() const;
    void begin();
    void chooseRoot();
    // Sets the root the way a confirmed panel does, without the scan.
    void setRoot(const QUrl &root);
    void scan();
    void checkExactMappedTargets();
    void cancel();
    void noteLinkHistoryChanged();

    void applySelection(const Selection &selection, const QString &origin,
                        std::function<void(const std::set<Uuid> &linked)> onApplied);
    void applyRow(const Uuid &id);
    void skipRow(const Uuid &id);
    void selectCandidate(const std::optional<QUrl> &file, const Uuid &id);
    void removeRows(const std::set<Uuid> &ids);

    void acceptUniqueFilenameMatches();
    void applyConfirmedLinkSuggestions();
    void applySelectedReview();
    void applyRecordedLayoutMatches();

    void startThumbnailComparison();

    // --- Pieces the steps are made of, open to tests.
    static std::vector<VolumeCount> countVolumes(const std::vector<RelinkCatalogEntry> &entries);
    static QString scanSummaryText(const RelinkPlan &plan, std::size_t fileCount);
    static std::optional<QByteArray> catalogThumbnailData(const BrowserItem &item);
    static OfflineRelinkReviewRow rowFromMatch(const RelinkMatch &match);
    // The refreshed row of a match, given the current rows by id.
    static OfflineRelinkReviewRow rebuildRow(const RelinkMatch &match,
                                             const std::unordered_map<Uuid, OfflineRelinkReviewRow> &current);
    void applyProgress(const Phase &phase, const Uuid &token);
    void applyThumbnailProgress(const Phase &phase, const Uuid &token);

    struct ThumbnailOutcome {
        Uuid id;
        RelinkThumbnailRanking ranking;
    };
    void applyThumbnailRankings(const Uuid &token, const std::vector<ThumbnailOutcome> &outcomes);

Q_SIGNALS:
    // Any published field changed.
    void changed();
    // The rows were replaced, added to or removed from.
    void rowsReset();
    // One row's choice, skip, candidates or confidence changed in place.
    void rowChanged(int position);

private:
    struct ScanResult;
    struct ApplyContext;

    void setPhase(const Phase &phase);
    void setMessage(const QString &message);
    void setRows(std::vector<OfflineRelinkReviewRow> rows);
    // A new stop source for the next long step; the previous one is asked to stop.
    std::stop_token startTask();
    void stopTask();
    QSet<QUrl> excludedTargets() const;
    std::unordered_map<Uuid, AdaptiveRelinkPlanner::Confirmation> confirmations() const;
    bool isCurrent(const Uuid &token) const { return token == generation_ && !isClosed_; }
    void finishOfflineCheck(const Uuid &token, std::vector<RelinkCatalogEntry> entries);
    void finishScan(const Uuid &token, ScanResult result);
    void finishApply(const std::shared_ptr<ApplyContext> &context, const std::set<Uuid> &failed);
    void refreshSuggestions(const std::shared_ptr<ApplyContext> &context);
    void noteRecordedLayoutApplied(const std::set<Uuid> &applied, const RelinkPlan &plan);
    int rowPosition(const Uuid &id) const;
    // A throttle whose deliveries reach the model's handler for the token, queued.
    std::shared_ptr<ThrottledProgress>
    makeThrottle(const Uuid &token,
                 void (OfflineOriginalsRelinkModel::*handler)(const Phase &, const Uuid &));

    // Shared with background steps as it is, never copied: it never changes.
    std::shared_ptr<const std::vector<BrowserItem>> snapshot_;
    std::optional<QUrl> catalogURL_;
    std::optional<QUrl> oldRoot_;
    RelinkVolumeRootStore store_;
    std::function<void()> close_ = [] {};
    ApplyHandler onApply_;
    std::vector<RelinkCatalogEntry> entries_;
    std::vector<VolumeCount> volumeCounts_;
    std::optional<QUrl> root_;
    Phase phase_;
    QString message_;
    std::optional<RelinkPlan> plan_;
    std::vector<OfflineRelinkReviewRow> rows_;
    int autoCount_ = 0;
    bool autoApplied_ = false;
    int appliedTotal_ = 0;
    std::shared_ptr<std::stop_source> task_;
    Uuid generation_ = Uuid::random();
    bool isClosed_ = false;
    std::set<Uuid> automaticAppliedIDs_;
    bool folderReviewReady_ = false;
    std::shared_ptr<const RelinkFileTreeIndex> index_;
    QSet<QUrl> appliedTargets_;
    std::shared_ptr<RelinkThumbnailFingerprintCache> thumbnailCache_ =
        std::make_shared<RelinkThumbnailFingerprintCache>();
    QPointer<AdaptiveRelinkLearning> learning_;
    // Used when no session learning was given.
    AdaptiveRelinkLearning ownLearning_;
    FolderChooser chooseFolder_;
    ThrottledProgress::Clock clock_;
};

// The confirmations of the bulk actions: each refuses a count below 1, a phase other than idle
// and a closed model, shows its alert over window, and acts only when the count is still the one
// shown once the user confirms.
void confirmUniqueFilenameMatches(OfflineOriginalsRelinkModel &model, QWidget *window);
void confirmRecordedLayoutMatches(OfflineOriginalsRelinkModel &model, QWidget *window);
// Search mode applies the selected review at once, without an alert.
void confirmExactFolderPrefixLinks(OfflineOriginalsRelinkModel &model, QWidget *window);
void confirmConfirmedLinkSuggestions(OfflineOriginalsRelinkModel &model, QWidget *window);

} // namespace pondlark
