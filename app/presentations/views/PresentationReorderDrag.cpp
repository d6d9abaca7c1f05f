// Reorder drags of the presentation editors.
#include "presentations/views/PresentationReorderDrag.h"

#include "presentations/views/PresentationEntryDragPayload.h"

#include <QDrag>
#include <QWidget>

#include <algorithm>

namespace pondlark {

// Splits the order into the dragged entries and the rest, then puts the dragged block back in
// front of an anchor. With order A B C D, A and C dragged and target 3, the anchor is D, the rest
// is B D and the result B A C D.
std::optional<std::vector<Uuid>> reorderedEntryIDs(const std::vector<Uuid> &order,
                                                   const std::vector<Uuid> &draggedIDs, std::int64_t target)
{
    const std::unordered_set<Uuid> dragged(draggedIDs.begin(), draggedIDs.end());
    std::vector<Uuid> moving;
    std::vector<Uuid> remaining;
    for (const Uuid &id : order)
        (dragged.contains(id) ? moving : remaining).push_back(id);
    if (moving.empty())
        return std::nullopt;
    const auto count = static_cast<std::int64_t>(order.size());
    // The count itself is a valid target and means the end: of four entries, -2 becomes 0 and 9
    // becomes 4.
    target = std::clamp<std::int64_t>(target, 0, count);
    auto insertion = remaining.end();
    if (target < count) {
        // The target counts in the old order, dragged entries included, so the place in the rest
        // is found by the anchor's ID and not by the number.
        const Uuid &anchor = order[static_cast<std::size_t>(target)];
        if (dragged.contains(anchor))
            return std::nullopt;
        insertion = std::find(remaining.begin(), remaining.end(), anchor);
    }
    remaining.insert(insertion, moving.begin(), moving.end());
    // Dropping A of A B C at target 1 puts it back before B: the same order, so there is nothing
    // to commit.
    if (remaining == order)
        return std::nullopt;
    return remaining;
}

std::vector<Uuid> draggedEntryIDs(const std::vector<PresentationBrowserItem> &entries,
                                  const std::unordered_set<Uuid> &selectedEntryIDs, int anchor,
                                  std::vector<int> positions)
{
    const int count = static_cast<int>(entries.size());
    std::vector<Uuid> ids;
    if (anchor >= 0 && anchor < count) {
        const Uuid &anchorID = entries[static_cast<std::size_t>(anchor)].id();
        if (!selectedEntryIDs.contains(anchorID))
            return {anchorID};
        // Walks the entries and not the set, which has no order of its own.
        for (const PresentationBrowserItem &entry : entries)
            if (selectedEntryIDs.contains(entry.id()))
                ids.push_back(entry.id());
        return ids;
    }
    // Positions may come unsorted, repeated or out of range: 4, 1, 1, -1 over three entries gives
    // the entry at 1 alone.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const int position : positions)
        if (position >= 0 && position < count)
            ids.push_back(entries[static_cast<std::size_t>(position)].id());
    return ids;
}

PresentationReorderDrag::Starter PresentationReorderDrag::defaultStarter(QWidget *source)
{
    return [source](QMimeData *data, const QPixmap &image, Qt::DropActions actions) {
        auto *drag = new QDrag(source);
        // The QDrag owns the data from here on, so whoever made it must not delete it.
        drag->setMimeData(data);
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(presentationDragImageWidth / 2, presentationDragImageHeight / 2));
        drag->exec(actions, Qt::CopyAction);
    };
}

void PresentationReorderDrag::start(int anchorRow, qreal devicePixelRatio, const Starter &starter)
{
    const std::vector<PresentationBrowserItem> &entries = host_.entries();
    if (anchorRow < 0 || anchorRow >= static_cast<int>(entries.size()) || !starter)
        return;
    const PresentationBrowserItem &anchor = entries[static_cast<std::size_t>(anchorRow)];
    if (!host_.selectedEntryIDs().contains(anchor.id()) && host_.selectAlone)
        host_.selectAlone(anchorRow);
    // Read after selectAlone, which may just have changed the selection. The anchor is either in
    // it or goes alone, so the IDs are never empty here.
    const std::vector<Uuid> ids = draggedEntryIDs(entries, host_.selectedEntryIDs(), anchorRow, {});
    LazyMimeData *data = makePresentationDragData(entries, ids);
    const std::unordered_set<Uuid> *accessible =
        host_.originalAccessibleItemIDs ? host_.originalAccessibleItemIDs() : nullptr;
    const bool mayUseOriginal = accessible && accessible->contains(anchor.slideshowItem.itemID);
    const QPixmap image = makePresentationDragImage(&anchor.item, std::max<std::int64_t>(ids.size(), 1),
                                                    mayUseOriginal, devicePixelRatio);
    // A file manager honours a move and would move the user's originals, and a drag cannot tell
    // this program's views from others: copy only. The editor's own drop reorders all the same.
    starter(data, image, Qt::CopyAction);
}

bool PresentationReorderDrag::accepts(const QMimeData *data, const QObject *source, const QObject *own)
{
    if (!data || !source || source != own)
        return false;
    // An empty result is remembered too, so data that names no entries is not parsed again at each
    // move.
    if (data != readData_) {
        readData_ = data;
        readIDs_ = presentationReorderEntryIDs(data);
    }
    return !readIDs_.empty();
}

bool PresentationReorderDrag::drop(const QMimeData *data, const QObject *source, const QObject *own,
                                   std::int64_t target)
{
    const bool accepted = accepts(data, source, own);
    // The IDs are taken out before forget clears them, and the drag is forgotten even when the
    // drop is refused.
    const std::vector<Uuid> ids = std::move(readIDs_);
    forget();
    return accepted && applyDrop(ids, target);
}

void PresentationReorderDrag::forget()
{
    // Data is recognised by its address alone: without this reset, a later drag whose data had the
    // same address would be answered with the old IDs.
    readData_ = nullptr;
    readIDs_.clear();
}

bool PresentationReorderDrag::applyDrop(const std::vector<Uuid> &draggedIDs, std::int64_t target)
{
    const std::vector<PresentationBrowserItem> &entries = host_.entries();
    std::vector<Uuid> order;
    order.reserve(entries.size());
    for (const PresentationBrowserItem &entry : entries)
        order.push_back(entry.id());
    const std::optional<std::vector<Uuid>> reordered = reorderedEntryIDs(order, draggedIDs, target);
    if (!reordered || !host_.commitOrder || !host_.commitOrder(*reordered))
        return false;
    // Reached once the order is committed. The rows count in the order before the move: B and D of
    // A B C D give 1 and 3, whatever the target was.
    const std::unordered_set<Uuid> dragged(draggedIDs.begin(), draggedIDs.end());
    std::vector<int> rows;
    for (std::size_t row = 0; row < order.size(); ++row)
        if (dragged.contains(order[row]))
            rows.push_back(static_cast<int>(row));
    if (host_.selectRows)
        host_.selectRows(rows);
    return true;
}

} // namespace pondlark
