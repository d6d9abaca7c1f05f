// The context menus of the sidebar's facet and presentation rows and the Presentations header's
// options, built afresh each time one is asked for, and the
// data a dragged catalog-set row carries.
#pragma once

#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"
#include "sidebar/SidebarFacetSection.h"
#include "sidebar/SidebarViewActions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace pondlark {

class LazyMimeData;

// What the menus are built from besides the row.
struct SidebarRowMenuState {
    std::int64_t selectedItemCount = 0;
    bool includesItemsInSubfolders = true;
    // The clipboard holds item identifiers under the item-identifier type.
    bool clipboardHoldsItemIDs = false;
    // Whether the catalog holds an item in the folder or anywhere below it. A row's count may be 0
    // for a parent whose items all lie deeper, so the count alone cannot say a folder is empty.
    std::function<bool(const QString &folderPath)> folderHoldsCatalogItems;
};

// The menu of a catalog-set row, of a folder row, or the single "Export…" of any other row.
std::unique_ptr<QMenu> makeSidebarRowMenu(const SidebarFacetRow &row, const SidebarRowMenuState &state,
                                          const SidebarViewActions &actions, QWidget *parent = nullptr);

// The menu of a presentation row. Each item looks the presentation up again when chosen, since
// another window on the catalog may have removed or converted it meanwhile: gone, nothing happens.
std::unique_ptr<QMenu> makePresentationRowMenu(const SavedSlideshow &presentation,
                                               std::function<const SavedSlideshow *(const Uuid &)> current,
                                               const SidebarViewActions &actions, QWidget *parent = nullptr);
// "From Selection..." and "From Visible Items..." of the Presentations header.
std::unique_ptr<QMenu> makePresentationOptionsMenu(const SidebarViewActions &actions, QWidget *parent = nullptr);

// "Delete Empty Folder..." stands only for a folder that holds no catalog item at any depth and
// nothing at all on disk; any other folder is offered "Move Folder to Trash...".
bool folderIsEmptyForDeletion(const QString &folderPath, const SidebarRowMenuState &state);

// The three forms of a dragged catalog set, each made when a receiver asks: the set-path type with
// the path alone, and plain text with the "mirefold-catalog-set-path:" form; named by the path.
LazyMimeData *makeCatalogSetDragData(const QString &setPath);

} // namespace pondlark
