// Files the program reads on a path it was handed (originals, thumbnail files, cache files) are
// opened only when they are regular files: opened without blocking, so that a FIFO or a device
// under a picture's name never holds a worker, and checked on the open descriptor, so that what
// is read is what was checked.
#pragma once

#include "platform/FileValues.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

class QFile;

namespace pondlark {

class RegularFile {
public:
    // Follows symbolic links (an original is what a link points at). None when the path cannot be
    // opened for reading or what it opens is not a regular file.
    static std::optional<RegularFile> open(const QString &path);
    // As open, but a symbolic link at the path's last name is refused rather than followed; for
    // files of the program's own (journals) that nobody links to.
    static std::optional<RegularFile> openWithoutFollowing(const QString &path);
    // The entry name of an open folder, never through a symbolic link: a link put in a listed
    // file's place is refused rather than followed.
    static std::optional<RegularFile> openEntry(int directoryDescriptor, const char *name);
    // Opens path, as above, into file (read-only, unbuffered when asked; file owns the descriptor);
    // false, with file left closed, when it is not a regular file or cannot be opened. Unbuffered
    // suits readers that seek and read little, which a buffer would make read a block each time.
    static bool openInto(const QString &path, QFile &file, bool unbuffered = false);
    // The whole file as it was when opened, or none; for files read in one piece.
    static std::optional<QByteArray> readWhole(const QString &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return descriptor_; }
    // The size when it was opened.
    qint64 size() const { return values_.values.sizeBytes.value_or(0); }
    // The values read right after opening.
    const FileEntryValues &openedValues() const { return values_; }
    // Read again from the open file, so a change while it is read shows.
    std::optional<FileEntryValues> currentValues() const;

    // A name that opens this very file again, for libraries that open files by name themselves;
    // valid while this value lives.
    QByteArray reopenablePath() const;

    // Up to length bytes from offset, no further than the size the file had when it was opened;
    // none when reading fails.
    std::optional<QByteArray> read(qint64 offset, qint64 length) const;
    // The next bytes in sequence, up to size; 0 at the end; -1 on a read error (interruptions are
    // retried).
    std::ptrdiff_t readNext(void *buffer, std::size_t size);
    // The file will be read once from start to end.
    void adviseSequentialRead();
    // Whether its last byte is in memory already, told by a read of it that may not wait for the
    // device; an empty file is.
    bool isInMemory() const;
    // The file will be read soon: the kernel starts reading it now (as far as its read-ahead
    // reaches), so that a reader busy with another file finds it there. Asking waits while the
    // device's queue is full, so a thread with other work asks from another one.
    void adviseReadSoon() const;

    // Hands the descriptor to file, opened read-only (unbuffered when asked), which closes it; this
    // value is left empty.
    bool moveInto(QFile &file, bool unbuffered = false);

private:
    RegularFile(int descriptor, FileEntryValues values, QByteArray path)
        : descriptor_(descriptor), values_(values), path_(std::move(path))
    {
    }

    int descriptor_ = -1;
    FileEntryValues values_;
    QByteArray path_;
};

} // namespace pondlark
