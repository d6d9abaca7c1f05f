// The check of a reviewed plan against a fresh scan and the catalog as it is now: every action
// whose file or record changed since the review is dropped and counted, and the counts become
// the texts that tell the user. Pure values; nothing here reads the disk.
#pragma once

#include "originals/FolderSyncReconciler.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct FolderSyncSkipCounts {
    std::int64_t changedDuringReview = 0;
    std::int64_t vanished = 0;
    std::int64_t appearedAfterReview = 0;
    std::int64_t recordChanged = 0;
    friend bool operator==(const FolderSyncSkipCounts &, const FolderSyncSkipCounts &) = default;

    std::int64_t total() const { return changedDuringReview + vanished + appearedAfterReview + recordChanged; }
    // One sentence per kind of skip and the closing one, counts grouped for the locale; none
    // when nothing was skipped.
    std::optional<QString> summaryText() const;
    // The message of the alert that ends a run that skipped something.
    QString importResultText(std::int64_t importedCount) const;
};

struct FolderSyncRevalidation {
    FolderSyncPlan plan;
    std::vector<BrowserItem> importedItems;
    FolderSyncSkipCounts skipped;
    friend bool operator==(const FolderSyncRevalidation &, const FolderSyncRevalidation &) = default;
};

namespace FolderSyncReconciler {

// plan and importedItems: the resolution's (the plan becomes the result's, its dropped actions
// taken out); reviewedScan and reviewedItems: what the review was built from; freshScan: the scan
// after the confirm; currentItems: the catalog's items now.
FolderSyncRevalidation revalidate(FolderSyncPlan plan, const std::vector<BrowserItem> &importedItems,
                                  const FolderSyncScan &reviewedScan, const FolderSyncScan &freshScan,
                                  const std::vector<BrowserItem> &reviewedItems,
                                  const std::vector<BrowserItem> &currentItems);

} // namespace FolderSyncReconciler

} // namespace pondlark
