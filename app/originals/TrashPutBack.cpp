// Putting a trashed folder or file back at its original place.
#include "originals/TrashPutBack.h"

#include "items/FolderPaths.h"
#include "platform/Trash.h"

#include <QFileInfo>

#include <cerrno>

namespace pondlark {

std::optional<TrashPutBackFailure> putBackFromTrash(const QString &trashedPath, const QString &originalPath)
{
    using Kind = TrashPutBackFailure::Kind;
    const QString trashed = standardizedPath(trashedPath);
    const QString original = standardizedPath(originalPath);
    // The order of the checks decides which failure is reported when several hold: a missing
    // trashed item comes before an occupied place, and that before a missing parent.
    if (!fileOrLinkExists(trashed))
        return TrashPutBackFailure{Kind::trashedItemMissing, {}};
    if (fileOrLinkExists(original))
        return TrashPutBackFailure{Kind::originalLocationOccupied, {}};
    // The inner QFileInfo only cuts the text, "/a/b/c" to "/a/b"; the outer one asks the disk.
    // isDir follows symbolic links, so a link to a folder passes as the parent.
    if (!QFileInfo(QFileInfo(original).path()).isDir())
        return TrashPutBackFailure{Kind::originalParentMissing, {}};
    if (const std::optional<MoveFailure> failure = Trash::putBack(trashed, original)) {
        // Taken between the check and the move: still occupied, and nothing was replaced.
        if (failure->errorNumber == EEXIST || failure->errorNumber == ENOTEMPTY)
            return TrashPutBackFailure{Kind::originalLocationOccupied, {}};
        // The only failure that carries a description, which trashRestoreFailureText puts in front
        // of its own sentence.
        return TrashPutBackFailure{Kind::moveFailed, failure->description};
    }
    return std::nullopt;
}

std::optional<QString> trashRestoreFailureText(const std::optional<TrashPutBackFailure> &outcome)
{
    if (!outcome)
        return std::nullopt;
    switch (outcome->kind) {
    case TrashPutBackFailure::Kind::trashedItemMissing:
        // The one text that does not say the files are still in the Trash, because the item was
        // not found there.
        return QStringLiteral("The Trash may have been emptied.");
    case TrashPutBackFailure::Kind::originalLocationOccupied:
        return QStringLiteral(
            "Something already exists at its original location. Its files are still in the Trash.");
    case TrashPutBackFailure::Kind::originalParentMissing:
        return QStringLiteral(
            "Its original parent folder no longer exists. Its files are still in the Trash.");
    case TrashPutBackFailure::Kind::moveFailed:
        return outcome->errorDescription + QStringLiteral(" Its files are still in the Trash.");
    }
    // Each kind returns inside the switch, so this is reached only by a value outside the
    // enumeration.
    return std::nullopt;
}

} // namespace pondlark
