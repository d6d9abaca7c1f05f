// The relink tree index: one walk through the shared folder walker, each path stored once.
#include "originals/RelinkFileTreeIndex.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "platform/DirectoryWalker.h"
#include "records/UnicodeText.h"

#include <QFile>

#include <algorithm>

namespace pondlark {

namespace {

const std::vector<RelinkFileTreeIndex::FileIndex> noFiles;

// Letter case folded, and names from the Mac (decomposed) meet names written here (precomposed).
QString keyOf(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

// Of the last component only.
QString extensionOf(QStringView path)
{
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

} // namespace

RelinkFileTreeIndex::RelinkFileTreeIndex(const QUrl &root)
    : root_(QUrl::fromLocalFile(standardizedPath(root))), rootPath_(root_.toLocalFile()),
      rootComponents_(relinkPathComponents(rootPath_))
{
}

RelinkFileTreeIndex::RelinkFileTreeIndex(const QUrl &root, const ImportPathExclusion &exclusion,
                                         const RelinkProgress &progress, const RelinkCancellation &isCancelled)
    : RelinkFileTreeIndex(root)
{
    if (!root.isLocalFile() || rootPath_.isEmpty()) {
        finishOrdering();
        return;
    }
    int directories = 0;
    int files = 0;
    const std::string encodedRoot = QFile::encodeName(rootPath_).toStdString();
    DirectoryWalker::walk(encodedRoot, [&](const DirectoryWalker::Entry &entry) {
        if (isCancelled && isCancelled())
            return DirectoryWalker::Visit::stop;
        // A name that is no text cannot be named again by a path the catalog keeps.
        if (!isTextName(entry.name()))
            return DirectoryWalker::Visit::skip;
        const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path()));
        if (entry.isDirectory()) {
            if (exclusion.shouldSkipDirectory(QUrl::fromLocalFile(path)))
                return DirectoryWalker::Visit::skip;
            ++directories;
            return DirectoryWalker::Visit::descend;
        }
        // Links are never followed, so no file outside the root comes in through one.
        if (entry.kind() != FileKind::regularFile)
            return DirectoryWalker::Visit::skip;
        const qsizetype rootLength = rootPath_.endsWith(u'/') ? rootPath_.size() : rootPath_.size() + 1;
        if (path.size() <= rootLength)
            return DirectoryWalker::Visit::skip;
        insertRelative(path, path.sliced(rootLength));
        ++files;
        if (files % 500 == 0 && progress)
            progress(files);
        return DirectoryWalker::Visit::skip;
    });
    directoryCount_ = directories;
    finishOrdering();
}

RelinkFileTreeIndex RelinkFileTreeIndex::fromRelativePaths(const QUrl &root, const QStringList &relativePaths)
{
    RelinkFileTreeIndex index(root);
    QSet<QString> folders;
    for (const QString &text : relativePaths) {
        const QStringList pieces = relinkPathComponents(text);
        if (pieces.isEmpty())
            continue;
        const QString joined = pieces.join(u'/');
        index.insert(standardizedPath(index.rootPath_ + u'/' + joined), pieces);
        for (qsizetype count = 1; count < pieces.size(); ++count)
            folders.insert(keyOf(pieces.first(count).join(u'/')));
    }
    index.directoryCount_ = static_cast<int>(folders.size());
    index.finishOrdering();
    return index;
}

void RelinkFileTreeIndex::insert(const QString &standardizedPath, const QStringList &components)
{
    if (components.isEmpty())
        return;
    insertRelative(standardizedPath, components.join(u'/'));
}

void RelinkFileTreeIndex::insertRelative(const QString &standardizedPath, const QString &relativePath)
{
    const auto file = static_cast<FileIndex>(paths_.size());
    paths_.push_back(standardizedPath);
    const QString key = keyOf(relativePath);
    const qsizetype slash = key.lastIndexOf(u'/');
    filesByRelativePath_[key].push_back(file);
    filesByBasename_[key.sliced(slash + 1)].push_back(file);
    filesByFolder_[slash < 0 ? QString() : key.first(slash)].push_back(file);
}

void RelinkFileTreeIndex::finishOrdering()
{
    // Each path collated once for all the lists it is in.
    std::vector<std::string> texts(paths_.size());
    std::vector<std::string> keys(paths_.size());
    for (std::size_t file = 0; file < paths_.size(); ++file) {
        texts[file] = utf8Text(paths_[file]);
        keys[file] = text::naturalSortKey(texts[file]);
    }
    const auto byPath = [&](FileIndex a, FileIndex b) {
        return text::naturalCompareKeyed(keys[a], texts[a], keys[b], texts[b]) < 0;
    };
    for (auto &files : filesByBasename_)
        std::stable_sort(files.begin(), files.end(), byPath);
    for (auto &files : filesByFolder_)
        std::stable_sort(files.begin(), files.end(), byPath);
    sortedBasenames_.assign(filesByBasename_.keyBegin(), filesByBasename_.keyEnd());
    std::sort(sortedBasenames_.begin(), sortedBasenames_.end());
}

QString RelinkFileTreeIndex::relativePath(FileIndex file) const
{
    const qsizetype rootLength = rootPath_.endsWith(u'/') ? rootPath_.size() : rootPath_.size() + 1;
    return paths_[file].sliced(std::min(rootLength, paths_[file].size()));
}

const std::vector<RelinkFileTreeIndex::FileIndex> &
RelinkFileTreeIndex::filesWithRelativePath(const QString &relativePath) const
{
    const auto found = filesByRelativePath_.constFind(keyOf(relativePath));
    return found == filesByRelativePath_.cend() ? noFiles : *found;
}

const std::vector<RelinkFileTreeIndex::FileIndex> &RelinkFileTreeIndex::filesWithBasename(const QString &name) const
{
    const auto found = filesByBasename_.constFind(keyOf(name));
    return found == filesByBasename_.cend() ? noFiles : *found;
}

const std::vector<RelinkFileTreeIndex::FileIndex> &RelinkFileTreeIndex::filesInFolder(const QString &folderPath) const
{
    const auto found = filesByFolder_.constFind(keyOf(folderPath));
    return found == filesByFolder_.cend() ? noFiles : *found;
}

std::vector<QUrl> RelinkFileTreeIndex::urlsForBasename(const QString &name) const
{
    std::vector<QUrl> urls;
    for (const FileIndex file : filesWithBasename(name))
        urls.push_back(url(file));
    return urls;
}

std::vector<QUrl> RelinkFileTreeIndex::urlsWithBasenamePrefix(const QString &prefix,
                                                              const QSet<QString> &extensions) const
{
    std::vector<QUrl> urls;
    const QString lower = keyOf(prefix);
    if (lower.isEmpty() || extensions.isEmpty())
        return urls;
    for (auto name = std::lower_bound(sortedBasenames_.cbegin(), sortedBasenames_.cend(), lower);
         name != sortedBasenames_.cend() && name->startsWith(lower); ++name) {
        if (!extensions.contains(extensionOf(*name)))
            continue;
        for (const FileIndex file : *filesByBasename_.constFind(*name))
            urls.push_back(url(file));
    }
    return urls;
}

QStringList RelinkFileTreeIndex::relativeFolderComponents(const QUrl &fileURL) const
{
    QStringList components = relinkPathComponents(standardizedPath(fileURL));
    const qsizetype rootCount = rootComponents_.size();
    if (components.size() > rootCount &&
        std::equal(rootComponents_.cbegin(), rootComponents_.cend(), components.cbegin()))
        components.remove(0, rootCount);
    if (!components.isEmpty())
        components.removeLast();
    return components;
}

std::vector<QUrl> RelinkFileTreeIndex::folderNeighbourCandidates(const RelinkCatalogEntry &entry,
                                                                 int maximumCount) const
{
    std::vector<QUrl> urls;
    QSet<QString> family;
    const QString filename = entry.recordedFilename();
    const qsizetype dot = filename.lastIndexOf(u'.');
    if (dot >= 0) {
        for (const QString &extension : equivalentExtensions(filename.sliced(dot + 1))) {
            if (!extension.isEmpty())
                family.insert(extension);
        }
    }
    if (maximumCount <= 0 || family.isEmpty())
        return urls;
    QStringList recordedFolder = relinkPathComponents(entry.recordedPath);
    if (!recordedFolder.isEmpty())
        recordedFolder.removeLast();
    struct Scored {
        double score;
        QString key;
    };
    std::vector<Scored> folders;
    for (auto folder = filesByFolder_.cbegin(); folder != filesByFolder_.cend(); ++folder) {
        const double score = relinkFolderSimilarity(recordedFolder, relinkPathComponents(folder.key()));
        if (score > 0)
            folders.push_back({score, folder.key()});
    }
    std::sort(folders.begin(), folders.end(), [](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    });
    for (const Scored &folder : folders) {
        for (const FileIndex file : filesInFolder(folder.key)) {
            if (!family.contains(extensionOf(paths_[file])))
                continue;
            urls.push_back(url(file));
            if (static_cast<int>(urls.size()) >= maximumCount)
                return urls;
        }
    }
    return urls;
}

} // namespace pondlark
