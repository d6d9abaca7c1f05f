// Every doubt becomes a dropped action: a file the fresh scan cannot vouch for is "changed", never
// "vanished", so an unreadable disk never turns into missing marks; a record that differs from
// the one reviewed is left as it is. Each file is judged once per call, found by its standard path.
#include "originals/FolderSyncRevalidation.h"

#include "items/FolderPaths.h"

#include <QLocale>

#include <QMultiHash>

#include <algorithm>
#include <optional>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

namespace {

enum class FileCheck { same, changed, vanished };

// The fresh scan's files by standard path, each made once: a record's file is then found with one
// lookup of a text. What the reviewed scan and the fingerprints say of a file is looked up under
// the fresh scan's own URL of it, once, when the file is first judged; both scans key their files
// by standardized URL, so that URL is the reviewed scan's key of the same file.
class Revalidator {
public:
    Revalidator(const FolderSyncScan &reviewed, const FolderSyncScan &fresh) : reviewed_(reviewed), fresh_(fresh)
    {
        for (const QUrl &url : fresh.unreadableFolders) {
            QString prefix = standardizedPath(url);
            if (!prefix.endsWith(u'/'))
                prefix += u'/';
            unreadablePrefixes_.push_back(std::move(prefix));
        }
        files_.reserve(fresh.files.size() + fresh.unstablePaths.size());
        for (auto it = fresh.files.cbegin(); it != fresh.files.cend(); ++it) {
            File &file = files_[it.key().toLocalFile()];
            file.url = &it.key();
            file.freshHash = &it.value();
        }
        for (const QUrl &url : fresh.unstablePaths)
            files_[url.toLocalFile()].unstable = true;
    }

    bool underUnreadable(const QString &path) const
    {
        for (const QString &prefix : unreadablePrefixes_) {
            if (path.startsWith(prefix))
                return true;
        }
        return false;
    }

    // path: standard.
    FileCheck check(const QString &path)
    {
        const auto found = files_.find(path);
        if (found == files_.end())
            return underUnreadable(path) ? FileCheck::changed : FileCheck::vanished;
        File &file = found.value();
        if (!file.verdict)
            file.verdict = decide(path, file);
        return *file.verdict;
    }
    FileCheck check(const QUrl &url) { return check(standardizedPath(url)); }

    // True when the old place of the record is still empty, so leaving it still holds.
    bool recordedLocationEmpty(const BrowserItem &reviewed) const
    {
        if (!reviewed.fileURL)
            return true;
        const QString path = standardizedPath(reviewed.fileURL);
        const auto found = files_.constFind(path);
        const bool taken = found != files_.cend() && (found->freshHash || found->unstable);
        return !taken && !underUnreadable(path);
    }

    // Files the fresh scan found that the reviewed one did not, at none of the given places.
    std::int64_t appearedAfterReview(const std::unordered_set<QString> &goneLocations)
    {
        std::int64_t count = 0;
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            if (it->freshHash && !reviewedHash(*it) && !goneLocations.contains(it.key()))
                ++count;
        }
        return count;
    }

private:
    struct File {
        // The fresh scan's key and hash; none for an unstable entry the scan did not identify.
        const QUrl *url = nullptr;
        const QString *freshHash = nullptr;
        bool unstable = false;
        bool reviewedLooked = false;
        const QString *reviewed = nullptr;
        std::optional<FileCheck> verdict;
    };

    const QString *reviewedHash(File &file) const
    {
        if (!file.reviewedLooked) {
            file.reviewedLooked = true;
            if (const auto found = reviewed_.files.constFind(*file.url); found != reviewed_.files.cend())
                file.reviewed = &found.value();
        }
        return file.reviewed;
    }

    FileCheck decide(const QString &path, File &file) const
    {
        if (file.unstable || underUnreadable(path))
            return FileCheck::changed;
        if (!file.freshHash)
            return FileCheck::vanished;
        const QString *reviewed = reviewedHash(file);
        if (!reviewed || *reviewed != *file.freshHash)
            return FileCheck::changed;
        const auto reviewedPrint = reviewed_.fingerprints.constFind(*file.url);
        if (reviewedPrint == reviewed_.fingerprints.cend())
            return FileCheck::same;
        const auto freshPrint = fresh_.fingerprints.constFind(*file.url);
        if (freshPrint == fresh_.fingerprints.cend())
            return FileCheck::changed;
        if (reviewedPrint->sha256 != freshPrint->sha256 || reviewedPrint->size != freshPrint->size)
            return FileCheck::changed;
        return std::abs(reviewedPrint->modified - freshPrint->modified) <= 0.001 ? FileCheck::same
                                                                                 : FileCheck::changed;
    }

    const FolderSyncScan &reviewed_;
    const FolderSyncScan &fresh_;
    std::vector<QString> unreadablePrefixes_;
    QHash<QString, File> files_;
};

QString counted(std::int64_t count)
{
    return QLocale().toString(qlonglong(count));
}

QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

QString wasWere(std::int64_t count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

} // namespace

std::optional<QString> FolderSyncSkipCounts::summaryText() const
{
    const std::int64_t sum = total();
    if (sum == 0)
        return std::nullopt;
    QStringList sentences;
    if (const std::int64_t n = changedDuringReview)
        sentences.append(counted(n) + QStringLiteral(" file") + plural(n) + QStringLiteral(" changed during review and ") +
                         wasWere(n) + QStringLiteral(" skipped."));
    if (const std::int64_t n = vanished)
        sentences.append(counted(n) + QStringLiteral(" file") + plural(n) + u' ' + wasWere(n) +
                         QStringLiteral(" removed during review and ") + wasWere(n) + QStringLiteral(" skipped."));
    if (const std::int64_t n = appearedAfterReview)
        sentences.append(counted(n) + QStringLiteral(" new file") + plural(n) +
                         QStringLiteral(" appeared after review and ") + wasWere(n) + QStringLiteral(" not imported."));
    if (const std::int64_t n = recordChanged)
        sentences.append(counted(n) + QStringLiteral(" catalog record") + plural(n) +
                         QStringLiteral(" changed during review and ") +
                         (n == 1 ? QStringLiteral("was left as it was") : QStringLiteral("were left as they were")) +
                         u'.');
    sentences.append(sum == 1 ? QStringLiteral("Sync again to pick it up.") : QStringLiteral("Sync again to pick them up."));
    return sentences.join(u' ');
}

QString FolderSyncSkipCounts::importResultText(std::int64_t importedCount) const
{
    QString text = QStringLiteral("Imported ") + counted(importedCount) + u'.';
    if (const std::optional<QString> skips = summaryText())
        text += u' ' + *skips;
    return text;
}

namespace FolderSyncReconciler {

FolderSyncRevalidation revalidate(const FolderSyncPlan &plan, const std::vector<BrowserItem> &importedItems,
                                  const FolderSyncScan &reviewedScan, const FolderSyncScan &freshScan,
                                  const std::vector<BrowserItem> &reviewedItems,
                                  const std::vector<BrowserItem> &currentItems)
{
    Revalidator files(reviewedScan, freshScan);
    // Each record the plan touches, as reviewed and as it is now: the first item of an id in each.
    std::unordered_map<Uuid, std::pair<const BrowserItem *, const BrowserItem *>> records;
    records.reserve(plan.missing.size() + plan.restored.size() + plan.moves.size() + plan.baselines.size());
    for (const Uuid &id : plan.missing)
        records.try_emplace(id);
    for (const Uuid &id : plan.restored)
        records.try_emplace(id);
    for (const auto &[id, url] : plan.moves)
        records.try_emplace(id);
    for (const auto &[id, digest] : plan.baselines)
        records.try_emplace(id);

    std::unordered_set<QString> goneLocations;
    const bool watchesGone = !plan.missing.empty() || !plan.ambiguous.empty();
    for (const BrowserItem &item : reviewedItems) {
        const auto found = records.find(item.id);
        if (found != records.end() && !found->second.first)
            found->second.first = &item;
        if (watchesGone && (plan.missing.contains(item.id) || plan.ambiguous.contains(item.id)) && item.fileURL)
            goneLocations.insert(standardizedPath(item.fileURL));
    }
    QSet<QUrl> newFiles;
    for (const QUrl &url : plan.additions)
        newFiles.insert(standardizedFileURL(url));
    for (const BrowserItem &item : importedItems) {
        if (item.fileURL)
            newFiles.insert(standardizedFileURL(*item.fileURL));
    }
    QSet<QUrl> moveTargets;
    for (const auto &[id, url] : plan.moves)
        moveTargets.insert(standardizedFileURL(url));
    QSet<QUrl> takenOver;
    // The records that point at a move's target now, by target.
    QMultiHash<QUrl, Uuid> targetOwners;
    const bool watchesPaths = !newFiles.isEmpty() || !moveTargets.isEmpty();
    for (const BrowserItem &item : currentItems) {
        if (const auto found = records.find(item.id); found != records.end() && !found->second.second)
            found->second.second = &item;
        if (watchesPaths && item.fileURL) {
            const QUrl url = standardizedFileURL(*item.fileURL);
            if (newFiles.contains(url))
                takenOver.insert(url);
            if (moveTargets.contains(url))
                targetOwners.insert(url, item.id);
        }
    }

    FolderSyncRevalidation result;
    result.plan = plan;
    FolderSyncSkipCounts &counts = result.skipped;
    std::unordered_set<Uuid> changedRecords;
    const auto countRecordChanged = [&](const Uuid &id) {
        if (changedRecords.insert(id).second)
            ++counts.recordChanged;
    };
    const auto pair = [&](const Uuid &id) -> std::pair<const BrowserItem *, const BrowserItem *> {
        const auto found = records.find(id);
        if (found == records.end() || !found->second.first || !found->second.second)
            return {nullptr, nullptr};
        return found->second;
    };
    const auto unchangedRecord = [&](const Uuid &id) -> const BrowserItem * {
        const auto [before, now] = pair(id);
        return before && (before == now || *before == *now) ? before : nullptr;
    };

    QSet<QUrl> accepted;
    for (const QUrl &url : std::as_const(newFiles)) {
        if (takenOver.contains(url)) {
            ++counts.recordChanged;
            continue;
        }
        switch (files.check(url)) {
        case FileCheck::same: accepted.insert(url); break;
        case FileCheck::changed: ++counts.changedDuringReview; break;
        case FileCheck::vanished: ++counts.vanished; break;
        }
    }
    std::erase_if(result.plan.additions, [&](const QUrl &url) { return !accepted.contains(standardizedFileURL(url)); });
    for (const BrowserItem &item : importedItems) {
        if (item.fileURL && accepted.contains(standardizedFileURL(*item.fileURL)))
            result.importedItems.push_back(item);
    }

    // A move onto a file some catalog record took over during the review would leave two records
    // for one file; it is dropped like a taken-over new file.
    for (const auto &[id, target] : plan.moves) {
        const BrowserItem *before = unchangedRecord(id);
        const QList<Uuid> owners = targetOwners.values(standardizedFileURL(target));
        const bool takenByOther = std::any_of(owners.begin(), owners.end(),
                                              [&, moved = id](const Uuid &owner) { return owner != moved; });
        if (!before || takenByOther) {
            countRecordChanged(id);
            result.plan.moves.erase(id);
            continue;
        }
        switch (files.check(target)) {
        case FileCheck::same:
            if (!files.recordedLocationEmpty(*before)) {
                result.plan.moves.erase(id);
                ++counts.changedDuringReview;
            }
            break;
        case FileCheck::changed:
            result.plan.moves.erase(id);
            ++counts.changedDuringReview;
            break;
        case FileCheck::vanished:
            result.plan.moves.erase(id);
            ++counts.vanished;
            break;
        }
    }

    for (const Uuid &id : plan.missing) {
        const BrowserItem *before = unchangedRecord(id);
        if (!before) {
            countRecordChanged(id);
            result.plan.missing.erase(id);
        } else if (!files.recordedLocationEmpty(*before)) {
            result.plan.missing.erase(id);
            ++counts.changedDuringReview;
        }
    }

    for (const Uuid &id : plan.restored) {
        const BrowserItem *before = unchangedRecord(id);
        if (!before) {
            countRecordChanged(id);
            result.plan.restored.erase(id);
        } else if (!before->fileURL) {
            result.plan.restored.erase(id);
        } else {
            switch (files.check(standardizedPath(before->fileURL))) {
            case FileCheck::same: break;
            case FileCheck::changed:
                result.plan.restored.erase(id);
                ++counts.changedDuringReview;
                break;
            case FileCheck::vanished:
                result.plan.restored.erase(id);
                ++counts.vanished;
                break;
            }
        }
    }

    for (const auto &[id, digest] : plan.baselines) {
        const auto [before, now] = pair(id);
        if (!before || before->fileURL != now->fileURL || before->originalRelativePath != now->originalRelativePath ||
            before->originalContentSHA256 != now->originalContentSHA256 ||
            before->originalStatus != now->originalStatus) {
            countRecordChanged(id);
            result.plan.baselines.erase(id);
        } else if (before->fileURL && files.check(standardizedPath(before->fileURL)) != FileCheck::same) {
            result.plan.baselines.erase(id);
        }
    }

    counts.appearedAfterReview = files.appearedAfterReview(goneLocations);
    return result;
}

} // namespace FolderSyncReconciler

} // namespace pondlark
