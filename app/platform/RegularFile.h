// An original opened for reading as a regular file only. A name like photo.jpg may stand for a
// FIFO or a device: opening one of those normally would block the reader for good, so every
// reader of originals opens them here, without blocking, and refuses what is not a regular file.
#pragma once

#include "platform/FileValues.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace pondlark {

class RegularFile {
public:
    // Follows symbolic links (the original is what a link points at). None when the path cannot be
    // opened or what it opens is not a regular file.
    static std::optional<RegularFile> open(const QString &path);

    RegularFile(RegularFile &&other) noexcept : descriptor_(other.descriptor_), values_(other.values_)
    {
        other.descriptor_ = -1;
    }
    RegularFile &operator=(RegularFile &&) = delete;
    RegularFile(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return descriptor_; }
    // The values read right after opening.
    const FileEntryValues &openedValues() const { return values_; }
    // Read again from the open file, so a change while it is read shows.
    std::optional<FileEntryValues> currentValues() const;
    // Up to size bytes; 0 at the end; -1 on a read error (interruptions are retried).
    std::ptrdiff_t read(void *buffer, std::size_t size);
    // The file will be read once from start to end.
    void adviseSequentialRead();

private:
    RegularFile(int descriptor, FileEntryValues values) : descriptor_(descriptor), values_(values) {}

    int descriptor_;
    FileEntryValues values_;
};

} // namespace pondlark
