// The package folder listing: every visible entry, regular files sized, nothing reached through a
// link, and the same answer whether the entries are examined on one thread or on several.
#include "platform/PackageDirectoryListing.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace pondlark;

namespace {

// Entries by name, so that the folder's own order does not matter.
std::map<std::string, PackageDirectoryListing::Entry> byName(const std::vector<PackageDirectoryListing::Entry> &entries)
{
    std::map<std::string, PackageDirectoryListing::Entry> named;
    for (const PackageDirectoryListing::Entry &entry : entries)
        named.emplace(entry.name, entry);
    return named;
}

} // namespace

TEST(PackageDirectoryListing, ListsSmallAndLargeFoldersAlike)
{
    // Below and well above the count from which the entries are examined side by side; the sizes
    // vary so that an entry given another's answer shows.
    for (const int fileCount : {5, 5000}) {
        SCOPED_TRACE(fileCount);
        pondlark::testing::TemporaryDirectory root;
        const std::filesystem::path folder = root / "thumbnails";
        std::filesystem::create_directory(folder);
        for (int index = 0; index < fileCount; ++index)
            std::ofstream(folder / (std::to_string(index) + ".jpg"), std::ios::binary) << std::string(index % 97, 'x');
        std::filesystem::create_directory(folder / "inner");
        std::filesystem::create_symlink(folder / "0.jpg", folder / "link.jpg");
        std::ofstream(folder / ".hidden") << "x";

        const auto listed = PackageDirectoryListing::list(root.path(), {"thumbnails"});
        ASSERT_TRUE(listed);
        const auto named = byName(*listed);
        ASSERT_EQ(named.size(), std::size_t(fileCount) + 2);
        for (int index = 0; index < fileCount; ++index) {
            const auto found = named.find(std::to_string(index) + ".jpg");
            ASSERT_NE(found, named.end()) << index;
            EXPECT_TRUE(found->second.isRegularFile) << index;
            EXPECT_EQ(found->second.size, index % 97) << index;
        }
        EXPECT_EQ(named.at("inner"), (PackageDirectoryListing::Entry{"inner", false, 0}));
        EXPECT_EQ(named.at("link.jpg"), (PackageDirectoryListing::Entry{"link.jpg", false, 0}));
    }
}

TEST(PackageDirectoryListing, AFolderReachedThroughALinkIsNone)
{
    pondlark::testing::TemporaryDirectory root;
    std::filesystem::create_directory(root / "real");
    std::filesystem::create_directory_symlink(root / "real", root / "linked");
    EXPECT_TRUE(PackageDirectoryListing::list(root.path(), {"real"}));
    EXPECT_FALSE(PackageDirectoryListing::list(root.path(), {"linked"}));
    EXPECT_FALSE(PackageDirectoryListing::list(root.path(), {"missing"}));
}
