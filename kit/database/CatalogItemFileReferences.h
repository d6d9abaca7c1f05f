// The files a catalog's item rows name, read without decoding the items: what a save needs to
// know of the package it is about to replace.
#pragma once

#include "database/CatalogHandles.h"

#include <optional>
#include <string>
#include <vector>

namespace pondlark::CatalogItemFileReferences {

struct Row {
    // As stored; the caller decides what to make of a text that is no UUID.
    std::string id;
    std::optional<std::string> thumbnailFilename;
    std::optional<std::string> filePath;
    // Absent as well in a database too old to have the column.
    std::optional<std::string> originalRelativePath;
};

std::vector<Row> read(const CatalogReadHandle &catalog);

} // namespace pondlark::CatalogItemFileReferences
