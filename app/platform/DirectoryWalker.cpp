// The walk over openat, fdopendir and statx, holding each folder open while its entries are
// visited, until its subfolders have been opened from it, and while a later entry of it is kept.
#include "platform/DirectoryWalker.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pondlark {

// Walks a tree depth first with an explicit stack instead of recursion. Each turn opens one
// pending folder, checks its identity and file system, lists and sorts it, hands its entries to
// the visitor, and then stacks the subfolders chosen. An open folder is shared by its pending
// subfolders and by any later entries kept from it, and closes when the last of them lets go.
// Names are looked up relative to that open descriptor, so replacing a folder on the path does not
// redirect the lookup.
class DirectoryWalker::Folder {
public:
    DIR *stream = nullptr;
    // The stream's, kept apart so that other threads reading entries' values never touch the
    // stream the walk is reading.
    int streamDescriptor = -1;
    // Compared with a subfolder's device to notice when the walk crosses into another mounted file
    // system.
    std::uint64_t device = 0;
    Folder() = default;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    // closedir also closes the descriptor underneath, so streamDescriptor must not be closed
    // separately.
    ~Folder()
    {
        if (stream)
            closedir(stream);
    }
    int descriptor() const { return streamDescriptor; }
};

namespace {

using OpenFolder = DirectoryWalker::Folder;

// A folder chosen but not opened yet. The parent is null for the root alone, which is opened by
// path; for others it keeps the parent's descriptor open until openat has used it.
struct PendingFolder {
    std::shared_ptr<const OpenFolder> parent;
    std::string name;
    std::string path;
};

struct Listed {
    std::string name;
    unsigned char type;
};

// When the file system cannot be queried, the folder counts as an ordinary one and is entered.
bool isPseudoFileSystem(int descriptor)
{
    struct statfs status {};
    if (fstatfs(descriptor, &status) != 0)
        return false;
    static constexpr std::array<unsigned long, 14> pseudo{
        PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,     SECURITYFS_MAGIC,
        BPF_FS_MAGIC,     PSTOREFS_MAGIC,  0x62656570 /* configfs */, 0x65735543 /* fusectl */,
        EFIVARFS_MAGIC,   BINFMTFS_MAGIC};
    return std::find(pseudo.begin(), pseudo.end(), static_cast<unsigned long>(status.f_type)) != pseudo.end();
}

FileKind kindOfListedType(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return FileKind::regularFile;
    case DT_DIR:
        return FileKind::directory;
    case DT_LNK:
        return FileKind::symbolicLink;
    default:
        return FileKind::other;
    }
}

std::string joined(const std::string &folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Keeps a lone slash, so "/media//" becomes "/media" while "//" becomes "/" and not an empty path.
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// A failed read is remembered too, so the entry is examined once at most. The name is copied
// because a string_view need not end in a null byte. The cache has no lock; reading on other
// threads goes through later().
const std::optional<FileEntryValues> &DirectoryWalker::Entry::values() const
{
    if (!valuesRead_) {
        const std::string name(name_);
        values_ = readFileEntryValues(folder_->descriptor(), name.c_str());
        valuesRead_ = true;
    }
    return values_;
}

// The entry could be swapped between reading its values and opening it, so the device and inode of
// the opened file are compared with those read before.
std::optional<RegularFile> DirectoryWalker::Entry::openRegularFile() const
{
    const std::optional<FileEntryValues> &listed = values();
    if (!listed || listed->kind != FileKind::regularFile)
        return std::nullopt;
    const std::string name(name_);
    std::optional<RegularFile> file = RegularFile::openEntry(folder_->descriptor(), name.c_str());
    if (!file || file->openedValues().device != listed->device || file->openedValues().inode != listed->inode)
        return std::nullopt;
    return file;
}

// Nothing is cached here: each call examines the entry afresh and may give a different answer, or
// none once it is gone.
std::optional<FileEntryValues> DirectoryWalker::LaterEntry::values() const
{
    return readFileEntryValues(folder_->descriptor(), name_.c_str());
}

DirectoryWalker::Result DirectoryWalker::walk(const std::string &root,
                                              const std::function<Visit(const Entry &)> &visit, Options options)
{
    Result result;
    std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
    std::vector<PendingFolder> stack;
    stack.push_back({nullptr, {}, withoutTrailingSlashes(root)});
    std::vector<Listed> listed;
    std::vector<std::string> chosen;
    std::vector<std::string_view> names;

    while (!stack.empty()) {
        PendingFolder pending = std::move(stack.back());
        stack.pop_back();
        // Below the root, O_NOFOLLOW refuses a link put in a listed folder's place. The root is
        // opened without it, since it may itself be a link.
        const int descriptor =
            pending.parent
                ? openat(pending.parent->descriptor(), pending.name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                : open(pending.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            result.unreadableFolders.push_back(pending.path);
            continue;
        }
        const std::optional<FileEntryValues> identity = readOpenFileValues(descriptor);
        // Device and inode together identify a folder whatever path led to it, so a second arrival
        // is dropped here and a loop ends.
        if (!identity || !entered.emplace(identity->device, identity->inode).second) {
            close(descriptor);
            continue;
        }
        // Checked for the root and on a change of device only, which spares a system call for each
        // folder within one file system.
        const bool crossesDevice = !pending.parent || pending.parent->device != identity->device;
        if (crossesDevice && isPseudoFileSystem(descriptor)) {
            close(descriptor);
            continue;
        }
        auto opened = std::make_shared<OpenFolder>();
        opened->device = identity->device;
        // On success the stream takes over the descriptor; only on failure is it still ours to
        // close.
        opened->stream = fdopendir(descriptor);
        if (!opened->stream) {
            close(descriptor);
            result.unreadableFolders.push_back(pending.path);
            continue;
        }
        opened->streamDescriptor = descriptor;
        const std::shared_ptr<const OpenFolder> folder = std::move(opened);
        listed.clear();
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // After an error the folder is reported, yet the names already read are still visited.
        errno = 0;
        while (const dirent *entry = readdir(folder->stream)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (options.skipsHiddenEntries && name.front() == '.')
                continue;
            listed.push_back({std::string(name), entry->d_type});
        }
        if (errno != 0)
            result.unreadableFolders.push_back(pending.path);
        // Plain byte order, independent of locale: "B" comes before "a".
        std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
        // The views point into listed, which stays unchanged until the next folder is read, so the
        // callback must copy names it wants to keep.
        if (options.beforeEntries) {
            names.clear();
            for (const Listed &item : listed)
                names.emplace_back(item.name);
            options.beforeEntries(pending.path, names);
        }

        chosen.clear();
        for (const Listed &item : listed) {
            const std::string path = joined(pending.path, item.name);
            FileKind kind = kindOfListedType(item.type);
            if (item.type == DT_UNKNOWN) {
                // Some file systems leave the type out of the listing.
                const std::optional<FileEntryValues> values =
                    readFileEntryValues(folder->descriptor(), item.name.c_str());
                kind = values ? values->kind : FileKind::other;
            }
            // The entry only refers to the folder, name and path held here, so it must not outlive
            // the visit; later() makes a copy that can.
            const Entry entry(folder, item.name, path, kind);
            const Visit decision = visit(entry);
            if (decision == Visit::stop) {
                result.wasStopped = true;
                return result;
            }
            // Asking to descend into anything but a folder, a link to one included, has the effect
            // of skip.
            if (decision == Visit::descend && kind == FileKind::directory)
                chosen.push_back(item.name);
        }
        // Pushed in reverse because the stack gives back the last one first: with "a" and "b"
        // chosen, "a" and everything entered below it come before "b".
        for (auto name = chosen.rbegin(); name != chosen.rend(); ++name)
            stack.push_back({folder, *name, joined(pending.path, *name)});
    }
    return result;
}

// The comparison is exact, so "Pages" or ".pages" does not match; the caller lowers the case and
// drops the dot.
bool isPackageDirectoryExtension(std::string_view lowercaseExtension)
{
    // Document and disk-image packages made on the Mac that turn up on shared and copied disks;
    // the catalog's own "plk" is one too.
    static constexpr std::array<std::string_view, 9> packages{"plk",   "pages", "numbers",  "key",  "sparsebundle",
                                                              "dsym",  "xcarchive", "logicx", "band"};
    return std::find(packages.begin(), packages.end(), lowercaseExtension) != packages.end();
}

// Linux file names are plain bytes, so a name from an older encoding, such as a lone 0xE9 for "é",
// gives false.
bool isTextName(std::string_view name)
{
    return QByteArrayView(name.data(), qsizetype(name.size())).isValidUtf8();
}

} // namespace pondlark
