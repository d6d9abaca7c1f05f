// Files the program reads on a path it was handed (originals, thumbnail files, cache files) are
// opened only when they are regular files: opened without blocking, so that a FIFO or a device
// under a picture's name never holds a worker, and checked on the open descriptor, so that what
// is read is what was checked.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace pondlark {

class RegularFile {
public:
    // None when the path cannot be opened for reading or is not a regular file.
    static std::optional<RegularFile> open(const QString &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return descriptor_; }
    qint64 size() const { return size_; }

    // A name that opens this very file again, for libraries that open files by name themselves;
    // valid while this value lives.
    QByteArray reopenablePath() const;

    // Up to length bytes from offset, no further than the size the file had when it was opened;
    // none when reading fails.
    std::optional<QByteArray> read(qint64 offset, qint64 length) const;

    // Hands the descriptor to file, opened read-only, which closes it; this value is left empty.
    bool moveInto(QFile &file);

private:
    RegularFile(int descriptor, qint64 size, QByteArray path)
        : descriptor_(descriptor), size_(size), path_(std::move(path))
    {
    }

    int descriptor_ = -1;
    qint64 size_ = 0;
    QByteArray path_;
};

} // namespace pondlark
