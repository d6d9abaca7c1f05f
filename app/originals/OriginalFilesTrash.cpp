// Originals to the Trash and back over the Trash layer, checked by device and inode.
#include "originals/OriginalFilesTrash.h"

#include "items/FolderPaths.h"
#include "originals/TrashPutBack.h"
#include "platform/FileMoves.h"
#include "platform/Trash.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>
#include <variant>

namespace pondlark::OriginalFilesTrash {
namespace {

QString notTheSameFileText()
{
    return QStringLiteral("The file is no longer the one that was moved, so it was left where it is.");
}

// Moves the file at the path (whose identity was just read) to the Trash. A Trash that would take
// a copy instead of the file itself (another mount) is no Trash: the file stays.
std::variant<Receipt, Failure> trashChecked(const std::unordered_set<Uuid> &itemIDs, const QString &path,
                                            const Identity &identity)
{
    const Trash::MoveOutcome outcome = Trash::moveToTrash(path);
    // No place in the Trash means nothing was moved as far as the caller is told; the items get
    // the layer's own description.
    if (!outcome.trashedPath)
        return Failure{itemIDs, outcome.errorDescription};
    const IdentityRead landed = fileIdentity(*outcome.trashedPath);
    // A rename within one file system keeps device and inode, while a copy gets new ones, so a
    // different identity here means the Trash holds a copy. The entry is then sent back to its
    // path and the items get a failure instead of a receipt.
    if (landed.identity && *landed.identity != identity) {
        Trash::putBack(*outcome.trashedPath, path);
        return Failure{itemIDs, QStringLiteral("The Trash of this volume cannot take the file.")};
    }
    return Receipt{itemIDs, path, outcome.trashedPath, identity};
}

// Why the entry at the path is not the file with the identity; none when it is.
std::optional<QString> identityFailure(const QString &path, const Identity &identity)
{
    const IdentityRead read = fileIdentity(path);
    if (!read.identity)
        return read.error;
    if (*read.identity != identity)
        return notTheSameFileText();
    return std::nullopt;
}

void add(Moved &moved, std::variant<Receipt, Failure> result)
{
    if (Receipt *receipt = std::get_if<Receipt>(&result))
        moved.receipts.push_back(std::move(*receipt));
    else
        moved.failures.push_back(std::move(std::get<Failure>(result)));
}

QString putBackFailureText(const TrashPutBackFailure &failure)
{
    using Kind = TrashPutBackFailure::Kind;
    switch (failure.kind) {
    // Both missing cases share the text that fileIdentity() gives for a missing entry.
    case Kind::trashedItemMissing:
    case Kind::originalParentMissing:
        return errorNumberDescription(ENOENT);
    case Kind::originalLocationOccupied:
        return errorNumberDescription(EEXIST);
    case Kind::moveFailed:
        break;
    }
    return failure.errorDescription;
}

} // namespace

IdentityRead fileIdentity(const QString &path)
{
    // lstat does not follow a symbolic link, so the identity is the link's own and moving it
    // leaves the file it points to alone.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {std::nullopt, errorNumberDescription(errno)};
    return {Identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}, {}};
}

Moved moveToTrash(const std::vector<Target> &targets, const std::function<bool()> &shouldStop,
                  const std::function<void(std::size_t)> &fileDone)
{
    // The map has no order of its own, so the order of first appearance is kept beside it.
    std::vector<QString> order;
    std::unordered_map<QString, std::unordered_set<Uuid>> itemsByPath;
    for (const Target &target : targets) {
        // Linux names differ by case: only equal standardized paths are one file here.
        const QString path = standardizedPath(target.path);
        // An item at a known path joins the set already there. Items A and C at x.jpg and B at
        // y.jpg, given as A, B, C, make two files: x.jpg for A and C, then y.jpg for B.
        auto [place, inserted] = itemsByPath.try_emplace(path);
        if (inserted)
            order.push_back(path);
        place->second.insert(target.itemID);
    }
    Moved moved;
    for (const QString &path : order) {
        if (shouldStop && shouldStop())
            break;
        const std::unordered_set<Uuid> &itemIDs = itemsByPath[path];
        const IdentityRead read = fileIdentity(path);
        if (!read.identity)
            moved.failures.push_back({itemIDs, read.error});
        else
            add(moved, trashChecked(itemIDs, path, *read.identity));
        // Told for a failed file too, so progress moves on either way; in the example above it
        // gets 2, then 1. An item listed twice for one path counts once.
        if (fileDone)
            fileDone(itemIDs.size());
    }
    return moved;
}

Restoration restore(const std::vector<Receipt> &receipts, const NextReceipt &next, const QString &stoppedReason)
{
    Restoration restoration;
    for (const Receipt &receipt : receipts) {
        // Unlike the stop in moveToTrash(), every receipt passed over is reported. next is asked
        // again for each later receipt, so it has to keep answering false for the rest to stay
        // put.
        if (next && !next()) {
            restoration.failures.push_back({receipt.itemIDs, stoppedReason});
            continue;
        }
        if (!receipt.trashedPath) {
            restoration.failures.push_back({receipt.itemIDs, errorNumberDescription(ENOENT)});
            continue;
        }
        // Checked before the move, since the entry at that place in the Trash may have been
        // deleted or replaced since.
        if (const std::optional<QString> failure = identityFailure(*receipt.trashedPath, receipt.identity)) {
            restoration.failures.push_back({receipt.itemIDs, *failure});
            continue;
        }
        if (const std::optional<TrashPutBackFailure> failure =
                putBackFromTrash(*receipt.trashedPath, receipt.originalPath)) {
            restoration.failures.push_back({receipt.itemIDs, putBackFailureText(*failure)});
            continue;
        }
        // Handed back unchanged: its original path and identity are what trashAgain() needs to
        // repeat the move.
        restoration.restored.push_back(receipt);
    }
    return restoration;
}

Moved trashAgain(const std::vector<Receipt> &receipts, const NextReceipt &next, const QString &stoppedReason)
{
    Moved moved;
    for (const Receipt &receipt : receipts) {
        if (next && !next()) {
            moved.failures.push_back({receipt.itemIDs, stoppedReason});
            continue;
        }
        // Looks at the original path, not at the old place in the Trash, because the file was put
        // back there in the meantime.
        if (const std::optional<QString> failure = identityFailure(receipt.originalPath, receipt.identity)) {
            moved.failures.push_back({receipt.itemIDs, *failure});
            continue;
        }
        // The new receipt carries the new place in the Trash, which can differ from the old one,
        // so a later restore() has to use the new receipts.
        add(moved, trashChecked(receipt.itemIDs, receipt.originalPath, receipt.identity));
    }
    return moved;
}

std::unordered_set<Uuid> receiptItemIDs(const std::vector<Receipt> &receipts)
{
    std::unordered_set<Uuid> ids;
    for (const Receipt &receipt : receipts)
        ids.insert(receipt.itemIDs.begin(), receipt.itemIDs.end());
    return ids;
}

} // namespace pondlark::OriginalFilesTrash
