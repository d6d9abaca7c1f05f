// Every regular file below a folder the user chose for a relink, looked up by its path below that
// folder, by its name, by a name prefix and by its folder, all without regard to letter case. Built
// by one walk and then only read, from any number of threads. Keys are in NFC and lower-cased.
#pragma once

#include "items/ImportPathExclusion.h"
#include "originals/RelinkRecords.h"
#include "platform/DirectoryWalker.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

// The walk of a folder chosen for a relink or a search: ends when cancelled, passes by names that
// are no text (no path the catalog keeps names them again), enters the folders the exclusion does
// not skip and hands every regular file (never a link) to onFile. Answers the folders entered.
int walkRelinkFolder(const QString &rootPath, const ImportPathExclusion &exclusion,
                     const RelinkCancellation &isCancelled,
                     const std::function<void(const DirectoryWalker::Entry &)> &onFile);

class RelinkFileTreeIndex {
public:
    using FileIndex = std::uint32_t;

    // Walks the root once: hidden entries, links, pseudo file systems and the folders the
    // exclusion skips are never entered; progress every 500 files. A cancelled walk gives the
    // finished index of the files seen so far; a root that cannot be read, an empty one.
    RelinkFileTreeIndex(const QUrl &root, const ImportPathExclusion &exclusion, const RelinkProgress &progress = {},
                        const RelinkCancellation &isCancelled = {});
    static RelinkFileTreeIndex fromRelativePaths(const QUrl &root, const QStringList &relativePaths);

    // Adds a standardized file below the root under its non-empty components below it.
    void insert(const QString &standardizedPath, const QStringList &components);
    // Orders the lists by path and the names for the prefix search; once, after the inserts.
    void finishOrdering();

    const QUrl &root() const { return root_; }
    int directoryCount() const { return directoryCount_; }
    std::size_t fileCount() const { return names_.size(); }
    QString path(FileIndex file) const;
    QUrl url(FileIndex file) const { return QUrl::fromLocalFile(path(file)); }
    // The path below the root, as spelled on disk.
    QString relativePath(FileIndex file) const;
    // The folder names between the root and the file, as spelled on disk, and made ready for
    // folder likeness.
    const QStringList &folderComponents(FileIndex file) const;
    const std::vector<RelinkFolderName> &folderNames(FileIndex file) const { return folderNames_[folderOf_[file]]; }
    // The file's place among all files of the index with their paths in natural order: candidates
    // are put in path order by comparing these.
    std::uint32_t naturalRank(FileIndex file) const { return naturalRank_[file]; }
    // The key of the file's folder below the root.
    const QString &folderKey(FileIndex file) const { return folderKeys_[folderOf_[file]]; }
    // The key every map of the index is looked up by: NFC, lower case.
    static QString key(const QString &text);

    // Every file whose path below the root has the same key: on a file system that tells letter
    // case apart, A.jpg and a.jpg are two files under one key, both kept, in path order.
    std::vector<FileIndex> filesWithRelativePath(const QString &relativePath) const;
    // Files of that name (any case) anywhere below the root, in path order.
    const std::vector<FileIndex> &filesWithBasename(const QString &name) const;
    // The same by a name already made a key.
    const std::vector<FileIndex> &filesWithBasenameKey(const QString &key) const;
    std::vector<QUrl> urlsForBasename(const QString &name) const;
    // Files whose lower-cased name begins with the lower-cased prefix and whose lower-cased
    // extension is in the set: by name, then in path order.
    std::vector<QUrl> urlsWithBasenamePrefix(const QString &prefix, const QSet<QString> &extensions) const;
    std::vector<FileIndex> filesWithBasenamePrefix(const QString &prefix, const QSet<QString> &extensions) const;
    // The folder names between the root and the file; for a file outside the root, all of its
    // folder names.
    QStringList relativeFolderComponents(const QUrl &fileURL) const;
    // Files of the entry's extension family from the folders most like its recorded folders,
    // best folder first, at most maximumCount.
    std::vector<QUrl> folderNeighbourCandidates(const RelinkCatalogEntry &entry, int maximumCount) const;

    // Distinct name keys, in plain text order.
    const std::vector<QString> &sortedBasenames() const { return sortedBasenames_; }
    // Files of the folder with that path below the root ("" for the root itself), in path order.
    const std::vector<FileIndex> &filesInFolder(const QString &folderPath) const;

private:
    explicit RelinkFileTreeIndex(const QUrl &root);
    // The folder of that path below the root as on disk ("" for the root), added when new.
    std::uint32_t folderFor(const QString &relativeFolder);
    void insertInFolder(std::uint32_t folder, const QString &name);
    void rankFilesNaturally();

    QUrl root_;
    // The root's path with a trailing "/".
    QString rootPrefix_;
    QStringList rootComponents_;
    // Each file once, as its name and folder; the maps hold positions in these.
    std::vector<QString> names_;
    std::vector<std::uint32_t> folderOf_;
    // Folders that hold files, each spelling once, with their keys.
    std::vector<QString> folders_;
    std::vector<QString> folderKeys_;
    std::vector<QStringList> folderComponents_;
    std::vector<std::vector<RelinkFolderName>> folderNames_;
    std::vector<std::uint32_t> naturalRank_;
    QHash<QString, std::uint32_t> folderByRelative_;
    // Each name key's files, and the key's list there plus one.
    std::vector<std::vector<FileIndex>> filesByBasename_;
    QHash<QString, std::uint32_t> listByBasename_;
    QHash<QString, std::vector<FileIndex>> filesByFolder_;
    std::vector<QString> sortedBasenames_;
    // The list in filesByBasename_ of each of sortedBasenames_, in step.
    std::vector<std::uint32_t> sortedBasenameLists_;
    int directoryCount_ = 0;
};

} // namespace pondlark
