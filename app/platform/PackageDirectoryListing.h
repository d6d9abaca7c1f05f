// Listing the folders inside a catalog package (readdir, then fstatat of what may be a regular
// file), never following a symbolic link: a package from elsewhere must not lead a read outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark::PackageDirectoryListing {

struct Entry {
    std::string name;
    bool isRegularFile = false;
    // The size of a regular file; 0 for anything else.
    std::int64_t size = 0;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The visible entries (names not beginning with ".") of root/components..., each component opened
// as a real folder: none when one of them is missing, unreadable, not a folder or a symbolic link.
std::optional<std::vector<Entry>> list(const std::filesystem::path &root,
                                       const std::vector<std::string_view> &components);

// A single name inside one folder: not empty, no "/", not "." or "..", no NUL.
bool isPlainFileName(std::string_view name);

} // namespace pondlark::PackageDirectoryListing
