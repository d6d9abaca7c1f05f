// The relink tree index: one walk through the shared folder walker; each file is held once as its
// name and folder, each folder once, and the maps hold positions.
#include "originals/RelinkFileTreeIndex.h"

#include "database/ParallelFor.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "platform/DirectoryWalker.h"
#include "records/UnicodeText.h"

#include <QFile>

#include <algorithm>

namespace pondlark {

namespace {

// Lookups that find nothing return a reference to this shared empty list, so callers get a
// reference that outlives the call and have no null case to handle.
const std::vector<RelinkFileTreeIndex::FileIndex> noFiles;

// Letter case folded, and names from the Mac (decomposed) meet names written here (precomposed).
QString keyOf(const QString &text)
{
    // Most names are ASCII, which NFC keeps.
    if (std::optional<QString> lowered = asciiLowered(text))
        return std::move(*lowered);
    return text.normalized(QString::NormalizationForm_C).toLower();
}

// Of the last component only.
QString extensionOf(QStringView path)
{
    // Cutting at the last slash first keeps a dot in a folder name out of it: "v1.2/readme" has no
    // extension. Without a slash lastIndexOf gives -1, and the slice starts at 0.
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

// extensions.contains(extensionOf(key)) for a name key, without making the extension: a key is
// lower case already, so an ASCII extension is compared as it stands.
bool hasExtensionIn(const QString &key, const QSet<QString> &extensions)
{
    const qsizetype dot = key.lastIndexOf(u'.');
    const QStringView extension = dot < 0 ? QStringView() : QStringView(key).sliced(dot + 1);
    const bool ascii = std::all_of(extension.cbegin(), extension.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return extensions.contains(extensionOf(key));
    return std::any_of(extensions.cbegin(), extensions.cend(),
                       [&](const QString &wanted) { return wanted == extension; });
}

} // namespace

int walkRelinkFolder(const QString &rootPath, const ImportPathExclusion &exclusion,
                     const RelinkCancellation &isCancelled,
                     const std::function<void(const DirectoryWalker::Entry &)> &onFile)
{
    int directories = 0;
    DirectoryWalker::walk(QFile::encodeName(rootPath).toStdString(), [&](const DirectoryWalker::Entry &entry) {
        // Asked at every entry, so a cancelled walk ends at the next one; files already handed to
        // onFile stay with the caller, and the count so far is returned.
        if (isCancelled && isCancelled())
            return DirectoryWalker::Visit::stop;
        if (!isTextName(entry.name()))
            return DirectoryWalker::Visit::skip;
        if (entry.isDirectory()) {
            const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path()));
            if (exclusion.shouldSkipDirectory(QUrl::fromLocalFile(path)))
                return DirectoryWalker::Visit::skip;
            ++directories;
            return DirectoryWalker::Visit::descend;
        }
        if (entry.kind() == FileKind::regularFile)
            onFile(entry);
        return DirectoryWalker::Visit::skip;
    });
    return directories;
}

// Sets only the root's own fields; the public constructor and fromRelativePaths both start from it
// and then add the files. rootComponents_ reads root_, which works because the class declares
// root_ first.
RelinkFileTreeIndex::RelinkFileTreeIndex(const QUrl &root)
    : root_(QUrl::fromLocalFile(standardizedPath(root))), rootComponents_(relinkPathComponents(root_.toLocalFile()))
{
    const QString rootPath = root_.toLocalFile();
    // A root of "/" already ends in a slash and is kept as it is, so no path begins with "//".
    rootPrefix_ = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
}

RelinkFileTreeIndex::RelinkFileTreeIndex(const QUrl &root, const ImportPathExclusion &exclusion,
                                         const RelinkProgress &progress, const RelinkCancellation &isCancelled)
    : RelinkFileTreeIndex(root)
{
    // An unusable root still goes through finishOrdering, leaving an empty index in the same
    // finished state as any other.
    if (!root.isLocalFile() || root_.toLocalFile().isEmpty()) {
        finishOrdering();
        return;
    }
    int files = 0;
    // A folder's entries come together, so its files find their folder without a lookup.
    QString lastFolder;
    std::uint32_t lastFolderID = 0;
    // Files directly in the root have the folder "", which equals the initial lastFolder. Without
    // this flag the first such file would take folder 0 before folderFor had made it.
    bool hasLastFolder = false;
    // The walker's paths are bytes; the root's part of them is as long as its encoded form.
    const auto rootBytes = std::size_t(QFile::encodeName(rootPrefix_).size());
    const int directories =
        walkRelinkFolder(root_.toLocalFile(), exclusion, isCancelled, [&](const DirectoryWalker::Entry &entry) {
            const std::string &path = entry.path();
            const std::size_t prefix = std::min(path.size(), rootBytes);
            const std::size_t nameStart = path.size() - entry.name().size();
            // Cuts the folder out of the path bytes, without the slash before the name. With the
            // root prefix "/p/" (3 bytes), "/p/a/b.jpg" has its name at 5, so 5 - 3 - 1 = 1 byte
            // is taken from 3, "a"; "/p/b.jpg" has its name at 3 and gives the root's "".
            const QString folder =
                nameStart > prefix + 1
                    ? QFile::decodeName(QByteArray(path.data() + prefix, qsizetype(nameStart - prefix - 1)))
                    : QString();
            if (!hasLastFolder || folder != lastFolder) {
                lastFolderID = folderFor(folder);
                lastFolder = folder;
                hasLastFolder = true;
            }
            insertInFolder(lastFolderID,
                           QFile::decodeName(QByteArray(entry.name().data(), qsizetype(entry.name().size()))));
            ++files;
            if (files % 500 == 0 && progress)
                progress(files);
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
        index.insert(standardizedPath(index.rootPrefix_ + pieces.join(u'/')), pieces);
        // Counts every folder above the file, even one that holds no file itself: "a/b/c.jpg" adds
        // "a" and "a/b". These are keys, so spellings that differ only in case count once.
        for (qsizetype count = 1; count < pieces.size(); ++count)
            folders.insert(keyOf(pieces.first(count).join(u'/')));
    }
    index.directoryCount_ = static_cast<int>(folders.size());
    index.finishOrdering();
    return index;
}

void RelinkFileTreeIndex::insert(const QString &, const QStringList &components)
{
    if (components.isEmpty())
        return;
    // The last component is the name and the rest the folder: "a", "b", "c.jpg" go in as "c.jpg"
    // in "a/b", and a lone name goes into the root's "".
    insertInFolder(folderFor(components.first(components.size() - 1).join(u'/')), components.last());
}

std::uint32_t RelinkFileTreeIndex::folderFor(const QString &relativeFolder)
{
    // Looked up by exact spelling: "Photos" and "photos" become two folders with one key, so each
    // file keeps its path as on disk.
    const auto found = folderByRelative_.constFind(relativeFolder);
    if (found != folderByRelative_.cend())
        return *found;
    // The new number is the position in all four folder vectors, so each of them must grow by one
    // here.
    const auto folder = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(relativeFolder);
    folderKeys_.push_back(keyOf(relativeFolder));
    QStringList components = relinkPathComponents(relativeFolder);
    folderNames_.push_back(relinkFolderNames(components));
    folderComponents_.push_back(std::move(components));
    folderByRelative_.insert(relativeFolder, folder);
    return folder;
}

void RelinkFileTreeIndex::insertInFolder(std::uint32_t folder, const QString &name)
{
    // names_ and folderOf_ grow together, and their shared position is the file's number. The same
    // path put in twice becomes two files.
    const auto file = static_cast<FileIndex>(names_.size());
    names_.push_back(name);
    folderOf_.push_back(folder);
    // One lookup per file: a new name finds 0 and is given the next list.
    std::uint32_t &list = listByBasename_[keyOf(name)];
    // Lists are numbered from one because QHash gives a new key the value 0. The first name gets
    // 1, and its files lie at filesByBasename_[0].
    if (list == 0) {
        filesByBasename_.emplace_back();
        list = static_cast<std::uint32_t>(filesByBasename_.size());
    }
    filesByBasename_[list - 1].push_back(file);
    // Held by the folder's key, so folders that differ only in case share one list.
    filesByFolder_[folderKeys_[folder]].push_back(file);
}

void RelinkFileTreeIndex::finishOrdering()
{
    // Must come first, since both sorts below compare nothing but ranks.
    rankFilesNaturally();
    // Every list, and every candidate list a match gathers, is then in path order by its ranks.
    const auto byRank = [this](FileIndex a, FileIndex b) { return naturalRank_[a] < naturalRank_[b]; };
    for (auto &files : filesByBasename_)
        std::sort(files.begin(), files.end(), byRank);
    for (auto &files : filesByFolder_)
        std::sort(files.begin(), files.end(), byRank);
    // The prefix search reads the files of many names in a row: their lists beside them.
    std::vector<std::pair<QString, std::uint32_t>> named;
    named.reserve(std::size_t(listByBasename_.size()));
    for (auto name = listByBasename_.cbegin(); name != listByBasename_.cend(); ++name)
        named.emplace_back(name.key(), name.value() - 1);
    // A QHash gives its keys in no useful order; once sorted, all names with one prefix stand
    // together, as filesWithBasenamePrefix needs.
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    sortedBasenames_.clear();
    sortedBasenames_.reserve(named.size());
    sortedBasenameLists_.clear();
    sortedBasenameLists_.reserve(named.size());
    for (auto &[name, list] : named) {
        sortedBasenames_.push_back(std::move(name));
        sortedBasenameLists_.push_back(list);
    }
}

void RelinkFileTreeIndex::rankFilesNaturally()
{
    const std::size_t count = names_.size();
    naturalRank_.assign(count, 0);
    if (count < 2)
        return;
    // Each slice of files collates its paths into one buffer of its own: a key per file, made once
    // on all cores (each thread with its own collator), and little memory while the sort runs.
    // A small tree is ranked sooner than threads are started for it.
    const unsigned workers = count < 4096 ? 1 : physicalCoreCount();
    // About four slices per worker, rounded up. For 5000 files and 8 workers that is (5000 + 31) /
    // 32 = 157 files a slice and (5000 + 156) / 157 = 32 slices, the last one shorter.
    const std::size_t slice = (count + std::size_t(workers) * 4 - 1) / (std::size_t(workers) * 4);
    const std::size_t sliceCount = (count + slice - 1) / slice;
    std::vector<std::string> buffers(sliceCount);
    std::vector<std::uint32_t> offsets(count + sliceCount);
    // Each task writes only its own buffer and its own stretch of offsets, so no lock is needed.
    parallelFor(sliceCount, workers, [&](std::size_t at) {
        const std::size_t begin = at * slice;
        const std::size_t end = std::min(count, begin + slice);
        std::string &buffer = buffers[at];
        for (std::size_t file = begin; file < end; ++file) {
            offsets[file + at] = std::uint32_t(buffer.size());
            buffer += text::naturalSortKey(utf8Text(path(FileIndex(file))));
        }
        // The extra slot closes the slice's last key. Each slice before adds one such slot, hence
        // file + at: with slices of 3, file 4 lies in slice 1 and its key runs from offsets[5] to
        // offsets[6].
        offsets[end + at] = std::uint32_t(buffer.size());
    });
    const auto keyOfFile = [&](FileIndex file) {
        const std::size_t at = file / slice;
        const std::uint32_t begin = offsets[file + at];
        return std::string_view(buffers[at]).substr(begin, offsets[file + at + 1] - begin);
    };
    // The order of naturalCompare on the paths; the same path twice keeps its insertion order.
    const auto before = [&](FileIndex a, FileIndex b) {
        const int collated = keyOfFile(a).compare(keyOfFile(b));
        if (collated != 0)
            return collated < 0;
        // Only files with equal keys have their paths built again. The final a < b leaves no two
        // files equal, so the unstable std::sort still gives one fixed result.
        const int tie = text::naturalTieBreak(utf8Text(path(a)), utf8Text(path(b)));
        return tie != 0 ? tie < 0 : a < b;
    };
    std::vector<FileIndex> order(count);
    for (std::size_t file = 0; file < count; ++file)
        order[file] = FileIndex(file);
    parallelFor(sliceCount, workers, [&](std::size_t at) {
        const auto begin = order.begin() + std::ptrdiff_t(at * slice);
        std::sort(begin, order.begin() + std::ptrdiff_t(std::min(count, (at + 1) * slice)), before);
    });
    // Sorted runs are merged in pairs and double in length each round. Ten files in slices of 3
    // merge [0,3) with [3,6) and [6,9) with [9,10), then [0,6) with [6,10). The pairs of one round
    // do not overlap, so they can run in parallel, but the next round needs them finished.
    for (std::size_t width = slice; width < count; width *= 2) {
        const std::size_t pairs = (count + 2 * width - 1) / (2 * width);
        parallelFor(pairs, workers, [&](std::size_t pair) {
            const std::size_t begin = pair * 2 * width;
            const std::size_t middle = std::min(count, begin + width);
            const std::size_t end = std::min(count, begin + 2 * width);
            std::inplace_merge(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(middle),
                               order.begin() + std::ptrdiff_t(end), before);
        });
    }
    // Turns the order around: order[2] = 7 becomes naturalRank_[7] = 2.
    for (std::size_t rank = 0; rank < count; ++rank)
        naturalRank_[order[rank]] = std::uint32_t(rank);
}

QString RelinkFileTreeIndex::path(FileIndex file) const
{
    // Made for every candidate of a match: one allocation.
    const QString &folder = folders_[folderOf_[file]];
    const QString &name = names_[file];
    QString path;
    path.reserve(rootPrefix_.size() + folder.size() + 1 + name.size());
    path += rootPrefix_;
    if (!folder.isEmpty()) {
        path += folder;
        path += u'/';
    }
    path += name;
    return path;
}

QString RelinkFileTreeIndex::relativePath(FileIndex file) const
{
    const QString &folder = folders_[folderOf_[file]];
    return folder.isEmpty() ? names_[file] : folder + u'/' + names_[file];
}

const QStringList &RelinkFileTreeIndex::folderComponents(FileIndex file) const
{
    return folderComponents_[folderOf_[file]];
}

std::vector<RelinkFileTreeIndex::FileIndex> RelinkFileTreeIndex::filesWithRelativePath(const QString &relativePath) const
{
    const QString key = keyOf(relativePath);
    // "A/B.jpg" is looked up as the name "b.jpg", then kept only where the folder key is "a".
    // Without a slash, slash + 1 is 0 and the whole key is the name, in the root. The name's list
    // is in path order already, so the picked files are too.
    const qsizetype slash = key.lastIndexOf(u'/');
    const QStringView folderKey = slash < 0 ? QStringView() : QStringView(key).first(slash);
    std::vector<FileIndex> files;
    for (const FileIndex file : filesWithBasename(key.sliced(slash + 1))) {
        if (folderKeys_[folderOf_[file]] == folderKey)
            files.push_back(file);
    }
    return files;
}

const std::vector<RelinkFileTreeIndex::FileIndex> &RelinkFileTreeIndex::filesWithBasename(const QString &name) const
{
    return filesWithBasenameKey(keyOf(name));
}

const std::vector<RelinkFileTreeIndex::FileIndex> &RelinkFileTreeIndex::filesWithBasenameKey(const QString &key) const
{
    const auto found = listByBasename_.constFind(key);
    return found == listByBasename_.cend() ? noFiles : filesByBasename_[*found - 1];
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

QString RelinkFileTreeIndex::key(const QString &text)
{
    return keyOf(text);
}

std::vector<QUrl> RelinkFileTreeIndex::urlsWithBasenamePrefix(const QString &prefix,
                                                              const QSet<QString> &extensions) const
{
    std::vector<QUrl> urls;
    for (const FileIndex file : filesWithBasenamePrefix(prefix, extensions))
        urls.push_back(url(file));
    return urls;
}

std::vector<RelinkFileTreeIndex::FileIndex>
RelinkFileTreeIndex::filesWithBasenamePrefix(const QString &prefix, const QSet<QString> &extensions) const
{
    std::vector<FileIndex> files;
    const QString lower = keyOf(prefix);
    // An empty prefix gives nothing rather than every file.
    if (lower.isEmpty() || extensions.isEmpty())
        return files;
    // lower_bound finds the first name not before the prefix, and the names that begin with it
    // follow without a gap. For "img_1", the names "img_1.jpg" and "img_10.jpg" are read and
    // "img_2.jpg" ends the loop.
    for (auto name = std::lower_bound(sortedBasenames_.cbegin(), sortedBasenames_.cend(), lower);
         name != sortedBasenames_.cend() && name->startsWith(lower); ++name) {
        if (!hasExtensionIn(*name, extensions))
            continue;
        const std::vector<FileIndex> &named =
            filesByBasename_[sortedBasenameLists_[std::size_t(name - sortedBasenames_.cbegin())]];
        files.insert(files.end(), named.cbegin(), named.cend());
    }
    return files;
}

QStringList RelinkFileTreeIndex::relativeFolderComponents(const QUrl &fileURL) const
{
    QStringList components = relinkPathComponents(standardizedPath(fileURL));
    const qsizetype rootCount = rootComponents_.size();
    // Whole components are compared, so a root "/a/b" does not claim "/a/bc/x.jpg". For
    // "/a/b/c/x.jpg" the root's part goes, then the name, leaving "c".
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
    // Checked up front because the loop below compares the count only after adding a URL: a limit
    // of 0 would let one through. Without a recorded extension there is no family to look for.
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
    // The folders here are keys, so spellings that differ only in case are scored once; a folder
    // with score 0 is left out however much room remains.
    for (auto folder = filesByFolder_.cbegin(); folder != filesByFolder_.cend(); ++folder) {
        const double score = relinkFolderSimilarity(recordedFolder, relinkPathComponents(folder.key()));
        if (score > 0)
            folders.push_back({score, folder.key()});
    }
    // Equal scores fall back on the key, so the result does not depend on the hash's order.
    std::sort(folders.begin(), folders.end(), [](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    });
    for (const Scored &folder : folders) {
        for (const FileIndex file : *filesByFolder_.constFind(folder.key)) {
            if (!family.contains(extensionOf(names_[file])))
                continue;
            urls.push_back(url(file));
            if (static_cast<int>(urls.size()) >= maximumCount)
                return urls;
        }
    }
    return urls;
}

} // namespace pondlark
