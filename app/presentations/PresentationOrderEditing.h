// The list operations that change the order of a presentation's entries: the four moves of the
// selected entries, the test whether a move changes anything, the shuffle, and the shuffle's
// matrix form. They work on entries and on the browser's rows alike, by entry identifier.
#pragma once

#include "presentations/PresentationBrowserItem.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/PresentationShuffle.h"
#include "presentations/SavedSlideshow.h"

#include <unordered_set>
#include <vector>

namespace pondlark::PresentationOrderEditing {

inline const Uuid &identifierOf(const SavedSlideshowItem &entry)
{
    return entry.id;
}
inline const Uuid &identifierOf(const PresentationBrowserItem &row)
{
    return row.id();
}

// The new place of each position: the selected flags moved by the move. No selected flag leaves
// the order; up and down make one pass over the neighbouring pairs, so each run of selected
// positions moves one place and the runs keep their relative order.
std::vector<std::size_t> reorderedPositions(const std::vector<bool> &selected, PresentationOrderMove move);

template <class Element>
std::vector<bool> selectionFlags(const std::vector<Element> &elements, const std::unordered_set<Uuid> &selectedIDs)
{
    std::vector<bool> flags;
    flags.reserve(elements.size());
    for (const Element &element : elements)
        flags.push_back(selectedIDs.contains(identifierOf(element)));
    return flags;
}

template <class Element>
std::vector<Element> inOrder(const std::vector<Element> &elements, const std::vector<std::size_t> &positions)
{
    std::vector<Element> ordered;
    ordered.reserve(positions.size());
    for (const std::size_t position : positions)
        ordered.push_back(elements[position]);
    return ordered;
}

// The same elements, each once; identifiers that match nothing are ignored.
template <class Element>
std::vector<Element> reordered(const std::vector<Element> &elements, const std::unordered_set<Uuid> &selectedIDs,
                               PresentationOrderMove move)
{
    return inOrder(elements, reorderedPositions(selectionFlags(elements, selectedIDs), move));
}

// True when the move gives another sequence of identifiers.
template <class Element>
bool changesOrder(const std::vector<Element> &elements, const std::unordered_set<Uuid> &selectedIDs,
                  PresentationOrderMove move)
{
    const std::vector<std::size_t> positions = reorderedPositions(selectionFlags(elements, selectedIDs), move);
    for (std::size_t index = 0; index < positions.size(); ++index) {
        if (identifierOf(elements[positions[index]]) != identifierOf(elements[index]))
            return true;
    }
    return false;
}

// A random order drawn from the generator; two or more elements never keep the given order.
template <class Element>
std::vector<Element> shuffled(const std::vector<Element> &elements, PresentationShuffleSource &generator)
{
    return inOrder(elements, shuffledPositions(elements.size(), generator));
}

// Position by position, the shuffled entry in the previous entry's cell: the occupied cells of a
// matrix stay, only what sits in them changes. As long as the shorter list.
std::vector<SavedSlideshowItem> keepingMatrixPositions(const std::vector<SavedSlideshowItem> &shuffled,
                                                       const std::vector<SavedSlideshowItem> &previous);

} // namespace pondlark::PresentationOrderEditing
