// Drag image files, written without following links into a private folder.
#include "platform/DragImageFolder.h"

#include "platform/StandardLocations.h"

#include <QDir>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

// Copying is barred because two owners would close the same number twice, the second time perhaps
// after it had been given to another file. A negative value stands for a failed open and is left
// alone.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    // One write may take only part of the bytes, so the loop resumes at the count reached: of 1000
    // bytes with 600 taken, the next call offers the 400 from offset 600.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// The name is later resolved against the folder's descriptor, so a slash could lead out of the
// folder, and a zero character would cut the C string short.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace

DragImageFolder::DragImageFolder(QString parentFolder) : parentFolder_(std::move(parentFolder)) {}

DragImageFolder &DragImageFolder::shared()
{
    static DragImageFolder folder(StandardLocations::cachesFolder());
    return folder;
}

QString DragImageFolder::path() const
{
    return QDir(parentFolder_).filePath(QString::fromLatin1(folderName));
}

int DragImageFolder::openCheckedFolder() const
{
    if (parentFolder_.isEmpty() || !QDir().mkpath(parentFolder_))
        return -1;
    const Descriptor parent(::open(QFile::encodeName(parentFolder_).constData(), O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return -1;
    // A name already there is no error yet: the open below refuses a file or a link, and owner and
    // mode are then read from the descriptor that the caller goes on to use and must close.
    if (::mkdirat(parent.get(), folderName, 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parent.get(), folderName, O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    // Another user's folder (planted before we made ours) is never written into or taken over.
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QString> DragImageFolder::write(const QString &fileName, const QByteArray &bytes)
{
    if (!isPlainFileName(fileName))
        return std::nullopt;
    const Descriptor folder(openCheckedFolder());
    if (folder.get() < 0)
        return std::nullopt;
    if (!cleaned_) {
        // Set before the pass, so write starts at most one pass per object, even when nothing
        // could be removed.
        cleaned_ = true;
        removeFilesOlderThan(maximumFileAge);
    }
    const QByteArray name = QFile::encodeName(fileName);
    // A fresh name in the same folder lets the rename swap in the complete file in one step. A
    // temporary file left by a crash is removed by age in a later pass.
    const QByteArray temporaryName =
        ".pondlark-drag-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + ".partial";
    const Descriptor file(::openat(folder.get(), temporaryName.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return std::nullopt;
    // The rename replaces whatever has the name, a link included, without following it.
    if (!writeAll(file.get(), bytes) ||
        ::renameat(folder.get(), temporaryName.constData(), folder.get(), name.constData()) != 0) {
        ::unlinkat(folder.get(), temporaryName.constData(), 0);
        return std::nullopt;
    }
    return QDir(path()).filePath(fileName);
}

int DragImageFolder::removeFilesOlderThan(std::chrono::seconds age)
{
    const int fd = openCheckedFolder();
    if (fd < 0)
        return 0;
    // On success the listing owns fd, which stays usable below until closedir closes it.
    DIR *listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return 0;
    }
    // With the clock at 200000 and an age of 86400 the cutoff is 113600: a file changed at 113599
    // goes, one changed at 113600 stays.
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status {};
        if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A link is judged by its own time and removed itself, not its target; subfolders stay.
        if ((S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) && status.st_mtime < cutoff &&
            ::unlinkat(fd, name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

} // namespace pondlark
