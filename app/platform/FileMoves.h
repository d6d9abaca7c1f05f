// Moves that must never replace what is at the destination.
#pragma once

#include "platform/StagingNames.h"

#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

// Renames the file or folder at `from` to `to` unless something (a link included) is at `to`;
// none on success, else a one-sentence description of the failure. EEXIST means occupied.
struct MoveFailure {
    int errorNumber = 0;
    QString description;
};
std::optional<MoveFailure> moveWithoutReplacing(const QString &from, const QString &to);
// The same for paths already in the file system's bytes, for callers that move many files.
std::optional<MoveFailure> moveWithoutReplacing(const char *from, const char *to);

// Forces the file's data, or a folder's entries, to stable storage; none on success. A moved or
// created name is only durable once its folder is synced.
std::optional<MoveFailure> syncToStableStorage(const QString &path);
// Starts writing the file's changed pages to the disk without waiting for them, so that a sync
// that follows finds less to wait for; it promises nothing, and nothing fails.
void startWritingBack(int descriptor);

// Copies the bytes of the file at `from` into a new file at `to`, which must not exist: in the
// kernel where the file systems allow it (as cp does), else through a large buffer. None on
// success; after a failure nothing is left at `to`.
std::optional<MoveFailure> copyToNewFile(const QString &from, const QString &to);

// Copies the file at `from` into a new file at `to` (O_EXCL: EEXIST when the name is taken), as
// a clone where the file system shares blocks, else in the kernel, else in 1 MiB reads; its mode
// and modification time are kept. shouldStop is asked once per MiB; a stop fails with ECANCELED.
// After any failure nothing is left at `to`.
std::optional<MoveFailure> copyFileNoReplace(const QString &from, const QString &to,
                                             const std::function<bool()> &shouldStop = {});

// The same for a name directly inside the folder open at the descriptor, so that the folder
// cannot be swapped for another between the checks and the writes; a name holding "/" is refused.
std::optional<MoveFailure> copyFileNoReplace(const QString &from, int folder, const QString &name,
                                             const std::function<bool()> &shouldStop = {});
// moveWithoutReplacing for two files' names inside the folder open at the descriptor.
std::optional<MoveFailure> moveWithoutReplacingIn(int folder, const QString &from, const QString &to);

// Copies the file at `from` to `to`, which must stay free: the bytes go to a hidden staging name of
// that kind in `to`'s folder, are synced and their size compared with the source's, the
// source's permissions and times are set on them, and only then does the copy take `to`, without
// replacing anything that appeared there meanwhile. None on success; after a failure nothing of
// the copy is left and the source is untouched.
std::optional<MoveFailure> copyFileIntoPlace(const QString &from, const QString &to,
                                             StagingKind staging = StagingKind::copy);

// moveWithoutReplacing, and for a file on another file system (EXDEV) a copy into place as above
// whose source is unlinked only once the copy stands verified at `to`; a source that cannot be
// unlinked takes its copy back, so the move fails whole. A folder is never copied across.
std::optional<MoveFailure> moveAcrossFileSystemsWithoutReplacing(const QString &from, const QString &to);

// Completes a move across file systems that was cut short after its copy took `to` and before the
// source went: when `to`, on another file system than `from`, is a regular file of the source's
// size, modification time (to the second) and SHA-256, the source is unlinked. True when the move
// stands completed; anything else leaves both files as they are.
bool completeInterruptedMove(const QString &from, const QString &to);

// The system's text for an error number, as one sentence ending in a full stop.
QString errorNumberDescription(int errorNumber);

} // namespace pondlark
