// The fixed entry names inside a catalog package (a folder with the extension "plk").
#pragma once

#include <string_view>

namespace pondlark::CatalogPackageLayout {

inline constexpr std::string_view databaseFilename = "catalog.sqlite";
inline constexpr std::string_view thumbnailsDirectoryName = "thumbnails";
inline constexpr std::string_view presentationAssetsDirectoryName = "presentation-assets";
inline constexpr std::string_view presentationImagesDirectoryName = "images";
inline constexpr std::string_view presentationVideosDirectoryName = "videos";

} // namespace pondlark::CatalogPackageLayout
