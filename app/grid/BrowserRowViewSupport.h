// What the list and the row grid do alike with a click, a drag and a right click on one of their
// items, so that both views behave as one.
#pragma once

#include "grid/ItemContextMenu.h"
#include "grid/MediaGridState.h"
#include "grid/RowSelection.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;
class QWidget;

namespace pondlark {

class ThumbnailImageLoader;

namespace BrowserRowViews {

// Starts a drag of the data with the preview image; tests hand their own.
using DragStarter = std::function<void(QMimeData *data, const QImage &preview)>;

// QDrag, copy only, the preview under the pointer at its centre.
DragStarter defaultDragStarter(QWidget *source);

// Shift (with or without Command) extends, Command toggles, a plain click selects the item
// alone, and a click on no item clears. Command is Control here.
void applyClick(SelectionBindings &selection, const std::vector<BrowserItem> &items, std::optional<std::int64_t> index,
                Qt::KeyboardModifiers modifiers);

// The drag of the item with its preview, whose badge counts what the drag carries.
void startDrag(SelectionBindings &selection, const BrowserItem &item, const std::vector<BrowserItem> &items,
               const std::unordered_set<Uuid> &originalAccessibleItemIDs, const QWidget &view,
               ThumbnailImageLoader *loader, const DragStarter &starter);

// The row's menu, its selection facts worked out now; the view owns the selection bindings.
QMenu *itemContextMenu(QWidget *view, SelectionBindings &selection, const BrowserItem &item,
                       const MediaGridState &state, const MediaGridActions &actions, const ItemContextMenuHost &host);
// Shows a menu made for one opening, gone once it closes; none shows nothing.
void popUp(QMenu *menu, QPoint globalPosition);

} // namespace BrowserRowViews

} // namespace pondlark
