/*
 * Builds the provider that turns a controller and an item index into a context menu, by filling a
 * menu source from the controller and passing it to makeCollectionGridItemMenu.
 */
#include "grid/MediaGridItemMenu.h"

#include "grid/MediaGridCollectionView.h"

#include <QPointer>

namespace pondlark {

MediaGridController::ContextMenuProvider mediaGridItemMenuProvider(HelperMenuEntries helperEntries)
{
    return [helperEntries](MediaGridController &controller, std::int64_t index) -> QMenu * {
        // Every use below runs only while the controller lives (the menu checks its owner first).
        const QPointer<MediaGridController> weak = &controller;
        CollectionGridMenuSource source;
        source.owner = &controller;
        // The spelled-out return type hands on the controller's state by reference, read at the
        // time of the call; a deduced type would make a copy.
        source.state = [weak]() -> const MediaGridState & { return weak->state(); };
        source.indexOfItem = [weak](const Uuid &id) { return weak->indexOfItem(id); };
        source.selectSingle = [weak](std::int64_t at) { weak->selectSingle(at); };
        source.actions = controller.actions();
        source.helperEntries = helperEntries;
        return makeCollectionGridItemMenu(index, source, controller.collectionView());
    };
}

} // namespace pondlark
