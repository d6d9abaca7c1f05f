// The ways the selected entries of a linear presentation can be moved, with their stored texts and
// the titles their menu items and undo steps carry.
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

enum class PresentationOrderMove { top, bottom, up, down };

template <> struct StoredTexts<PresentationOrderMove> {
    static constexpr std::array<std::pair<PresentationOrderMove, std::string_view>, 4> table{
        {{PresentationOrderMove::top, "top"},
         {PresentationOrderMove::bottom, "bottom"},
         {PresentationOrderMove::up, "up"},
         {PresentationOrderMove::down, "down"}}};
};

// Every move, in the order menus offer them.
inline constexpr std::array<PresentationOrderMove, 4> allPresentationOrderMoves{
    PresentationOrderMove::top, PresentationOrderMove::bottom, PresentationOrderMove::up,
    PresentationOrderMove::down};

// "Move to Top", "Move to Bottom", "Move Up", "Move Down".
QString orderMoveTitle(PresentationOrderMove move);

} // namespace pondlark
