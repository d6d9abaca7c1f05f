// A file's creation and content-modification dates as the file system reports them.
#pragma once

#include "records/CatalogTime.h"

#include <QUrl>

#include <optional>

namespace pondlark {

struct FileValues;

struct FilesystemDateValues {
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    friend bool operator==(const FilesystemDateValues &, const FilesystemDateValues &) = default;

    // The dates a walk already read with the rest of a file's values.
    static FilesystemDateValues fromFileValues(const FileValues &values);
};

// Both dates of one file in one request, inside the file's granted access when there is one.
// Never fails: a missing or unreadable file gives both absent, a file system without birth times
// an absent creation date.
FilesystemDateValues readFilesystemDateValues(const QUrl &fileURL);

} // namespace pondlark
