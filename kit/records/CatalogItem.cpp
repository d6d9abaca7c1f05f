// What a catalog item's file name tells about it.
#include "records/CatalogItem.h"

#include "records/UnicodeText.h"

#include <array>
#include <string_view>

namespace pondlark {

namespace {

// The text after the last dot of the last path component; a leading dot (a hidden file) or a
// trailing one gives none. Trailing separators do not count as a component.
std::string_view pathExtension(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == path.size())
        return {};
    return path.substr(dot + 1);
}

} // namespace

std::optional<std::string> CatalogItem::fileExtension() const
{
    std::string_view extension;
    if (filePath)
        extension = pathExtension(*filePath);
    if (extension.empty())
        extension = pathExtension(subtitle);
    if (extension.empty())
        extension = pathExtension(title);
    if (extension.empty())
        return std::nullopt;
    return text::lowercased(extension);
}

bool CatalogItem::isVideo() const
{
    static constexpr std::array<std::string_view, 4> videoExtensions{"mov", "mp4", "m4v", "avi"};
    const auto extension = fileExtension();
    if (!extension)
        return false;
    for (const std::string_view video : videoExtensions) {
        if (*extension == video)
            return true;
    }
    return false;
}

} // namespace pondlark
