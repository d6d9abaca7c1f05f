// Every doubt becomes a dropped action: a file the fresh scan cannot vouch for is "changed", never
// "vanished", so an unreadable disk never turns into missing marks; a record that differs from
// the one reviewed is left as it is. Each file is judged once per call.
#include "originals/FolderSyncRevalidation.h"

#include "items/FolderPaths.h"

#include <QLocale>

#include <QMultiHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

namespace {

enum class FileCheck { same, changed, vanished };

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
    }

    bool underUnreadable(const QUrl &url) const
    {
        const QString path = url.path();
        for (const QString &prefix : unreadablePrefixes_) {
            if (path.startsWith(prefix))
                return true;
        }
        return false;
    }

    FileCheck check(const QUrl &given)
    {
        // Kept under the URL as given too, so a file judged again is not made standard again.
        if (const auto found = verdicts_.find(given); found != verdicts_.end())
            return found.value();
        const QUrl url = standardizedFileURL(given);
        if (const auto found = verdicts_.find(url); found != verdicts_.end())
            return found.value();
        const FileCheck verdict = decide(url);
        verdicts_.insert(url, verdict);
        if (given != url)
            verdicts_.insert(given, verdict);
        return verdict;
    }

    // True when the old place of the record is still empty, so leaving it still holds.
    bool recordedLocationEmpty(const BrowserItem &reviewed) const
    {
        if (!reviewed.fileURL)
            return true;
        const QUrl url = standardizedFileURL(*reviewed.fileURL);
        return !fresh_.files.contains(url) && !fresh_.unstablePaths.contains(url) && !underUnreadable(url);
    }

private:
    FileCheck decide(const QUrl &url) const
    {
        if (fresh_.unstablePaths.contains(url) || underUnreadable(url))
            return FileCheck::changed;
        const auto freshFile = fresh_.files.constFind(url);
        if (freshFile == fresh_.files.cend())
            return FileCheck::vanished;
        const auto reviewedFile = reviewed_.files.constFind(url);
        if (reviewedFile == reviewed_.files.cend() || reviewedFile.value() != freshFile.value())
            return FileCheck::changed;
        const auto reviewedPrint = reviewed_.fingerprints.constFind(url);
        if (reviewedPrint == reviewed_.fingerprints.cend())
            return FileCheck::same;
        const auto freshPrint = fresh_.fingerprints.constFind(url);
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
    QHash<QUrl, FileCheck> verdicts_;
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
    std::unordered_set<Uuid> touched(plan.missing.begin(), plan.missing.end());
    touched.insert(plan.restored.begin(), plan.restored.end());
    for (const auto &[id, url] : plan.moves)
        touched.insert(id);
    for (const auto &[id, digest] : plan.baselines)
        touched.insert(id);

    std::unordered_map<Uuid, const BrowserItem *> reviewed;
    QSet<QUrl> goneLocations;
    for (const BrowserItem &item : reviewedItems) {
        if (touched.contains(item.id))
            reviewed.emplace(item.id, &item);
        if ((plan.missing.contains(item.id) || plan.ambiguous.contains(item.id)) && item.fileURL)
            goneLocations.insert(standardizedFileURL(*item.fileURL));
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
    std::unordered_map<Uuid, const BrowserItem *> current;
    QSet<QUrl> takenOver;
    // The records that point at a move's target now, by target.
    QMultiHash<QUrl, Uuid> targetOwners;
    const bool watchesPaths = !newFiles.isEmpty() || !moveTargets.isEmpty();
    for (const BrowserItem &item : currentItems) {
        if (touched.contains(item.id))
            current.emplace(item.id, &item);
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
        const auto before = reviewed.find(id);
        const auto now = current.find(id);
        if (before == reviewed.end() || now == current.end())
            return {nullptr, nullptr};
        return {before->second, now->second};
    };
    const auto unchangedRecord = [&](const Uuid &id) -> const BrowserItem * {
        const auto [before, now] = pair(id);
        return before && *before == *now ? before : nullptr;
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
            switch (files.check(*before->fileURL)) {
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
        } else if (before->fileURL && files.check(*before->fileURL) != FileCheck::same) {
            result.plan.baselines.erase(id);
        }
    }

    for (auto it = freshScan.files.cbegin(); it != freshScan.files.cend(); ++it) {
        if (!reviewedScan.files.contains(it.key()) && !goneLocations.contains(it.key()))
            ++counts.appearedAfterReview;
    }
    return result;
}

} // namespace FolderSyncReconciler

} // namespace pondlark
