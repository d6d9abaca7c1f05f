#include "maintenance/WriteRotationCatalog.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "originals/OriginalLocations.h"

#include <unordered_map>
#include <unordered_set>

namespace pondlark {
namespace {

bool holdsPlannedState(const BrowserItem &item, int catalogRotation, bool horizontal, bool vertical)
{
    return normalizedCatalogRotation(int(item.rotationDegrees % 360)) == catalogRotation &&
           item.isFlippedHorizontally == horizontal && item.isFlippedVertically == vertical;
}

template <class Entry> std::unordered_map<Uuid, const Entry *> firstByItemID(const std::vector<Entry> &entries)
{
    std::unordered_map<Uuid, const Entry *> byID;
    for (const Entry &entry : entries)
        byID.emplace(entry.itemID, &entry);
    return byID;
}

struct ChangedRecords {
    // The records as they were before the change, for its undo.
    std::vector<BrowserItem> before;
    std::unordered_set<Uuid> ids;
};

// One commit over the session's items that have an entry; change says whether it changed one.
template <class Entry, class Change>
ChangedRecords changeRecords(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                             const std::unordered_map<Uuid, const Entry *> &byID, Change change)
{
    ChangedRecords changed;
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (BrowserItem &item : items) {
            const auto found = byID.find(item.id);
            if (found == byID.end())
                continue;
            BrowserItem old = item;
            if (change(item, *found->second)) {
                changed.before.push_back(std::move(old));
                changed.ids.insert(item.id);
            }
        }
    });
    return changed;
}

void restoreWrittenRotationItems(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                                 const std::vector<BrowserItem> &records, CatalogUndoCoordinator &undo,
                                 WindowStatusModel *status, bool isUndo);

void registerInverse(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                     std::vector<BrowserItem> records, CatalogUndoCoordinator &undo, WindowStatusModel *status,
                     bool isUndo)
{
    QPointer<WindowStatusModel> statusHandle(status);
    registerSessionUndo(browser, session, undo, writeRotationCatalogActionName,
                        [records = std::move(records), statusHandle, isUndo](
                            CatalogBrowserModel &target, const std::shared_ptr<CatalogDocumentSession> &edited,
                            CatalogUndoCoordinator &coordinator) {
                            restoreWrittenRotationItems(target, edited, records, coordinator, statusHandle.data(),
                                                        isUndo);
                        });
}

// Undo and redo change the records only, never the files.
void restoreWrittenRotationItems(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                                 const std::vector<BrowserItem> &records, CatalogUndoCoordinator &undo,
                                 WindowStatusModel *status, bool isUndo)
{
    if (&browser.session() != session.get())
        return;
    std::unordered_map<Uuid, const BrowserItem *> byID;
    for (const BrowserItem &record : records)
        byID.emplace(record.id, &record);
    ChangedRecords replaced = changeRecords(browser, *session, byID, [](BrowserItem &item, const BrowserItem &record) {
        item = record;
        return true;
    });
    const int count = int(replaced.before.size());
    registerInverse(browser, session, std::move(replaced.before), undo, status, !isUndo);
    noteItemsEdited(browser, replaced.ids, true);
    if (!status)
        return;
    if (isUndo)
        status->setStatusText(QStringLiteral("Undid the catalog side of Write Rotation to Originals; the files "
                                             "themselves are not restored (use the backup folder)."));
    else
        status->setStatusText(QStringLiteral("Redid the catalog side of Write Rotation to Originals (%1 record%2).")
                                  .arg(count)
                                  .arg(count == 1 ? QString() : QStringLiteral("s")));
}

} // namespace

int applyWrittenRotationToCatalog(const std::vector<WriteRotationWrittenFile> &written, CatalogBrowserModel &browser,
                                  const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator *undo,
                                  WindowStatusModel &status)
{
    if (written.empty())
        return 0;
    const auto byID = firstByItemID(written);
    const CatalogTime now = catalogNow();
    ChangedRecords changed =
        changeRecords(browser, *session, byID, [&](BrowserItem &item, const WriteRotationWrittenFile &file) {
            // A turn changed after the review stays, and so does the record.
            if (!holdsPlannedState(item, file.catalogRotation, file.flippedHorizontally, file.flippedVertically))
                return false;
            item.rotationDegrees = 0;
            item.isFlippedHorizontally = false;
            item.isFlippedVertically = false;
            item.originalContentSHA256 = file.sha256;
            item.filesystemModifiedAt = file.modified;
            BrowserItemMetadata metadata;
            if (item.metadata) {
                metadata = *item.metadata;
            } else {
                metadata.sourcePath = file.filePath;
                metadata.loadedAt = now;
            }
            metadata.fileSizeBytes = file.size;
            metadata.modifiedAt = file.modified;
            item.metadata = std::move(metadata);
            if (file.thumbnailJPEG) {
                item.thumbnailData = *file.thumbnailJPEG;
                item.thumbnailFileURL = std::nullopt;
                item.thumbnailByteRange = std::nullopt;
                item.previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
            }
            return true;
        });
    if (changed.before.empty())
        return 0;
    const int count = int(changed.before.size());
    if (undo)
        registerInverse(browser, session, std::move(changed.before), *undo, &status, true);
    noteItemsEdited(browser, changed.ids, true);
    return count;
}

int applyCompletedRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &completed,
                                    std::vector<BrowserItem> &items)
{
    const auto byID = firstByItemID(completed);
    int count = 0;
    for (BrowserItem &item : items) {
        const auto found = byID.find(item.id);
        if (found == byID.end() || !item.fileURL)
            continue;
        const WriteRotationCompletedEntry &entry = *found->second;
        if (OriginalLocations::resolvedOriginalPath(*item.fileURL) !=
            OriginalLocations::resolvedOriginalPath(QUrl::fromLocalFile(entry.filePath)))
            continue;
        if (!holdsPlannedState(item, entry.catalogRotation, entry.flippedHorizontally, entry.flippedVertically))
            continue;
        item.rotationDegrees = 0;
        item.isFlippedHorizontally = false;
        item.isFlippedVertically = false;
        // The new bytes' hash is not known here.
        item.originalContentSHA256 = std::nullopt;
        ++count;
    }
    return count;
}

} // namespace pondlark
