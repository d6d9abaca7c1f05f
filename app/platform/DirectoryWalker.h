// Walking a folder tree: symbolic links are reported, never followed; a folder met twice (a bind
// mount looping back) is entered once; kernel pseudo file systems (/proc, /sys and the like) are
// not entered; folders that cannot be read are reported, not hidden; every folder's entries come
// in byte order of their names, so two walks of an unchanged tree agree.
#pragma once

#include "platform/FileValues.h"
#include "platform/RegularFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

class DirectoryWalker {
public:
    // What to do after an entry: enter it (folders only), pass it by, or end the walk.
    enum class Visit { descend, skip, stop };

    // A folder held open by the walk.
    class Folder;

    // An entry whose values are read later, on any thread: from the folder it was listed in,
    // which stays open for as long as this is kept, so the values are the entry's own even when
    // a folder on its path has been replaced by a link since.
    class LaterEntry {
    public:
        LaterEntry(std::shared_ptr<const Folder> folder, std::string_view name)
            : folder_(std::move(folder)), name_(name)
        {
        }
        std::optional<FileEntryValues> values() const;
        bool inSameFolderAs(const LaterEntry &other) const { return folder_ == other.folder_; }

    private:
        std::shared_ptr<const Folder> folder_;
        std::string name_;
    };

    class Entry {
    public:
        Entry(const std::shared_ptr<const Folder> &folder, std::string_view name, const std::string &path,
              FileKind kind)
            : folder_(folder), name_(name), path_(path), kind_(kind)
        {
        }
        std::string_view name() const { return name_; }
        // The root joined with the names below it; no "." or ".." parts, no doubled "/".
        const std::string &path() const { return path_; }
        // From the folder listing; a link is a link, whatever it points at.
        FileKind kind() const { return kind_; }
        bool isDirectory() const { return kind_ == FileKind::directory; }
        // Read on first ask from the open folder (statx, the entry itself rather than a link's
        // target); none when the entry vanished or cannot be examined.
        const std::optional<FileEntryValues> &values() const;
        // The same values, read when and where the caller likes; the entry's folder is then kept
        // open until the last copy is gone.
        LaterEntry later() const { return LaterEntry(folder_, name_); }
        // The entry opened for reading from its folder, links not followed, and only while it is
        // still the regular file values() describes (same device and inode); none otherwise.
        std::optional<RegularFile> openRegularFile() const;

    private:
        const std::shared_ptr<const Folder> &folder_;
        std::string_view name_;
        const std::string &path_;
        FileKind kind_;
        mutable bool valuesRead_ = false;
        mutable std::optional<FileEntryValues> values_;
    };

    struct Options {
        // Entries whose name begins with "." are neither reported nor entered.
        bool skipsHiddenEntries = true;
        // Given a folder's path and the names of the entries about to be visited in it, in that
        // order, before the first of them is: for a caller that looks them up all at once.
        std::function<void(const std::string &folderPath, const std::vector<std::string_view> &names)>
            beforeEntries;
    };

    struct Result {
        bool wasStopped = false;
        // Folders that could not be opened or listed (the root included), in the order met.
        std::vector<std::string> unreadableFolders;
    };

    // Every entry below root (not root itself) goes to visit: a folder's entries first, then the
    // folders it chose to enter, each in name order. root itself may be a link to a folder.
    static Result walk(const std::string &root, const std::function<Visit(const Entry &)> &visit,
                       Options options);
    static Result walk(const std::string &root, const std::function<Visit(const Entry &)> &visit)
    {
        return walk(root, visit, Options{});
    }
};

// Folder extensions (lower case, no dot) the system treats as packages: a document or bundle
// presented as one file, whose contents a walk of media leaves alone.
bool isPackageDirectoryExtension(std::string_view lowercaseExtension);

// Whether a name is valid UTF-8: only then does the text made of it name the same entry again, as
// the program keeps paths as text.
bool isTextName(std::string_view name);

} // namespace pondlark
