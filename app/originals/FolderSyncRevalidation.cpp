// Every doubt becomes a dropped action: a file the fresh scan cannot vouch for is "changed", never
// "vanished", so an unreadable disk never turns into missing marks; a record that differs from
// the one reviewed is left as it is. Each file is judged once per call, found by its standard path.
#include "originals/FolderSyncRevalidation.h"

#include "items/FolderPaths.h"
#include "items/ItemPositionIndex.h"
#include "items/ItemSlices.h"
#include "items/PositionTable.h"

#include <QLocale>

#include <QMultiHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace pondlark {

namespace {

enum class FileCheck { same, changed, vanished };

// The fresh scan's files by standard path, each path made once, in a flat table of their
// positions: a record's file is then found with one lookup of a text. Every file is judged up
// front, slice by slice on the cores: what the reviewed scan and the fingerprints say of it is
// looked up under the fresh scan's own URL of it; both scans key their files by standardized URL,
// so that URL is the reviewed scan's key of the same file. After construction nothing changes, so
// the lookups may come from any thread.
class Revalidator {
public:
    Revalidator(const FolderSyncScan &reviewed, const FolderSyncScan &fresh)
    {
        for (const QUrl &url : fresh.unreadableFolders) {
            QString prefix = standardizedPath(url);
            if (!prefix.endsWith(u'/'))
                prefix += u'/';
            unreadablePrefixes_.push_back(std::move(prefix));
        }
        files_.reserve(std::size_t(fresh.files.size() + fresh.unstablePaths.size()));
        for (auto it = fresh.files.cbegin(); it != fresh.files.cend(); ++it) {
            File &file = files_.emplace_back();
            file.url = &it.key();
            file.freshHash = &it.value();
        }
        forEachItemSlice(files_.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index)
                files_[index].setPath(files_[index].url->toLocalFile());
        });
        table_ = PositionTable(files_.capacity());
        const std::size_t listed = files_.size();
        for (std::size_t index = 0; index < listed; ++index) {
            // Two URLs of one path make one file, the later one's, as a map by path would keep.
            if (File &same = files_[place(index)]; &same != &files_[index]) {
                same.url = files_[index].url;
                same.freshHash = files_[index].freshHash;
                files_[index].merged = true;
            }
        }
        for (const QUrl &url : fresh.unstablePaths) {
            File file;
            file.setPath(url.toLocalFile());
            file.unstable = true;
            if (File *same = find(file.path, file.pathHash)) {
                same->unstable = true;
            } else {
                files_.push_back(std::move(file));
                place(files_.size() - 1);
            }
        }
        forEachItemSlice(files_.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index) {
                File &file = files_[index];
                if (file.merged)
                    continue;
                if (file.url) {
                    if (const auto found = reviewed.files.constFind(*file.url); found != reviewed.files.cend())
                        file.reviewed = &found.value();
                }
                file.verdict = decide(reviewed, fresh, file);
            }
        });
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
    FileCheck check(const QString &path) const
    {
        if (const File *file = find(path, qHash(path)))
            return file->verdict;
        return underUnreadable(path) ? FileCheck::changed : FileCheck::vanished;
    }
    FileCheck check(const QUrl &url) const { return check(standardizedPath(url)); }

    // True when the old place of the record is still empty, so leaving it still holds.
    bool recordedLocationEmpty(const BrowserItem &reviewed) const
    {
        if (!reviewed.fileURL)
            return true;
        return locationEmpty(standardizedPath(reviewed.fileURL));
    }
    // path: standard.
    bool locationEmpty(const QString &path) const
    {
        const File *file = find(path, qHash(path));
        const bool taken = file && (file->freshHash || file->unstable);
        return !taken && !underUnreadable(path);
    }

    // Files the fresh scan found that the reviewed one did not, at none of the given places.
    std::int64_t appearedAfterReview(const std::unordered_set<QString> &goneLocations) const
    {
        std::int64_t count = 0;
        for (const File &file : files_) {
            if (!file.merged && file.freshHash && !file.reviewed && !goneLocations.contains(file.path))
                ++count;
        }
        return count;
    }

private:
    struct File {
        // The fresh scan's key and hash; none for an unstable entry the scan did not identify.
        const QUrl *url = nullptr;
        const QString *freshHash = nullptr;
        const QString *reviewed = nullptr;
        QString path;
        std::size_t pathHash = 0;
        bool unstable = false;
        // Folded into an earlier file of the same path.
        bool merged = false;
        FileCheck verdict = FileCheck::changed;

        void setPath(QString text)
        {
            path = std::move(text);
            pathHash = qHash(path);
        }
    };

    // The position of the file of the same path as files_[index] if one is in the table
    // already, else index, now in it.
    std::size_t place(std::size_t index)
    {
        const File &file = files_[index];
        return table_.insert(file.pathHash, index, [&](std::size_t other) {
            return files_[other].pathHash == file.pathHash && files_[other].path == file.path;
        });
    }

    const File *find(const QString &path, std::size_t hash) const
    {
        const std::optional<std::size_t> found = table_.find(hash, [&](std::size_t position) {
            return files_[position].pathHash == hash && files_[position].path == path;
        });
        return found ? &files_[*found] : nullptr;
    }
    File *find(const QString &path, std::size_t hash)
    {
        return const_cast<File *>(std::as_const(*this).find(path, hash));
    }

    FileCheck decide(const FolderSyncScan &reviewed, const FolderSyncScan &fresh, const File &file) const
    {
        if (file.unstable || underUnreadable(file.path))
            return FileCheck::changed;
        if (!file.freshHash)
            return FileCheck::vanished;
        if (!file.reviewed || *file.reviewed != *file.freshHash)
            return FileCheck::changed;
        const auto reviewedPrint = reviewed.fingerprints.constFind(*file.url);
        if (reviewedPrint == reviewed.fingerprints.cend())
            return FileCheck::same;
        const auto freshPrint = fresh.fingerprints.constFind(*file.url);
        if (freshPrint == fresh.fingerprints.cend())
            return FileCheck::changed;
        if (reviewedPrint->sha256 != freshPrint->sha256 || reviewedPrint->size != freshPrint->size)
            return FileCheck::changed;
        return std::abs(reviewedPrint->modified - freshPrint->modified) <= 0.001 ? FileCheck::same
                                                                                 : FileCheck::changed;
    }

    std::vector<QString> unreadablePrefixes_;
    // Never grows past the capacity reserved, so the table's positions stay good.
    std::vector<File> files_;
    PositionTable table_;
};

// A record the plan touches, as reviewed and as it is now, and what the fresh scan says of the
// file the reviewed one names.
struct Record {
    const BrowserItem *before = nullptr;
    const BrowserItem *now = nullptr;
    // As reviewed in every field.
    bool unchanged = false;
    // As reviewed in the fields that place the file.
    bool sameLocation = false;
    // The reviewed place is still empty, so leaving it still holds.
    bool locationEmpty = false;
    // The reviewed file's, when there is one.
    FileCheck file = FileCheck::changed;

    void judge(const Revalidator &files)
    {
        if (!before || !now)
            return;
        unchanged = before == now || *before == *now;
        sameLocation = before->fileURL == now->fileURL &&
                       before->originalRelativePath == now->originalRelativePath &&
                       before->originalContentSHA256 == now->originalContentSHA256 &&
                       before->originalStatus == now->originalStatus;
        if (!before->fileURL) {
            locationEmpty = true;
            return;
        }
        const QString path = standardizedPath(before->fileURL);
        file = files.check(path);
        locationEmpty = files.locationEmpty(path);
    }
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

FolderSyncRevalidation revalidate(FolderSyncPlan plan, const std::vector<BrowserItem> &importedItems,
                                  const FolderSyncScan &reviewedScan, const FolderSyncScan &freshScan,
                                  const std::vector<BrowserItem> &reviewedItems,
                                  const std::vector<BrowserItem> &currentItems)
{
    Revalidator files(reviewedScan, freshScan);
    // Each record the plan touches, as reviewed and as it is now (the first item of an id in
    // each), in a flat table of the ids and a vector beside it: the plan's sets are as large as
    // the folder, and a node per id cost more than the lookups.
    std::vector<Uuid> ids;
    ids.reserve(plan.missing.size() + plan.restored.size() + plan.moves.size() + plan.baselines.size());
    ids.insert(ids.end(), plan.missing.begin(), plan.missing.end());
    ids.insert(ids.end(), plan.restored.begin(), plan.restored.end());
    for (const auto &[id, url] : plan.moves)
        ids.push_back(id);
    for (const auto &[id, digest] : plan.baselines)
        ids.push_back(id);
    const ItemPositionIndex recordIndex = ItemPositionIndex::of(ids);
    std::vector<Record> records(ids.size());
    // Where each item's record is, found on the cores, then kept for the first item of an id.
    const auto positionsOf = [&](const std::vector<BrowserItem> &items) {
        std::vector<std::int64_t> positions(items.size(), -1);
        if (recordIndex.empty())
            return positions;
        forEachItemSlice(items.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index) {
                if (const ItemPositionIndex::Entry *found = recordIndex.find(items[index].id))
                    positions[index] = found->second;
            }
        });
        return positions;
    };

    std::unordered_set<QString> goneLocations;
    const bool watchesGone = !plan.missing.empty() || !plan.ambiguous.empty();
    {
        const std::vector<std::int64_t> positions = positionsOf(reviewedItems);
        for (std::size_t index = 0; index < reviewedItems.size(); ++index) {
            const BrowserItem &item = reviewedItems[index];
            if (positions[index] >= 0 && !records[std::size_t(positions[index])].before)
                records[std::size_t(positions[index])].before = &item;
            if (watchesGone && (plan.missing.contains(item.id) || plan.ambiguous.contains(item.id)) && item.fileURL)
                goneLocations.insert(standardizedPath(item.fileURL));
        }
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
    {
        const std::vector<std::int64_t> positions = positionsOf(currentItems);
        for (std::size_t index = 0; index < currentItems.size(); ++index) {
            const BrowserItem &item = currentItems[index];
            if (positions[index] >= 0 && !records[std::size_t(positions[index])].now)
                records[std::size_t(positions[index])].now = &item;
            if (watchesPaths && item.fileURL) {
                const QUrl url = standardizedFileURL(*item.fileURL);
                if (newFiles.contains(url))
                    takenOver.insert(url);
                if (moveTargets.contains(url))
                    targetOwners.insert(url, item.id);
            }
        }
    }
    // What each record and its reviewed file say, judged on the cores.
    forEachItemSlice(records.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index)
            records[index].judge(files);
    });

    FolderSyncRevalidation result;
    FolderSyncSkipCounts &counts = result.skipped;
    std::unordered_set<Uuid> changedRecords;
    const auto countRecordChanged = [&](const Uuid &id) {
        if (changedRecords.insert(id).second)
            ++counts.recordChanged;
    };
    // The record of id when it is as reviewed in every field; none otherwise.
    const auto unchangedRecord = [&](const Uuid &id) -> const Record * {
        const ItemPositionIndex::Entry *found = recordIndex.find(id);
        const Record *record = found ? &records[std::size_t(found->second)] : nullptr;
        return record && record->unchanged ? record : nullptr;
    };

    // Every action is judged in place and dropped from the plan it came in.
    result.plan = std::move(plan);
    FolderSyncPlan &kept = result.plan;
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
    std::erase_if(kept.additions, [&](const QUrl &url) { return !accepted.contains(standardizedFileURL(url)); });
    for (const BrowserItem &item : importedItems) {
        if (item.fileURL && accepted.contains(standardizedFileURL(*item.fileURL)))
            result.importedItems.push_back(item);
    }

    // A move onto a file some catalog record took over during the review would leave two records
    // for one file; it is dropped like a taken-over new file.
    std::erase_if(kept.moves, [&](const auto &move) {
        const auto &[id, target] = move;
        const Record *record = unchangedRecord(id);
        const QList<Uuid> owners = targetOwners.values(standardizedFileURL(target));
        const bool takenByOther = std::any_of(owners.begin(), owners.end(),
                                              [&, moved = id](const Uuid &owner) { return owner != moved; });
        if (!record || takenByOther) {
            countRecordChanged(id);
            return true;
        }
        switch (files.check(target)) {
        case FileCheck::same:
            if (record->locationEmpty)
                return false;
            ++counts.changedDuringReview;
            return true;
        case FileCheck::changed: ++counts.changedDuringReview; return true;
        case FileCheck::vanished: ++counts.vanished; return true;
        }
        return true;
    });

    std::erase_if(kept.missing, [&](const Uuid &id) {
        const Record *record = unchangedRecord(id);
        if (!record) {
            countRecordChanged(id);
            return true;
        }
        if (!record->locationEmpty) {
            ++counts.changedDuringReview;
            return true;
        }
        return false;
    });

    std::erase_if(kept.restored, [&](const Uuid &id) {
        const Record *record = unchangedRecord(id);
        if (!record) {
            countRecordChanged(id);
            return true;
        }
        if (!record->before->fileURL)
            return true;
        switch (record->file) {
        case FileCheck::same: return false;
        case FileCheck::changed: ++counts.changedDuringReview; return true;
        case FileCheck::vanished: ++counts.vanished; return true;
        }
        return true;
    });

    // Only the location fields of a baseline's record matter.
    std::erase_if(kept.baselines, [&](const auto &baseline) {
        const ItemPositionIndex::Entry *found = recordIndex.find(baseline.first);
        const Record *record = found ? &records[std::size_t(found->second)] : nullptr;
        if (!record || !record->sameLocation) {
            countRecordChanged(baseline.first);
            return true;
        }
        return record->before->fileURL && record->file != FileCheck::same;
    });

    counts.appearedAfterReview = files.appearedAfterReview(goneLocations);
    return result;
}

} // namespace FolderSyncReconciler

} // namespace pondlark
