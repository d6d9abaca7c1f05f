// Mouse selection: single, range and toggled selection and clearing, always as one triple.
#include "grid/MediaGridController.h"

#include <algorithm>

namespace pondlark {

// The other methods here write the selection through this one. Nothing is compared with the old
// state, so an unchanged selection still refreshes the tiles and calls setSelection.
void MediaGridController::applySelection(std::optional<Uuid> primary, std::unordered_set<Uuid> selected,
                                         std::optional<Uuid> anchor)
{
    // The grid shows the new selection before the window echoes it back.
    state_.selectedItemID = primary;
    state_.selectedItemIDs = MediaGridItemIDSet(std::move(selected));
    state_.selectionAnchorItemID = anchor;
    refreshVisibleTiles();
    actions_.setSelection(state_.selectedItemID, state_.selectedItemIDs.get(), state_.selectionAnchorItemID);
}

// The index is not checked, so callers must pass one within the displayed items.
void MediaGridController::selectSingle(std::int64_t index)
{
    const Uuid id = state_.itemsInput.items()[std::size_t(index)].id;
    applySelection(id, {id}, id);
}

// The anchor stays where it was and the clicked item becomes primary, so a later range pivots on
// the same item: with the anchor at 5, a click at 2 selects 2 to 5, and a click at 8 then selects
// 5 to 8.
void MediaGridController::selectRange(std::int64_t index)
{
    const auto &items = state_.itemsInput.items();
    const Uuid clicked = items[std::size_t(index)].id;
    // Without an anchor the primary item serves, and without either the clicked item itself, which
    // makes a range of one.
    const Uuid anchor = state_.selectionAnchorItemID.value_or(state_.selectedItemID.value_or(clicked));
    const std::optional<std::int64_t> anchorIndex = indexOfItem(anchor);
    // An anchor no longer displayed leaves nothing to span from.
    if (!anchorIndex) {
        selectSingle(index);
        return;
    }
    const std::int64_t lower = std::min(index, *anchorIndex);
    const std::int64_t upper = std::max(index, *anchorIndex);
    std::unordered_set<Uuid> selected;
    selected.reserve(std::size_t(upper - lower + 1));
    for (std::int64_t position = lower; position <= upper; ++position)
        selected.insert(items[std::size_t(position)].id);
    applySelection(clicked, std::move(selected), anchor);
}

void MediaGridController::toggleSelection(std::int64_t index)
{
    const Uuid clicked = state_.itemsInput.items()[std::size_t(index)].id;
    // A copy to edit; the state keeps its own set until applySelection replaces it.
    std::unordered_set<Uuid> selected = state_.selectedItemIDs.get();
    if (!selected.contains(clicked)) {
        selected.insert(clicked);
        applySelection(clicked, std::move(selected), clicked);
        return;
    }
    selected.erase(clicked);
    std::optional<Uuid> primary = state_.selectedItemID;
    if (primary == clicked) {
        // The remaining member shown first takes over.
        primary.reset();
        // The set has no order, so the display position decides: with members left at 9 and 2, the
        // one at 2 becomes primary. Members no longer displayed have no position and are passed
        // over.
        std::optional<std::int64_t> lowest;
        for (const Uuid &id : selected) {
            const std::optional<std::int64_t> position = indexOfItem(id);
            if (position && (!lowest || *position < *lowest)) {
                lowest = position;
                primary = id;
            }
        }
    }
    std::optional<Uuid> anchor = state_.selectionAnchorItemID;
    if (anchor == clicked)
        anchor = primary;
    if (selected.empty())
        anchor.reset();
    applySelection(primary, std::move(selected), anchor);
}

void MediaGridController::clearSelection()
{
    // Nothing is selected, so neither a refresh nor a setSelection call is made.
    if (!state_.selectedItemID && state_.selectedItemIDs.empty() && !state_.selectionAnchorItemID)
        return;
    applySelection(std::nullopt, {}, std::nullopt);
}

void MediaGridController::openPreview(std::int64_t index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    // Taken as a copy before selectSingle runs the selection callback, so the item handed on does
    // not depend on what that callback does to the state.
    const BrowserItem item = state_.itemsInput.items()[std::size_t(index)];
    selectSingle(index);
    actions_.openPreview(item);
}

} // namespace pondlark
