// What the safe-sync review shows and hands back: the summary built from a run's proposal, the
// user's choices, the counts line that follows them, the resolution that narrows the plan to
// those choices and the REVIEW log line. Pure values; nothing here reads the disk.
#pragma once

#include "originals/FolderSyncReconciler.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

// What a run hands to the review.
struct FolderSyncReviewInput {
    QString folderPath;
    QString folderName;
    // New items for the plan's additions, in their order, already read; not in the catalog.
    std::vector<BrowserItem> importedItems;
    FolderSyncPlan plan;
    FolderSyncScan scan;
    // Every item of the catalog as it was when the run started.
    std::vector<BrowserItem> items;
    QStringList existingFolderPaths;
    Uuid generation;
};

struct FolderSyncReviewSummary {
    struct NewFileGroup {
        // The key by which the group is excluded.
        QString folderPath;
        QString displayPath;
        QStringList fileNames;
        friend bool operator==(const NewFileGroup &, const NewFileGroup &) = default;
    };
    struct Move {
        Uuid id;
        QString oldPath;
        QString newPath;
        friend bool operator==(const Move &, const Move &) = default;
    };
    struct Record {
        Uuid id;
        QString path;
        QString detail;
        friend bool operator==(const Record &, const Record &) = default;
    };
    struct Ambiguity {
        Uuid id;
        QString path;
        QString detail;
        QStringList candidates;
        friend bool operator==(const Ambiguity &, const Ambiguity &) = default;
    };

    std::vector<NewFileGroup> newFileGroups;
    std::int64_t newFileCount = 0;
    std::vector<Move> moves;
    std::vector<Record> missing;
    std::vector<Record> changed;
    std::vector<Ambiguity> ambiguous;
    QStringList foldersToAdd;
    QStringList unreadableFolders;
    // The scan's paths of media and folders whose names are not text, escaped.
    QStringList unreadableNames;
    friend bool operator==(const FolderSyncReviewSummary &, const FolderSyncReviewSummary &) = default;

    // Only computes from the input; cannot fail.
    static FolderSyncReviewSummary build(const FolderSyncReviewInput &input);
    // Something the review can apply; unreadable folders alone are not.
    bool hasChanges() const;
    std::int64_t skippedFileCount(const QSet<QString> &excludedNewFileFolders) const;
    std::int64_t skippedGroupCount(const QSet<QString> &excludedNewFileFolders) const;
};

struct FolderSyncReviewResolution {
    std::vector<BrowserItem> importedItems;
    FolderSyncPlan plan;
    bool recordScannedFolders = true;
    friend bool operator==(const FolderSyncReviewResolution &, const FolderSyncReviewResolution &) = default;
};

struct FolderSyncReviewSelection {
    QSet<QString> excludedNewFileFolders;
    bool relinkMoved = true;
    bool markMissingOffline = true;
    bool addScannedFolders = true;
    friend bool operator==(const FolderSyncReviewSelection &, const FolderSyncReviewSelection &) = default;

    // None when the review no longer belongs to the current run: an old plan is never applied.
    std::optional<FolderSyncReviewResolution> resolution(const FolderSyncReviewInput &input,
                                                         const Uuid &currentGeneration) const;
};

// The line above the review lists.
QString folderSyncReviewCountsText(const FolderSyncReviewSummary &summary, const FolderSyncReviewSelection &selection);
// "FOLDER-SYNC REVIEW ...": the user's choices.
QString folderSyncReviewLine(const QString &folderPath, const FolderSyncReviewSummary &summary,
                             const FolderSyncReviewSelection &selection);

} // namespace pondlark
