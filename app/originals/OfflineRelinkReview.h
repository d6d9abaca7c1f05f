// What the relink window reviews and answers, as values: its review rows, the answer of its apply
// handler, the exact check of folder-reset mode (one composed path per item, no file-name search)
// and the texts of its title and its bulk confirmations.
#pragma once

#include "items/BrowserItem.h"
#include "originals/OriginalLocations.h"
#include "originals/RelinkRecords.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace pondlark {

struct OfflineRelinkReviewRow {
    Uuid id;
    QString title;
    QString oldPath;
    std::optional<QString> volume;
    RelinkMatchConfidence confidence = RelinkMatchConfidence::unmatched;
    std::vector<RelinkCandidate> candidates;
    // The target the row will apply.
    std::optional<QUrl> selected;
    std::optional<int> thumbnailDistance;
    // Excluded by the user.
    bool skipped = false;
    std::optional<AdaptiveRelinkEvidence> adaptiveEvidence;

    friend bool operator==(const OfflineRelinkReviewRow &, const OfflineRelinkReviewRow &) = default;
};

// The answer of the window's apply handler.
struct OfflineRelinkApplyOutcome {
    struct Applied {
        std::set<Uuid> relinked;
        // Submitted targets whose record changed or disappeared during review.
        std::set<Uuid> skipped;
        friend bool operator==(const Applied &, const Applied &) = default;
    };
    struct Failure {
        // Shown unchanged.
        QString message;
        friend bool operator==(const Failure &, const Failure &) = default;
    };
    std::variant<Applied, Failure> value;

    friend bool operator==(const OfflineRelinkApplyOutcome &, const OfflineRelinkApplyOutcome &) = default;
};

// "Reset Folder Path" with an old root, else "Reset Paths".
QString offlineRelinkWindowTitle(bool hasOldRoot);

// The rows of the snapshot items under the old root, in snapshot order, each probed under the new
// root; cancelled, the rows found so far.
std::vector<OriginalLocations::Row> exactMappedTargetRows(const std::vector<BrowserItem> &snapshot,
                                                          const QUrl &oldRoot, const QUrl &newRoot,
                                                          const std::optional<QUrl> &catalogURL,
                                                          const RelinkCancellation &isCancelled = {});
OfflineRelinkReviewRow reviewRow(const OriginalLocations::Row &row);
// "5 readable exact-prefix targets; 2 unavailable mapped targets retained. 3 records outside …".
QString exactMappedTargetMessage(const std::vector<OriginalLocations::Row> &rows, std::size_t snapshotCount);

// The rules of the bulk actions, one row at a time; a skipped row meets none.
bool isUniqueFilenameMatch(const OfflineRelinkReviewRow &row);
bool isSelectedForReview(const OfflineRelinkReviewRow &row);
bool isConfirmedLinkSuggestion(const OfflineRelinkReviewRow &row);
// Counts of the bulk actions over the rows.
int uniqueFilenameMatchCount(const std::vector<OfflineRelinkReviewRow> &rows);
int selectedReviewCount(const std::vector<OfflineRelinkReviewRow> &rows);
int confirmedLinkSuggestionCount(const std::vector<OfflineRelinkReviewRow> &rows);

enum class OfflineRelinkBulkAction { uniqueFilenameMatches, recordedLayoutMatches, exactFolderPrefixLinks, confirmedLinkSuggestions };

// The alert that confirms a bulk action of count n; its second button is "Cancel".
struct OfflineRelinkConfirmation {
    QString message;
    QString informativeText;
    QString confirmButton;
    friend bool operator==(const OfflineRelinkConfirmation &, const OfflineRelinkConfirmation &) = default;
};
// The roots are shown by the folder-prefix confirmation only.
OfflineRelinkConfirmation offlineRelinkConfirmation(OfflineRelinkBulkAction action, int count,
                                                    const std::optional<QUrl> &oldRoot = std::nullopt,
                                                    const std::optional<QUrl> &newRoot = std::nullopt);

} // namespace pondlark
