// Small shared rules: the product title, folder names typed by the user, containment and
// re-basing of paths when a catalog folder is renamed or moved, hidden-only folders, and putting
// a trashed folder back with the explanation shown when that fails.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pondlark {

// "Pondlark 2.1" or "Pondlark 2.1 Beta 1".
QString productVersionDisplayName(const QString &version, const QString &label);
// Trimmed; none when empty or holding "/" or ":".
std::optional<QString> validatedFolderName(const QString &text);

// Paths name files here, so they compare exactly once both are standardized and in NFC (names
// from macOS arrive decomposed); letter case is never folded to decide which folder is meant.
bool isSameOrDescendantPath(const QString &path, const QString &ancestor);
QString rebasedPath(const QString &path, const QString &from, const QString &to);

// True for an empty listing too.
bool containsOnlyHiddenEntries(const QStringList &entryNames);
// A dangling symbolic link exists as well.
bool fileOrLinkExists(const QString &path);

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
