// Dragging presentation entries in a reorder editor (grid or list): what a drag carries and the
// card it shows, and the drops that reorder. Only this editor's own drags are taken: a payload
// that merely parses is not enough, so drags from another editor, another window or another
// program are refused. The editor's view is not changed by a drop: the committed order comes
// back as new entries at the next update.
#pragma once

#include "presentations/PresentationBrowserItem.h"

#include <QPixmap>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

class QMimeData;
class QObject;
class QWidget;

namespace pondlark {

// The whole new order with the dragged entries moved as one block, in their old relative order,
// to just before the entry that stood at target (the end at or past the count); none when the
// drop would change nothing, lands on a dragged entry or names no entry.
std::optional<std::vector<Uuid>> reorderedEntryIDs(const std::vector<Uuid> &order,
                                                   const std::vector<Uuid> &draggedIDs, std::int64_t target);

// The selection in presentation order when the anchor entry is selected, else the anchor alone;
// without an anchor among the entries, the entries at the positions, ascending.
std::vector<Uuid> draggedEntryIDs(const std::vector<PresentationBrowserItem> &entries,
                                  const std::unordered_set<Uuid> &selectedEntryIDs, int anchor,
                                  std::vector<int> positions);

class PresentationReorderDrag {
public:
    // Starts a drag; tests hand their own, as QDrag::exec returns at once offscreen.
    using Starter = std::function<void(QMimeData *data, const QPixmap &image, Qt::DropActions actions)>;
    // QDrag from the source view, the card's centre under the pointer.
    static Starter defaultStarter(QWidget *source);

    struct Host {
        std::function<const std::vector<PresentationBrowserItem> &()> entries;
        std::function<const std::unordered_set<Uuid> &()> selectedEntryIDs;
        // The catalog items whose originals may stand in for a missing thumbnail; may be null.
        std::function<const std::unordered_set<Uuid> *()> originalAccessibleItemIDs;
        // Makes the entry at the row the whole selection.
        std::function<void(int row)> selectAlone;
        // Makes the entries at the rows, ascending, the selection, the last one primary.
        std::function<void(const std::vector<int> &rows)> selectRows;
        // Hands the complete new order on; false when it was declined.
        std::function<bool(const std::vector<Uuid> &order)> commitOrder;
    };

    explicit PresentationReorderDrag(Host host) : host_(std::move(host)) {}

    // The drag of the entry at the anchor row (of the selection when it is selected, after
    // selecting it alone otherwise); nothing outside the entries.
    void start(int anchorRow, qreal devicePixelRatio, const Starter &starter);

    // Whether a drag entering or moving over the editor may drop; own is the editor's view, and
    // the data is read once per drag.
    bool accepts(const QMimeData *data, const QObject *source, const QObject *own);
    // The drop at a target position, clamped to the entries; true when an order was committed.
    bool drop(const QMimeData *data, const QObject *source, const QObject *own, std::int64_t target);
    // The drag left or ended: the next one is read afresh.
    void forget();

    // The dragged IDs moved to target and committed; the moved entries become the selection.
    bool applyDrop(const std::vector<Uuid> &draggedIDs, std::int64_t target);

private:
    Host host_;
    const QMimeData *readData_ = nullptr;
    std::vector<Uuid> readIDs_;
};

} // namespace pondlark
