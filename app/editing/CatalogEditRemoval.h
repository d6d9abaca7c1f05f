// Items leaving a window's catalog or its current view: Delete (the catalog entries, with or
// without the originals going to the Trash) and Remove from the current view, which takes what
// the browser shows into account.
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/Uuid.h"

#include <QList>
#include <QString>

#include <functional>
#include <unordered_set>
#include <utility>

namespace pondlark {

struct BrowserItem;
class CatalogEditSets;

class CatalogEditRemoval : public CatalogEditPart {
public:
    // The sets part takes items out of a catalog set shown as the current view.
    CatalogEditRemoval(EditContext &context, CatalogEditSets &sets) : CatalogEditPart(context), sets_(sets) {}

    // Delete's modes: only the catalog entries, the available originals to the Trash with their
    // entries, or asking which (the Delete key; it also offers removal from a narrowed view).
    static constexpr int deleteModeEntriesOnly = 0;
    static constexpr int deleteModeTrash = 1;
    static constexpr int deleteModeKeyboard = 2;
    // Asks as the mode says, then deletes (ItemDeleteCommands).
    void deleteSelectedItems(const QList<Uuid> &itemIDs, int mode);

    // Remove from the current view: from the open presentation, the facet's value (undoable), a
    // catalog set or, in any other view, hiding.
    void removeSelectedFromCurrentView(const QList<Uuid> &itemIDs);
    void hideFromCurrentView(const std::unordered_set<Uuid> &itemIDs);
    // The open presentation's removal of its entries; does nothing until the window wires it.
    std::function<void(const QList<Uuid> &itemIDs)> removeItemIDsFromActiveSlideshowHandler =
        [](const QList<Uuid> &) {};

private:
    // The removal of a facet's value from items (a label, a rating, a keyword...) as one undo
    // step; selected items without the value are hidden instead when none carries it.
    void removeFacetValue(const std::unordered_set<Uuid> &itemIDs, const QString &actionName,
                          const QString &viewDescription, const std::function<bool(BrowserItem &)> &mutation);

    CatalogEditSets &sets_;
};

} // namespace pondlark
