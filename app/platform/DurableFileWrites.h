// Writes of whole files that must survive a crash in a known state: every file is opened with
// O_NOFOLLOW (no name followed through a link) and every file made here with O_EXCL, bytes go in
// 1 MiB chunks, and nothing counts as written before it has been synced. A failure throws
// DurableFileError with the system's own text.
#pragma once

#include "platform/WriteCheckpoint.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/types.h>

namespace pondlark {

class SHA256Context;

class DurableFileError : public std::runtime_error {
public:
    explicit DurableFileError(const QString &description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromUtf8(what()); }
};

namespace DurableFiles {

inline constexpr std::size_t chunkBytes = std::size_t(1) << 20;

// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor();
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

[[noreturn]] void failWithErrno(int error);
void syncOrThrow(const QString &path);

// open(2) with O_NOFOLLOW and O_CLOEXEC added.
int openOrThrow(const QString &path, int flags, mode_t mode = 0600);
void writeAll(int descriptor, const char *bytes, std::size_t size);
// Up to a buffer's worth of bytes; 0 at the end.
std::size_t readChunk(int descriptor, std::vector<char> &buffer);

enum class TargetSync { synced, left };

// Copies every byte of from into to in 1 MiB reads, hashing them when asked; checkpoint is passed
// halfway through the first chunk written. The target is synced before it returns unless the
// caller rewrites it and syncs it after that.
void copyBytes(int from, int to, SHA256Context *hash, WriteCheckpoint checkpoint, TargetSync sync = TargetSync::synced);

// Overwrites target's bytes with source's, keeping the target file itself (its identity, links
// and attributes): truncated first, then written chunk by chunk, then synced. eachChunk is passed
// before every chunk is written, halfway before the rest of the first one.
void copyContentsInPlace(const QString &target, const QString &source, WriteCheckpoint eachChunk,
                         WriteCheckpoint halfway);

// The SHA-256 of the file's bytes, 64 lower-case hexadecimal digits.
QString sha256OfFile(const QString &path);
// Whether the file at path holds exactly the bytes of the given size and hash. Throws when a
// file of that size cannot be read (a link is never read).
bool holdsBytes(const QString &path, std::int64_t size, const QString &sha256);
// Whether the file at path holds a proper beginning of source's bytes, source holding exactly the
// given bytes: what copyContentsInPlace leaves when it is cut off, since it truncates first and
// then writes in order. A file that cannot be read, or a source that is not those bytes, is not.
bool holdsCutCopyOf(const QString &path, const QString &source, std::int64_t sourceSize, const QString &sourceSHA256);

// Removes a file this program made; a failure (no such file) is no failure.
void removeOwnFile(const QString &path);

// The file at staged, a copy of this program's that is to take the original's place, takes the
// original's mode, owner and group where allowed, and its user attributes, so that the rename
// changes nothing but the bytes. Nothing happens where the original is not there.
void takeAttributesOf(const QString &staged, const QString &original);
void syncWithAttributesOf(const QString &staged, const QString &original);

// Writing back the file's bytes begins now, so that the sync that waits for them later finds
// less to wait for.
void startWritingBack(const QString &path);

// The synced file at staged takes the target's name; the folder is synced after.
void renameOver(const QString &target, const QString &staged);

// Makes the folder and any missing above it, each made one synced into its parent.
void makeFolders(const QString &folder);

} // namespace DurableFiles
} // namespace pondlark
