// Locations inside a catalog package, the addressing of originals relative to it, the package
// check before an open, and the normalised catalog-set and folder path lists.
#pragma once

#include "records/Uuid.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

struct CatalogItem;

namespace CatalogPaths {

// Folder locations come without a trailing separator, so they compare equal to the same folder
// written plainly.
std::filesystem::path databaseURL(const std::filesystem::path &package);
std::filesystem::path thumbnailsDirectoryURL(const std::filesystem::path &package);
std::filesystem::path presentationAssetsDirectoryURL(const std::filesystem::path &package);
std::filesystem::path presentationImagesDirectoryURL(const std::filesystem::path &package);
std::filesystem::path presentationVideosDirectoryURL(const std::filesystem::path &package);

// The identifier's upper-case canonical text followed by ".jpg".
std::string thumbnailFilename(const Uuid &itemID);

// The path from the package folder to the file, after removing "." and ".." and resolving
// symbolic links in both: "thumbnails/x.jpg" inside, "../x.jpg" beside, "" for the package itself.
std::string relativePath(const std::filesystem::path &file, const std::filesystem::path &package);

// A usable relative path (present, not empty, not starting with "/") wins over the absolute path.
std::optional<std::filesystem::path> originalFileURL(const std::optional<std::string> &relativePath,
                                                     const std::optional<std::string> &absolutePath,
                                                     const std::filesystem::path &package);

// Probes the package and its database before an open; throws CatalogPackageError when either is
// unusable and otherwise returns the catalog's display name (the package name less its extension).
std::string checkPackage(const std::filesystem::path &package);

// Levels split at "|", trimmed, empty levels dropped; none when no level is left.
std::optional<std::string> normalizedCatalogSetPath(std::string_view path);
// Explicit paths first, then the items' sets; duplicates by letter case keep the first spelling;
// in natural order.
std::vector<std::string> normalizedCatalogSetPaths(const std::vector<CatalogItem> &items,
                                                   const std::vector<std::string> &explicitPaths);

// Trimmed, made absolute against the current directory and standardised, without resolving links.
std::optional<std::string> normalizedFolderPath(std::string_view path);
// Explicit paths first, then the folders of the items' files; de-duplicated and ordered as the sets.
std::vector<std::string> normalizedCatalogFolderPaths(const std::vector<CatalogItem> &items,
                                                      const std::vector<std::string> &explicitPaths);

} // namespace CatalogPaths
} // namespace pondlark
