// The undoable relink of catalog records.
#include "maintenance/RelinkOriginals.h"

#include "originals/RelinkRecords.h"

#include <QPointer>

namespace pondlark {

namespace {

// Treats missing metadata and metadata without a path alike, as nullopt, so two records that
// differ only in that still compare as equal in the review check.
std::optional<QString> sourcePathOf(const BrowserItem &item)
{
    if (!item.metadata || !item.metadata->sourcePath)
        return std::nullopt;
    return *item.metadata->sourcePath;
}

// The seven values that tell a record was not touched since its review began.
bool hasSameReviewIdentity(const BrowserItem &current, const BrowserItem &reviewed)
{
    // One differing value is enough to refuse a record: if its title was edited during the review,
    // it is not relinked even though its file URL is the same.
    return current.fileURL == reviewed.fileURL && current.originalRelativePath == reviewed.originalRelativePath &&
           current.originalStatus == reviewed.originalStatus && current.subtitle == reviewed.subtitle &&
           current.volumeName == reviewed.volumeName && current.title == reviewed.title &&
           sourcePathOf(current) == sourcePathOf(reviewed);
}

// The item must already have metadata; mergeRelinkedItems tests for it before calling. The
// metadata is copied, changed and stored back whole, so its other values survive. A nullopt path
// clears the stored one.
void setSourcePath(BrowserItem &item, const std::optional<QString> &path)
{
    BrowserItemMetadata metadata = *item.metadata;
    metadata.sourcePath = path;
    item.metadata = std::move(metadata);
}

} // namespace

std::unordered_map<Uuid, BrowserItem> reviewedRelinkUpdates(const std::unordered_map<Uuid, QUrl> &targets,
                                                            const std::vector<BrowserItem> &snapshot,
                                                            const std::vector<BrowserItem> &currentItems)
{
    // Holds pointers into snapshot, so it is good only during this call. If an id is repeated,
    // emplace keeps the first record.
    std::unordered_map<Uuid, const BrowserItem *> reviewed;
    for (const BrowserItem &item : snapshot)
        reviewed.emplace(item.id, &item);
    std::unordered_map<Uuid, BrowserItem> updates;
    for (const BrowserItem &item : currentItems) {
        const auto target = targets.find(item.id);
        const auto before = reviewed.find(item.id);
        if (target == targets.end() || before == reviewed.end() || !hasSameReviewIdentity(item, *before->second))
            continue;
        // The copy starts from the current item, not the snapshot's, so values outside the review
        // check are the latest ones.
        updates.insert_or_assign(item.id, relinkedItem(item, target->second));
    }
    return updates;
}

std::unordered_map<Uuid, BrowserItem> mergeRelinkedItems(const std::unordered_map<Uuid, BrowserItem> &updates,
                                                         std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, BrowserItem> before;
    for (BrowserItem &item : items) {
        const auto update = updates.find(item.id);
        if (update == updates.end())
            continue;
        // Must come before the assignments below, because this copy becomes the update that undo
        // applies. Only matched items get in, so an empty result means that nothing was relinked.
        before.insert_or_assign(item.id, item);
        item.fileURL = update->second.fileURL;
        item.originalRelativePath = update->second.originalRelativePath;
        item.subtitle = update->second.subtitle;
        item.originalStatus = update->second.originalStatus;
        // An item without metadata is not given any just to hold a path.
        if (item.metadata)
            setSourcePath(item, sourcePathOf(update->second));
    }
    return before;
}

std::set<Uuid> relinkOriginals(const std::unordered_map<Uuid, BrowserItem> &updates,
                               const std::shared_ptr<CatalogDocumentSession> &session, const Uuid &expectedSessionID,
                               CatalogUndoCoordinator &undo, std::function<bool()> isCurrent,
                               std::function<void()> didChange)
{
    if (!session || session->id() != expectedSessionID || (isCurrent && !isCurrent()) || updates.empty())
        return {};
    // The merge works on a copy, so the session stays untouched when no item matches.
    std::vector<BrowserItem> items = session->items();
    std::unordered_map<Uuid, BrowserItem> before = mergeRelinkedItems(updates, items);
    if (before.empty())
        return {};
    // The identifiers are gathered here because before is moved into the undo step further down.
    std::set<Uuid> relinked;
    for (const auto &[id, item] : before)
        relinked.insert(id);

    const auto &observations = session->originalObservations();
    // Observations stored under a relinked id are dropped. They are copied and committed again
    // only if at least one is there.
    if (std::any_of(relinked.cbegin(), relinked.cend(), [&](const Uuid &id) { return observations.contains(id); })) {
        auto kept = observations;
        for (const Uuid &id : relinked)
            kept.erase(id);
        session->commitOriginalObservations(std::move(kept));
    }
    session->setItems(std::move(items));

    if (UndoManager *manager = undo.manager()) {
        // The step holds the session weakly and the coordinator through a QPointer, so it keeps
        // neither alive and does nothing once one is gone.
        manager->registerUndo(
            undo.undoProxy.get(),
            [weakSession = std::weak_ptr<CatalogDocumentSession>(session), coordinator = QPointer(&undo),
             before = std::move(before), expectedSessionID, isCurrent, didChange] {
                const std::shared_ptr<CatalogDocumentSession> target = weakSession.lock();
                if (!target || !coordinator || (isCurrent && !isCurrent()))
                    return;
                target->adaptiveRelinkLearning().clear();
                // The former values go in as updates, and this call registers a step of its own
                // with the values it replaces, which gives redo. For a record moved from A to B,
                // undo applies A and keeps B.
                relinkOriginals(before, target, expectedSessionID, *coordinator, isCurrent, didChange);
            });
        manager->setActionName(QStringLiteral("Relink Originals"));
    }

    // Undo and redo pass here too, so each raises the revision again instead of going back to the
    // earlier number.
    session->setChangeRevision(session->changeRevision() + 1);
    session->setHasUnsavedChanges(true);
    if (didChange)
        didChange();
    return relinked;
}

} // namespace pondlark
