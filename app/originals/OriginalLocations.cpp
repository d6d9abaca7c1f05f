// File tests of the originals, through the platform's stat and open: nothing here writes.
#include "originals/OriginalLocations.h"

#include "items/CompactOptional.h"
#include "items/FolderPaths.h"
#include "items/ImportPathExclusion.h"
#include "platform/FileValues.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace pondlark::OriginalLocations {

namespace {

bool existsAsNonFolder(const FileStatus &status)
{
    return status.error == 0 && !status.isDirectory;
}

bool existsAsNonFolder(const QString &path)
{
    return existsAsNonFolder(readFileStatus(path));
}

// Segments between "/"s that standardizing keeps as they are (none empty, "." or ".."), of
// characters other than NUL and the surrogates, which encode one way only.
// Over Latin-1 or UTF-16 alike.
template <class View> bool isPlainPathTail(View text)
{
    qsizetype segmentStart = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at].unicode() == u'/') {
            const auto segment = text.sliced(segmentStart, at - segmentStart);
            const auto isDot = [&](qsizetype index) { return segment[index].unicode() == u'.'; };
            if (segment.isEmpty() || (segment.size() == 1 && isDot(0)) ||
                (segment.size() == 2 && isDot(0) && isDot(1)))
                return false;
            segmentStart = at + 1;
            continue;
        }
        const auto c = char16_t(text[at].unicode());
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

// Appends text as UTF-8, as the file system's encoding of a path gives it; text holds no
// surrogates.
template <class View> void appendUtf8(QByteArray &bytes, View text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto c = char16_t(text[at].unicode());
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c < 0x800) {
            bytes.append(char(0xC0 | (c >> 6)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else {
            bytes.append(char(0xE0 | (c >> 12)));
            bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.append(char(0x80 | (c & 0x3F)));
        }
    }
}

// tif <-> tiff and jpg <-> jpeg of a path, lower-case; empty otherwise.
QString equivalentExtensionPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return {};
    const QString extension = path.mid(dot + 1).toLower();
    QString other;
    if (extension == u"tif")
        other = QStringLiteral("tiff");
    else if (extension == u"tiff")
        other = QStringLiteral("tif");
    else if (extension == u"jpg")
        other = QStringLiteral("jpeg");
    else if (extension == u"jpeg")
        other = QStringLiteral("jpg");
    else
        return {};
    return standardizedPath(path.left(dot + 1) + other);
}

// The components of a path as the platform splits it, without making them: a leading "/" is a
// component of its own, empty ones drop.
class Components {
public:
    explicit Components(QStringView path) : path_(path) {}
    // The next component, or none at the end.
    std::optional<QStringView> next()
    {
        if (at_ == 0 && path_.startsWith(u'/')) {
            at_ = 1;
            return path_.first(1);
        }
        while (at_ < path_.size() && path_[at_] == u'/')
            ++at_;
        if (at_ >= path_.size())
            return std::nullopt;
        const qsizetype end = path_.indexOf(u'/', at_);
        const qsizetype stop = end < 0 ? path_.size() : end;
        const QStringView component = path_.sliced(at_, stop - at_);
        at_ = stop;
        return component;
    }
    bool hasParent() const
    {
        Components walk(path_);
        while (const auto component = walk.next())
            if (*component == u"..")
                return true;
        return false;
    }

private:
    QStringView path_;
    qsizetype at_ = 0;
};

// The components of path after those of root, compared exactly, joined by "/"; none unless the
// root's components lead the path's and are fewer.
std::optional<QString> componentsAfter(QStringView path, QStringView root)
{
    Components inPath(path);
    Components inRoot(root);
    while (const auto rootComponent = inRoot.next()) {
        const auto pathComponent = inPath.next();
        if (!pathComponent || *pathComponent != *rootComponent)
            return std::nullopt;
    }
    QString rest;
    while (const auto component = inPath.next()) {
        if (!rest.isEmpty())
            rest += u'/';
        rest += *component;
    }
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

// Both standardized: the path lies strictly below the folder.
bool liesBelow(const QString &path, const QString &folder)
{
    if (folder == u"/")
        return path.size() > 1 && path.startsWith(u'/');
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == u'/';
}

// The item's location as a path: its file, else a metadata source path that is absolute.
std::optional<QString> locationPath(const BrowserItem &item)
{
    if (item.fileURL) {
        if (!item.fileURL.isLocalFile())
            return std::nullopt;
        return item.fileURL.toLocalFile();
    }
    if (item.metadata && item.metadata->sourcePath && item.metadata->sourcePath->startsWith(u'/'))
        return QString(*item.metadata->sourcePath);
    return std::nullopt;
}

// realpath of the path, standardized; none when it fails (missing, a loop, no permission).
std::optional<QString> resolvedPath(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(encoded.constData(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    // Already absolute, without ".", ".." or a trailing "/".
    return QFile::decodeName(resolved.get());
}

} // namespace

bool isReadableRegularPath(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const FileStatus status = readFileStatus(encoded.constData());
    return status.error == 0 && status.isRegularFile && opensForReading(path);
}

bool isReadableRegularFile(const QUrl &fileURL)
{
    return fileURL.isLocalFile() && isReadableRegularPath(fileURL.toLocalFile());
}

std::optional<QUrl> existingFileURL(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const std::optional<QString> path = existingFilePath(fileURL.toLocalFile());
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QString> existingFilePath(const QString &path)
{
    const QString standardized = standardizedPath(path);
    if (existsAsNonFolder(standardized))
        return standardized;
    const QString variant = equivalentExtensionPath(standardized);
    if (!variant.isEmpty() && existsAsNonFolder(variant))
        return variant;
    return std::nullopt;
}

std::vector<QUrl> equivalentExtensionURLs(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return {};
    const QString variant = equivalentExtensionPath(fileURL.toLocalFile());
    if (variant.isEmpty())
        return {};
    return {QUrl::fromLocalFile(variant)};
}

bool PlainPathTest::existsAsGiven(QAnyStringView folder, QAnyStringView name)
{
    if (folder != folder_ || path_.isEmpty()) {
        folder_ = folder.toString();
        // An empty folder is the root's: the path is "/" + name.
        folderIsPlain_ = folder.isEmpty() || (folder.front() == u'/' && readHeldText(folder, [](auto view) {
                                                  return isPlainPathTail(view.sliced(1));
                                              }));
        path_.clear();
        readHeldText(folder, [&](auto view) { appendUtf8(path_, view); });
        path_.append('/');
        folderBytes_ = path_.size();
    }
    if (!folderIsPlain_ || !readHeldText(name, [](auto view) { return isPlainPathTail(view); }))
        return false;
    path_.truncate(folderBytes_);
    readHeldText(name, [&](auto view) { appendUtf8(path_, view); });
    return existsAsNonFolder(readFileStatus(path_.constData()));
}

std::optional<QUrl> mappedTarget(const BrowserItem &item, const QUrl &oldRoot, const QUrl &newRoot)
{
    // Addressed through a folder grant: its place is the grant's business.
    if (item.originalRelativePath)
        return std::nullopt;
    const std::optional<QString> location = locationPath(item);
    if (!location || !oldRoot.isLocalFile() || !newRoot.isLocalFile())
        return std::nullopt;
    const QString oldPath = oldRoot.toLocalFile();
    const QString newPath = newRoot.toLocalFile();
    if (Components(*location).hasParent() || Components(oldPath).hasParent() ||
        Components(newPath).hasParent())
        return std::nullopt;
    const std::optional<QString> rest = componentsAfter(*location, oldPath);
    if (!rest)
        return std::nullopt;
    QString target = standardizedPath(newRoot);
    if (!target.endsWith(u'/'))
        target += u'/';
    target += *rest;
    const ImportPathExclusion exclusion(std::nullopt);
    const QString standardizedTarget = standardizedPath(target);
    if (exclusion.excludesPath(standardizedPath(*location)) || exclusion.excludesPath(standardizedTarget))
        return std::nullopt;
    return QUrl::fromLocalFile(standardizedTarget);
}

bool isReadableTarget(const QUrl &target, const QUrl &newRoot, const std::optional<QUrl> &catalogURL)
{
    if (!target.isLocalFile() || !newRoot.isLocalFile())
        return false;
    const QString targetPath = standardizedPath(target);
    // Nothing there, not even a dangling link: no resolving needed to say no.
    struct stat linkStatus {};
    if (::lstat(QFile::encodeName(targetPath).constData(), &linkStatus) != 0)
        return false;
    const std::optional<QString> resolvedTarget = resolvedPath(targetPath);
    const std::optional<QString> resolvedRoot = resolvedPath(standardizedPath(newRoot));
    if (!resolvedTarget || !resolvedRoot)
        return false;
    // A link that leads out of the new root ends the target's place under it.
    if (!liesBelow(*resolvedTarget, *resolvedRoot))
        return false;
    std::optional<QUrl> catalog;
    if (catalogURL)
        catalog = standardizedFileURL(*catalogURL);
    const ImportPathExclusion exclusion(catalog);
    if (exclusion.excludesPath(targetPath) || exclusion.excludesPath(*resolvedTarget))
        return false;
    // A file inside any package is never a target, even with the package above the new root. A
    // folder is a package by its extension; the catalog's own package, whatever its name, is
    // refused above as a path the exclusion names.
    for (qsizetype slash = resolvedTarget->indexOf(u'/', 1); slash > 0;
         slash = resolvedTarget->indexOf(u'/', slash + 1)) {
        const qsizetype start = resolvedTarget->lastIndexOf(u'/', slash - 1) + 1;
        if (QStringView(*resolvedTarget).sliced(start, slash - start).contains(u'.') &&
            exclusion.shouldSkipDirectory(QUrl::fromLocalFile(resolvedTarget->left(slash))))
            return false;
    }
    return isReadableRegularPath(*resolvedTarget);
}

QString resolvedOriginalPath(const QUrl &fileURL)
{
    const QString standardized = standardizedPath(fileURL);
    const QString target = QFileInfo(standardized).canonicalFilePath();
    if (!target.isEmpty())
        return identityPath(target);
    // A missing file: its folder may still be reached through a link.
    const QFileInfo info(standardized);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return identityPath(folder.isEmpty() ? standardized : folder + u'/' + info.fileName());
}

std::vector<BrowserItem> itemsSharingOriginals(const std::vector<BrowserItem> &items,
                                               const std::unordered_set<Uuid> &selectedIDs)
{
    if (selectedIDs.empty())
        return {};
    std::unordered_set<QString> paths;
    for (const BrowserItem &item : items) {
        if (item.fileURL && item.fileURL.isLocalFile() &&
            item.originalStatus == BrowserItemOriginalStatus::available && selectedIDs.contains(item.id))
            paths.insert(resolvedOriginalPath(*item.fileURL));
    }
    if (paths.empty())
        return {};
    std::vector<BrowserItem> sharing;
    std::unordered_set<Uuid> added;
    for (const BrowserItem &item : items) {
        if (item.fileURL && item.fileURL.isLocalFile() &&
            paths.contains(resolvedOriginalPath(*item.fileURL)) && added.insert(item.id).second)
            sharing.push_back(item);
    }
    return sharing;
}

} // namespace pondlark::OriginalLocations
