// Package folder listing over POSIX directory calls.
#include "platform/PackageDirectoryListing.h"

#include "database/ParallelFor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <thread>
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

// Below this many entries to examine, starting threads costs more than the calls they share.
constexpr std::size_t parallelStatThreshold = 2048;
constexpr unsigned maximumStatThreads = 8;

// Sizes and confirms the given entries as regular files; a file gone meanwhile is none.
void statEntries(int folder, std::vector<Entry> &entries, std::span<const std::size_t> indexes)
{
    for (const std::size_t index : indexes) {
        Entry &entry = entries[index];
        struct stat status {};
        if (::fstatat(folder, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            entry.isRegularFile = true;
            entry.size = static_cast<std::int64_t>(status.st_size);
        }
    }
}

// A folder of a hundred thousand thumbnails takes most of its listing time in the kernel's lookup
// of each name, which runs side by side for different names of one folder.
void statEntries(int folder, std::vector<Entry> &entries, const std::vector<std::size_t> &indexes)
{
    const unsigned threadCount =
        indexes.size() < parallelStatThreshold
            ? 1
            : std::clamp(std::thread::hardware_concurrency(), 1u, maximumStatThreads);
    if (threadCount == 1) {
        statEntries(folder, entries, std::span(indexes));
        return;
    }
    const std::size_t share = (indexes.size() + threadCount - 1) / threadCount;
    try {
        parallelFor(threadCount, threadCount, [&](std::size_t part) {
            const std::size_t begin = std::min(part * share, indexes.size());
            statEntries(folder, entries, std::span(indexes).subspan(begin, std::min(share, indexes.size() - begin)));
        });
    } catch (const std::system_error &) {
        // No thread to spare: the listing is still owed, only slower. Looking an entry up twice
        // gives the same answer.
        statEntries(folder, entries, std::span(indexes));
    }
}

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
    // Only entries that may be regular files are examined: the folder's own record of a type is
    // the one a later examination would find, and a file system that keeps none says unknown.
    std::vector<std::size_t> toExamine;
    while (const dirent *entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() == '.')
            continue;
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            toExamine.push_back(entries.size());
        entries.push_back(Entry{std::string(name), false, 0});
    }
    ::closedir(directory);
    statEntries(folder.get(), entries, toExamine);
    return entries;
}

} // namespace pondlark::PackageDirectoryListing
