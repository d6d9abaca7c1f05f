// Package folder listing over POSIX directory calls.
#include "platform/PackageDirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace pondlark::PackageDirectoryListing {

namespace {

// Closes the folder it holds when it is replaced or goes out of scope.
class FolderDescriptor {
public:
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    ~FolderDescriptor() { reset(-1); }
    FolderDescriptor(const FolderDescriptor &) = delete;
    FolderDescriptor &operator=(const FolderDescriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::vector<Entry>> list(const std::filesystem::path &root,
                                       const std::vector<std::string_view> &components)
{
    FolderDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::nullopt;
    for (std::string_view component : components) {
        const std::string name(component);
        const int next =
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return std::nullopt;
        folder.reset(next);
    }
    const int listingFD = ::dup(folder.get());
    if (listingFD < 0)
        return std::nullopt;
    DIR *directory = ::fdopendir(listingFD);
    if (!directory) {
        ::close(listingFD);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    while (const dirent *entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() == '.')
            continue;
        Entry listed{std::string(name), false, 0};
        struct stat status {};
        if (::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            listed.isRegularFile = true;
            listed.size = static_cast<std::int64_t>(status.st_size);
        }
        entries.push_back(std::move(listed));
    }
    ::closedir(directory);
    return entries;
}

} // namespace pondlark::PackageDirectoryListing
