// Replacing many files, each atomically, with one wait for the disk instead of one per file.
#pragma once

#include "platform/FileMoves.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pondlark {

// Every staged content goes to a hidden file of its own beside its target; commit makes them all
// durable together, renames each over its target and then syncs every folder it renamed into once.
// A crash leaves each target with its old bytes or its new ones, never torn ones, and a file that
// fails, at any step, leaves its target as it was. The staging, the rename and the sync all go
// through the target folder's open descriptor, and only the name inside it is replaced: nothing a
// link at the name points to is ever written.
class AtomicFileBatch {
public:
    enum class Sync {
        // The staged files are synced together, on several threads, once commit is called.
        together,
        // Each file is synced and renamed into place as it is staged; only the folders wait for commit.
        eachFile,
    };
    // Staged files kept open at once; a caller commits when the batch is full.
    static constexpr std::size_t capacity = 256;

    explicit AtomicFileBatch(Sync sync = Sync::together);
    ~AtomicFileBatch();
    AtomicFileBatch(const AtomicFileBatch &) = delete;
    AtomicFileBatch &operator=(const AtomicFileBatch &) = delete;

    // The bytes are to replace the regular file at path, which keeps its permissions, or to stand
    // at a free name with the permissions the process makes files with. An existing file that is
    // not writable is refused, and so is anything else at the name: a symbolic link (ELOOP), a
    // folder (EISDIR), a FIFO, device or socket (EINVAL), each with a description saying so. A
    // failure here stages nothing and returns the reason.
    std::optional<MoveFailure> stage(const QString &path, const QByteArray &bytes);
    std::size_t stagedCount() const { return staged_.size(); }
    bool full() const { return staged_.size() >= capacity; }
    // One answer for every successful stage since the last commit, in their order: none when the
    // file stands replaced and durable. The batch is empty afterwards and can be used again.
    std::vector<std::optional<MoveFailure>> commit();

private:
    struct Staged {
        // Names inside the folder open at folder, one of folders_.
        QByteArray name;
        QByteArray temporary;
        int folder = -1;
        int descriptor = -1;
        std::optional<MoveFailure> failure;
    };
    // The folder's descriptor, opened once for all its files until the commit; -1 with errno set.
    int openFolder(const QByteArray &path);
    void closeFolders();
    void install(Staged &file);
    void discard(Staged &file);

    Sync sync_;
    std::vector<Staged> staged_;
    std::set<QByteArray> sweptFolders_;
    std::map<QByteArray, int> folders_;
};

} // namespace pondlark
