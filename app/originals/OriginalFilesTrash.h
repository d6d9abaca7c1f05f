// Moving originals to the Trash and back. Several items may share one original, which then moves
// once for all of them; every move records the file's device and inode, so that putting back (and
// trashing again) acts only on that very file, and nothing in its way is ever replaced.
// Synchronous: the delete command runs its move on the background pool, its undo and redo call
// these on the main thread.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark::OriginalFilesTrash {

struct Target {
    Uuid itemID;
    QString path;
};

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};

struct Receipt {
    std::unordered_set<Uuid> itemIDs;
    // Standardized.
    QString originalPath;
    // None when the Trash gave no place: such a file cannot be put back.
    std::optional<QString> trashedPath;
    Identity identity;
};

struct Failure {
    std::unordered_set<Uuid> itemIDs;
    QString message;
};

struct Restoration {
    std::vector<Receipt> restored;
    std::vector<Failure> failures;
};

struct Moved {
    std::vector<Receipt> receipts;
    std::vector<Failure> failures;
};

// The identity of the entry itself (a link is the link), or the system's description of why it
// cannot be read.
struct IdentityRead {
    std::optional<Identity> identity;
    QString error;
};
IdentityRead fileIdentity(const QString &path);

// Targets grouped by standardized path in order of first appearance; receipts and failures in
// that order. shouldStop is asked before each file; a stop leaves the files not reached where they
// are, with neither a receipt nor a failure. fileDone is told the number of targets of each file
// gone through.
Moved moveToTrash(const std::vector<Target> &targets, const std::function<bool()> &shouldStop = {},
                  const std::function<void(std::size_t targets)> &fileDone = {});
// Puts back each receipt whose file in the Trash still has its identity, to a free place only.
// `next` is asked before each receipt; once it answers false the rest are left as they are, and
// reported as failures with `stoppedReason`.
using NextReceipt = std::function<bool()>;
Restoration restore(const std::vector<Receipt> &receipts, const NextReceipt &next = {},
                    const QString &stoppedReason = {});
// Trashes again each receipt's original that still has the receipt's identity; new receipts.
Moved trashAgain(const std::vector<Receipt> &receipts, const NextReceipt &next = {},
                 const QString &stoppedReason = {});

std::unordered_set<Uuid> receiptItemIDs(const std::vector<Receipt> &receipts);

} // namespace pondlark::OriginalFilesTrash
