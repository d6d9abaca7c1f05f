// The one rule that keeps package contents, the open catalog's own package and the program's own
// backup folders out of every folder walk: imports, folder watches, folder sync, relink and the
// removal of items inside the catalog package each build one for the current catalog.
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

struct ImportPathExclusion {
    // The standardized file URL of the catalog package; none while the catalog is untitled.
    std::optional<QUrl> catalogPackageURL;

    explicit ImportPathExclusion(const std::optional<QUrl> &catalogURL);

    // Folder extensions (lower case) whose contents are never walked, the catalog's own first.
    static const QSet<QString> &excludedBundleExtensions();

    // The name of the folder written rotation keeps its backups in, beside the originals: copies of
    // pictures already in the catalog, never new ones.
    static const QString &backupFolderName();

    // For a folder met during a walk (never a chosen one): true when the walk must not enter it.
    bool shouldSkipDirectory(const QUrl &url) const;
    // For a standardized path: the catalog package, anything inside it, or anything that is or lies
    // inside an excluded bundle. Reads no file system.
    bool excludesPath(const QString &standardizedPath) const;
    // Strictly inside the catalog package.
    bool isInsideCatalog(const QString &standardizedPath) const;

private:
    QString packagePath_;
};

} // namespace pondlark
