// Small pieces the sidebar's widgets share: a command called only when the window connected it,
// and the caption text under a row.
#pragma once

#include <QString>

#include <utility>

class QLabel;
class QWidget;

namespace pondlark {

// Calls the command when it is set; an empty one does nothing.
template <class Function, class... Arguments> void callIfSet(const Function &function, Arguments &&...arguments)
{
    if (function)
        function(std::forward<Arguments>(arguments)...);
}

// Plain, wrapped text in the caption size and the palette's secondary colour.
QLabel *makeSidebarCaption(const QString &text, QWidget *parent);

} // namespace pondlark
