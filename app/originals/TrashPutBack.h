// Putting a trashed folder or file back at its original place, never replacing what is there, and
// the explanation shown when that fails.
#pragma once

#include <QString>

#include <optional>

namespace pondlark {

struct TrashPutBackFailure {
    enum class Kind { trashedItemMissing, originalLocationOccupied, originalParentMissing, moveFailed };
    Kind kind = Kind::moveFailed;
    QString errorDescription; // of moveFailed
    friend bool operator==(const TrashPutBackFailure &, const TrashPutBackFailure &) = default;
};

// Moves the trashed item back without ever replacing what is at its original place; none on
// success. Nothing moves unless every check passes.
std::optional<TrashPutBackFailure> putBackFromTrash(const QString &trashedPath, const QString &originalPath);
// The explanation the caller appends to its message naming the folder; none on success.
std::optional<QString> trashRestoreFailureText(const std::optional<TrashPutBackFailure> &outcome);

} // namespace pondlark
