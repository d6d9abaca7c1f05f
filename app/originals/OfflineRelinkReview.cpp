// The relink review's values and texts.
#include "originals/OfflineRelinkReview.h"

#include "originals/OriginalLocations.h"
#include "platform/SecurityScopedBookmark.h"

#include <algorithm>

namespace pondlark {

namespace {

// Exactly one candidate, and it is the chosen one. The size test comes first because front() on an
// empty list is undefined. With two candidates the answer is false even when one of them is
// selected, and so it is when the selected URL differs from the only candidate's.
bool hasSingleSelectedCandidate(const OfflineRelinkReviewRow &row)
{
    return row.candidates.size() == 1 && row.selected && *row.selected == row.candidates.front().url;
}

} // namespace

QString offlineRelinkWindowTitle(bool hasOldRoot)
{
    return hasOldRoot ? QStringLiteral("Reset Folder Path") : QStringLiteral("Reset Paths");
}

// Builds one row for each record that maps from the old root to the new one, in snapshot order.
// Targets that can't be read keep their row, flagged as not readable, so the review can still show
// them.
std::vector<OriginalLocations::Row> exactMappedTargetRows(const std::vector<BrowserItem> &snapshot,
                                                          const QUrl &oldRoot, const QUrl &newRoot,
                                                          const std::optional<QUrl> &catalogURL,
                                                          const RelinkCancellation &isCancelled)
{
    std::vector<OriginalLocations::Row> rows;
    // Held until the function returns, so every readability test in the loop runs while access to
    // the new root is open. It is built in place inside the optional, and a root that isn't a
    // local file gets none.
    const std::optional<SecurityScopedBookmark::ScopedAccess> access =
        newRoot.isLocalFile() ? std::optional<SecurityScopedBookmark::ScopedAccess>(std::in_place, newRoot.toLocalFile())
                              : std::nullopt;
    for (const BrowserItem &item : snapshot) {
        // An empty callback means the run can't be cancelled. A cancelled run returns the rows
        // gathered so far with no sign that they are partial, so the caller has to check for
        // cancellation itself.
        if (isCancelled && isCancelled())
            break;
        const std::optional<QUrl> target = OriginalLocations::mappedTarget(item, oldRoot, newRoot);
        // A record without a mapped target leaves no row; exactMappedTargetMessage later finds
        // these by subtraction.
        if (!target)
            continue;
        rows.push_back({item, *target, OriginalLocations::isReadableTarget(*target, newRoot, catalogURL)});
    }
    return rows;
}

// Turns a mapped target into a review row that already has its choice made when the target is
// readable.
OfflineRelinkReviewRow reviewRow(const OriginalLocations::Row &row)
{
    OfflineRelinkReviewRow review;
    review.id = row.item.id;
    review.title = row.item.title;
    // The file URL wins over the recorded source path; with neither, the old path is left as the
    // row's default.
    if (row.item.fileURL)
        review.oldPath = row.item.fileURL->path();
    else if (row.item.metadata && row.item.metadata->sourcePath)
        review.oldPath = *row.item.metadata->sourcePath;
    // Set for unreadable targets too. Since it isn't basename, these rows never count as unique
    // filename matches.
    review.confidence = RelinkMatchConfidence::suffix;
    // An unreadable target gets no candidate and no selection, so isSelectedForReview leaves the
    // row out as built here.
    if (row.readable) {
        review.candidates = {RelinkCandidate{row.target, 1.0, std::nullopt}};
        review.selected = row.target;
    }
    return review;
}

// The snapshot count must come from the same snapshot that produced the rows. With 10 records and
// 7 rows, 5 of them readable, the text reports 5 readable, 2 unavailable and 3 outside. Rows from
// a cancelled run would make unvisited records count as outside.
QString exactMappedTargetMessage(const std::vector<OriginalLocations::Row> &rows, std::size_t snapshotCount)
{
    const auto readable = std::count_if(rows.cbegin(), rows.cend(),
                                        [](const OriginalLocations::Row &row) { return row.readable; });
    const auto unavailable = static_cast<qsizetype>(rows.size()) - readable;
    const auto outside = static_cast<qsizetype>(snapshotCount) - static_cast<qsizetype>(rows.size());
    return QStringLiteral("%1 readable exact-prefix targets; %2 unavailable mapped targets retained. %3 records "
                          "outside the mapping or excluded. Review below, then explicitly Apply. Originals are never "
                          "moved.")
        .arg(readable)
        .arg(unavailable)
        .arg(outside);
}

// Needs basename confidence, so a single selected candidate found by any stronger or weaker kind
// of match stays out of this bulk action.
bool isUniqueFilenameMatch(const OfflineRelinkReviewRow &row)
{
    return !row.skipped && row.confidence == RelinkMatchConfidence::basename && hasSingleSelectedCandidate(row);
}

// The widest of the three rules: any confidence and any number of candidates will do, as long as
// one is selected and the row isn't skipped.
bool isSelectedForReview(const OfflineRelinkReviewRow &row)
{
    return !row.skipped && row.selected.has_value();
}

// Looks at the evidence, not at one confidence, and rules out only mapping conflicts. A basename
// row that carries evidence can therefore satisfy this rule and isUniqueFilenameMatch at once.
bool isConfirmedLinkSuggestion(const OfflineRelinkReviewRow &row)
{
    return !row.skipped && row.adaptiveEvidence && row.confidence != RelinkMatchConfidence::mappingConflict &&
           hasSingleSelectedCandidate(row);
}

int uniqueFilenameMatchCount(const std::vector<OfflineRelinkReviewRow> &rows)
{
    return static_cast<int>(std::count_if(rows.cbegin(), rows.cend(), isUniqueFilenameMatch));
}

int selectedReviewCount(const std::vector<OfflineRelinkReviewRow> &rows)
{
    return static_cast<int>(std::count_if(rows.cbegin(), rows.cend(), isSelectedForReview));
}

int confirmedLinkSuggestionCount(const std::vector<OfflineRelinkReviewRow> &rows)
{
    return static_cast<int>(std::count_if(rows.cbegin(), rows.cend(), isConfirmedLinkSuggestion));
}

// Builds the alert's title, explanation and button text. The count is printed as given, even 0, so
// refusing an empty action is up to the caller.
OfflineRelinkConfirmation offlineRelinkConfirmation(OfflineRelinkBulkAction action, int count,
                                                    const std::optional<QUrl> &oldRoot,
                                                    const std::optional<QUrl> &newRoot)
{
    const QString n = QString::number(count);
    switch (action) {
    case OfflineRelinkBulkAction::uniqueFilenameMatches:
        return {QStringLiteral("Accept All Unique Filename Matches (") + n + QStringLiteral(")?"),
                QStringLiteral("These are non-skipped, one-candidate filename-class matches with that candidate "
                               "selected (including the matcher's equivalent-extension spellings). Filename "
                               "uniqueness is NOT verified image identity. Ambiguous, truncated-prefix and "
                               "thumbnail guesses are excluded. No originals are moved."),
                QStringLiteral("Accept ") + n + QStringLiteral(" Unique Filename Matches")};
    case OfflineRelinkBulkAction::recordedLayoutMatches:
        return {QStringLiteral("Apply Recorded-Layout Matches (") + n + QStringLiteral(")?"),
                QStringLiteral("Only single-candidate recorded-path, mounted-volume or folder-suffix matches are "
                               "included. Filename-only, ambiguous, truncated-prefix and thumbnail candidates are "
                               "excluded. Targets and source records are checked again; no original files are "
                               "moved."),
                QStringLiteral("Apply ") + n + QStringLiteral(" Recorded-Layout Matches")};
    case OfflineRelinkBulkAction::exactFolderPrefixLinks:
        // The only action that uses the roots; a missing one prints as empty text. Joining with +
        // leaves a path containing something like %1 as it is, where a later arg() call would
        // replace it.
        return {QStringLiteral("Apply ") + n + QStringLiteral(" Exact Folder-Prefix Links?"),
                QStringLiteral("Old root: ") + (oldRoot ? oldRoot->path() : QString()) +
                    QStringLiteral("\nNew root: ") + (newRoot ? newRoot->path() : QString()) +
                    QStringLiteral("\nOnly selected readable mapped targets will be applied. Unavailable or changed "
                                   "records remain unchanged. This is undoable and moves no originals."),
                QStringLiteral("Apply ") + n + QStringLiteral(" Links")};
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value outside the enumeration.
    case OfflineRelinkBulkAction::confirmedLinkSuggestions:
        break;
    }
    return {QStringLiteral("Apply ") + n + QStringLiteral(" Confirmed-Link Suggestions?"),
            QStringLiteral("Review the old → new roots shown on each row. These candidates retain the filename and "
                           "subfolder suffix from a confirmed link. Inferred ancestor mappings are weaker than direct "
                           "parent mappings. Conflicts and multiple targets are excluded. This is folder evidence, "
                           "not verified image identity. Apply is undoable; originals are never moved and "
                           "suggestions do not teach further mappings."),
            QStringLiteral("Apply ") + n + QStringLiteral(" Suggestions")};
}

} // namespace pondlark
