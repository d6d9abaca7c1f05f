// Relink target checks: stat, realpath and a non-blocking open; nothing is written.
#include "originals/RelinkTargetChecks.h"

#include "items/FolderPaths.h"
#include "items/ImportPathExclusion.h"
#include "originals/OriginalFolderPathReset.h"

#include <QFileInfo>

namespace pondlark::RelinkTargetChecks {

namespace {

// As the platform splits a path: the leading "/" is a component of its own.
QStringList pathComponents(const QString &path)
{
    // Empty parts are dropped, so "/a//b/" and "/a/b" give the same components. The "/" put in
    // front below keeps "/a" distinct from the relative "a".
    QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/'))
        components.prepend(QStringLiteral("/"));
    return components;
}

std::optional<QString> location(const BrowserItem &item)
{
    // A file URL decides alone: when it is not local, the metadata's source path is not tried.
    if (item.fileURL)
        return item.fileURL->isLocalFile() ? std::optional<QString>(item.fileURL->toLocalFile()) : std::nullopt;
    if (item.metadata && item.metadata->sourcePath && item.metadata->sourcePath->startsWith(u'/'))
        return *item.metadata->sourcePath;
    return std::nullopt;
}

// Compares whole components, so "/a/bc" is not inside "/a/b", and a path is not inside itself. The
// size test also keeps std::equal from reading past the shorter list.
bool isStrictlyInside(const QStringList &components, const QStringList &rootComponents)
{
    return rootComponents.size() < components.size() &&
           std::equal(rootComponents.cbegin(), rootComponents.cend(), components.cbegin());
}

} // namespace

std::optional<QUrl> mappedTarget(const BrowserItem &item, const QUrl &oldRoot, const QUrl &newRoot)
{
    if (item.originalRelativePath)
        return std::nullopt;
    const std::optional<QString> path = location(item);
    if (!path || !oldRoot.isLocalFile() || !newRoot.isLocalFile())
        return std::nullopt;
    const QStringList components = pathComponents(*path);
    const QStringList oldComponents = pathComponents(oldRoot.toLocalFile());
    const QStringList newComponents = pathComponents(newRoot.toLocalFile());
    // The comparison below works on the text alone, where "/old/../x" would seem to lie inside
    // "/old".
    if (components.contains(QStringLiteral("..")) || oldComponents.contains(QStringLiteral("..")) ||
        newComponents.contains(QStringLiteral("..")))
        return std::nullopt;
    if (!isStrictlyInside(components, oldComponents))
        return std::nullopt;
    QString target = standardizedPath(newRoot);
    // Appends what follows the old root: /old/2020/a.jpg moved from /old to /new gives
    // /new/2020/a.jpg. A new root of "/" already ends in a slash and gets no second one.
    for (qsizetype at = oldComponents.size(); at < components.size(); ++at) {
        if (!target.endsWith(u'/'))
            target += u'/';
        target += components[at];
    }
    target = standardizedPath(target);
    const ImportPathExclusion exclusion(std::nullopt);
    if (exclusion.excludesPath(standardizedPath(*path)) || exclusion.excludesPath(target))
        return std::nullopt;
    return QUrl::fromLocalFile(target);
}

bool isReadableTarget(const QUrl &target, const QUrl &newRoot, const std::optional<QUrl> &catalogURL)
{
    if (!target.isLocalFile() || !newRoot.isLocalFile())
        return false;
    // canonicalFilePath follows links and is empty for a path that does not exist, so a missing
    // target or root is refused.
    const QString resolvedTarget = QFileInfo(target.toLocalFile()).canonicalFilePath();
    const QString resolvedRoot = QFileInfo(newRoot.toLocalFile()).canonicalFilePath();
    if (resolvedTarget.isEmpty() || resolvedRoot.isEmpty())
        return false;
    // Uses the resolved paths, so a link inside the root that leads out of it does not pass.
    if (!isStrictlyInside(pathComponents(resolvedTarget), pathComponents(resolvedRoot)))
        return false;
    const ImportPathExclusion exclusion(catalogURL ? std::optional<QUrl>(standardizedFileURL(*catalogURL))
                                                   : std::nullopt);
    // Both the path as given and the resolved one are tested, since a link can make them differ.
    if (exclusion.excludesPath(standardizedPath(target)) || exclusion.excludesPath(resolvedTarget))
        return false;
    // Climbs past the new root up to "/", so a root that itself lies within a skipped folder is
    // refused too.
    for (QString folder = QFileInfo(resolvedTarget).path(); folder != u"/" && !folder.isEmpty();
         folder = QFileInfo(folder).path()) {
        if (exclusion.shouldSkipDirectory(QUrl::fromLocalFile(folder)))
            return false;
    }
    return OriginalFolderPathReset::isReadableRegularFile(QUrl::fromLocalFile(resolvedTarget));
}

} // namespace pondlark::RelinkTargetChecks
