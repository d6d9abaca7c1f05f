// Identities of an original that tie a provenance reading to the exact file that was read: the
// file's status as text, and a quick fingerprint that reads at most 128 KiB of it.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark::C2PAProvenanceService {

// "<size>:<modification seconds>:<modification nanoseconds>:<inode>" of the file a path names
// (links followed); none when its status cannot be read. Equal texts: not replaced or rewritten.
std::optional<QString> provenanceFileVersionKey(const QUrl &fileURL);

// "quick1:" + the lower-case SHA-256 of "<size>:<seconds>:<nanoseconds>", the first 64 KiB and,
// above 128 KiB, the last 64 KiB; none when it is no regular file or cannot be opened. The inode
// is left out, so a copy put back in place with its time keeps its fingerprint.
std::optional<QString> provenanceQuickFingerprint(const QUrl &fileURL);

} // namespace pondlark::C2PAProvenanceService
