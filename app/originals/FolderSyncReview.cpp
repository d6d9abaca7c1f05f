/*
 * Turns a run's proposal into the rows a review shows, and narrows the proposal's plan to what the
 * user chose. build() derives a summary from the input; the counts line and the log line then
 * combine that summary with a selection, while resolution() goes back to the input itself. Summary
 * and selection meet in the folder path of a new-file group, which is the key held in the excluded
 * set. Grouping in build() and filtering in resolution() must therefore derive that key alike,
 * through folderPathOfFile. All of it works on the values passed in and keeps no state between
 * calls.
 */
#include "originals/FolderSyncReview.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "originals/FolderSyncLogLines.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace pondlark {

namespace {

// Code point order, as a path is sorted in the review's lists.
bool pathLess(const QString &left, const QString &right)
{
    return left < right;
}

// Zero takes the plural too: "0 new files", but "1 new file".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    // Without this the part after the last slash would be empty: "/a/b/" is cut to "/a/b" and
    // gives "b". The size test stops at a lone "/", which gives an empty name.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.section(u'/', -1);
}

// Falls back in steps so that a row can be named in any case: the path of the file URL, the title
// of a record without one, and the id itself in upper case when no record was found.
QString recordPath(const Uuid &id, const std::unordered_map<Uuid, const BrowserItem *> &records)
{
    const auto found = records.find(id);
    if (found == records.end())
        return QString::fromLatin1(id.uuidString()).toUpper();
    const BrowserItem &item = *found->second;
    return item.fileURL ? (*item.fileURL).path() : item.title;
}

// An id without a record counts as having no digest, so its row gets the more cautious wording.
bool hasSavedDigest(const Uuid &id, const std::unordered_map<Uuid, const BrowserItem *> &records)
{
    const auto found = records.find(id);
    return found != records.end() && found->second->originalContentSHA256.has_value();
}

template <class Row> void sortByPath(std::vector<Row> &rows)
{
    // Stable, so rows with equal paths, such as two records of one file, keep the order in which
    // the plan gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &left, const Row &right) { return pathLess(left.path, right.path); });
}

} // namespace

FolderSyncReviewSummary FolderSyncReviewSummary::build(const FolderSyncReviewInput &input)
{
    FolderSyncReviewSummary summary;
    const FolderSyncPlan &plan = input.plan;
    const QString rootPath = standardizedPath(QUrl::fromLocalFile(input.folderPath));
    // The closing slash keeps sibling folders apart: with the root "/a/Pics", "/a/Pics/2024" is
    // shown as "2024", while "/a/Pics2" does not match and is shown in full. A root that already
    // ends in a slash must not get a second one, or nothing would match.
    const QString rootPrefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';

    // The hash gathers the names but has no dependable order, so this list holds each folder once,
    // to be sorted and walked below.
    QStringList folders;
    QHash<QString, QStringList> namesByFolder;
    for (const QUrl &url : plan.additions) {
        const QString folder = folderPathOfFile(url);
        auto found = namesByFolder.find(folder);
        if (found == namesByFolder.end()) {
            folders.append(folder);
            found = namesByFolder.insert(folder, {});
        }
        found->append(url.fileName());
    }
    std::stable_sort(folders.begin(), folders.end(), [&](const QString &left, const QString &right) {
        // The root's own files come first. When both sides are the root the test is false and
        // pathLess returns false as well, which the sort needs for equal elements.
        if ((left == rootPath) != (right == rootPath))
            return left == rootPath;
        return pathLess(left, right);
    });
    for (const QString &folder : folders) {
        NewFileGroup group;
        group.folderPath = folder;
        if (folder == rootPath)
            group.displayPath = input.folderName;
        else if (folder.startsWith(rootPrefix))
            group.displayPath = folder.mid(rootPrefix.size());
        else
            group.displayPath = folder;
        group.fileNames = namesByFolder.value(folder);
        // File names are put in natural order, unlike the folders, which go by code point.
        std::stable_sort(group.fileNames.begin(), group.fileNames.end(), naturalLess);
        summary.newFileGroups.push_back(std::move(group));
    }
    summary.newFileCount = std::int64_t(plan.additions.size());

    // Collects the ids that will get a row, so that just their records are indexed and not the
    // whole catalog.
    std::unordered_set<Uuid> needed(plan.missing.begin(), plan.missing.end());
    needed.insert(plan.changed.begin(), plan.changed.end());
    needed.insert(plan.ambiguous.begin(), plan.ambiguous.end());
    for (const auto &[id, url] : plan.moves)
        needed.insert(id);
    // The pointers lead into input.items, which outlives this call, and none of them is kept in
    // the summary. Should an id occur twice, emplace keeps the first item.
    std::unordered_map<Uuid, const BrowserItem *> records;
    for (const BrowserItem &item : input.items) {
        if (needed.contains(item.id))
            records.emplace(item.id, &item);
    }

    for (const auto &[id, url] : plan.moves)
        summary.moves.push_back({id, recordPath(id, records), url.path()});
    std::stable_sort(summary.moves.begin(), summary.moves.end(),
                     [](const Move &left, const Move &right) { return pathLess(left.oldPath, right.oldPath); });

    for (const Uuid &id : plan.missing) {
        // An id that is both missing and ambiguous is listed under ambiguous alone, so this list
        // can be shorter than plan.missing.
        if (!plan.ambiguous.contains(id))
            summary.missing.push_back({id, recordPath(id, records), QStringLiteral("Original not found; record retained.")});
    }
    sortByPath(summary.missing);

    // The detail depends on the evidence at hand: a saved digest lets the row speak of differing
    // bytes, otherwise it can speak just of the date.
    for (const Uuid &id : plan.changed) {
        summary.changed.push_back(
            {id, recordPath(id, records),
             hasSavedDigest(id, records)
                 ? QStringLiteral("Bytes differ from saved fingerprint; prior evidence retained.")
                 : QStringLiteral("Recorded modification date differs; no old byte fingerprint.")});
    }
    sortByPath(summary.changed);

    for (const Uuid &id : plan.ambiguous) {
        Ambiguity row{id, recordPath(id, records),
                      hasSavedDigest(id, records) ? QStringLiteral("Equal bytes, ambiguous identity:")
                                                  : QStringLiteral("Filename evidence only; identity unverified:"),
                      {}};
        // An ambiguous id without an entry here still gets its row, with an empty candidate list.
        if (const auto found = plan.ambiguityCandidates.find(id); found != plan.ambiguityCandidates.end()) {
            for (const QUrl &candidate : found->second)
                row.candidates.append(candidate.path());
        }
        summary.ambiguous.push_back(std::move(row));
    }
    sortByPath(summary.ambiguous);

    // Folders are told apart as paths name files: exactly, after NFC, letter case kept.
    QSet<QString> known;
    for (const QString &text : input.existingFolderPaths) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            known.insert(identityPath(standardizedPath(QUrl::fromLocalFile(trimmed))));
    }
    // Worked out from all imported items, before any choice is made, so excluding a new-file group
    // later does not shorten this list.
    for (const QString &text : FolderSyncReconciler::foldersToAdd(input.scan, input.folderPath, input.importedItems)) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString path = standardizedPath(QUrl::fromLocalFile(trimmed));
        const QString identity = identityPath(path);
        if (known.contains(identity))
            continue;
        // Adding the identity at once also drops a later spelling of the same folder. The identity
        // serves the comparison; the list gets the standardized path.
        known.insert(identity);
        summary.foldersToAdd.append(path);
    }
    std::stable_sort(summary.foldersToAdd.begin(), summary.foldersToAdd.end(), naturalLess);

    for (const QUrl &url : input.scan.unreadableFolders)
        summary.unreadableFolders.append(standardizedPath(url));
    summary.unreadableNames = input.scan.unreadableNames;
    return summary;
}

bool FolderSyncReviewSummary::hasChanges() const
{
    return newFileCount >= 1 || !moves.empty() || !missing.empty() || !changed.empty() || !ambiguous.empty() ||
           !foldersToAdd.isEmpty();
}

// Counts by walking the groups, so an excluded path that belongs to no group adds nothing.
std::int64_t FolderSyncReviewSummary::skippedFileCount(const QSet<QString> &excluded) const
{
    std::int64_t files = 0;
    for (const NewFileGroup &group : newFileGroups) {
        if (excluded.contains(group.folderPath))
            files += group.fileNames.size();
    }
    return files;
}

std::int64_t FolderSyncReviewSummary::skippedGroupCount(const QSet<QString> &excluded) const
{
    return std::count_if(newFileGroups.begin(), newFileGroups.end(),
                         [&](const NewFileGroup &group) { return excluded.contains(group.folderPath); });
}

// Works on a copy of the plan, so the same input can be resolved again with other choices. Changed
// and ambiguous entries pass through as they are, since no choice covers them.
std::optional<FolderSyncReviewResolution> FolderSyncReviewSelection::resolution(const FolderSyncReviewInput &input,
                                                                                const Uuid &currentGeneration) const
{
    if (input.generation != currentGeneration)
        return std::nullopt;
    FolderSyncReviewResolution resolution;
    resolution.plan = input.plan;
    if (excludedNewFileFolders.isEmpty()) {
        resolution.importedItems = input.importedItems;
    } else {
        // Additions and imported items describe the same files, so both are filtered by the same
        // folder key; filtering one alone would leave items without an addition or additions
        // without an item.
        std::erase_if(resolution.plan.additions,
                      [&](const QUrl &url) { return excludedNewFileFolders.contains(folderPathOfFile(url)); });
        for (const BrowserItem &item : input.importedItems) {
            // An item without a file URL has no folder to be excluded by and stays. The URL is
            // standardized before its folder is taken, so that the result can match a group's key.
            if (!item.fileURL ||
                !excludedNewFileFolders.contains(folderPathOfFile(standardizedFileURL(*item.fileURL))))
                resolution.importedItems.push_back(item);
        }
    }
    if (!relinkMoved)
        resolution.plan.moves.clear();
    if (!markMissingOffline)
        resolution.plan.missing.clear();
    // Unlike the choices above, this one leaves the plan alone and travels as a flag.
    resolution.recordScannedFolders = addScannedFolders;
    return resolution;
}

QString folderSyncReviewCountsText(const FolderSyncReviewSummary &summary, const FolderSyncReviewSelection &selection)
{
    QStringList parts;
    const std::int64_t skippedGroups = summary.skippedGroupCount(selection.excludedNewFileFolders);
    if (skippedGroups > 0) {
        // With 12 new files and two excluded folders holding 5 of them, the part reads "Import 7
        // of 12 new files (2 folders skipped)".
        const std::int64_t skippedFiles = summary.skippedFileCount(selection.excludedNewFileFolders);
        parts.append(QStringLiteral("Import ") + QString::number(summary.newFileCount - skippedFiles) +
                     QStringLiteral(" of ") + QString::number(summary.newFileCount) + QStringLiteral(" new files (") +
                     QString::number(skippedGroups) + QStringLiteral(" folder") + plural(skippedGroups) +
                     QStringLiteral(" skipped)"));
    } else {
        parts.append(QStringLiteral("Import ") + QString::number(summary.newFileCount) + QStringLiteral(" new file") +
                     plural(summary.newFileCount));
    }
    parts.append(selection.relinkMoved ? QStringLiteral("relink ") + QString::number(summary.moves.size())
                                       : QStringLiteral("relink skipped"));
    parts.append(selection.markMissingOffline
                     ? QStringLiteral("mark ") + QString::number(summary.missing.size()) + QStringLiteral(" missing")
                     : QStringLiteral("missing marks skipped"));
    // Shown whatever the selection, as no switch governs these two lists.
    parts.append(QString::number(summary.changed.size()) + QStringLiteral(" changed and ") +
                 QString::number(summary.ambiguous.size()) + QStringLiteral(" unresolved retained"));
    if (selection.addScannedFolders) {
        const auto folders = std::int64_t(summary.foldersToAdd.size());
        parts.append(QStringLiteral("add ") + QString::number(folders) + QStringLiteral(" folder") + plural(folders));
    } else {
        parts.append(QStringLiteral("folders not added"));
    }
    // One part for a list of paths: its count and up to three of their names, then an ellipsis.
    const auto listed = [&parts](const QStringList &paths, const QString &one, const QString &many) {
        if (paths.isEmpty())
            return;
        QStringList names;
        for (qsizetype index = 0; index < std::min<qsizetype>(3, paths.size()); ++index)
            names.append(lastComponent(paths[index]));
        // The singular text carries its own "1", while the plural one gets the count put before
        // it; both end in an open bracket that is closed here. Five folders a to e give "5 folders
        // could not be read and were left as they are (a, b, c, …)".
        parts.append((paths.size() == 1 ? one : QString::number(paths.size()) + many) +
                     names.join(QStringLiteral(", ")) + (paths.size() >= 4 ? QStringLiteral(", \u2026") : QString()) +
                     u')');
    };
    listed(summary.unreadableFolders, QStringLiteral("1 folder could not be read and was left as it is ("),
           QStringLiteral(" folders could not be read and were left as they are ("));
    listed(summary.unreadableNames, QStringLiteral("1 name is not valid text and was not synced ("),
           QStringLiteral(" names are not valid text and were not synced ("));
    return parts.join(QStringLiteral("; "));
}

QString folderSyncReviewLine(const QString &folderPath, const FolderSyncReviewSummary &summary,
                             const FolderSyncReviewSelection &selection)
{
    const std::int64_t skipped = summary.skippedFileCount(selection.excludedNewFileFolders);
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // newGroups counts the excluded groups too, while the included and skipped files add up to
    // newFileCount.
    return QStringLiteral("FOLDER-SYNC REVIEW folder=") + folderSyncQuoted(folderPath) + QStringLiteral(" newGroups=") +
           QString::number(summary.newFileGroups.size()) + QStringLiteral(" newFilesIncluded=") +
           QString::number(summary.newFileCount - skipped) + QStringLiteral(" newFilesSkipped=") +
           QString::number(skipped) + QStringLiteral(" relinkMoved=") + flag(selection.relinkMoved) +
           QStringLiteral(" markMissingOffline=") + flag(selection.markMissingOffline) +
           QStringLiteral(" addScannedFolders=") + flag(selection.addScannedFolders);
}

} // namespace pondlark
