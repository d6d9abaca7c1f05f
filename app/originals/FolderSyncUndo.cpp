// Lookups group the list by id once; an id carried by two records is treated as missing, so a
// duplicate is never guessed at. Removals are decided first and carried out in one pass; the
// positions of the insertions were taken before any of them was removed, so inserting the
// lowest first rebuilds the old order.
#include "originals/FolderSyncUndo.h"

#include "items/FolderPaths.h"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace pondlark {

namespace {

// Positions by id; an id met twice maps to -1.
std::unordered_map<Uuid, std::int64_t> uniquePositions(const std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, std::int64_t> positions;
    positions.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        // try_emplace leaves an entry that is already there alone and hands back its place, so a
        // second or third record with the same id overwrites the first position with -1. The ids
        // a, b, a give a → -1 and b → 1.
        const auto [found, inserted] = positions.try_emplace(items[index].id, std::int64_t(index));
        if (!inserted)
            found->second = -1;
    }
    return positions;
}

std::int64_t uniquePosition(const std::unordered_map<Uuid, std::int64_t> &positions, const Uuid &id)
{
    // An unknown id and a duplicated one both come back as -1, so callers need just the one test
    // for a negative position.
    const auto found = positions.find(id);
    return found == positions.end() ? -1 : found->second;
}

} // namespace

FolderSyncUndo::Location FolderSyncUndo::Location::of(const BrowserItem &item)
{
    // The values are matched to the fields of Location by position, so their order must follow the
    // declaration order in the header.
    return {item.fileURL, item.originalRelativePath, item.subtitle, item.originalStatus, item.originalContentSHA256};
}

void FolderSyncUndo::Location::writeInto(BrowserItem &item) const
{
    // These must stay the same five fields that of() reads. apply() compares with of() and
    // restores with writeInto(), so a field known to only one of them would be checked but not put
    // back, or the reverse.
    item.fileURL = fileURL;
    item.originalRelativePath = relativePath;
    item.subtitle = subtitle;
    item.originalStatus = originalStatus;
    item.originalContentSHA256 = fingerprint;
}

// Pairs the two lists by id, not by position. In each change the expected side is the state after
// the sync and the replacement the state before it, so applying the record undoes the sync and
// applying the resulting inverse redoes it.
FolderSyncUndo FolderSyncUndo::capture(const Uuid &sessionID, const std::vector<BrowserItem> &before,
                                       const std::vector<BrowserItem> &after,
                                       const std::vector<BrowserItem> &additions)
{
    FolderSyncUndo record;
    record.sessionID = sessionID;
    const auto beforePositions = uniquePositions(before);
    const auto afterPositions = uniquePositions(after);
    for (const BrowserItem &item : after) {
        const std::int64_t old = uniquePosition(beforePositions, item.id);
        // The id must be unique in both lists; otherwise it is unclear which old record belongs to
        // which new one, and no change is recorded.
        if (old < 0 || uniquePosition(afterPositions, item.id) < 0)
            continue;
        const BrowserItem &oldItem = before[std::size_t(old)];
        if (!isSameRecord(oldItem, item))
            record.locations.push_back({item.id, Location::of(item), Location::of(oldItem), item, oldItem});
    }
    for (std::size_t index = 0; index < additions.size(); ++index) {
        // contains() also finds ids mapped to -1, so an id that existed before the sync, even
        // twice, is never recorded as an addition that an undo may remove.
        if (beforePositions.contains(additions[index].id))
            continue;
        // With 10 items in after, the additions get positions 10, 11, 12. One left out above still
        // uses up its number. apply() finds the record by id and takes its current position afresh
        // for the inverse.
        record.removals.push_back({additions[index], std::int64_t(after.size() + index)});
    }
    return record;
}

// Takes the item by value, so the clearing below touches only a copy. Whatever is reset here can
// differ between two records without counting as a later edit in isUnchangedAddition().
BrowserItem FolderSyncUndo::comparableItem(BrowserItem item)
{
    item.thumbnailData = std::nullopt;
    item.thumbnailFileURL = std::nullopt;
    item.thumbnailByteRange = std::nullopt;
    item.presentationAssetFileURL = std::nullopt;
    item.presentationAssetRole = std::nullopt;
    item.previewStatus = BrowserItemPreviewStatus::importedOriginal;
    item.metadataLoadError = std::nullopt;
    if (item.metadata) {
        BrowserItemMetadata metadata = *item.metadata;
        // Only the load time is levelled: the same metadata read at two different times compares
        // equal, while any other metadata difference still marks the item as changed.
        metadata.loadedAt = 0;
        item.metadata = std::move(metadata);
    }
    return item;
}

bool FolderSyncUndo::isUnchangedAddition(const BrowserItem &current, const BrowserItem &recorded)
{
    return isSameRecord(comparableItem(current), comparableItem(recorded));
}

bool FolderSyncUndo::isSameRecord(const BrowserItem &left, const BrowserItem &right)
{
    // The item equality leaves out the relative path and compares metadata by what it shows;
    // here every field counts.
    return left == right && left.originalRelativePath == right.originalRelativePath && left.metadata == right.metadata;
}

FolderSyncUndo::Result FolderSyncUndo::apply(const FolderSyncUndo &record, const std::vector<BrowserItem> &items,
                                             const Uuid &sessionID, const std::vector<SavedSlideshow> &savedSlideshows,
                                             bool isSavingCatalog)
{
    Result result;
    // The result starts as a full copy, so the early return for another session hands back the
    // list as it came, with an inverse that holds no changes.
    result.items = items;
    result.inverse.sessionID = record.sessionID;
    if (sessionID != record.sessionID) {
        result.sessionChanged = true;
        return result;
    }
    // These positions stay valid through the location and removal loops, because neither changes
    // the length of the list; the erase comes after both.
    const auto positions = uniquePositions(items);

    // Collects the ids something else points at: slideshow entries, represented catalog items, and
    // both ends of a family review. An addition among them is kept, since removing it would leave
    // the pointer without its record.
    std::unordered_set<Uuid> referenced;
    for (const SavedSlideshow &slideshow : savedSlideshows) {
        for (const SavedSlideshowItem &entry : slideshow.items)
            referenced.insert(entry.itemID);
    }
    for (const BrowserItem &item : items) {
        if (item.representedCatalogItemID)
            referenced.insert(*item.representedCatalogItemID);
        if (item.metadata && item.metadata->familyReview) {
            const ImageFamilyReviewDecision &decision = *item.metadata->familyReview;
            if (decision.parentID)
                referenced.insert(*decision.parentID);
            referenced.insert(decision.childID);
        }
    }

    for (const LocationChange &change : record.locations) {
        const std::int64_t position = uniquePosition(positions, change.id);
        if (position < 0) {
            result.skippedIDs.insert(change.id);
            continue;
        }
        BrowserItem &item = result.items[std::size_t(position)];
        // All five location fields must still be as the change left them. If just one differs, the
        // record has been relocated or rewritten since, and it is skipped rather than overwritten.
        if (Location::of(item) != change.expected) {
            result.skippedIDs.insert(change.id);
            continue;
        }
        // A copy is needed because item refers into the result list and is overwritten next, while
        // the inverse must hold the record as it was found.
        const BrowserItem previous = item;
        // A record that only had, say, a later edit outside its location fails this comparison and
        // takes the other branch, as does a change stored without whole records.
        if (change.expectedItem && change.replacementItem && isSameRecord(item, *change.expectedItem))
            item = *change.replacementItem;
        else
            change.replacement.writeInto(item);
        result.changedIDs.insert(change.id);
        // Expected and replacement swap roles here. The whole records are the one just written and
        // the one found before, so the opposite direction can also bring back edits that were
        // present at this point.
        result.inverse.locations.push_back({change.id, change.replacement, change.expected, item, previous});
    }

    for (const Entry &entry : record.removals) {
        const Uuid &id = entry.item.id;
        const std::int64_t position = uniquePosition(positions, id);
        if (position < 0) {
            result.skippedIDs.insert(id);
            continue;
        }
        const BrowserItem &current = result.items[std::size_t(position)];
        if (referenced.contains(id) || !isUnchangedAddition(current, entry.item)) {
            result.retainedAdditionIDs.insert(id);
        } else if (isSavingCatalog || current.thumbnailFileURL || current.thumbnailByteRange ||
                   current.presentationAssetFileURL) {
            result.retainedAdditionIDs.insert(id);
            result.preservedForRecoveryIDs.insert(id);
        } else {
            result.removedIDs.insert(id);
            // The position is the one before any removal. Taking b and d out of a, b, c, d records
            // 1 and 3; inserting b at 1 into a, c and then d at 3 gives the old order again.
            result.inverse.insertions.push_back({current, position});
        }
    }
    if (!result.removedIDs.empty())
        std::erase_if(result.items, [&](const BrowserItem &item) { return result.removedIDs.contains(item.id); });

    std::unordered_set<Uuid> currentIDs;
    QSet<QUrl> currentPaths;
    if (!record.insertions.empty()) {
        // Only a record with the name of a file to be put back can stand for that file, so only
        // those are made into standard URLs.
        QSet<QString> insertionNames;
        for (const Entry &entry : record.insertions) {
            if (entry.item.fileURL)
                insertionNames.insert(standardizedFileURL(*entry.item.fileURL).fileName());
        }
        // Filled after the erase, so a record removed by this same call no longer blocks an
        // insertion with its id or file.
        currentIDs.reserve(result.items.size());
        for (const BrowserItem &item : result.items) {
            currentIDs.insert(item.id);
            if (!item.fileURL)
                continue;
            const std::optional<LocalPathParts> parts = item.fileURL.localPathParts();
            const QString name = parts ? parts->name.toString() : (*item.fileURL).fileName();
            // A last part that is empty, "." or ".." can become a different name once the path is
            // made standard, so such a URL is converted whatever its name.
            if (name.isEmpty() || name == u"." || name == u".." || insertionNames.contains(name))
                currentPaths.insert(standardizedFileURL(*item.fileURL));
        }
    }
    std::vector<const Entry *> insertions;
    for (const Entry &entry : record.insertions)
        insertions.push_back(&entry);
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Entry *left, const Entry *right) { return left->index < right->index; });
    // One merge pass: the list grows by each insertion at its position, in ascending order.
    std::vector<BrowserItem> merged;
    std::size_t next = 0;
    std::vector<BrowserItem> &remaining = result.items;
    for (const Entry *entry : insertions) {
        const Uuid &id = entry->item.id;
        const std::optional<QUrl> path =
            entry->item.fileURL ? std::optional<QUrl>(standardizedFileURL(*entry->item.fileURL)) : std::nullopt;
        // Putting the entry back would give the list a second record for the same id or file. Both
        // sets also grow with each insertion, so of two entries for one file only the first goes
        // in.
        if (currentIDs.contains(id) || (path && currentPaths.contains(*path))) {
            result.skippedIDs.insert(id);
            continue;
        }
        if (merged.empty())
            merged.reserve(remaining.size() + insertions.size());
        // The size is that of the whole list so far, moved and unmoved items together. With 5
        // items and a stored index of 9 the entry lands at 5, the end; the clamp also keeps the
        // loop below from running past the remaining items.
        const auto size = std::int64_t(merged.size() + (remaining.size() - next));
        const std::int64_t position = std::clamp<std::int64_t>(entry->index, 0, size);
        while (std::int64_t(merged.size()) < position)
            merged.push_back(std::move(remaining[next++]));
        merged.insert(merged.begin() + position, entry->item);
        currentIDs.insert(id);
        if (path)
            currentPaths.insert(*path);
        result.insertedIDs.insert(id);
        result.inverse.removals.push_back({entry->item, position});
    }
    // Items are moved out of the old list only for an accepted insertion, so when none was
    // accepted result.items is still whole and is left as it is.
    if (!result.insertedIDs.empty()) {
        merged.insert(merged.end(), std::make_move_iterator(remaining.begin() + std::ptrdiff_t(next)),
                      std::make_move_iterator(remaining.end()));
        result.items = std::move(merged);
    }
    return result;
}

QString FolderSyncUndo::Result::statusText(bool isRedo) const
{
    if (sessionChanged)
        return QStringLiteral("Safe Sync history belongs to another catalog; nothing changed");
    QString text = isRedo ? QStringLiteral("Safe Sync redo") : QStringLiteral("Safe Sync undo");
    text += QStringLiteral(": ") + QString::number(changedIDs.size()) + QStringLiteral(" existing records updated; ") +
            QString::number(removedIDs.size()) + QStringLiteral(" additions removed; ") +
            QString::number(insertedIDs.size()) + QStringLiteral(" additions restored");
    // The preserved ids are also among the retained ones, so they are taken out here. With 5
    // retained and 2 of them preserved, the text reports 3 changed or referenced and 2 protected.
    const auto changedOrReferenced = std::count_if(retainedAdditionIDs.begin(), retainedAdditionIDs.end(),
                                                   [&](const Uuid &id) { return !preservedForRecoveryIDs.contains(id); });
    if (changedOrReferenced != 0)
        text += QStringLiteral("; ") + QString::number(changedOrReferenced) +
                QStringLiteral(" changed or referenced additions retained");
    if (!preservedForRecoveryIDs.empty())
        text += QStringLiteral("; ") + QString::number(preservedForRecoveryIDs.size()) +
                QStringLiteral(" additions retained to protect file-backed previews or an active save");
    if (!retainedAdditionIDs.empty())
        text += QStringLiteral(" \u2014 sync only partly reversed");
    if (!skippedIDs.empty())
        text += QStringLiteral("; ") + QString::number(skippedIDs.size()) +
                QStringLiteral(" missing or conflicting records left unchanged");
    text += QStringLiteral("; original files unchanged");
    return text;
}

} // namespace pondlark
