// Identities of an original that tie a provenance reading to the exact file that was read: the
// file's status as text, and a quick fingerprint that reads at most 128 KiB of it.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark::C2PAProvenanceService {

// "<size>:<modification seconds>:<modification nanoseconds>:<inode>" of the file a path names
// (links followed); none when its status cannot be read. Equal texts: not replaced or rewritten.
std::optional<QString> fileIdentity(const QUrl &fileURL);

// "quick1:" + the lower-case SHA-256 of the file's status, its first 64 KiB and, above 128 KiB,
// its last 64 KiB; none when it is no regular file or cannot be opened.
std::optional<QString> quickFingerprint(const QUrl &fileURL);

} // namespace pondlark::C2PAProvenanceService
