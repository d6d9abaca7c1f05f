// What the parts of the rename service (its steps, the run, the finish and the recovery) share:
// the file system's view of a move's names. Not for use outside the service's own files.
#pragma once

#include "maintenance/BatchRenameRecords.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark::batchrename {

QByteArray nativePath(const QUrl &url);
// Every test of "nothing is there" sees a link, a dangling one too.
bool somethingExists(const QByteArray &path);
bool somethingExists(const QUrl &url);
// The file at the path holds the fingerprint's file and bytes; nothing there does not.
bool matchesFingerprint(const QByteArray &path, const BatchRenameFingerprint &fingerprint);
// The rename's own file, by the identity it recorded (device and inode with its birth time or
// generation, or else its whole fingerprint), never a link.
bool hasRecordedIdentity(const QByteArray &path, const BatchRenameFingerprint &fingerprint);

// A run's three names of one move in the file system's bytes, made once for its checks and moves.
struct NativeMove {
    QByteArray source;
    QByteArray temporary;
    QByteArray destination;
};

// QFileInfo's path of the file, without making one for each of a run's files.
QString folderOf(const QUrl &url);
// The folders of the moves, synced so that the names they made outlive a crash.
void syncFolders(const std::vector<BatchRenameMove> &moves);
// The source stands at its name as lstat described it when its fingerprint was read.
bool unchangedSince(const QByteArray &path, const BatchRenameSourceStatus &readUnder);
bool trustsUnchangedSources();
std::optional<QUrl> standardizedCatalogURL(const std::optional<QUrl> &url);

} // namespace pondlark::batchrename
