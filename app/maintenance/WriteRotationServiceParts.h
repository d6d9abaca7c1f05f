// What the phases of written rotation (the run, its undo and the recovery) share inside the
// service: a run's state and the names the run gives its own files. Not for use outside the service's own files.
#pragma once

#include "maintenance/WriteRotationService.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pondlark {

struct WriteRotationService::Run {
    QString journalPath;
    const RunOptions *options = nullptr;
    std::mutex journalBoxLock;
    WriteRotationJournal journal;
    // Under journalBoxLock with journal: its text, and how many changes it has seen.
    std::optional<WriteRotationJournalText> text;
    std::uint64_t changes = 0;
    // Under the service's journal lock: the buffer the journal's text is assembled in, and the
    // changes the file on disk holds.
    std::string journalBytes;
    std::uint64_t durableChanges = 0;
    std::mutex stateLock;
    std::map<std::size_t, WriteRotationWrittenFile> writtenByIndex;
    std::optional<std::size_t> failedIndex;
    std::optional<WriteRotationFailure> failure;
    bool failureLeftFileWritten = false;
    bool crashed = false;
};

namespace writerotation {

QByteArray encoded(const QString &path);
QString messageOf(const std::exception &error);
// Where an entry's backup is built before it takes its name: beside it, named after the entry's
// staged copy, so that it is this run's own.
QString partialBackupPath(const WriteRotationJournalEntry &entry);
// Where a restore builds the original's copy before it takes the original's name: beside it,
// named after the entry's staged copy, so that a recovery after a kill finds and removes it.
QString restoreCopyPath(const WriteRotationJournalEntry &entry);
// The staged copy's bytes after its first picture, into the entry, where the copy is to be
// written over the original in place: a kill can cut only such a write, and a cut inside what
// follows the picture leaves a file that decodes whole and carries the new tag. A renamed copy
// costs nothing more.
void recordStagedTail(WriteRotationJournalEntry &entry);
// The catalog's new thumbnail, decoded from the file with its orientation applied.
std::optional<QByteArray> thumbnailJPEG(const QString &path, int maxPixelSize);
// The same of a picture already decoded and fitted.
std::optional<QByteArray> thumbnailJPEG(const QImage &picture);
// Whether a run makes a HEIF file's thumbnail from the picture its check decoded.
bool makesThumbnailsFromTheCheck();
QString standardizedCatalog(const QUrl &url);

} // namespace writerotation
} // namespace pondlark
