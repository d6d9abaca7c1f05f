// A folder of its own for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace pondlark::testing {

// Makes a randomly named folder under the system's temporary directory, hands out paths inside it,
// and deletes the whole tree on destruction.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() /
                ("pondlark-test-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory()
    {
        // Failures are swallowed here, since an exception leaving a destructor would end the test
        // program.
        std::error_code ignored;
        // Must come before the removal: a folder whose owner lacks write or search permission
        // can't be emptied.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace pondlark::testing
