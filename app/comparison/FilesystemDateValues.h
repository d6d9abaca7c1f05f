// A file's creation and content-modification dates as the file system reports them.
#pragma once

#include "records/CatalogTime.h"

#include <optional>

namespace pondlark {

struct FilesystemDateValues {
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    friend bool operator==(const FilesystemDateValues &, const FilesystemDateValues &) = default;
};

} // namespace pondlark
