// Order moves over selection flags, and the matrix form of the shuffle.
#include "presentations/PresentationOrderEditing.h"

#include <algorithm>
#include <numeric>

namespace pondlark {

QString orderMoveTitle(PresentationOrderMove move)
{
    switch (move) {
    case PresentationOrderMove::top:
        return QStringLiteral("Move to Top");
    case PresentationOrderMove::bottom:
        return QStringLiteral("Move to Bottom");
    case PresentationOrderMove::up:
        return QStringLiteral("Move Up");
    case PresentationOrderMove::down:
        return QStringLiteral("Move Down");
    }
    // Reached only by a value outside the enumerators; gives a null string.
    return {};
}

namespace PresentationOrderEditing {

std::vector<std::size_t> reorderedPositions(const std::vector<bool> &selected, PresentationOrderMove move)
{
    const std::size_t count = selected.size();
    std::vector<std::size_t> positions(count);
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    if (std::find(selected.begin(), selected.end(), true) == selected.end())
        return positions;
    switch (move) {
    case PresentationOrderMove::top:
    case PresentationOrderMove::bottom: {
        // Top gathers the selected positions in front, bottom the unselected ones. The partition
        // must be stable to keep the order inside both groups: with positions 1 and 3 of four
        // selected, top gives 1, 3, 0, 2 and bottom 0, 2, 1, 3.
        const bool first = move == PresentationOrderMove::top;
        std::stable_partition(positions.begin(), positions.end(),
                              [&](std::size_t position) { return selected[position] == first; });
        return positions;
    }
    case PresentationOrderMove::up:
    case PresentationOrderMove::down: {
        if (count < 2)
            return positions;
        // The flags travel with the positions, so each later pair is tested against the
        // arrangement reached so far. The caller's flags stay as they are.
        std::vector<bool> flags = selected;
        const auto swapPair = [&](std::size_t index) {
            std::swap(positions[index], positions[index + 1]);
            const bool flag = flags[index];
            flags[index] = flags[index + 1];
            flags[index + 1] = flag;
        };
        // Up must run from the front: each swap leaves an unselected entry behind it for the next
        // selected one to pass. Flags 0, 1, 1, 0 give 1, 0, 2, 3 and then 1, 2, 0, 3. From the
        // back, the run would be split. A run already at the front stays there.
        if (move == PresentationOrderMove::up) {
            for (std::size_t index = 0; index + 1 < count; ++index) {
                if (flags[index + 1] && !flags[index])
                    swapPair(index);
            }
        } else {
            // Down mirrors this from the back; flags 0, 1, 1, 0 give 0, 3, 1, 2. The test comes
            // before the decrement, so the body sees count - 2 down to 0 and the unsigned index
            // never wraps inside it.
            for (std::size_t index = count - 1; index-- > 0;) {
                if (flags[index] && !flags[index + 1])
                    swapPair(index);
            }
        }
        return positions;
    }
    }
    return positions;
}

std::vector<SavedSlideshowItem> keepingMatrixPositions(const std::vector<SavedSlideshowItem> &shuffled,
                                                       const std::vector<SavedSlideshowItem> &previous)
{
    const std::size_t count = std::min(shuffled.size(), previous.size());
    std::vector<SavedSlideshowItem> kept;
    kept.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        // Copies the whole entry and replaces only its cell, so its ID and caption move along with
        // it. An absent row or column is taken over as absent.
        SavedSlideshowItem entry = shuffled[index];
        entry.row = previous[index].row;
        entry.column = previous[index].column;
        kept.push_back(std::move(entry));
    }
    return kept;
}

} // namespace PresentationOrderEditing

} // namespace pondlark
