// The file-system values of one file read in one request: size, creation (birth) time and content
// modification time.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace pondlark {

struct FileValues {
    std::optional<std::int64_t> sizeBytes;
    std::optional<double> createdAt;  // seconds since 1970; absent where the file system keeps no birth time
    std::optional<double> modifiedAt; // seconds since 1970
    friend bool operator==(const FileValues &, const FileValues &) = default;
};

// All three absent when the file cannot be examined.
FileValues readFileValues(const QString &path);

enum class FileKind { regularFile, directory, symbolicLink, other };

// What one directory entry or open file is, with its identity for loop and change checks.
struct FileEntryValues {
    FileKind kind = FileKind::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileValues values;
    friend bool operator==(const FileEntryValues &, const FileEntryValues &) = default;
};

// The entry `name` of the open folder (AT_FDCWD for a path), a final symbolic link reported as
// the link itself; none when it cannot be examined.
std::optional<FileEntryValues> readFileEntryValues(int directoryDescriptor, const char *name);
// The item at the path itself (a final symbolic link is the link).
std::optional<FileEntryValues> readFileEntryValues(const QString &path);
// The same for a path spelt as the file system takes it, as a walk gives it.
std::optional<FileEntryValues> readFileEntryValues(const std::string &encodedPath);
// What an open descriptor refers to.
std::optional<FileEntryValues> readOpenFileValues(int descriptor);

// What stat says of a path, links followed: its kind and size, or the error number when the
// path cannot be examined (error is then nonzero and nothing else is set).
struct FileStatus {
    int error = 0;
    bool isRegularFile = false;
    bool isDirectory = false;
    std::optional<std::int64_t> sizeBytes;
    std::optional<double> modifiedAt; // seconds since 1970
};
FileStatus readFileStatus(const QString &path);
// The same for a path already in the file system's encoding.
FileStatus readFileStatus(const char *encodedPath);
// Whether the file opens for reading; it is closed again at once.
bool opensForReading(const QString &path);

} // namespace pondlark
