// The file-system values of one file read in one request: size, creation (birth) time and content
// modification time.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

struct FileValues {
    std::optional<std::int64_t> sizeBytes;
    std::optional<double> createdAt;  // seconds since 1970; absent where the file system keeps no birth time
    std::optional<double> modifiedAt; // seconds since 1970
    friend bool operator==(const FileValues &, const FileValues &) = default;
};

// All three absent when the file cannot be examined.
FileValues readFileValues(const QString &path);

// What stat says of a path, links followed: its kind and size, or the error number when the
// path cannot be examined (error is then nonzero and nothing else is set).
struct FileStatus {
    int error = 0;
    bool isRegularFile = false;
    bool isDirectory = false;
    std::optional<std::int64_t> sizeBytes;
};
FileStatus readFileStatus(const QString &path);
// Whether the file opens for reading; it is closed again at once.
bool opensForReading(const QString &path);

} // namespace pondlark
