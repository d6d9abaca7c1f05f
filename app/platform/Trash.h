// The user's Trash (the freedesktop.org Trash): moving items in and putting them back.
#pragma once

#include "platform/FileMoves.h"

#include <QString>

#include <optional>

namespace pondlark::Trash {

struct MoveOutcome {
    // The absolute path of the item inside the Trash; none when the move failed.
    std::optional<QString> trashedPath;
    QString errorDescription;
};

// Moves the file or folder to the Trash. The data folder ($XDG_DATA_HOME, else ~/.local/share)
// is made first, because without it Qt trashes into the current folder; a relative path in the
// Trash counts as a failure and the item is moved back.
MoveOutcome moveToTrash(const QString &path);

// Items on the file system of the home Trash are moved there directly, as the desktop's Trash
// layout has it (an info file made exclusively, then one rename that replaces nothing); others go
// through Qt, which finds the Trash of their volume. Qt reads the whole mount table for every
// item, which made trashing thousands of originals several times slower than the moves. A switch
// for the benchmarks, on by default.
void setMovesIntoHomeTrashDirectly(bool moves);

// Moves a trashed item back to where it was without replacing anything there.
std::optional<MoveFailure> putBack(const QString &trashedPath, const QString &originalPath);

} // namespace pondlark::Trash
