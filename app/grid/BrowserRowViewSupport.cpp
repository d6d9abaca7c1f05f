/*
 * Turns a click, a drag or a right click on a row into calls on RowSelection, the drag starter and
 * the item menu. The functions keep no state of their own: they reach the selection through the
 * bindings the caller passes in. A menu made by itemContextMenu is meant for popUp, which leaves
 * its deletion to Qt.
 */
#include "grid/BrowserRowViewSupport.h"

#include "appearance/AppPalette.h"
#include "grid/BrowserItemDragPreview.h"
#include "grid/MenuSelectionFacts.h"

#include <QDrag>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace pondlark::BrowserRowViews {

DragStarter defaultDragStarter(QWidget *source)
{
    return [source](QMimeData *data, const QImage &preview) {
        auto *drag = new QDrag(source);
        drag->setMimeData(data);
        drag->setPixmap(QPixmap::fromImage(preview));
        drag->setHotSpot(QPoint(BrowserItemDragPreview::width / 2, BrowserItemDragPreview::height / 2));
        drag->exec(Qt::CopyAction);
    };
}

void applyClick(SelectionBindings &selection, const std::vector<BrowserItem> &items, std::optional<std::int64_t> index,
                Qt::KeyboardModifiers modifiers)
{
    // The negative test must come before the cast to size_t, where -1 would become a huge index.
    // With 3 items, 0 to 2 go on and 3 clears the selection.
    if (!index || *index < 0 || *index >= static_cast<std::int64_t>(items.size())) {
        RowSelection::clearSelection(selection);
        return;
    }
    const Uuid id = items[static_cast<std::size_t>(*index)].id;
    if (modifiers & Qt::ShiftModifier)
        RowSelection::extendSelection(selection, items, id);
    else if (modifiers & Qt::ControlModifier)
        RowSelection::toggleSelection(selection, items, id);
    else
        RowSelection::selectOnly(selection, id);
}

void startDrag(SelectionBindings &selection, const BrowserItem &item, const std::vector<BrowserItem> &items,
               const std::unordered_set<Uuid> &originalAccessibleItemIDs, const QWidget &view,
               ThumbnailImageLoader *loader, const DragStarter &starter)
{
    // Counted before an unselected item becomes the selection.
    const BrowserItemDragPreview preview{item, RowSelection::carriedItemCount(selection.selectedItemIDs, items, item.id),
                                         originalAccessibleItemIDs.contains(item.id)};
    const BrowserItem dragged = item;
    LazyMimeData *data = RowSelection::dragItemProvider(selection, dragged, items, originalAccessibleItemIDs);
    starter(data, preview.render(AppPalette::isDark(view.palette()), view.devicePixelRatioF(), loader));
}

QMenu *itemContextMenu(QWidget *view, SelectionBindings &selection, const BrowserItem &item,
                       const MediaGridState &state, const MediaGridActions &actions, const ItemContextMenuHost &host)
{
    const auto &items = state.itemsInput.items();
    const auto &selected = state.selectedItemIDs.get();
    const MenuSelectionFacts facts = MenuSelectionFacts::make(items, selected, state.activeSlideshowItemIDs.get());
    // The handler runs after this function has returned, when the view may be gone. The bindings
    // live in the view, so the raw pointer is followed only while the QPointer is still set.
    const QPointer<QWidget> alive = view;
    SelectionBindings *bindings = &selection;
    auto inputs = ItemContextMenuInputs::forRows(item, selected, facts, state, [alive, bindings, id = item.id] {
        if (alive)
            RowSelection::selectOnly(*bindings, id);
    });
    return makeItemContextMenu(inputs, actions, host, view);
}

void popUp(QMenu *menu, QPoint globalPosition)
{
    if (!menu)
        return;
    // popup returns while the menu is still open, so the menu has to delete itself on closing.
    // Callers must not keep the pointer past that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace pondlark::BrowserRowViews
