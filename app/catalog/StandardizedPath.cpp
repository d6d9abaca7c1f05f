// Standardizing file URLs.
#include "catalog/StandardizedPath.h"

#include <QDir>

namespace pondlark {

QString standardizedPath(const QUrl &url)
{
    const QString path = url.isLocalFile() || url.scheme().isEmpty() ? url.toLocalFile() : url.path();
    // toLocalFile returns nothing for a URL without a scheme, so such a URL falls back to its own
    // path: "/a/./b" gives "/a/b".
    if (path.isEmpty())
        return url.path().isEmpty() ? QString() : QDir::cleanPath(url.path());
    return QDir::cleanPath(path);
}

QUrl standardizedFileURL(const QUrl &url)
{
    return QUrl::fromLocalFile(standardizedPath(url));
}

} // namespace pondlark
